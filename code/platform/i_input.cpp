// i_input: SDL keyboard, mouse and joystick turned into engine events; focus, cursor grabbing, key repeat.
#include "i_input.h"

#include <SDL.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "c_cvars.h"
#include "i_platform.h"
#include "i_system.h"
#include "i_video.h"

// SDL events are turned into engine events and handed to the I_PostEvent callback. Each
// I_PollInput drains the SDL queue through I_HandleSDLEvent, which posts keys, buttons and wheel
// notches at once but only sums relative mouse motion; the sum and the joystick state are then
// posted once per poll. The mouse is held in one of two ways, relative motion or a grabbed and
// re-centred cursor, and is taken only while the window has focus and the game wants it. Key codes
// index the character tables, so those must be built before the first key arrives. I_StartInput
// has to run first, since it sets the callback and creates the settings that the rest reads.
unsigned KeyRepeatDelay = 8;
unsigned KeyRepeatRate = 2;
InputGameState InputState;
void (*I_PostEvent)(const Event *ev);
// Receives the window events other than focus changes, when set.
void (*I_DisplayEventHook)(const SDL_Event *ev);

static bool inputstarted;
static bool shiftdown, ctrldown, altdown;
static bool hasfocus;
static bool cursorwanted = true;  // the game wants the mouse (not paused, no menu)
static bool cursorgrabbed;        // cursor mode: clipped, hidden and centred
static bool mouseacquired;        // direct mode: relative motion is being read
static int mousemode = MOUSE_DIRECT;
// Wheel motion not yet posted, in 120ths of a notch. Between calls it stays below one notch in
// either direction.
static int wheelaccum;
static int mouseitems;          // direct-mode items read during this poll
static int64_t mousex, mousey;  // their summed motion

static SDL_Joystick *joystick;
static SDL_JoystickID joystickid;
// Button bits as of the last read; I_ReadJoystick posts only the differences from them.
static uint32_t joybuttons;

static CVar *in_mouse, *use_mouse, *use_joystick, *i_remapkeypad;
static CVar *joy_speedmultiplier, *joy_xsensitivity, *joy_ysensitivity, *joy_xthreshold, *joy_ythreshold;

// A setting that has not been created yet counts as off.
static bool I_CVarOn(const CVar *cv) { return cv && cv->value != 0; }

static void I_Post(int type, int data1, int data2, int data3) {
    Event ev = {type, data1, data2, data3};
    I_PostEvent(&ev);
}

