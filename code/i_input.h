// i_input: the input devices the engine sees: polling, mouse modes and cursor, joystick, key repeat.
#pragma once
#include "d_keys.h"
#include "m_types.h"

// Mouse modes of "in_mouse": 0 the platform's choice (direct here), 1 cursor, 2 direct.
enum { MOUSE_AUTO = 0, MOUSE_CURSOR = 1, MOUSE_DIRECT = 2 };

// Key repeat of the console, in tics.
extern unsigned KeyRepeatDelay;
extern unsigned KeyRepeatRate;

// The engine's state as the input devices need it, refreshed by the engine before every poll and
// when the game pauses: the keypad types into a dropped console unless a menu is open, and a paused
// game in a window leaves the mouse alone.
struct InputGameState {
    bool consoledown;  // the console is down or coming down
    bool menuactive;
    bool paused;
};
extern InputGameState InputState;

// Creates the input cvars and opens keyboard, mouse and joystick (none with -headless),
// releasing them at exit. Input events go to post; developer adds the key-repeat report.
void I_StartInput(bool developer, void (*post)(const Event *ev));
// Turns every pending window and device event into engine events (through the post);
// reads the mouse when "use_mouse" is set and the joystick when "use_joystick" is.
void I_PollInput();
// Grab and release the mouse (pause, menus and focus changes).
void I_CaptureCursor();
void I_FreeCursor();
bool I_HasFocus();  // the window has the keyboard focus
int I_MouseMode();  // MOUSE_CURSOR or MOUSE_DIRECT in use
