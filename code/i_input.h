// i_input: the input devices the engine sees: polling, mouse modes and cursor, joystick, key repeat.
#pragma once
#include "d_keys.h"
#include "m_types.h"

// Mouse modes of "in_mouse": 0 the platform's choice (direct here), 1 cursor, 2 direct.
enum { MOUSE_AUTO = 0, MOUSE_CURSOR = 1, MOUSE_DIRECT = 2 };

// Key repeat of the console, in tics.
extern unsigned KeyRepeatDelay;
extern unsigned KeyRepeatRate;

// What the input devices ask of the console, the menus and the game; they fill
// the links in when they initialise. A null link answers false or does nothing.
struct InputLinks {
    bool (*consoledown)();           // the console is down or coming down
    bool (*menuactive)();            // a menu is open
    bool (*paused)();                // the game is paused
    void (*pausesound)(bool pause);  // sound stops while the window has no focus (unless paused anyway)
};
extern InputLinks InputGame;

// Creates the input cvars and opens keyboard, mouse and joystick (none with -headless),
// releasing them at exit. Input events go to post; developer adds the key-repeat report.
void I_StartInput(bool developer, void (*post)(const Event *ev));
// Turns every pending window and device event into engine events (through the post);
// reads the mouse when "use_mouse" is set and the joystick when "use_joystick" is.
void I_PollInput();
// Grab and release the mouse (pause, menus and focus changes).
void I_CaptureCursor();
void I_FreeCursor();
int I_MouseMode();  // MOUSE_CURSOR or MOUSE_DIRECT in use
