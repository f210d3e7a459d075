// Input: SDL events turned into engine events (key codes, keypad rules, modifiers, focus, wheel, mouse, joystick).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "c_cvars.h"
#include "d_event.h"
#include "d_keys.h"
#include "i_input.h"
#include "i_system.h"
#include "platform/i_platform.h"
#include "test_support.h"
#include "wad_writer.h"
#include "z_zone.h"

// Drives the engine's input code with made-up SDL events and compares the engine events that come
// out. In the fixture tests an event goes into SDL's queue through the Push helpers, I_PollInput
// translates it, and the callback Catch appends the result to posted, which Poll returns.
// InputState and the console variables outlive a poll, so a value set for one step still holds in
// the next. Scancode lookup, joystick axis scaling and the event ring are called directly, and one
// test starts the real program and reads its output.
static std::vector<Event> posted;
static void Catch(const Event *ev) { posted.push_back(*ev); }

// Lets EXPECT_EQ compare whole vectors of events. All four fields count, so an expected event
// written without characters demands zeros in data2 and data3.
static bool operator==(const Event &a, const Event &b) {
    return a.type == b.type && a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3;
}
// gtest prints events through this when a comparison fails; without it the message would show raw
// bytes.
static std::ostream &operator<<(std::ostream &os, const Event &e) {
    return os << "{" << e.type << ", " << e.data1 << ", " << e.data2 << ", " << e.data3 << "}";
}

struct Input : testing::Test {
    void SetUp() override {
        // SDL picks its video driver during SDL_Init, so the variable has to be set before that
        // call. The dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        StartEngine({.zone = 4 << 20});
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        I_StartInput(false, Catch);
        // posted is shared by the whole program run, so whatever an earlier test or the start-up
        // left there is dropped.
        posted.clear();
    }
    // SDL_PushEvent takes a non-const pointer, hence the copy. It returns 1 only when the event
    // was queued. A failed assertion here marks the test as failed but returns from Push alone, so
    // the calling test carries on.
    static void Push(const SDL_Event &ev) {
        SDL_Event copy = ev;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    }
    // Only the scancode is filled in; the keysym's sym and mod stay zero. A shifted character
    // therefore needs a separate press of the modifier key first.
    static void PushKey(SDL_Scancode sc, bool down, bool repeat = false) {
        SDL_Event ev = {};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.repeat = repeat;
        ev.key.keysym.scancode = sc;
        Push(ev);
    }
    static void PushWindow(SDL_WindowEventID what) {
        SDL_Event ev = {};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        Push(ev);
    }
    static void PushWheel(float notches) {
        SDL_Event ev = {};
        ev.type = SDL_MOUSEWHEEL;
        ev.wheel.y = (Sint32)notches;
        // The precise value keeps the fraction that the integer field loses: 100 / 120 is 0 in y
        // but about 0.83 here.
        ev.wheel.preciseY = notches;
        ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        Push(ev);
    }
    // The events of one key press or release after a poll.
    static std::vector<Event> Poll() {
        // Clearing first limits the result to this poll. Pushes wait in SDL's queue, so several of
        // them before one Poll come back together in a single vector.
        posted.clear();
        I_PollInput();
        return posted;
    }
};

// For a key, d2 is the plain character and d3 the one after modifiers, as in 30, 'a', 'A' for a
// shifted A. For the mouse and joystick they are the horizontal and vertical values.
static Event Ev(int type, int key, int d2 = 0, int d3 = 0) { return Event{type, key, d2, d3}; }

