// Tic-command building: buttons, turning, looking, mouse and joystick, requests, speeds and clamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c_bind.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_main.h"
#include "d_player.h"
#include "g_game.h"
#include "z_zone.h"
#include "test_support.h"

// Starts only a 1 MB zone, the console commands and the cvars, with no data files or map, which is
// all that command building needs. ButtonBits, the Mouse and Joy values and TicDup are globals, so
// a test sets the ones it depends on after this call.
static void StartGame() {
    StartEngine({.zone = 1 << 20, .commands = true, .cvars = true});
    G_Init();
}

// cmd is handed over uninitialised, so G_MakeTicCmd has to write every field itself; the table
// test checks that even roll, extra and reserved come out 0. A build also uses up pending requests
// and motion and advances the turn count, so the number of Build calls matters in every test here.
static TicCmd Build() {
    TicCmd cmd;
    G_MakeTicCmd(&cmd);
    return cmd;
}

// One row: the inputs, then the expected fields of a single build. The mouse values go straight
// into the accumulators, past mouse_sensitivity, so 10 units turn by 10 * 8 = 80, and by 40 with
// m_yaw 0.5. A joystick axis reaches its full effect at 256: 128 gives a forward move of 25, half
// of 50, and a pitch of 32767 / 2, cut to 16383.
struct BuildCase {
    const char *what;
    uint32_t buttons;
    const char *commands;  // console text run first
    int mousex, mousey, joyx, joyy;
    int pitch, yaw, forward, side, up, buttonbits, impulse;
};