//
// Key codes and characters.
//
struct ScanPair {
    SDL_Scancode sdl;
    int key;
};
// Pairs SDL scan codes with engine key codes, which also index unshifted and modchars. Two SDL
// codes may share one key, as the two backslash keys do.
static const ScanPair scanpairs[] = {
    {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_EQUALS, KEY_EQUALS},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_Q, KEY_Q},
    {SDL_SCANCODE_W, KEY_W},
    {SDL_SCANCODE_E, KEY_E},
    {SDL_SCANCODE_R, KEY_R},
    {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_Y, KEY_Y},
    {SDL_SCANCODE_U, KEY_U},
    {SDL_SCANCODE_I, KEY_I},
    {SDL_SCANCODE_O, KEY_O},
    {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_LEFTBRACKET, KEY_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RBRACKET},
    {SDL_SCANCODE_RETURN, KEY_ENTER},
    {SDL_SCANCODE_LCTRL, KEY_CTRL},
    {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_S, KEY_S},
    {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_F, KEY_F},
    {SDL_SCANCODE_G, KEY_G},
    {SDL_SCANCODE_H, KEY_H},
    {SDL_SCANCODE_J, KEY_J},
    {SDL_SCANCODE_K, KEY_K},
    {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, KEY_GRAVE},
    {SDL_SCANCODE_LSHIFT, KEY_SHIFT},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH},
    {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_X, KEY_X},
    {SDL_SCANCODE_C, KEY_C},
    {SDL_SCANCODE_V, KEY_V},
    {SDL_SCANCODE_B, KEY_B},
    {SDL_SCANCODE_N, KEY_N},
    {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_PERIOD, KEY_PERIOD},
    {SDL_SCANCODE_SLASH, KEY_SLASH},
    {SDL_SCANCODE_RSHIFT, KEY_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, KEY_KPMULTIPLY},
    {SDL_SCANCODE_LALT, KEY_ALT},
    {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {SDL_SCANCODE_KP_7, KEY_KP7},
    {SDL_SCANCODE_KP_8, KEY_KP8},
    {SDL_SCANCODE_KP_9, KEY_KP9},
    {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS},
    {SDL_SCANCODE_KP_4, KEY_KP4},
    {SDL_SCANCODE_KP_5, KEY_KP5},
    {SDL_SCANCODE_KP_6, KEY_KP6},
    {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS},
    {SDL_SCANCODE_KP_1, KEY_KP1},
    {SDL_SCANCODE_KP_2, KEY_KP2},
    {SDL_SCANCODE_KP_3, KEY_KP3},
    {SDL_SCANCODE_KP_0, KEY_KP0},
    {SDL_SCANCODE_KP_PERIOD, KEY_KPPERIOD},
    {SDL_SCANCODE_NONUSBACKSLASH, KEY_OEM102},
    {SDL_SCANCODE_F11, KEY_F11},
    {SDL_SCANCODE_F12, KEY_F12},
    {SDL_SCANCODE_F13, KEY_F13},
    {SDL_SCANCODE_F14, KEY_F14},
    {SDL_SCANCODE_F15, KEY_F15},
    {SDL_SCANCODE_INTERNATIONAL2, KEY_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, KEY_ABNT_C1},
    {SDL_SCANCODE_INTERNATIONAL4, KEY_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, KEY_NOCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, KEY_YEN},
    {SDL_SCANCODE_KP_EQUALS, KEY_KPEQUALS},
    {SDL_SCANCODE_AUDIOPREV, KEY_PREVTRACK},
    {SDL_SCANCODE_AUDIONEXT, KEY_NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, KEY_KPENTER},
    {SDL_SCANCODE_RCTRL, KEY_RCTRL},
    {SDL_SCANCODE_MUTE, KEY_MUTE},
    {SDL_SCANCODE_CALCULATOR, KEY_CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, KEY_PLAYPAUSE},
    {SDL_SCANCODE_AUDIOSTOP, KEY_MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, KEY_VOLUMEDOWN},
    {SDL_SCANCODE_VOLUMEUP, KEY_VOLUMEUP},
    {SDL_SCANCODE_AC_HOME, KEY_WEBHOME},
    {SDL_SCANCODE_KP_COMMA, KEY_KPCOMMA},
    {SDL_SCANCODE_KP_DIVIDE, KEY_KPDIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, KEY_SYSRQ},
    {SDL_SCANCODE_RALT, KEY_RALT},
    {SDL_SCANCODE_PAUSE, KEY_PAUSE},
    {SDL_SCANCODE_HOME, KEY_HOME},
    {SDL_SCANCODE_UP, KEY_UPARROW},
    {SDL_SCANCODE_PAGEUP, KEY_PGUP},
    {SDL_SCANCODE_LEFT, KEY_LEFTARROW},
    {SDL_SCANCODE_RIGHT, KEY_RIGHTARROW},
    {SDL_SCANCODE_END, KEY_END},
    {SDL_SCANCODE_DOWN, KEY_DOWNARROW},
    {SDL_SCANCODE_PAGEDOWN, KEY_PGDN},
    {SDL_SCANCODE_INSERT, KEY_INSERT},
    {SDL_SCANCODE_DELETE, KEY_DELETE},
    {SDL_SCANCODE_LGUI, KEY_LWIN},
    {SDL_SCANCODE_RGUI, KEY_RWIN},
    {SDL_SCANCODE_APPLICATION, KEY_APPS},
    {SDL_SCANCODE_POWER, KEY_POWER},
    {SDL_SCANCODE_SLEEP, KEY_SLEEP},
    {SDL_SCANCODE_AC_SEARCH, KEY_WEBSEARCH},
    {SDL_SCANCODE_AC_BOOKMARKS, KEY_WEBFAVORITES},
    {SDL_SCANCODE_AC_REFRESH, KEY_WEBREFRESH},
    {SDL_SCANCODE_AC_STOP, KEY_WEBSTOP},
    {SDL_SCANCODE_AC_FORWARD, KEY_WEBFORWARD},
    {SDL_SCANCODE_AC_BACK, KEY_WEBBACK},
    {SDL_SCANCODE_COMPUTER, KEY_MYCOMPUTER},
    {SDL_SCANCODE_MAIL, KEY_MAIL},
    {SDL_SCANCODE_MEDIASELECT, KEY_MEDIASELECT},
};