// Keys that share a base code differ by 128: keypad 8 is 72 and Up is 200, keypad period is 83 and
// Delete 211. A scancode without an engine key gives 0, and so do -1 and SDL_NUM_SCANCODES, which
// lie just outside the valid range; sc is an int so that they can be passed.
TEST(KeyCodes, ScancodesBecomeTheEngineNumbers) {
    struct Case {
        int sc;
        int key;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
        {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_APOSTROPHE, 40},
        {SDL_SCANCODE_GRAVE, 41},
        {SDL_SCANCODE_KP_8, 72},
        {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_PRINTSCREEN, 183},
        {SDL_SCANCODE_PAUSE, 255},
        {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_LGUI, 219},
        {SDL_SCANCODE_F24, 0},
        {-1, 0},
        {SDL_NUM_SCANCODES, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(I_KeyFromScancode(c.sc), c.key) << c.sc;
}

// With the console down and no menu, keypad digits become main-row digits and carry a typed
// character. Otherwise a remap setting of 1 turns them into the navigation keys, and 0 keeps their
// own codes. Keypad 5 has no navigation key and stays 76. Posted codes can also differ from
// I_KeyFromScancode: keypad Enter is 156 there but arrives as 28, and right Alt is 184 but arrives
// as 56.
TEST_F(Input, KeypadFollowsTheConsoleAndRemapSetting) {
    struct Case {
        bool console, menu;
        const char *remap;
        SDL_Scancode sc;
        Event down;
    } cases[] = {
        {true, false, "1", SDL_SCANCODE_KP_8, Ev(EV_KEYDOWN, 9, '8', '8')},  // types the main-row 8
        {false, false, "1", SDL_SCANCODE_KP_8, Ev(EV_KEYDOWN, 200)},         // the Up arrow
        {false, false, "0", SDL_SCANCODE_KP_8, Ev(EV_KEYDOWN, 72, '8', 0)},
        {true, true, "1", SDL_SCANCODE_KP_8, Ev(EV_KEYDOWN, 200)},  // a menu takes the keypad back
        {true, false, "1", SDL_SCANCODE_KP_0, Ev(EV_KEYDOWN, 11, '0', '0')},
        {false, false, "1", SDL_SCANCODE_KP_PERIOD, Ev(EV_KEYDOWN, 211)},
        {true, false, "1", SDL_SCANCODE_KP_PERIOD, Ev(EV_KEYDOWN, 83, '.', '.')},
        {false, false, "1", SDL_SCANCODE_KP_5, Ev(EV_KEYDOWN, 76, '5', 0)},
        {true, false, "1", SDL_SCANCODE_KP_MULTIPLY, Ev(EV_KEYDOWN, 55, '*', '*')},
        {true, false, "1", SDL_SCANCODE_KP_DIVIDE, Ev(EV_KEYDOWN, 181, '/', '/')},
        {false, false, "1", SDL_SCANCODE_KP_MINUS, Ev(EV_KEYDOWN, 74, '-', 0)},
        {true, false, "1", SDL_SCANCODE_KP_PLUS, Ev(EV_KEYDOWN, 78, '+', '+')},
        {false, false, "1", SDL_SCANCODE_KP_ENTER, Ev(EV_KEYDOWN, 28, 13, 13)},
        {false, false, "1", SDL_SCANCODE_RALT, Ev(EV_KEYDOWN, 56)},
        {false, false, "1", SDL_SCANCODE_PAUSE, Ev(EV_KEYDOWN, 255)},
        {false, false, "1", SDL_SCANCODE_NUMLOCKCLEAR, Ev(EV_KEYDOWN, 69)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(c.sc) << " console " << c.console << " menu "
                                        << c.menu << " remap " << c.remap);
        // Each row sets all three conditions before the press, so none carries over from the row
        // before.
        InputState.consoledown = c.console;
        InputState.menuactive = c.menu;
        C_AssignCVar("i_remapkeypad", c.remap);
        PushKey(c.sc, true);
        EXPECT_EQ(Poll(), std::vector<Event>{c.down});
        PushKey(c.sc, false);
        std::vector<Event> up = Poll();
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].type, EV_KEYUP);
        // The release must carry the same code as the press; its characters are left unchecked.
        EXPECT_EQ(up[0].data1, c.down.data1);
    }
}

