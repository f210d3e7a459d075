// test_output: capturing what the engine prints to standard output.
#pragma once
#include <string>

// Everything written to standard output (C stdio and the file descriptor alike) from
// CaptureOutput until CapturedOutput goes into the returned text instead. Captures do
// not nest.
void CaptureOutput();
std::string CapturedOutput();

// Runs console command text and returns what it printed.
std::string ConsoleOutput(const char *text);
