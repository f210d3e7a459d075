// i_system: time base, exit routines, the two error paths and the file-system services.
#include "i_system.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "i_platform.h"

// Supplies the clock, printed output, exit handling, error paths and file look-up on a POSIX
// system. Time is read through I_TicCount and I_WaitTicPast, a pair of pointers that
// I_SelectTimeBase sets to the real or the fast-demo clock. I_RecoverableError throws while
// ErrorJumpArmed is set and otherwise hands over to I_DieWithError, which normally ends in exit(),
// where the routines given to I_AtExit run. Data files are sought in a directory list made from
// ExeDirectory and the environment, so I_SetExeDirectory belongs before such look-ups.
char ExeDirectory[1024] = "./";
bool Headless;
char ErrorText[8192];
// While this is set, a handler for RecoverableUnwind must be on the call stack.
bool ErrorJumpArmed;
bool PrintSuppressed;
bool FatalInProgress;

//
// Messages.
//
static void I_PrintToStdout(const char *text) {
    fputs(text, stdout);
    // Flushed at each call, so the text is out before anything written directly to stderr.
    fflush(stdout);
}

static void (*printsink)(const char *text) = I_PrintToStdout;

void I_SetPrintSink(void (*sink)(const char *text)) { printsink = sink; }

// Text beyond 8191 characters is cut, and a formatting failure prints nothing.
void I_Print(const char *format, ...) {
    if (PrintSuppressed) return;
    char text[8192];
    va_list args;
    va_start(args, format);
    int len = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (len >= 0) printsink(text);
}

//
// Time base: tics of 28 ms counted from a monotonic clock.
//
#define TIC_NS 28000000LL

static int64_t I_NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Negative until the first count or wait, which makes that moment the start of tic 0.
static int64_t ticbase_ns = -1;

static int I_RealTicCount() {
    if (ticbase_ns < 0) ticbase_ns = I_NowNs();
    // Only whole tics count: 55 ms give 1 and 56 ms give 2.
    return (int)((I_NowNs() - ticbase_ns) / TIC_NS);
}