// The code is settled at the press and reused at the release. Translating afresh with the console
// down would give 9, and key 200 would never be seen to come up. The first expectation also needs
// i_remapkeypad to be on without being set here.
TEST_F(Input, KeyComesUpAsTheCodeItWentDownAs) {
    PushKey(SDL_SCANCODE_KP_8, true);
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_KEYDOWN, 200)});
    InputState.consoledown = true;  // the console comes down while the key is held
    PushKey(SDL_SCANCODE_KP_8, false);
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_KEYUP, 200)});
}

TEST_F(Input, CharactersFollowTheModifiers) {
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, true, true);  // repeats are the console's business
    PushKey(SDL_SCANCODE_A, false);
    EXPECT_EQ(Poll(), (std::vector<Event>{Ev(EV_KEYDOWN, 30, 'a', 'a'), Ev(EV_KEYUP, 30, 'a', 'a')}));

    // Right Shift posts 42, the same code as left Shift. Tab keeps its plain character 9 but types
    // nothing while Shift is held.
    PushKey(SDL_SCANCODE_RSHIFT, true);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_2, true);
    PushKey(SDL_SCANCODE_TAB, true);
    PushKey(SDL_SCANCODE_RSHIFT, false);
    EXPECT_EQ(Poll(),
              (std::vector<Event>{Ev(EV_KEYDOWN, 42), Ev(EV_KEYDOWN, 30, 'a', 'A'),
                                  Ev(EV_KEYDOWN, 3, '2', '@'), Ev(EV_KEYDOWN, 15, 9, 0), Ev(EV_KEYUP, 42)}));

    // Control turns a letter into its place in the alphabet, so C types 3.
    PushKey(SDL_SCANCODE_LCTRL, true);
    PushKey(SDL_SCANCODE_C, true);
    PushKey(SDL_SCANCODE_TAB, true);
    PushKey(SDL_SCANCODE_LCTRL, false);
    // Unlike the key code, the typed character follows the modifiers of the moment: Tab went down
    // under Control with 0 and comes up after Control was let go with 9.
    PushKey(SDL_SCANCODE_TAB, false);
    PushKey(SDL_SCANCODE_SPACE, true);
    EXPECT_EQ(Poll(),
              (std::vector<Event>{Ev(EV_KEYDOWN, 29), Ev(EV_KEYDOWN, 46, 'c', 3), Ev(EV_KEYDOWN, 15, 9, 0),
                                  Ev(EV_KEYUP, 29), Ev(EV_KEYUP, 15, 9, 9), Ev(EV_KEYDOWN, 57, ' ', ' ')}));

    // With Alt held no character has a layout entry.
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_Q, true);
    EXPECT_EQ(Poll(), (std::vector<Event>{Ev(EV_KEYDOWN, 56), Ev(EV_KEYDOWN, 16, 'q', 0)}));
}

// The releases come in the fixed order Alt, Shift, Control, not in the order of the presses, and
// use the shared left-hand codes even for right Alt and right Control.
TEST_F(Input, LosingTheFocusReleasesTheModifiers) {
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_RALT, true);
    PushKey(SDL_SCANCODE_RCTRL, true);
    Poll();
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(Poll(), (std::vector<Event>{Ev(EV_KEYUP, 56), Ev(EV_KEYUP, 42), Ev(EV_KEYUP, 29)}));
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);  // nothing is held any more
    // A plain 'b' as the typed character shows that the Shift state itself was cleared, not just
    // reported as released.
    PushKey(SDL_SCANCODE_B, true);
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_KEYDOWN, 48, 'b', 'b')});
}

