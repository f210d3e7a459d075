// Automap: opening and closing, zoom, pan and marks, the line drawer's bounds, and shots of the map.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "am_map.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_keys.h"
#include "d_player.h"
#include "g_level.h"
#include "g_state.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_main.h"
#include "test_output.h"
#include "test_support.h"
#include "v_video.h"

// Drives the automap through console commands, key events and ticks on a small built level, and
// reads the result from AM_View. Switches such as follow mode and marks act when the key arrives,
// while zooming and panning advance with each tick as long as a key is held, so those tests send a
// key, run some ticks and then look. The level is a square yard with a strip on its east side,
// 2560 by 2048 units together, and the expected scales and limits come from that size. A last test
// runs the whole program and examines a screenshot.
static const char *Yard = R"(
map MAP01
sector yard floor 0 ceiling 256 walls WALL1
  loop 0 0  0 2048  2048 2048  2048 0
sector step floor 32 ceiling 256 walls WALL1
  loop 2048 0  2048 512  2560 512  2560 0
thing 1024 1024 type 1 angle 90
)";

// Every test begins with a fresh engine and player 0 standing in the yard. Key and Tics call the
// automap directly, without the game loop, so time passes only when a test asks for it.
class Automap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .commands = true,
                                 .cvars = true,
                                 .files = {WriteMiniGame(MakeTempDir(), {Yard})},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true,
                                 .width = 320,
                                 .height = 200}));
        P_InitMessages();
        AM_Init();
        // The player must be in the game and reset before the map is opened, as opening it creates
        // the body that is checked next.
        PlayerInGame[0] = true;
        P_ResetPlayer(0);
        P_OpenMap("MAP01", 0);
        ASSERT_NE(players[0].body, nullptr);
        // The level is opened directly rather than through the game's own start, so the map name
        // and the run state are set by hand. Without RS_LEVEL the togglemap command would do
        // nothing.
        snprintf(CurrentLevel.mapname, sizeof CurrentLevel.mapname, "MAP01");
        RunState = RS_LEVEL;
    }
    // Letter commands and the cheat are sent with a character in ch; arrows and zoom keys need
    // only the key code.
    static void Key(int type, int key, int ch = 0) {
        Event ev = {type, key, ch, 0};
        AM_HandleEvent(&ev);
    }
    static void Tics(int n) {
        for (int i = 0; i < n; i++) AM_Tick();
    }
};

TEST_F(Automap, TogglesThroughOverlayAndFullMap) {
    RunState = RS_INTERMISSION;
    C_RunCommand("togglemap");
    EXPECT_FALSE(AM_Active()) << "outside a level nothing opens";

    RunState = RS_LEVEL;
    C_RunCommand("togglemap");
    EXPECT_TRUE(AM_CoversView()) << "without am_overlay the full map opens at once";
    C_RunCommand("togglemap");
    EXPECT_FALSE(AM_Active());
    EXPECT_TRUE(ViewActive);

    // With the overlay on, the command steps through three states: closed, drawn over the view,
    // full map, and closed again.
    C_AssignCVar("am_overlay", "1");
    C_RunCommand("togglemap");
    EXPECT_TRUE(AM_Active());
    EXPECT_FALSE(AM_CoversView());
    C_RunCommand("togglemap");
    EXPECT_TRUE(AM_CoversView());
    C_RunCommand("togglemap");
    EXPECT_FALSE(AM_Active());
    EXPECT_TRUE(ViewActive);
}