// Turns the pair list into a direct lookup table on the first call. Scan codes that are out of
// range or not listed give 0, which I_KeyboardKey ignores.
int I_KeyFromScancode(int sc) {
    static short table[SDL_NUM_SCANCODES];
    static bool built;
    if (!built) {
        built = true;
        for (const ScanPair &p : scanpairs) table[p.sdl] = (short)p.key;
    }
    return sc >= 0 && sc < SDL_NUM_SCANCODES ? table[sc] : 0;
}

// The unshifted character of every scan code (US layout).
static byte unshifted[256];
// The character of a scan code with a modifier set (bit 0 shift, 1 control, 2 alt).
static byte modchars[256][8];

// Gives consecutive key codes the characters of a string: "1234567890-=" from 2 puts '1' at 2 and
// '=' at 13.
static void I_PlaceChars(int first, const char *chars) {
    for (int i = 0; chars[i]; i++) unshifted[first + i] = (byte)chars[i];
}

// The characters of the US layout, then the layout's own unshifted characters on
// the main block where SDL knows them (their shifted form only for letters).
static void I_BuildCharTables() {
    memset(unshifted, 0, sizeof(unshifted));
    memset(modchars, 0, sizeof(modchars));
    unshifted[1] = 27;
    I_PlaceChars(2, "1234567890-=");
    unshifted[14] = 8;
    unshifted[15] = 9;
    I_PlaceChars(16, "qwertyuiop[]");
    unshifted[28] = 13;
    I_PlaceChars(30, "asdfghjkl;'`");
    // The run before this one ends at 41, so code 42 keeps no character.
    I_PlaceChars(43, "\\zxcvbnm,./");
    unshifted[55] = '*';
    unshifted[57] = ' ';
    I_PlaceChars(71, "789-456+1230.");
    unshifted[141] = '=';
    unshifted[145] = '@';
    unshifted[146] = ':';
    unshifted[147] = '_';
    unshifted[156] = 13;
    unshifted[179] = ',';
    unshifted[181] = '/';

    // The main block: each key's own character, and its shifted one.
    static const char shiftedrow[] = "!@#$%^&*()_+";  // scan codes 2..13
    static const char shiftedq[] = "QWERTYUIOP{}";    // 16..27
    static const char shifteda[] = "ASDFGHJKL:\"~";   // 30..41
    static const char shiftedz[] = "|ZXCVBNM<>?";     // 43..53
    struct Run {
        int first;
        const char *shifted;
    };
    static const Run runs[] = {{2, shiftedrow}, {16, shiftedq}, {30, shifteda}, {43, shiftedz}};
    for (const Run &r : runs) {
        // The shifted string sets the length of the run, so it must line up with the unshifted
        // characters placed above. For code 3 this pairs '2' with '@'.
        for (int i = 0; r.shifted[i]; i++) {
            int sc = r.first + i;
            modchars[sc][0] = unshifted[sc];
            modchars[sc][1] = (byte)r.shifted[i];
        }
    }
    // The layout's own character on the main block's keys, where SDL knows it.
    for (const ScanPair &p : scanpairs) {
        // Keys outside the main block, and those whose character is a control code such as Enter's
        // 13, keep their fixed meaning.
        if (p.key < 2 || p.key > 53 || unshifted[p.key] < 32) continue;
        SDL_Keycode k = SDL_GetKeyFromScancode(p.sdl);
        // Only printable ASCII is taken from the layout. A key that agrees with the US table keeps
        // its US shifted character as well.
        if (k < 32 || k > 126 || k == unshifted[p.key]) continue;
        modchars[p.key][0] = (byte)k;
        // SDL gives only the unshifted character, so a shifted one can be derived for letters
        // alone. Where a layout has 'a' on code 16, the entries become 'a' and 'A'; a changed
        // punctuation key gets 0 for shift.
        modchars[p.key][1] = isalpha((int)k) ? (byte)toupper((int)k) : 0;
    }
    modchars[1][0] = 27;
    modchars[14][0] = 8;
    modchars[15][0] = 9;
    modchars[28][0] = 13;
    modchars[57][0] = ' ';
    // Control characters: control with a letter, and the few others.
    for (int sc = 0; sc < 256; sc++) {
        int c = modchars[sc][0];
        // Keeps the low five bits, so control with 'c' (99) gives 3. The letters h, i and m are
        // left out because they would give 8, 9 and 13, the codes of backspace, tab and enter.
        // This must follow the layout pass, as it goes by the layout's letters.
        if (c >= 'a' && c <= 'z' && c != 'h' && c != 'i' && c != 'm') modchars[sc][2] = (byte)(c & 31);
    }
    modchars[28][2] = 10;
    modchars[43][2] = 28;
    modchars[27][2] = 29;
    // Column 3 is shift and control together. These few entries go by key position, whatever
    // character the layout puts there.
    modchars[7][3] = 30;
    modchars[12][3] = 31;
    modchars[14][2] = 127;
}