// Having the focus and holding the mouse are separate states: after a gain while paused,
// I_HasFocus is true yet motion still posts nothing.
TEST_F(Input, FocusTakesTheMouseUnlessPaused) {
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 1;
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    Push(motion);
    EXPECT_EQ(Poll(), std::vector<Event>{});
    EXPECT_FALSE(I_HasFocus());

    InputState.paused = true;  // a paused game in a window leaves the mouse alone
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    Push(motion);
    EXPECT_EQ(Poll(), std::vector<Event>{});
    EXPECT_TRUE(I_HasFocus());
    InputState.paused = false;
    // The gain handled during the pause left the mouse free, so another one is pushed once paused
    // is cleared. The single unit of motion then arrives as 4.
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    Push(motion);
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_MOUSE, 0, 4, 0)});
}

// Each whole notch posts a press and release of 260 for up or 261 for down, and one mouse event
// closes the poll. Fractions are carried over: 100 / 120 gives no key, and the following 20 / 120
// completes the notch.
TEST_F(Input, WheelCountsWholeNotches) {
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWheel(1);
    std::vector<Event> notch = {Ev(EV_KEYDOWN, 260), Ev(EV_KEYUP, 260), Ev(EV_MOUSE, 0, 0, 0)};
    EXPECT_EQ(Poll(), notch);
    PushWheel(100 / 120.0f);
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_MOUSE, 0, 0, 0)}) << "a delta of 100 gives no key";
    PushWheel(20 / 120.0f);
    EXPECT_EQ(Poll(), notch);
    PushWheel(-2);
    EXPECT_EQ(Poll(), (std::vector<Event>{Ev(EV_KEYDOWN, 261), Ev(EV_KEYUP, 261), Ev(EV_KEYDOWN, 261),
                                          Ev(EV_KEYUP, 261), Ev(EV_MOUSE, 0, 0, 0)}));
    PushWheel(1e30f);  // an absurd delta cannot flood the event ring
    // 33 events leave room for 16 press and release pairs plus the closing mouse event.
    EXPECT_LE(Poll().size(), 33u);
    PushWheel(NAN);
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_MOUSE, 0, 0, 0)});

    // With the mouse switched off even the closing mouse event is gone.
    C_AssignCVar("use_mouse", "0");
    PushWheel(3);
    EXPECT_EQ(Poll(), std::vector<Event>{});
}

TEST_F(Input, DirectMouseSumsMotionAndButtons) {
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    Push(motion);
    EXPECT_EQ(Poll(), std::vector<Event>{}) << "nothing is read without the focus";

    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    Push(motion);
    Push(motion);
    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    Push(button);
    button.button.button = SDL_BUTTON_X1;
    Push(button);
    button.type = SDL_MOUSEBUTTONUP;
    Push(button);
    // Buttons are posted as keys ahead of the one mouse event, although the motion was pushed
    // first. The two motions add up to 10 and -6; horizontal is multiplied by 4 and vertical
    // changes sign, giving 40 and 6.
    EXPECT_EQ(Poll(), (std::vector<Event>{Ev(EV_KEYDOWN, 257), Ev(EV_KEYDOWN, 259), Ev(EV_KEYUP, 259),
                                          Ev(EV_MOUSE, 0, 40, 6)}));
    // The sums start again from zero after each poll, so a poll without new input posts nothing.
    EXPECT_EQ(Poll(), std::vector<Event>{});

    I_FreeCursor();  // a menu opens
    Push(motion);
    EXPECT_EQ(Poll(), std::vector<Event>{});
    // Motion made while the cursor was free is lost, not saved up: the next result, 20 and 3, is
    // that of one motion.
    I_CaptureCursor();
    Push(motion);
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_MOUSE, 0, 20, 3)});
}

