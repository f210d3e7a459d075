// m_options: the text option menus (options, controls, gameplay, display, messages, video modes) whose
// items work on cvars, key bindings and the dmflags bits, and the video-mode test.
#pragma once
#include <string>

#include "m_types.h"

// Item kinds.
enum {
    OI_WHITETEXT = 0,    // a heading, centred
    OI_REDTEXT = 1,      // a centred line; a blank label is a spacer
    OI_LINK = 2,         // a submenu or action; Enter calls its routine
    OI_SLIDER = 3,       // a cvar from min to max in steps
    OI_VALUES = 4,       // a cvar with named values
    OI_COLORVALUES = 5,  // named values drawn in the text colour of their own number
    OI_CONTROL = 6,      // the keys bound to a command
    OI_MODEROW = 7,      // up to three video modes
    OI_FLAG = 8,         // one bit of dmflags
    OI_VALUEACTION = 9,  // an action whose label is drawn at the value column
};

struct ValueName {
    float value;
    const char *name;
};

struct OptionItem {
    int kind;
    const char *label;
    const char *cvar;         // sliders and value lists
    float min, max, step;     // sliders
    int count;                // value lists: the number of values
    const ValueName *values;  // value lists
    const char *command;      // key bindings: the command bound
    uint32_t mask;            // flags: the dmflags bit
    bool inverted;            // flags: on while the bit is clear
    void (*routine)();        // links and actions
    int row;                  // video-mode rows: the row
};

struct OptionMenu {
    char title[9];  // picture lump
    int lastitem;
    int numitems;
    int indent;  // x of the value column; 0 until first shown, then the widest label + 6
    OptionItem *items;
};

extern OptionMenu OptionsMenu, ControlsMenu, GameplayMenu, DisplayMenu, MessagesMenu, VideoModesMenu;

// Opens a menu through M_SetOptionMenu; the video-mode menu reads the mode list first.
void M_OpenOptionMenu(OptionMenu *menu);
// A key-down event on the option menu shown; *item is its current item. Always taken.
void M_OptionEvent(OptionMenu *menu, int *item, const Event *ev);
bool M_CapturingKey();  // a key-binding item waits for its key
void M_EndKeyCapture();
void M_DrawOptionMenu(OptionMenu *menu, int item);
// The value an item shows: a value's name ("Unknown" when the cvar holds none of them), the keys bound
// to a command joined by " or ", a flag's "On" or "Off"; empty for other kinds.
std::string M_OptionValueText(const OptionMenu *menu, int item);
// LSLIDE, ten MSLIDE and RSLIDE at (x, y) of the 320x200 layout, with the knob CSLIDE at the value.
void M_DrawSlider(int x, int y, float min, float max, float value);
// The first selectable item at or after item, wrapping; item itself when none is.
int M_FirstOptionItem(const OptionMenu *menu, int item);

// A video mode set for five seconds: while it runs no event is dispatched; once its time is up the
// previous mode is asked for again and the test ends (false).
bool M_ModeTestRunning();

void M_ResetOptions();  // no key capture, no mode test, no indent computed