// Builds the column number for modchars: shift with alt gives 5.
static int I_Modifiers() { return (shiftdown ? 1 : 0) | (ctrldown ? 2 : 0) | (altdown ? 4 : 0); }

//
// Keyboard.
//
static int keydowncode[256];  // the code each held key went down as, so it comes up as the same

// Key codes of the main number row: keypad 7, at index 0, becomes code 8, which types '7'. A zero
// leaves the key as it is.
static const byte keypaddigits[13] = {8, 9, 10, 0, 5, 6, 7, 0, 2, 3, 4, 11, 0};  // 71..83
// The zeros, at minus, 5 and plus, mark keys that are not remapped.
static const byte keypadnavigation[13] = {199, 200, 201, 0, 203, 0, 205, 0, 207, 208, 209, 210, 211};

// Chooses what a keypad key means now. With the console down and no menu, digits act as the number
// row and the navigation remapping is never used; otherwise i_remapkeypad decides. Codes outside
// the keypad block pass through unchanged.
static int I_AdjustKeypad(int code) {
    if (code < KEY_KP7 || code > KEY_KPPERIOD) return code;
    int k = code - KEY_KP7;
    if (!InputState.menuactive && InputState.consoledown) return keypaddigits[k] ? keypaddigits[k] : code;
    if (I_CVarOn(i_remapkeypad) && keypadnavigation[k]) return keypadnavigation[k];
    return code;
}

static void I_KeyboardKey(int code, bool down) {
    int type = down ? EV_KEYDOWN : EV_KEYUP;
    // The keys handled in this switch return early, so they skip the keypad remapping and the
    // record of held codes.
    switch (code) {
    case 0: return;
    // The keys the window itself reports.
    case KEY_TAB: I_Post(type, KEY_TAB, 9, modchars[KEY_TAB][I_Modifiers()]); return;
    case KEY_SHIFT:
    // Both shift keys are posted as KEY_SHIFT and drive the same flag; the control keys work
    // alike.
    case KEY_RSHIFT:
        shiftdown = down;
        I_Post(type, KEY_SHIFT, 0, 0);
        return;
    case KEY_CTRL:
    case KEY_RCTRL:
        ctrldown = down;
        I_Post(type, KEY_CTRL, 0, 0);
        return;
    case KEY_NUMLOCK:
    case KEY_PAUSE: I_Post(type, code, 0, 0); return;
    }

    // Kept apart from code because both Enter keys are posted as KEY_ENTER, yet each needs its own
    // slot in keydowncode.
    int physical = code;
    if (code == KEY_KPENTER) code = KEY_ENTER;
    else if (code == KEY_RALT) code = KEY_ALT;
    // The remapped code is remembered so that the release matches the press even if the console or
    // menu changes in between. Keypad 7 pressed with the console down posts code 8, and its
    // release posts 8 although the console has closed meanwhile.
    if (down) keydowncode[physical] = code = I_AdjustKeypad(code);
    else if (keydowncode[physical]) code = keydowncode[physical], keydowncode[physical] = 0;
    else code = I_AdjustKeypad(code);

    int data2, data3;
    int op = code == KEY_KPMULTIPLY ? '*'
             : code == KEY_KPMINUS  ? '-'
             : code == KEY_KPPLUS   ? '+'
             : code == KEY_KPPERIOD ? '.'
             : code == KEY_KPDIVIDE ? '/'
                                    : 0;
    // In the console the keypad operators type their own character whatever modifiers are held.
    if (op && InputState.consoledown) {
        data2 = data3 = op;
    } else {
        // The second value is the plain character, the third the one for the modifiers now held;
        // either is 0 if the key has none.
        data2 = unshifted[code];
        data3 = modchars[code][I_Modifiers()];
    }
    I_Post(type, code, data2, data3);
    // Tested on the translated code, so the right Alt key, already turned into KEY_ALT, sets the
    // flag too.
    if (code == KEY_ALT) altdown = down;
}