TEST_F(Input, MouseModeIsClampedAndSwitches) {
    EXPECT_EQ(I_MouseMode(), MOUSE_DIRECT);
    struct Case {
        const char *set, *stored;
        int mode;
    } cases[] = {{"5", "2", MOUSE_DIRECT},     {"1", "1", MOUSE_CURSOR}, {"-1", "0", MOUSE_DIRECT},
                 {"1.5", "1.5", MOUSE_CURSOR}, {"2", "2", MOUSE_DIRECT}, {"x", "x", MOUSE_DIRECT}};
    // Numbers outside 0 to 2 have their stored text rewritten to the nearest limit, while "1.5"
    // and "x" keep theirs. Only a value that reads as 1 selects the cursor mode, so "1.5" does and
    // "x" does not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        C_AssignCVar("in_mouse", c.set);
        EXPECT_STREQ(C_LookupCVar("in_mouse")->text, c.stored);
        EXPECT_EQ(I_MouseMode(), c.mode);
    }
    // Cursor mode takes no fourth button.
    C_AssignCVar("in_mouse", "1");
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_X1;
    Push(button);
    button.button.button = SDL_BUTTON_MIDDLE;
    Push(button);
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_KEYDOWN, 258)});
}

// The position is posted on every poll while the joystick is on, but buttons only when they
// change. Button n is key 264 + n, so button 31 is 295, and button 35 posts nothing. The second
// axis is reversed: -32768 arrives as 255.
TEST_F(Input, JoystickPostsItsPositionAndButtonChanges) {
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 40, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick *stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(Poll(), std::vector<Event>{}) << "use_joystick is off";
    C_AssignCVar("use_joystick", "1");
    EXPECT_EQ(Poll(), std::vector<Event>{Ev(EV_JOYSTICK, 0, 0, 0)}) << "one event on every poll";

    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(stick, 1, -32768);
    SDL_JoystickSetVirtualButton(stick, 0, 1);
    SDL_JoystickSetVirtualButton(stick, 31, 1);
    SDL_JoystickSetVirtualButton(stick, 35, 1);  // beyond the 32 buttons
    EXPECT_EQ(Poll(),
              (std::vector<Event>{Ev(EV_JOYSTICK, 0, 255, 255), Ev(EV_KEYDOWN, 264), Ev(EV_KEYDOWN, 295)}));
    SDL_JoystickSetVirtualButton(stick, 0, 0);
    EXPECT_EQ(Poll(), (std::vector<Event>{Ev(EV_JOYSTICK, 0, 255, 255), Ev(EV_KEYUP, 264)}));

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    EXPECT_EQ(Poll(), std::vector<Event>{}) << "an unplugged joystick is switched off";
}

// Positions run from 0 to 65535 around the centre c. The dead zone is a share of the half range,
// 0.15 * 32767 or 4915, and the travel beyond it is scaled anew: 1001 units of about 27852 in
// 256ths are 9.2, cut to 9. Sensitivity and speed multiply, so 0.5 and 2 cancel out, and a
// negative sensitivity reverses the axis. Enormous factors stop at 256, a NaN threshold acts as 0,
// and a NaN sensitivity gives 0.
TEST(Joystick, AxisDeadZoneAndSensitivity) {
    const int c = 32767;
    struct Case {
        int position;
        double threshold, sensitivity, speed;
        int value;
    } cases[] = {
        {c, 0.15, 1, 1, 0},
        {65535, 0.15, 1, 1, 255},  // a full push
        {0, 0.15, 1, 1, -255},
        {c + 4915, 0.15, 1, 1, 0},         // inside the dead zone of 4915
        {c + 4916 + 1000, 0.15, 1, 1, 9},  // 1001 units past it
        {c - 4916 - 1000, 0.15, 1, 1, -9},
        {65535, 0.15, -1, 1, -255},
        {0, 0.15, -1, 1, 255},
        {c + 10000, 0.15, 0.5, 2, 46},
        {c + 10000, 0, 1, 1, 78},
        {65535, 1, 1, 1, 0},  // a dead zone over everything
        {65535, 2, 1, 1, 0},
        {c + 10000, -3, 1, 1, 78},  // a negative threshold is none
        {c + 10000, NAN, 1, 1, 78},
        {c + 10, 0.15, 1e30, 1e30, 0},
        {c + 10000, 0.15, 1e30, 1e30, 256},
        {c - 10000, 0.15, -1e30, 1e30, 256},
        {c + 10000, 0.15, NAN, 1, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.position << " " << k.threshold << " " << k.sensitivity);
        EXPECT_EQ(I_JoystickAxis(k.position, c, k.threshold, k.sensitivity, k.speed), k.value);
    }
    EXPECT_EQ(I_JoystickAxis(100, 0, 0.15, 1, 1), 0);
}