// The clamp rows fix the limits of summed input: forward 25 + 1000 ends at 50, and a side move
// also ends at 50, above the running side speed of 40. Pitch stops at -32767 on the way down
// because -32768 is the value that asks for a centred view. Impulse 3 travels in the button bits
// as 0x04 with 3 - 1 shifted up by 3, while impulse 50 goes into the impulse field.
TEST(TicCmdBuilder, HeldButtonsRequestsAndMotionGiveTheirFields) {
    // Turn buttons start slow (the first tic held); moves travel as a byte times 256.
    const BuildCase cases[] = {
        {"nothing", 0, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"forward", BUTTON_FORWARD, "", 0, 0, 0, 0, 0, 0, 25 * 256, 0, 0, 0, 0},
        {"forward running", BUTTON_FORWARD | BUTTON_SPEED, "", 0, 0, 0, 0, 0, 0, 50 * 256, 0, 0, 0, 0},
        {"back with cl_run", BUTTON_BACK, "cl_run 1", 0, 0, 0, 0, 0, 0, -50 * 256, 0, 0, 0, 0},
        {"strafe right", BUTTON_STRAFE | BUTTON_RIGHT, "", 0, 0, 0, 0, 0, 0, 0, 24 * 256, 0, 0, 0},
        {"move left running", BUTTON_MOVELEFT | BUTTON_SPEED, "", 0, 0, 0, 0, 0, 0, 0, -40 * 256, 0, 0, 0},
        {"turn left, first tic", BUTTON_LEFT, "", 0, 0, 0, 0, 0, 320, 0, 0, 0, 0, 0},
        {"turn right, first tic", BUTTON_RIGHT | BUTTON_SPEED, "", 0, 0, 0, 0, 0, -320, 0, 0, 0, 0, 0},
        {"keyboard look", BUTTON_KLOOK | BUTTON_FORWARD, "", 0, 0, 0, 0, 3072, 0, 0, 0, 0, 0, 0},
        {"keyboard look down running", BUTTON_KLOOK | BUTTON_BACK | BUTTON_SPEED, "", 0, 0, 0, 0, -5120, 0, 0,
         0, 0, 0, 0},
        {"look up", BUTTON_LOOKUP, "", 0, 0, 0, 0, 3072, 0, 0, 0, 0, 0, 0},
        {"fly up running", BUTTON_MOVEUP | BUTTON_SPEED, "", 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0},
        {"fly down", BUTTON_MOVEDOWN, "", 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0},
        {"attack and use", BUTTON_ATTACK | BUTTON_USE, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0},
        {"jump", BUTTON_JUMP, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x48, 0},
        {"impulse 3", 0, "impulse 3", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04 | 2 << 3, 0},
        {"impulse 1", 0, "impulse 1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0},
        {"impulse 50", 0, "impulse 50", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50},
        {"centerview", BUTTON_LOOKUP, "centerview", 0, 0, 0, 0, -32768, 0, 0, 0, 0, 0, 0},
        {"pause", BUTTON_ATTACK, "pause", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0},
        {"mouse turns", 0, "", 10, 0, 0, 0, 0, -80, 0, 0, 0, 0, 0},
        {"mouse turns by m_yaw", 0, "m_yaw 0.5", 10, 0, 0, 0, 0, -40, 0, 0, 0, 0, 0},
        {"mouse strafes", BUTTON_STRAFE, "", 10, 0, 0, 0, 0, 0, 0, 20 * 256, 0, 0, 0},
        {"mouse with lookstrafe", 0, "lookstrafe 1", -5, 0, 0, 0, 0, 0, 0, -10 * 256, 0, 0, 0},
        {"mouse moves", 0, "", 0, 10, 0, 0, 0, 0, 10 * 256, 0, 0, 0, 0},
        {"mouse looks with freelook", 0, "freelook 1", 0, 10, 0, 0, 2560, 0, 0, 0, 0, 0, 0},
        {"mouse looks with mlook", BUTTON_MLOOK, "", 0, 10, 0, 0, 2560, 0, 0, 0, 0, 0, 0},
        {"inverted mouse", BUTTON_MLOOK, "invertmouse 1", 0, 10, 0, 0, -2560, 0, 0, 0, 0, 0, 0},
        {"look clamp", BUTTON_MLOOK | BUTTON_LOOKUP, "", 0, 1000, 0, 0, 32767, 0, 0, 0, 0, 0, 0},
        {"look clamp down", BUTTON_MLOOK, "", 0, -1000, 0, 0, -32767, 0, 0, 0, 0, 0, 0},
        {"forward clamp", BUTTON_FORWARD, "", 0, 1000, 0, 0, 0, 0, 50 * 256, 0, 0, 0, 0},
        {"side clamp", BUTTON_MOVELEFT | BUTTON_STRAFE | BUTTON_LEFT, "", -1000, 0, 0, 0, 0, 0, 0, -50 * 256,
         0, 0, 0},
        {"joystick turns", 0, "", 0, 0, 256, 0, 0, -1280, 0, 0, 0, 0, 0},
        {"joystick turns toward zero", 0, "", 0, 0, -1, 0, 0, 5, 0, 0, 0, 0, 0},
        {"joystick strafes", BUTTON_STRAFE, "", 0, 0, 128, 0, 0, 0, 0, 25 * 256, 0, 0, 0},
        {"joystick moves", 0, "", 0, 0, 0, 128, 0, 0, 25 * 256, 0, 0, 0, 0},
        {"joystick looks", BUTTON_MLOOK, "", 0, 0, 0, 128, 16383, 0, 0, 0, 0, 0, 0},
        {"joystick looks inverted", BUTTON_MLOOK, "invertmouse 1", 0, 0, 0, 128, -16383, 0, 0, 0, 0, 0, 0},
        {"turn180", BUTTON_LEFT, "turn180", 0, 0, 0, 0, 0, 3640, 0, 0, 0, 0, 0},
        {"turbo 200", BUTTON_FORWARD | BUTTON_SPEED, "turbo 200", 0, 0, 0, 0, 0, 0, 100 * 256, 0, 0, 0, 0},
        {"turbo 50 side", BUTTON_MOVERIGHT, "turbo 50", 0, 0, 0, 0, 0, 0, 0, 12 * 256, 0, 0, 0},
        // At 256 the running move is 128, which saturates to 127 instead of turning backwards.
        {"turbo 256", BUTTON_FORWARD | BUTTON_SPEED, "turbo 256", 0, 0, 0, 0, 0, 0, 127 * 256, 0, 0, 0, 0},
        {"turbo 256 back", BUTTON_BACK | BUTTON_SPEED, "turbo 256", 0, 0, 0, 0, 0, 0, -128 * 256, 0, 0, 0, 0},
    };
    for (const BuildCase &c : cases) {
        // All rows share the same assertion, so the trace is what names the failing one.
        SCOPED_TRACE(c.what);
        // Each row runs in a child process, so cvars such as turbo or invertmouse, held buttons
        // and turn counts can't leak into the next row. The child reports through its exit status
        // and prints the fields it got when they differ. The second build still sees the held
        // buttons, so only the one-shot parts are checked there: the impulse, the bits 0x80 and
        // 0x04, and the centring pitch.
        EXPECT_EXIT(
            {
                StartGame();
                C_ExecuteText(c.commands);
                ButtonBits = c.buttons;
                MouseX = c.mousex;
                MouseY = c.mousey;
                JoyX = c.joyx;
                JoyY = c.joyy;
                TicCmd cmd = Build();
                bool ok = cmd.pitch == c.pitch && cmd.yaw == c.yaw && cmd.forwardmove == c.forward &&
                          cmd.sidemove == c.side && cmd.upmove == c.up && cmd.buttons == c.buttonbits &&
                          cmd.impulse == c.impulse && cmd.roll == 0 && cmd.extra == 0 && cmd.reserved == 0;
                if (!ok)
                    fprintf(stderr, "pitch %d yaw %d forward %d side %d up %d buttons %#x impulse %d\n",
                            cmd.pitch, cmd.yaw, cmd.forwardmove, cmd.sidemove, cmd.upmove, cmd.buttons,
                            cmd.impulse);
                // Every request and accumulator is used up by one build.
                TicCmd again = Build();
                ok = ok && MouseX == 0 && MouseY == 0 && JoyX == 0 && JoyY == 0 && again.impulse == 0 &&
                     !(again.buttons & 0x84) && again.pitch != -32768;
                exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(TicCmdBuilder, HeldTurnStartsSlowThenTurnsAtFullSpeed) {
    StartGame();
    ButtonBits = BUTTON_LEFT;
    std::vector<int> yaws;
    for (int i = 0; i < 7; i++) yaws.push_back(Build().yaw);
    // The count rises before it is compared: builds one to five are slow and the sixth, at count
    // 6, is the first at full speed.
    EXPECT_EQ(yaws, (std::vector<int>{320, 320, 320, 320, 320, 640, 640}));
    // Changing direction without a build in between that sees no turn button keeps the count, so
    // the new direction starts at full running speed.
    ButtonBits = BUTTON_RIGHT | BUTTON_SPEED;
    EXPECT_EQ(Build().yaw, -1280);  // still held: the count goes on
    ButtonBits = 0;
    // This build sees no turn button and so resets the count; without it the next turn would still
    // be fast.
    Build();
    ButtonBits = BUTTON_RIGHT | BUTTON_SPEED;
    EXPECT_EQ(Build().yaw, -320);
    // With tic duplication 3 the count grows by 3 per build.
    TicDup = 3;
    ButtonBits = 0;
    Build();
    ButtonBits = BUTTON_LEFT;
    // The count is 3 here and 6 at the next build, so the slow phase lasts about as many tics as
    // without duplication.
    EXPECT_EQ(Build().yaw, 320);
    EXPECT_EQ(Build().yaw, 640);
}

TEST(TicCmdBuilder, TurnAroundTakesNineTics) {
    StartGame();
    C_ExecuteText("turn180");
    int total = 0;
    for (int i = 0; i < 9; i++) {
        TicCmd cmd = Build();
        EXPECT_EQ(cmd.yaw, 3640);
        total += cmd.yaw;
    }
    EXPECT_EQ(Build().yaw, 0);
    // Yaw is the upper 16 bits of a 32-bit angle. Nine times 3640 is 32760 of 65536, or 179.96
    // degrees, hence the tolerance.
    EXPECT_NEAR(total * 65536.0 / 4294967296.0 * 360, 180, 0.1);
}

TEST(TicCmdBuilder, TurboIsHeldWithinItsLimits) {
    StartGame();
    C_ExecuteText("turbo 300");
    EXPECT_STREQ(C_LookupCVar("turbo")->text, "256");
    // Index 1 is the running speed and index 0 the walking one, each a percentage of its base
    // value: 50 * 256 / 100 = 128.
    EXPECT_EQ(ForwardMove[1], 128);
    C_ExecuteText("turbo 5");
    EXPECT_STREQ(C_LookupCVar("turbo")->text, "10");
    // Fractions are dropped: 25 * 10 / 100 = 2.5 becomes 2, and so does the side move's 2.4.
    EXPECT_EQ(ForwardMove[0], 2);
    EXPECT_EQ(ForwardMove[1], 5);
    EXPECT_EQ(SideMove[0], 2);
    EXPECT_EQ(SideMove[1], 4);
    C_ExecuteText("turbo 150");
    EXPECT_EQ(ForwardMove[0], 37);
    EXPECT_EQ(ForwardMove[1], 75);
    EXPECT_EQ(SideMove[0], 36);
    EXPECT_EQ(SideMove[1], 60);
}

TEST(TicCmdBuilder, SaveRequestsAndConsistencyTravelInTheCommand) {
    StartGame();
    NetSaveRequest = true;
    NetSaveSlot = 3;
    MakeTic = 17;
    // The check value is looked up by the tic being made, modulo the ring size, so MakeTic and
    // this index must agree.
    Consistency[0][17 % BACKUPTICS] = 0xbeef;
    TicCmd cmd = Build();
    // 0x80 marks a special command, 2 makes it a save, and the slot sits from bit 2 up: 0x82 | 12
    // = 0x8e.
    EXPECT_EQ(cmd.buttons, 0x82 | 3 << 2);
    EXPECT_EQ(cmd.consistency, 0xbeef);
}

TEST(TicCmdBuilder, NoFreeLookInTheRulesCentresTheView) {
    StartGame();
    C_ExecuteText("dmflags 0x20000");  // not a decimal number: no change
    EXPECT_NE(Build().pitch, -32768);
    // 131072 is 0x20000 written in decimal. Switching that bit on raises the centring request,
    // which the next build uses up.
    C_ExecuteText("dmflags 131072");
    EXPECT_EQ(Build().pitch, -32768);
    // Only bit 0 is new in 131073.
    C_ExecuteText("dmflags 131073");  // already set: no new request
    EXPECT_EQ(Build().pitch, 0);
}

TEST(GameResponder, MouseMotionAccumulatesUntilTheNextBuild) {
    StartGame();
    C_ExecuteText("mouse_sensitivity 2; freelook 0");
    RunState = RS_LEVEL;
    Event a = {
        EV_MOUSE,
        0,
        3,
        -1,
    };
    Event b = {EV_MOUSE, 0, 4, 6};
    EXPECT_FALSE(G_TakeEvent(&a));  // in a level the automap responder answers: none here
    G_TakeEvent(&b);
    // Both events add up and are scaled by the sensitivity: (3 + 4) * 2 = 14 and (-1 + 6) * 2 =
    // 10.
    EXPECT_EQ(MouseX, 14);
    EXPECT_EQ(MouseY, 10);
    TicCmd cmd = Build();
    EXPECT_EQ(cmd.yaw, -14 * 8);
    EXPECT_EQ(cmd.forwardmove, 10 * 256);
    Event joy = {EV_JOYSTICK, 0, 100, -50};
    G_TakeEvent(&joy);
    G_TakeEvent(&joy);
    EXPECT_EQ(JoyX, 100);  // the joystick reports a position, not motion
    EXPECT_EQ(JoyY, -50);
    // Settings beyond reason give the largest moves, never an overflow.
    C_ExecuteText("mouse_sensitivity 1e30; m_forward 1e30; m_yaw -1e30");
    // Two of these motions alone would exceed a 32-bit int, even before the huge sensitivity is
    // applied.
    Event wild = {EV_MOUSE, 0, 2000000000, 2000000000};
    for (int i = 0; i < 4; i++) G_TakeEvent(&wild);
    cmd = Build();
    EXPECT_EQ(cmd.forwardmove, 50 * 256);
    // With freelook on, vertical motion goes to pitch instead of the forward move, so this reaches
    // the other clamp.
    C_ExecuteText("freelook 1; m_pitch 1e30");
    G_TakeEvent(&wild);
    EXPECT_EQ(Build().pitch, 32767);
}

// Command handlers are plain functions and can't capture a local, so the calls are recorded here.
static std::vector<std::string> ran;
static void Cmd_MenuHelp(Player *, int, char **) { ran.push_back("menu_help"); }
// The null entry ends the table.
static const CommandDef menucommands[] = {{"menu_help", Cmd_MenuHelp}, {nullptr, nullptr}};

TEST(GameResponder, TitlePagesTakeOnlyTheirOwnCommands) {
    StartGame();
    C_RegisterCommandTable(menucommands);
    C_SetBinding(59, "menu_help");
    C_SetBinding(30, "+forward");
    C_SetBinding(2, "impulse 2");
    RunState = RS_DEMOSCREEN;
    Event help = {EV_KEYDOWN, 59, 0, 0};
    Event fire = {EV_KEYDOWN, 2, 0, 0};
    Event forwardup = {EV_KEYUP, 30, 0, 0};
    Event fireup = {EV_KEYUP, 2, 0, 0};
    // Set by hand, as no key-down event for +forward is sent; the key-up below must clear it.
    ButtonBits |= BUTTON_FORWARD;
    EXPECT_TRUE(G_TakeEvent(&help));
    EXPECT_TRUE(G_TakeEvent(&fire));  // opens the menu instead of running the binding
    EXPECT_FALSE(G_TakeEvent(&forwardup));
    EXPECT_FALSE(G_TakeEvent(&fireup));
    EXPECT_EQ(ran, (std::vector<std::string>{"menu_help"}));
    EXPECT_FALSE(ButtonBits & BUTTON_FORWARD);  // a button binding is released
    // Still 0 because the impulse 2 binding never ran on the title page.
    EXPECT_EQ(WeaponRequest, 0);
    // In the full console every key goes to its binding.
    RunState = RS_FULLCONSOLE;
    EXPECT_TRUE(G_TakeEvent(&fire));
    EXPECT_FALSE(G_TakeEvent(&fireup));
    EXPECT_EQ(WeaponRequest, 2);
    // The request and the bindings are global and would otherwise stay for later tests in the same
    // process.
    WeaponRequest = 0;
    C_UnbindAll();
}

TEST(WeaponCycling, NextAndPreviousSkipWeaponsNotOwnedOrEmpty) {
    StartGame();
    Player *p = &players[0];
    p->heldweapon = WP_PISTOL;
    p->ownedweapons[WP_FIST] = p->ownedweapons[WP_PISTOL] = p->ownedweapons[WP_SHOTGUN] = 1;
    p->ownedweapons[WP_CHAINGUN] = p->ownedweapons[WP_CHAINSAW] = 1;
    // Bullets feed both the pistol and the chaingun, so of the owned weapons only the shotgun is
    // out of ammunition.
    p->ammo[AMMO_BULLETS] = 10;
    p->ammo[AMMO_SHELLS] = 0;
    C_ExecuteText("weapnext");
    EXPECT_EQ(WeaponRequest, 50 + WP_CHAINGUN);  // the shotgun has no shells
    // The step starts from heldweapon, still the pistol, and not from the chaingun just requested;
    // from there the previous usable weapon would be the pistol.
    C_ExecuteText("weapprev");
    EXPECT_EQ(WeaponRequest, 50 + WP_CHAINSAW);  // the saw needs no ammunition
    // Requests from 50 up travel in the impulse field as 50 plus the weapon number, and the later
    // command has replaced the earlier one.
    EXPECT_EQ(Build().impulse, 50 + WP_CHAINSAW);
    p->heldweapon = WP_FIST;
    C_ExecuteText("weapprev");
    EXPECT_EQ(WeaponRequest, 50 + WP_CHAINGUN);  // wraps round the list
}
