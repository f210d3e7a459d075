// i_system: the platform services every module may call (time base, errors, exit routines, paths).
#pragma once
#include <cstdio>

#include "m_types.h"

extern char ExeDirectory[1024];  // directory of the running program, ending in '/'
extern bool Headless;            // -headless: no window, audio or input device
extern char ErrorText[8192];     // text of the current error; empty when none
extern bool ErrorJumpArmed;      // the main loop can catch a recoverable error
extern bool PrintSuppressed;     // printing does nothing once set
extern bool FatalInProgress;

// The output device for the messages of the modules below the console: standard output
// until D_Main sets the console's printer as the sink, once, at start-up.
void I_SetPrintSink(void (*sink)(const char *text));
void I_Print(const char *format, ...) PRINTF_LIKE(1, 2);

// Time base: 28 ms tics. Chosen once by I_SelectTimeBase.
extern int (*I_TicCount)();
extern void (*I_WaitTicPast)(int tic);
void I_SelectTimeBase(bool fastdemo);
unsigned I_Milliseconds();  // milliseconds since the first call
void I_SleepTics(int n);    // sleeps n * 1000 / 70 ms

// Exit routines run last-registered first at program end.
void I_AtExit(void (*fn)());
NORETURN void I_Quit(int code);  // runs the exit routines and ends the program
// SIGTERM and SIGINT ask the program to end instead of ending it, so that it ends the normal way
// (the main loop quits, the exit routines save the configuration). A second one ends the program
// at once, so that a program held up away from its main loop still stops. Installed before SDL,
// which then leaves these signals alone.
void I_CatchEndSignals();
int I_EndSignal();  // the signal that asked the program to end; 0 while none did

// Unwinds to the main loop (or dies when the main loop cannot catch yet).
NORETURN void I_RecoverableError(const char *format, ...) PRINTF_LIKE(1, 2);
NORETURN void I_DieWithError(const char *format, ...) PRINTF_LIKE(1, 2);
// Thrown by I_RecoverableError; only D_MainLoop catches it.
struct RecoverableUnwind {};

// Entry steps that touch the operating system.
void I_SetExeDirectory(const char *argv0);
void I_CreateMainWindow();  // hidden; the display output shows and sizes it
void I_ShowFatalBox(const char *text);

// Files (D7): a name that does not exist as spelled is looked up ignoring case
// in the same directory. Returns false when neither exists; out gets the found path.
bool I_FindFile(const char *name, char *out, size_t size);
// What path names: FK_NONE nothing, FK_REGULAR a regular file, FK_OTHER a directory, device, FIFO...
enum { FK_NONE, FK_REGULAR, FK_OTHER };
int I_FileKind(const char *path);
// Calls fn for every regular file in dir whose name ends in suffix (ignoring case), in name order.
void I_ListDirectory(const char *dir, const char *suffix, void (*fn)(const char *path, void *ctx), void *ctx);
bool I_MakeDirectory(const char *path);
// Opens path for writing as a new file: whatever stands at that name is removed first (a file
// left by a crash, or a planted link, which is never followed), and the file is made only where
// nothing stands, so nothing planted in between is written through. Null when it cannot be made.
FILE *I_CreateFreshFile(const char *path);
// The user's data directory ($XDG_DATA_HOME, else ~/.local/share), ending in '/'.
const char *I_UserDataDirectory();

// Where data files named without a directory are found, in this order: the current directory,
// the program's directory, ../share/velka beside it, $XDG_DATA_HOME/velka, velka/ under each
// directory of $XDG_DATA_DIRS (else /usr/local/share:/usr/share), and the directories of
// $VELKAWADPATH (colon-separated). The current directory is "", every other entry ends in '/';
// null past the last. Index 0 makes the list anew.
const char *I_DataDirectory(int index);
// A data file: a name with a directory is looked up as it is (I_FindFile); a plain name in the
// data directories, the first place that has it winning.
bool I_FindDataFile(const char *name, char *out, size_t size);
// True when the program runs installed: its directory cannot be written, or it is a bin/ with
// ../share/velka beside it. Installed, the user's files live under the XDG directories.
bool I_Installed();
// The directory of the configuration file (the program's, or $XDG_CONFIG_HOME/velka/ installed)
// and of screenshots, savegames and demos named without a directory (the current directory,
// given as "", or $XDG_DATA_HOME/velka/ installed). Installed, both are created when missing.
const char *I_ConfigDirectory();
const char *I_UserFilesDirectory();

// The program's state as it starts: no error, printing to standard output, the real clock; the exit
// routines stay registered.
void I_ResetSystem();