// Sleeps until tic 'tic' has passed, waking exactly at the next tic boundary.
static void I_RealWaitTicPast(int tic) {
    if (ticbase_ns < 0) ticbase_ns = I_NowNs();
    // Tic 'tic' ends where the next one starts, so waiting past tic 4 aims at 140 ms after the
    // base.
    int64_t target = ticbase_ns + ((int64_t)tic + 1) * TIC_NS;
    timespec ts;
    ts.tv_sec = (time_t)(target / 1000000000LL);
    ts.tv_nsec = (long)(target % 1000000000LL);
    // The deadline is absolute, so a wait cut short by a signal restarts without drift, and a
    // deadline already past returns at once. clock_nanosleep returns its error instead of setting
    // errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

// Fast-demo clock: every call advances it by one.
static int fastcount;
static int I_FastTicCount() { return ++fastcount; }
// Waiting moves the count without sleeping, so a fast demo is not held to real time.
static void I_FastWaitTicPast(int) { ++fastcount; }

int (*I_TicCount)() = I_RealTicCount;
void (*I_WaitTicPast)(int) = I_RealWaitTicPast;

void I_SelectTimeBase(bool fastdemo) {
    I_TicCount = fastdemo ? I_FastTicCount : I_RealTicCount;
    I_WaitTicPast = fastdemo ? I_FastWaitTicPast : I_RealWaitTicPast;
}

// Counts from its own first call, not from the tic base.
unsigned I_Milliseconds() {
    static int64_t base = -1;
    if (base < 0) base = I_NowNs();
    return (unsigned)((I_NowNs() - base) / 1000000LL);
}

void I_SleepTics(int n) {
    if (n <= 0) return;
    // These tics are 1/70 of a second, not the 28 ms of TIC_NS: 35 of them sleep half a second.
    int64_t ns = (int64_t)n * 1000000000LL / 70;
    timespec ts{(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    // nanosleep writes the time left back into ts, so a signal does not lengthen the sleep.
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {}
}

//
// Exit routines: run once each, last registered first, from the runtime's exit.
//
static std::vector<void (*)()> exitroutines;
static bool exithooked;
static bool exitrunning;  // the exit routines have begun

static void I_RunExitRoutines() {
    exitrunning = true;
    while (!exitroutines.empty()) {
        void (*fn)() = exitroutines.back();
        // Removed before it is called: if fn dies, I_DieWithError enters this loop again and goes
        // on with the rest without repeating fn.
        exitroutines.pop_back();
        fn();
    }
}

// A function registered twice runs twice, so it has to tolerate a second call.
void I_AtExit(void (*fn)()) {
    if (!exithooked) {
        atexit(I_RunExitRoutines);
        exithooked = true;
    }
    exitroutines.push_back(fn);
}

void I_Quit(int code) {
    fflush(stdout);
    exit(code);
}

static volatile sig_atomic_t endsignal;

static void I_AskToEnd(int sig) {
    // The first signal is only noted, for the program to find through I_EndSignal. A second one
    // restores the default action, so a program that no longer polls can still be stopped.
    if (endsignal) {
        signal(sig, SIG_DFL);
        // The signal is blocked while its handler runs, so this one takes effect when the handler
        // returns.
        raise(sig);
        return;
    }
    endsignal = sig;
}

void I_CatchEndSignals() {
    struct sigaction action = {};
    action.sa_handler = I_AskToEnd;
    sigemptyset(&action.sa_mask);
    // Interrupted calls such as read resume by themselves; the sleeps above still get EINTR and
    // loop on their own.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int I_EndSignal() { return endsignal; }

//
// Errors.
//
void I_RecoverableError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(ErrorText, sizeof(ErrorText), format, args);
    va_end(args);
    if (ErrorJumpArmed) throw RecoverableUnwind{};
    I_DieWithError("%s", ErrorText);
}

void I_DieWithError(const char *format, ...) {
    // Formatted into a local buffer because an argument may be ErrorText itself, as when
    // I_RecoverableError calls this.
    char text[sizeof(ErrorText)];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (FatalInProgress || exitrunning) {
        // A fatal error inside a fatal error or inside the shutdown, normal or not: report it,
        // finish the remaining exit routines once each (the one that failed is done), and leave
        // without running them through exit() again.
        FatalInProgress = true;
        fprintf(stderr, "\n**** FATAL ERROR DURING SHUTDOWN:\n%s\n", text);
        I_RunExitRoutines();
        fflush(stdout);
        // _exit neither runs atexit routines nor flushes stdio, hence the flush just before it.
        _exit(255);
    }
    FatalInProgress = true;
    // A message already in ErrorText is kept, so the earlier error is the one reported.
    if (!ErrorText[0]) memcpy(ErrorText, text, sizeof(text));
    fflush(stdout);
    fprintf(stderr, "\n**** DIED WITH FATAL ERROR:\n%s\n", ErrorText);
    fflush(stderr);
    // Keeps the exit routines, which run inside exit(), from printing through I_Print after the
    // error.
    PrintSuppressed = true;
    exit(-1);
}

void I_ShowFatalBox(const char *text) {
    if (Headless || !I_MainWindow) return;
    SDL_HideWindow(I_MainWindow);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "VELKA Fatal Error", text, nullptr);
}

//
// Paths.
//
void I_SetExeDirectory(const char *argv0) {
    char path[1024];
    // readlink adds no terminator; one byte is kept for the zero stored below.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) {
        snprintf(path, sizeof(path), "%s", argv0 ? argv0 : "./");
        n = (ssize_t)strlen(path);
    }
    path[n] = 0;
    for (char *p = path; *p; p++)
        if (*p == '\\') *p = '/';
    char *slash = strrchr(path, '/');
    // The slash stays, so names can be appended directly: "/opt/velka/velka" gives "/opt/velka/".
    if (slash) slash[1] = 0;
    else strcpy(path, "./");
    snprintf(ExeDirectory, sizeof(ExeDirectory), "%s", path);
}

int I_FileKind(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return FK_NONE;
    return S_ISREG(st.st_mode) ? FK_REGULAR : FK_OTHER;
}

// Tries the name as given, then searches its directory for an entry that differs only in letter
// case. The directory part must be spelled exactly. On failure out is left untouched.
bool I_FindFile(const char *name, char *out, size_t size) {
    if (!name || !*name) return false;
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISDIR(st.st_mode)) {
        snprintf(out, size, "%s", name);
        return true;
    }
    std::string full(name);
    size_t slash = full.find_last_of('/');
    // A slash at position 0 keeps "/" as the directory instead of an empty string.
    std::string dir = slash == std::string::npos ? "." : full.substr(0, slash ? slash : 1);
    std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    DIR *d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent *e = readdir(d)) {
        if (strcasecmp(e->d_name, base.c_str())) continue;
        std::string cand =
            (slash == std::string::npos ? std::string() : full.substr(0, slash + 1)) + e->d_name;
        if (stat(cand.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            snprintf(out, size, "%s", cand.c_str());
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

void I_ListDirectory(const char *dir, const char *suffix, void (*fn)(const char *, void *), void *ctx) {
    DIR *d = opendir(dir);
    if (!d) return;
    std::vector<std::string> names;
    size_t sl = strlen(suffix);
    while (dirent *e = readdir(d)) {
        size_t n = strlen(e->d_name);
        if (n < sl || strcasecmp(e->d_name + n - sl, suffix)) continue;
        // The entry name is appended directly, so dir must end in a slash.
        std::string path = std::string(dir) + e->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(path);
    }
    closedir(d);
    // readdir promises no order; sorting makes the calls to fn come in the same order each time.
    std::sort(names.begin(), names.end());
    for (const std::string &p : names) fn(p.c_str(), ctx);
}

bool I_MakeDirectory(const char *path) {
    std::string p(path);
    // Starting at 1 keeps a leading slash from counting as an empty part. "a/b/" makes "a", then
    // "a/b", then tries "a/b/", where EEXIST is accepted.
    for (size_t i = 1; i <= p.size(); i++) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

FILE *I_CreateFreshFile(const char *path) {
    // Removes the old entry instead of truncating it, so a link at path is replaced and its target
    // is not written.
    if (unlink(path) != 0 && errno != ENOENT) return nullptr;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE *file = fdopen(fd, "w");
    if (!file) close(fd);
    return file;
}

const char *I_UserDataDirectory() {
    static char dir[1024];
    const char *xdg = getenv("XDG_DATA_HOME");
    const char *home = getenv("HOME");
    if (xdg && *xdg) snprintf(dir, sizeof(dir), "%s/", xdg);
    else snprintf(dir, sizeof(dir), "%s/.local/share/", home && *home ? home : ".");
    return dir;
}

static std::vector<std::string> datadirs;

static void I_AddDataDirectory(std::string dir) {
    if (dir.empty() || dir == "./") return;
    if (dir.back() != '/') dir += '/';
    // A repeated directory keeps its first place, and with it its rank in the search.
    for (const std::string &d : datadirs)
        if (d == dir) return;
    datadirs.push_back(dir);
}

static void I_AddDataDirectoryList(const char *list, const char *suffix) {
    std::string all = list;
    // The bound is inclusive, but empty pieces add nothing. "/a:/b/" with the suffix "velka/" adds
    // "/a/velka/" and "/b/velka/".
    for (size_t start = 0; start <= all.size();) {
        size_t colon = all.find(':', start);
        if (colon == std::string::npos) colon = all.size();
        std::string dir = all.substr(start, colon - start);
        if (!dir.empty()) I_AddDataDirectory(dir + (dir.back() == '/' ? "" : "/") + suffix);
        start = colon + 1;
    }
}

// Made anew at each look-up: the program's directory and the environment may have changed.
static void I_BuildDataDirectories() {
    datadirs.clear();
    datadirs.push_back("");  // the current directory: found names stay as they were given
    I_AddDataDirectory(ExeDirectory);
    I_AddDataDirectory(std::string(ExeDirectory) + "../share/velka/");
    I_AddDataDirectory(std::string(I_UserDataDirectory()) + "velka/");
    const char *xdgdirs = getenv("XDG_DATA_DIRS");
    I_AddDataDirectoryList(xdgdirs && *xdgdirs ? xdgdirs : "/usr/local/share:/usr/share", "velka/");
    const char *wadpath = getenv("VELKAWADPATH");
    if (wadpath) I_AddDataDirectoryList(wadpath, "");
}

// Index 0 rebuilds the list, so callers start there and count up until null. A returned pointer
// lasts until the next rebuild.
const char *I_DataDirectory(int index) {
    if (index == 0) I_BuildDataDirectories();
    return index >= 0 && index < int(datadirs.size()) ? datadirs[size_t(index)].c_str() : nullptr;
}

bool I_FindDataFile(const char *name, char *out, size_t size) {
    if (!name || !*name) return false;
    if (strchr(name, '/')) return I_FindFile(name, out, size);
    I_BuildDataDirectories();
    for (const std::string &dir : datadirs)
        if (I_FindFile((dir + name).c_str(), out, size)) return true;
    return false;
}

// True when the program's directory cannot be written, or when it is a bin directory with
// share/velka beside it. Otherwise the copy counts as portable and I_UserDirectory uses the
// portable path.
bool I_Installed() {
    if (access(ExeDirectory, W_OK) != 0) return true;
    std::string exe = ExeDirectory;
    struct stat st;
    bool inbin = exe.size() >= 5 && exe.compare(exe.size() - 5, 5, "/bin/") == 0;
    return inbin && stat((exe + "../share/velka").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static const char *I_UserDirectory(char *buf, size_t size, const char *portable, const char *xdgname,
                                   const char *fallback) {
    if (!I_Installed()) {
        snprintf(buf, size, "%s", portable);
        return buf;
    }
    const char *xdg = getenv(xdgname);
    const char *home = getenv("HOME");
    if (xdg && *xdg) snprintf(buf, size, "%s/velka/", xdg);
    else snprintf(buf, size, "%s/%s/velka/", home && *home ? home : ".", fallback);
    I_MakeDirectory(buf);
    return buf;
}

const char *I_ConfigDirectory() {
    static char dir[1100];
    return I_UserDirectory(dir, sizeof dir, ExeDirectory, "XDG_CONFIG_HOME", ".config");
}

const char *I_UserFilesDirectory() {
    static char dir[1100];
    return I_UserDirectory(dir, sizeof dir, "", "XDG_DATA_HOME", ".local/share");
}

// The exit routines and exithooked are left alone: atexit cannot be undone, and clearing the flag
// would register I_RunExitRoutines twice.
void I_ResetSystem() {
    datadirs.clear();
    strcpy(ExeDirectory, "./");
    Headless = false;
    ErrorText[0] = 0;
    ErrorJumpArmed = PrintSuppressed = FatalInProgress = exitrunning = false;
    printsink = I_PrintToStdout;
    I_SelectTimeBase(false);
    fastcount = 0;
    endsignal = 0;
}