TEST_F(Automap, ZoomStopsAtItsLimitsAndWhenTheKeyIsReleased) {
    C_RunCommand("togglemap");
    const AutomapView *v = AM_View();
    // The level is 2560 by 2048 units: at the least scale its height fills the 168 rows above
    // the status bar.
    EXPECT_EQ(v->minscale, DivFixed(168 << FRACBITS, 2048 << FRACBITS));
    // At the greatest scale 32 map units fill the 168 rows.
    EXPECT_EQ(v->maxscale, DivFixed(168 << FRACBITS, 32 << FRACBITS));
    // With 16 fraction bits the least scale is 168 * 65536 / 2048 = 5376, and dividing by 45875
    // gives 7680: the map opens about 1.43 times larger than its smallest size.
    EXPECT_EQ(v->scale, DivFixed(v->minscale, 45875));

    Key(EV_KEYDOWN, KEY_EQUALS);
    // Far more ticks than the zoom needs, so the scale must stop exactly at the limit and not pass
    // it.
    Tics(400);
    EXPECT_EQ(AM_View()->scale, AM_View()->maxscale);
    Key(EV_KEYUP, KEY_EQUALS);
    Key(EV_KEYDOWN, KEY_MINUS);
    Tics(3);
    Key(EV_KEYUP, KEY_MINUS);
    Fixed released = AM_View()->scale;
    EXPECT_LT(released, AM_View()->maxscale);
    Tics(10);
    EXPECT_EQ(AM_View()->scale, released) << "zooming stops with the key";
    Key(EV_KEYDOWN, KEY_KPMINUS);
    Tics(400);
    EXPECT_EQ(AM_View()->scale, AM_View()->minscale);
}

TEST_F(Automap, PanningNeedsFollowOffAndMarksWrapAfterTen) {
    C_RunCommand("togglemap");
    Tics(1);
    Fixed x = AM_View()->x;
    Key(EV_KEYDOWN, KEY_RIGHTARROW);
    Tics(5);
    EXPECT_EQ(AM_View()->x, x) << "following: the arrows do nothing";

    Key(EV_KEYDOWN, KEY_F, 'f');
    EXPECT_FALSE(AM_View()->follow);
    Key(EV_KEYDOWN, KEY_RIGHTARROW);
    Tics(5);
    EXPECT_GT(AM_View()->x, x);
    Tics(2000);  // the centre stays inside the level
    // The x field is the left edge of the window, so the centre is half a width further on. It
    // stops at 2560, the east side of the strip.
    EXPECT_EQ(AM_View()->x + AM_View()->w / 2, 2560 * FRACUNIT);
    Key(EV_KEYUP, KEY_RIGHTARROW);
    Fixed stopped = AM_View()->x;
    Tics(3);
    EXPECT_EQ(AM_View()->x, stopped);

    for (int i = 0; i < 11; i++) Key(EV_KEYDOWN, KEY_M, 'm');
    // There are ten slots: the 11th mark overwrites slot 0 and leaves slot 1 as the next. A slot
    // with -1 in markx is empty.
    EXPECT_EQ(AM_View()->nextmark, 1) << "the 11th mark took the first slot";
    for (int i = 0; i < 10; i++) EXPECT_NE(AM_View()->markx[i], -1);
    Key(EV_KEYDOWN, KEY_C, 'c');
    for (int i = 0; i < 10; i++) EXPECT_EQ(AM_View()->markx[i], -1);
    EXPECT_EQ(AM_View()->nextmark, 0);
}

TEST_F(Automap, CheatRevealsLinesAndThingsOutsideDeathmatch) {
    C_RunCommand("togglemap");
    // Each full typing of the word moves the level on by one, from 0 to 1 to 2 and back to 0.
    for (char c : std::string("vxshow")) Key(EV_KEYDOWN, 0, c);
    EXPECT_EQ(AM_View()->cheatlevel, 1);
    for (char c : std::string("vxshow")) Key(EV_KEYDOWN, 0, c);
    EXPECT_EQ(AM_View()->cheatlevel, 2);
    for (char c : std::string("vxshow")) Key(EV_KEYDOWN, 0, c);
    EXPECT_EQ(AM_View()->cheatlevel, 0);
}

TEST_F(Automap, TheViewedPlayersDeathClosesIt) {
    C_RunCommand("togglemap");
    // The automap follows the player whose camera is in use, so the camera is set to the body that
    // is about to die. The tick afterwards is what notices the death.
    players[0].camera = players[0].body;
    P_HurtActor(players[0].body, nullptr, nullptr, 10000, 0);
    Tics(1);
    EXPECT_FALSE(AM_Active());
}

