// test_support: running the real program headless, temporary directories and small fixtures.
#pragma once
#include <string>
#include <vector>

#include "test_engine.h"
#include "test_output.h"

struct RunResult {
    int status = -1;     // exit status, or -1 when killed by a signal or the time-out
    std::string output;  // standard output and standard error together
};

// Runs the velka binary with the given arguments in directory dir (the build
// directory when empty), "-headless" added first, and a time-out in seconds.
// Unless args name a -config file, the run gets a configuration and an empty
// autoexec file of its own in a fresh temporary directory.
RunResult RunVelka(const std::vector<std::string> &args, int timeout = 60, const std::string &dir = "");
// As RunVelka, for another copy of the program (an installed one), with environment settings
// ("NAME=value") and nothing added but -headless: it finds its own configuration.
RunResult RunProgram(const std::string &binary, const std::vector<std::string> &args,
                     const std::vector<std::string> &env, int timeout = 60, const std::string &dir = "");

// A fresh empty directory under the system's temporary directory, removed at exit.
std::string MakeTempDir();
std::string DataPath(const std::string &name);
// The pixels of a PCX screenshot (width x height palette indices, row by row); empty when the file
// is not one.
std::vector<unsigned char> ReadShot(const std::string &path, int *width,
                                    int *height);  // a data file in the build directory
bool WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);

// Sets the argument list the engine's command-line functions see.
void SetArgs(const std::vector<std::string> &args);