// Does its own setup because the fixture starts the engine without the headless flag. The queued
// key must not reach Catch, yet the settings and the key repeat values still have to be in place.
TEST(InputHeadless, NoDeviceAndNothingToPoll) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    StartEngine({.zone = 4 << 20, .headless = true});
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    posted.clear();
    I_StartInput(false, Catch);
    SDL_Event ev = {};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&ev);
    I_PollInput();
    EXPECT_TRUE(posted.empty());
    EXPECT_NE(C_LookupCVar("in_mouse"), nullptr);
    EXPECT_EQ(KeyRepeatDelay, 8u);
    EXPECT_EQ(KeyRepeatRate, 2u);
}

TEST(InputProgram, ReportsProcessorAndSystemHeadless) {
    std::string dir = MakeTempDir();
    WadWriter w;
    // A palette of 256 colours with three bytes each, all black.
    std::vector<uint8_t> pal(768, 0);
    w.add("PLAYPAL", pal);
    ASSERT_TRUE(w.write(dir + "pal.wad"));
    RunResult r = RunVelka({"-file", dir + "pal.wad", "-nommx", "+get", "in_mouse", "+quit"}, 10, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("OS: Linux "), std::string::npos) << r.output;
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_NE(r.output.find("CPUID: "), std::string::npos) << r.output;
    // This line answers the -nommx option; both processor checks are limited to x86 builds, where
    // CPUID exists.
    EXPECT_NE(r.output.find("  (not using MMX)\n"), std::string::npos) << r.output;
#endif
    EXPECT_NE(r.output.find("\"in_mouse\" is \"0\"\n"), std::string::npos) << r.output;
}

// The event ring holds 127 events in the order they came; a full ring drops the newest, and the
// indices wrap around the 128 slots.
TEST(EventRing, HoldsOneHundredTwentySevenInOrderAndWraps) {
    // The ring is shared state, so leftovers from earlier tests would upset the counts.
    D_ResetEvents();
    for (int i = 0; i < 130; i++) {
        Event ev = {EV_KEYDOWN, i, 0, 0};
        D_QueueEvent(&ev);
    }
    // Events 0 to 126 fit; 127, 128 and 129 are dropped.
    EXPECT_EQ(D_PendingEventCount(), 127);
    Event ev;
    for (int i = 0; i < 100; i++) {
        ASSERT_TRUE(D_NextEvent(&ev));
        EXPECT_EQ(ev.data1, i);
    }
    for (int i = 0; i < 60; i++) {  // past the end of the slots
        Event more = {EV_KEYUP, 1000 + i, 0, 0};
        D_QueueEvent(&more);
    }
    // 27 of the first batch remain after 100 were taken, and 60 new ones make 87. The old ones
    // must come out first.
    EXPECT_EQ(D_PendingEventCount(), 87);
    for (int i = 100; i < 127; i++) {
        ASSERT_TRUE(D_NextEvent(&ev));
        EXPECT_EQ(ev.data1, i);
    }
    for (int i = 0; i < 60; i++) {
        ASSERT_TRUE(D_NextEvent(&ev));
        EXPECT_EQ(ev.data1, 1000 + i);
        EXPECT_EQ(ev.type, EV_KEYUP);
    }
    EXPECT_FALSE(D_NextEvent(&ev));
    EXPECT_EQ(D_PendingEventCount(), 0);
}