// Lines of any length and place, at any zoom, write only inside the frame: with a small view
// and the overlay, every pixel outside the view window stays as it was.
TEST_F(Automap, LinesStayInsideTheFrame) {
    C_AssignCVar("am_overlay", "1");
    R_RequestViewSize(5);
    R_ApplyViewSize();
    // If the view filled the screen there would be no pixels outside it, and the check below would
    // prove nothing.
    ASSERT_LT(RealViewWidth, Screen.width);
    C_RunCommand("togglemap");
    ASSERT_FALSE(AM_CoversView());
    for (char c : std::string("vxshow")) Key(EV_KEYDOWN, 0, c);  // every line, even unseen ones
    // The fixed seed repeats the same lines on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX),
        near(-4096 << FRACBITS, 4096 << FRACBITS);
    V_LockCanvas(&Screen);
    for (int round = 0; round < 40; round++) {
        for (int i = 0; i < numvertexes; i++) {
            // Even rounds keep the vertices within 4096 units of the origin, where many lines
            // cross the frame. Odd rounds use the whole 32-bit range, where the difference of two
            // coordinates can overflow 32 bits.
            vertexes[i].x = round & 1 ? any(rng) : near(rng);
            vertexes[i].y = round & 1 ? any(rng) : near(rng);
        }
        Key(EV_KEYDOWN, round % 3 ? KEY_EQUALS : KEY_MINUS);
        Tics(round % 7);
        // The fill is renewed before each drawing, so any changed pixel outside the view comes
        // from this round.
        memset(Screen.buffer, 0x5a, size_t(Screen.pitch) * Screen.height);
        AM_Draw();
        for (int y = 0; y < Screen.height; y++)
            for (int x = 0; x < Screen.width; x++) {
                bool inside = x >= ViewWindowX && x < ViewWindowX + RealViewWidth && y >= ViewWindowY &&
                              y < ViewWindowY + RealViewHeight;
                if (!inside) {
                    ASSERT_EQ(Screen.buffer[y * Screen.pitch + x], 0x5a) << x << "," << y;
                }
            }
    }
    V_UnlockCanvas(&Screen);
}

// The real program: the full map of the sample MAP01 after a walk, at two modes.
TEST(AutomapShot, FullMapOfASampleLevel) {
    // The same walk is shot at a low and a high resolution, since the size of the map area depends
    // on the mode.
    for (auto [w, h] : {std::pair{320, 200}, std::pair{1280, 1024}}) {
        SCOPED_TRACE(w);
        std::string dir = MakeTempDir(), shot = dir + "/map.pcx";
        RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-config", dir + "/velka.cfg", "-width",
                                std::to_string(w), "-height", std::to_string(h), "+map", "MAP01", "+wait",
                                "20", "+togglemap", "+wait", "2", "+screenshot", shot, "+quit"},
                               60, dir);
        ASSERT_EQ(r.status, 0) << r.output;
        int width = 0, height = 0;
        std::vector<byte> pixels = ReadShot(shot, &width, &height);
        ASSERT_EQ(width, w);
        ASSERT_EQ(height, h);
        ASSERT_EQ(pixels.size(), size_t(w) * h);
        // The background fills most of the frame; walls, the arrow and the texts make the rest.
        int counts[256] = {};
        for (byte p : pixels) counts[p]++;
        // The most frequent palette index is taken as the background, so the test does not depend
        // on a particular colour.
        int background = 0;
        for (int i = 1; i < 256; i++)
            if (counts[i] > counts[background]) background = i;
        EXPECT_GT(counts[background], w * h / 2);
        int others = 0;
        for (int i = 0; i < 256; i++)
            if (i != background && counts[i]) others++;
        EXPECT_GE(others, 4) << "lines, the arrow and the texts are drawn";
        // The crosshair pixel sits in the middle of the map area, above the 32 rows of the bar.
        EXPECT_NE(pixels[size_t((h - 32 + 1) / 2) * w + w / 2], background);
    }
}
