// c_console: every message of the program, the scroll-back and the drop-down console.
#pragma once
#include <cstdio>

#include "c_dispatch.h"
#include "m_types.h"

// Message levels of C_Print.
enum {
    PRINT_LOW = 0,     // item pick-ups
    PRINT_MEDIUM = 1,  // obituaries
    PRINT_HIGH = 2,    // critical and normal messages
    PRINT_CHAT = 3,
    PRINT_TEAMCHAT = 4,
    PRINT_ECHO = 127,    // echo of an entered command line
    PRINT_ALWAYS = 128,  // shown even when messages are off
};

// Console states.
enum { CONSOLE_UP = 0, CONSOLE_DOWN = 1, CONSOLE_FALLING = 2, CONSOLE_RISING = 3 };

#define CONSOLE_MAXINPUT 255  // characters of the input line
#define CONSOLE_MAXHISTORY 50
#define CONSOLE_NUMNOTIFY 4
#define CONSOLE_BLINKTICS 17

extern bool DeveloperMode;  // the "developer" cvar
extern FILE *LogFile;       // every printed message is also written here while it is open

int C_Print(int level, const char *format, ...) PRINTF_LIKE(2, 3);
int C_PrintBold(const char *format, ...) PRINTF_LIKE(1, 2);
int C_DevPrint(const char *format, ...) PRINTF_LIKE(1, 2);
// Writes text to standard output without colour escapes or highlight bits.
void C_WriteStdout(const char *text);

// Sets up the console for a screen of width x height pixels, keeping the
// scroll-back text (re-wrapped). ingame: graphics exist (backdrop, notify lines, drawing).
void C_StartConsole(int width, int height, bool ingame);
// Back to the state before the console was first started: no text, history or input.
void C_ResetConsole();
void C_CentrePrint(const char *text);  // null clears the message
// The game's title, shown highlighted on the input line during start-up.
void C_SetStartupTitle(const char *title);
// Where the console says that it stopped covering part of a level's view (the drop-down rose,
// the mid-screen message went), so that the view's border can be drawn again; set once at start-up.
void C_SetUncoverSink(void (*sink)());

void C_FlipConsole();
void C_CloseConsole();
void C_OpenFullConsole();
void C_FitConsoleHeight();
void C_ClearNotify();
bool C_ConsoleDown();  // down or coming down

void C_Tick();
void C_Draw();
void C_DrawNotifyLines();
void C_DrawCentreMessage(int top);  // centred in the rows above top (where the status bar begins)
// Keyboard input while the console is down or falling; true when taken.
bool C_ConsoleInput(const Event *ev);

// The progress bar at the bottom of the console; a maximum of 0 hides it.
void C_SetProgressBar(const char *label, unsigned current, unsigned maximum);

// State the menus, the ticker and the tests look at.
int C_ConsoleState();
int C_ConsoleBottom();  // visible height in pixels
int C_ScrollbackRowCount();
int C_ScrollbackColumns();
// A row counted back from the newest (0); its length and continued flag. Null past the oldest.
const byte *C_ScrollbackRow(int back, int *length, bool *continued);
// Notify line i (0 = oldest) and its level; null when empty or expired.
const char *C_NotifyLine(int i, int *level);
const char *C_CentreLine(int i);  // line i of the mid-screen message, or null
const char *C_InputLine();
int C_HistoryCount();

// "history", "clear", "echo", "toggleconsole".
extern const CommandDef ConsoleCommands[];
