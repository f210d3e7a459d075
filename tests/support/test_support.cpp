// test_support: running the real program headless, temporary directories and small fixtures.
#include "test_support.h"

#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "m_argv.h"

// Runs the program through a shell command and collects its output, and provides the files,
// directories and arguments that tests need. RunVelka and RunProgram both build their command with
// CommandLine, which quotes each word through ShellQuote, and pass it to RunCommand. RunVelka also
// gives the run a configuration in a directory from MakeTempDir, whose directories stay until the
// process exits.
static std::string ShellQuote(const std::string &s) {
    std::string out = "'";
    for (char c : s) {
        // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
        // opens them again: a'b becomes 'a'\''b'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

static RunResult RunCommand(std::string cmd) {
    cmd += " </dev/null 2>&1";
    RunResult r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    // 137 is 128 + 9, the shell's status for a process ended by KILL, which is what the time-out
    // sends; status then keeps its -1.
    if (WIFEXITED(st) && WEXITSTATUS(st) != 137) r.status = WEXITSTATUS(st);
    return r;
}

static std::string CommandLine(const std::string &binary, const std::vector<std::string> &args,
                               const std::vector<std::string> &env, int timeout, const std::string &dir) {
    std::string cmd = "cd " + ShellQuote(dir.empty() ? VELKA_DATA_DIR : dir) + " && ";
    if (!env.empty()) cmd += "env ";
    for (const std::string &e : env) cmd += ShellQuote(e) + " ";
    cmd += "timeout -s KILL " + std::to_string(timeout) + " " + ShellQuote(binary) + " -headless";
    for (const std::string &a : args) cmd += " " + ShellQuote(a);
    return cmd;
}

RunResult RunVelka(const std::vector<std::string> &args, int timeout, const std::string &dir) {
    std::string cmd = CommandLine(VELKA_BINARY, args, {}, timeout, dir);
    bool ownconfig = false;
    // Option names are compared without regard to case, so -CONFIG counts too.
    for (const std::string &a : args) ownconfig = ownconfig || !strcasecmp(a.c_str(), "-config");
    // Runs never read or write the build directory's configuration and autoexec files.
    if (!ownconfig) {
        std::string cfgdir = MakeTempDir();
        WriteFile(cfgdir + "velka.cfg", "set autoexec \"" + cfgdir + "autoexec.cfg\"\n");
        WriteFile(cfgdir + "autoexec.cfg", "");
        cmd += " -config " + ShellQuote(cfgdir + "velka.cfg");
    }
    return RunCommand(cmd);
}

RunResult RunProgram(const std::string &binary, const std::vector<std::string> &args,
                     const std::vector<std::string> &env, int timeout, const std::string &dir) {
    return RunCommand(CommandLine(binary, args, env, timeout, dir));
}

static std::vector<std::string> tempdirs;
static void RemoveTempDirs() {
    for (const std::string &d : tempdirs) {
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
    }
}

std::string MakeTempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "velka-test-XXXXXX").string();
    char *made = mkdtemp(templ.data());
    if (!made) return "";
    // The exit handler is registered once, with the first directory.
    if (tempdirs.empty()) atexit(RemoveTempDirs);
    tempdirs.push_back(made);
    return std::string(made) + "/";
}

std::vector<unsigned char> ReadShot(const std::string &path, int *width, int *height) {
    std::string d = ReadFile(path);
    std::vector<unsigned char> pixels;
    // A PCX file has a 128-byte header and, for 256 colours, a 769-byte palette at its end; its
    // first byte is 10.
    if (d.size() < 128 + 769 || (unsigned char)d[0] != 10) return pixels;
    *width = ((unsigned char)d[8] | (unsigned char)d[9] << 8) + 1;
    *height = ((unsigned char)d[10] | (unsigned char)d[11] << 8) + 1;
    for (size_t at = 128; pixels.size() < (size_t)*width * *height && at < d.size() - 769;) {
        unsigned char b = (unsigned char)d[at++];
        size_t run = 1;
        // A byte from 0xc0 up holds a run length in its low six bits: 0xc5 0x20 gives five pixels
        // of 0x20.
        if (b >= 0xc0) run = b & 0x3f, b = (unsigned char)d[at++];
        pixels.insert(pixels.end(), run, b);
    }
    // Cuts a run that passes the last pixel and fills short data with 0.
    pixels.resize((size_t)*width * *height);
    return pixels;
}

std::string DataPath(const std::string &name) { return std::string(VELKA_DATA_DIR) + "/" + name; }

bool WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)f;
}

std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void SetArgs(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    // The engine takes writable char pointers, so they point into a copy and not into the caller's
    // strings.
    std::vector<std::string> copy = args;
    copy.insert(copy.begin(), "velka");
    for (std::string &a : copy) argv.push_back(a.data());
    M_SetArgs((int)argv.size(), argv.data());
}