//
// Mouse.
//
static void I_ShowCursor(bool show) {
    if (I_MainWindow) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// The middle of the window is the zero point for I_ReadMouse, so both must compute it in the same
// way.
static void I_CentreCursor() {
    if (!I_MainWindow) return;
    int w, h;
    SDL_GetWindowSize(I_MainWindow, &w, &h);
    SDL_WarpMouseInWindow(I_MainWindow, w / 2, h / 2);
}

static void I_GrabCursor() {
    cursorgrabbed = true;
    if (!I_MainWindow) return;
    // A grab already in force is dropped first, so the next call takes it anew.
    SDL_SetWindowGrab(I_MainWindow, SDL_FALSE);
    SDL_SetWindowGrab(I_MainWindow, SDL_TRUE);
    I_ShowCursor(false);
    // Starting from the middle keeps the cursor's earlier place from being read as motion.
    I_CentreCursor();
}

static void I_ReleaseCursor() {
    cursorgrabbed = false;
    if (!I_MainWindow) return;
    SDL_SetWindowGrab(I_MainWindow, SDL_FALSE);
    I_ShowCursor(true);
}

// Turns on SDL's relative mode. If that fails, the mode itself changes to the grabbed cursor,
// while the in_mouse setting keeps its value.
static void I_AcquireMouse() {
    mouseacquired = true;
    if (I_MainWindow && SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
        I_Print("I_AcquireMouse: relative mouse motion unavailable (%s); using the cursor\n", SDL_GetError());
        mouseacquired = false;
        mousemode = MOUSE_CURSOR;
        I_GrabCursor();
    }
}

static void I_UnacquireMouse() {
    if (mouseacquired && I_MainWindow) SDL_SetRelativeMouseMode(SDL_FALSE);
    mouseacquired = false;
}

// Takes the mouse when the window has the focus and the game wants it.
static void I_TakeMouse() {
    if (!hasfocus || !cursorwanted) return;
    // While paused in a window the mouse is left to the desktop; in full screen it is taken even
    // then.
    if (InputState.paused && !DisplayFullScreen) return;
    if (mousemode == MOUSE_DIRECT) I_AcquireMouse();
    else I_GrabCursor();
}

static void I_ReleaseMouse() {
    I_UnacquireMouse();
    if (cursorgrabbed) I_ReleaseCursor();
}

void I_CaptureCursor() {
    // Remembered even if the mouse can't be taken now, so that gaining focus later takes it.
    cursorwanted = true;
    I_TakeMouse();
}

void I_FreeCursor() {
    cursorwanted = false;
    I_ReleaseMouse();
}

int I_MouseMode() { return mousemode; }
bool I_HasFocus() { return hasfocus; }

static void I_SetMouseMode(int mode) {
    if (mode == mousemode) return;
    // Released before mousemode changes and taken after it, because I_TakeMouse picks its method
    // by the mode. Motion and wheel remainders of the old mode are dropped so that they don't leak
    // into the new one.
    I_ReleaseMouse();
    mousemode = mode;
    wheelaccum = 0;
    mouseitems = 0;
    mousex = mousey = 0;
    I_TakeMouse();
}

static void I_MouseModeChanged(CVar *cv) {
    // Written as a negated test so that a value that is not a number also becomes 0.
    if (!(cv->value >= 0)) {
        C_StoreCVar(cv, "0");  // comes back here with the clamped value
        return;
    }
    if (cv->value > 2) {
        C_StoreCVar(cv, "2");
        return;
    }
    // The fraction is cut off before comparing, and every value other than MOUSE_CURSOR means
    // direct mode.
    I_SetMouseMode((int)cv->value == MOUSE_CURSOR ? MOUSE_CURSOR : MOUSE_DIRECT);
}

// Whether mouse buttons and the wheel count now.
static bool I_MouseLive() {
    if (!I_CVarOn(use_mouse)) return false;
    return mousemode == MOUSE_DIRECT ? mouseacquired : cursorgrabbed;
}

// Collects wheel motion and posts a press and release for each full notch of 120. Two calls with
// 60 post nothing and then one KEY_MWHEELUP pair; a call with -250 from zero posts two
// KEY_MWHEELDOWN pairs and keeps -10.
void I_AddWheelDelta(int delta) {
    // Bounded, so one absurd event cannot flood the event ring.
    const int limit = 120 * 16;
    // Limiting delta before the addition keeps the sum from overflowing; limiting the sum too
    // allows at most 16 notches in one call.
    delta = delta > limit ? limit : delta < -limit ? -limit : delta;
    wheelaccum += delta;
    wheelaccum = wheelaccum > limit ? limit : wheelaccum < -limit ? -limit : wheelaccum;
    while (abs(wheelaccum) >= 120) {
        int key = wheelaccum > 0 ? KEY_MWHEELUP : KEY_MWHEELDOWN;
        I_Post(EV_KEYDOWN, key, 0, 0);
        I_Post(EV_KEYUP, key, 0, 0);
        wheelaccum += wheelaccum > 0 ? -120 : 120;
    }
}

static void I_MouseButton(Uint8 button, bool down) {
    int key;
    switch (button) {
    case SDL_BUTTON_LEFT: key = KEY_MOUSE1; break;
    case SDL_BUTTON_RIGHT: key = KEY_MOUSE2; break;
    case SDL_BUTTON_MIDDLE: key = KEY_MOUSE3; break;
    // The first extra button counts only in direct mode; a key of 0 posts nothing.
    case SDL_BUTTON_X1: key = mousemode == MOUSE_DIRECT ? KEY_MOUSE4 : 0; break;
    default: key = 0; break;
    }
    if (key) I_Post(down ? EV_KEYDOWN : EV_KEYUP, key, 0, 0);
}

static void I_MouseEvent(const SDL_Event *ev) {
    if (!I_MouseLive()) return;
    // Buttons and wheel events count as well, so a poll with a click but no movement still posts a
    // mouse event with zero motion.
    if (mousemode == MOUSE_DIRECT) mouseitems++;
    switch (ev->type) {
    case SDL_MOUSEMOTION:
        if (mousemode == MOUSE_DIRECT) {
            // Summed rather than posted, so many small movements in one poll become a single
            // event.
            mousex += ev->motion.xrel;
            mousey += ev->motion.yrel;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: I_MouseButton(ev->button.button, ev->type == SDL_MOUSEBUTTONDOWN); break;
    case SDL_MOUSEWHEEL: {
        // The precise value may be part of a notch: 0.5 becomes 60 and waits in wheelaccum for
        // more.
        float notches = ev->wheel.preciseY;
        if (ev->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        float delta = notches * 120.0f;
        // The comparison with itself is false only for NaN. Very large values are replaced before
        // rounding, since they might not fit an int.
        if (delta == delta)
            I_AddWheelDelta(fabsf(delta) > 1e6f ? (delta > 0 ? 1000000 : -1000000) : (int)lrintf(delta));
        break;
    }
    }
}

static int I_ClampInt(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int)v; }

static void I_ReadMouse() {
    if (mousemode == MOUSE_DIRECT) {
        // SDL counts y downwards, so it is negated to make upward motion positive. Sums of 5
        // across and 3 down are posted as 20 and -3.
        if (mouseitems) I_Post(EV_MOUSE, 0, I_ClampInt(mousex * 4), I_ClampInt(-mousey));
    } else if (hasfocus && cursorgrabbed && I_MainWindow) {
        int x, y, w, h;
        SDL_GetMouseState(&x, &y);
        SDL_GetWindowSize(I_MainWindow, &w, &h);
        // Motion is the distance from the middle of the window. In one of 800 by 600, a cursor at
        // 410, 290 gives 30 and 20.
        int dx = (x - w / 2) * 3, dy = (h / 2 - y) * 2;
        if (dx || dy) I_Post(EV_MOUSE, 0, dx, dy);
        // Without this the same offset would be read again at the next poll.
        I_CentreCursor();
    }
    mouseitems = 0;
    mousex = mousey = 0;
}

//
// Joystick.
//
#define JOY_CENTRE 32767  // midpoint of the 0..65535 range the axes are read in

// Turns an axis position into -256..256, with nothing inside the dead zone and a rise from zero at
// its edge. With centre 32767, threshold 0.15 and both multipliers 1, the dead zone is 4915 and
// the factor 602; position 49151 lies 16384 from the centre, so 11469 * 602 >> 16 gives 105.
int I_JoystickAxis(int position, int centre, double threshold, double sensitivity, double speed) {
    if (centre <= 0) return 0;
    // Negative and NaN thresholds count as no dead zone. One of 1 or more leaves no usable travel
    // and would make the divisor below zero or negative.
    if (!(threshold >= 0)) threshold = 0;
    if (threshold >= 1) return 0;
    int d = position - centre;
    double deadzone = centre * threshold;
    if (abs(d) <= deadzone) return 0;
    double f = 16777216.0 / (centre * (1 - threshold)) * sensitivity * speed;
    if (!(f == f)) return 0;
    // The factor is held as a magnitude and capped to fit; the 64-bit product below then has room
    // for it.
    Fixed factor = fabs(f) >= INT32_MAX ? INT32_MAX : (Fixed)fabs(f);
    int64_t v = ((int64_t)(abs(d) - (int)deadzone) * factor) >> 16;
    if (v > 256) v = 256;
    // A negative multiplier reverses the axis: when d and f are both negative the result is
    // positive. Restoring the sign last makes both directions round towards zero alike.
    return (d < 0) != (f < 0) ? -(int)v : (int)v;
}

static void I_CloseJoystick() {
    if (joystick) SDL_JoystickClose(joystick);
    joystick = nullptr;
    joybuttons = 0;
}

// The first of devices 0 and 1 that has two axes.
static void I_OpenJoystick() {
    int count = SDL_NumJoysticks();
    for (int i = 0; i < 2 && i < count && !joystick; i++) {
        joystick = SDL_JoystickOpen(i);
        // Closing also clears the pointer, which lets the loop go on to the next device.
        if (joystick && SDL_JoystickNumAxes(joystick) < 2) I_CloseJoystick();
    }
    if (!joystick) return;
    // Removal events name a device by this instance number, not by the index it was opened with.
    joystickid = SDL_JoystickInstanceID(joystick);
    I_Print("Joystick: %s\n", SDL_JoystickName(joystick) ? SDL_JoystickName(joystick) : "unnamed");
}

static void I_ReadJoystick() {
    if (!joystick) return;
    // Catches a device that has gone away even before its removal event is handled.
    if (!SDL_JoystickGetAttached(joystick)) {
        I_CloseJoystick();
        return;
    }
    double speed = joy_speedmultiplier->value;
    // Adding 32768 moves SDL's signed range to 0..65535. A resting axis at 0 becomes 32768, one
    // above JOY_CENTRE, which the default threshold absorbs.
    int x = I_JoystickAxis(SDL_JoystickGetAxis(joystick, 0) + 32768, JOY_CENTRE, joy_xthreshold->value,
                           joy_xsensitivity->value, speed);
    int y = I_JoystickAxis(SDL_JoystickGetAxis(joystick, 1) + 32768, JOY_CENTRE, joy_ythreshold->value,
                           joy_ysensitivity->value, speed);
    I_Post(EV_JOYSTICK, 0, x, y);
    uint32_t buttons = 0;
    int n = SDL_JoystickNumButtons(joystick);
    for (int i = 0; i < 32 && i < n; i++)
        if (SDL_JoystickGetButton(joystick, i)) buttons |= 1u << i;
    for (int i = 0; i < 32; i++) {
        uint32_t bit = 1u << i;
        // The exclusive or picks out the buttons that changed. Going from button 0 held to button
        // 1 held posts a release of KEY_JOY1 and a press of KEY_JOY1 + 1.
        if ((buttons ^ joybuttons) & bit) I_Post(buttons & bit ? EV_KEYDOWN : EV_KEYUP, KEY_JOY1 + i, 0, 0);
    }
    joybuttons = buttons;
}

//
// Focus.
//
static void I_FocusGained() {
    hasfocus = true;
    I_TakeMouse();
}

// Modifiers still held are released here, because their real key-up may go to another window.
// Otherwise the flags would stay set and later keys would take their characters from the wrong
// column of modchars.
static void I_FocusLost() {
    if (altdown) altdown = false, I_Post(EV_KEYUP, KEY_ALT, 0, 0);
    if (shiftdown) shiftdown = false, I_Post(EV_KEYUP, KEY_SHIFT, 0, 0);
    if (ctrldown) ctrldown = false, I_Post(EV_KEYUP, KEY_CTRL, 0, 0);
    hasfocus = false;
    I_ReleaseMouse();
}

//
// Events.
//
void I_HandleSDLEvent(const SDL_Event *ev) {
    switch (ev->type) {
    case SDL_QUIT: I_Quit(0);
    case SDL_WINDOWEVENT:
        if (ev->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) I_FocusGained();
        else if (ev->window.event == SDL_WINDOWEVENT_FOCUS_LOST) I_FocusLost();
        else if (I_DisplayEventHook) I_DisplayEventHook(ev);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // SDL's own repeats are dropped, so a held key posts one press until it is released.
        if (!ev->key.repeat)
            I_KeyboardKey(I_KeyFromScancode(ev->key.keysym.scancode), ev->type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: I_MouseEvent(ev); break;
    case SDL_JOYDEVICEADDED:
        // A device that is plugged in while another is open is left alone.
        if (!joystick) I_OpenJoystick();
        break;
    case SDL_JOYDEVICEREMOVED:
        if (joystick && ev->jdevice.which == joystickid) I_CloseJoystick();
        break;
    }
}

// The queue is emptied before I_ReadMouse, which posts the motion those events have summed.
// Without a started input system, as in headless runs, nothing happens.
void I_PollInput() {
    if (!inputstarted) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) I_HandleSDLEvent(&ev);
    if (I_CVarOn(use_mouse)) I_ReadMouse();
    if (I_CVarOn(use_joystick)) I_ReadJoystick();
}

static void I_ShutdownInput() {
    if (!inputstarted) return;
    I_ReleaseMouse();
    I_CloseJoystick();
    // Makes a second call, and any later poll, do nothing.
    inputstarted = false;
}

void I_StartInput(bool developer, void (*post)(const Event *ev)) {
    I_PostEvent = post;
    in_mouse = C_CreateCVar("in_mouse", "0", CVAR_ARCHIVE | CVAR_CALLBACK);
    joy_speedmultiplier = C_CreateCVar("joy_speedmultiplier", "1", CVAR_ARCHIVE);
    joy_xsensitivity = C_CreateCVar("joy_xsensitivity", "1", CVAR_ARCHIVE);
    joy_ysensitivity = C_CreateCVar("joy_ysensitivity", "-1", CVAR_ARCHIVE);
    joy_xthreshold = C_CreateCVar("joy_xthreshold", "0.15", CVAR_ARCHIVE);
    joy_ythreshold = C_CreateCVar("joy_ythreshold", "0.15", CVAR_ARCHIVE);
    use_mouse = C_CreateCVar("use_mouse", "1", CVAR_ARCHIVE);
    use_joystick = C_CreateCVar("use_joystick", "0", CVAR_ARCHIVE);
    i_remapkeypad = C_CreateCVar("i_remapkeypad", "1", CVAR_ARCHIVE);
    // Attached after the setting is created; the call at the end of this function applies its
    // starting value.
    in_mouse->callback = I_MouseModeChanged;

    // The system's key-repeat settings are not available through SDL.
    KeyRepeatDelay = 8;
    KeyRepeatRate = 2;
    if (developer) {
        I_Print("KeyRepeatDelay = %u tics\n", KeyRepeatDelay);
        I_Print("KeyRepeatRate = %u tics\n", KeyRepeatRate);
    }
    // Headless runs stop here, after the settings exist, so code that reads them works without SDL
    // input.
    if (Headless) return;

    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        I_DieWithError("I_StartInput: Could not start input (%s)", SDL_GetError());
    I_AtExit(I_ShutdownInput);
    inputstarted = true;
    // Typed characters come from the tables built next, not from SDL's text events.
    SDL_StopTextInput();
    I_BuildCharTables();
    // A joystick subsystem that fails to start is not fatal; keyboard and mouse go on without it.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) I_OpenJoystick();
    // Read from the window because it may have gained focus before events were handled here. With
    // no window yet this is false, and a later focus event takes the mouse.
    hasfocus = I_MainWindow && (SDL_GetWindowFlags(I_MainWindow) & SDL_WINDOW_INPUT_FOCUS);
    // Matches no real mode, so I_SetMouseMode doesn't return early and the mouse is taken at once
    // if allowed. The focus must be known by then, as I_TakeMouse checks it.
    mousemode = -1;
    I_MouseModeChanged(in_mouse);
}
