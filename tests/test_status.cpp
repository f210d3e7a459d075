// Status bar, HUD and chat: the face, the screen blend, the number widgets, the bar's place on the
// screen, the chat responder and the scoreboard order, and a shot of a level with its bar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_keys.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_level.h"
#include "g_state.h"
#include "hu_chat.h"
#include "m_random.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_main.h"
#include "st_stuff.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Runs the status bar, HUD and chat in an engine that has the sample game loaded at 320 by 200,
// and compares what they compute and draw with known values. The fixture puts one player into
// MAP01 and starts the bar for that level. Tests then write to the player's fields, advance the
// bar with Tics or draw it with ST_DrawPanel, and read back the face, the blend or the pixels of
// the global Screen, which is locked around drawing. The last test compares a screenshot of the
// real program with the bar picture drawn in this process.
class StatusBar : public ::testing::Test {
protected:
    Player *p = &players[0];
    void SetUp() override {
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .commands = true,
                                 .cvars = true,
                                 .files = {DataPath("sample.wad")},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true,
                                 .width = 320,
                                 .height = 200}));
        ST_Create();
        HU_InitChat();
        // The player has to be in the game and reset before the map opens, since opening it
        // supplies the body checked below.
        PlayerInGame[0] = true;
        P_ResetPlayer(0);
        P_OpenMap("MAP01", 0);
        ASSERT_NE(p->body, nullptr);
        RunState = RS_LEVEL;
        ST_BeginLevel();
    }
    // Only the bar's own tic runs; the level stands still, so health, tints and positions keep the
    // values a test gave them.
    void Tics(int n) {
        for (int i = 0; i < n; i++) ST_Tick();
    }
};

TEST_F(StatusBar, FaceFollowsHealthPainAndPowers) {
    struct Case {
        const char *what;
        // The attacker's angle is in degrees around a body that faces 0, so 90 is its left and 270
        // its right; -1 means no attacker.
        int health, hurt, bonus, newweapon, attackerangle, cheats, invulnerable;
        int face;  // -1: any of the three straight faces of the pain level
    } cases[] = {
        {"full health looks ahead", 100, 0, 0, 0, -1, 0, 0, -1},
        {"dead", 0, 0, 0, 0, -1, 0, 0, 41},
        {"below zero counts as dead", -30, 0, 0, 0, -1, 0, 0, 41},
        {"god mode", 100, 0, 0, 0, -1, CF_GODMODE, 0, 40},
        {"invulnerable", 100, 0, 0, 0, -1, 0, 30, 40},
        {"evil grin for a new weapon", 100, 0, 6, 1, -1, 0, 0, 6},
        {"hurt without an attacker", 60, 10, 0, 0, -1, 0, 0, 8 * 1 + 7},
        {"hit from ahead", 100, 10, 0, 0, 0, 0, 0, 7},
        {"hit from the left", 100, 10, 0, 0, 90, 0, 0, 4},
        {"hit from the right", 100, 10, 0, 0, 270, 0, 0, 3},
        {"nearly dead, hit from ahead", 1, 10, 0, 0, 0, 0, 0, 32 + 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Bar, player and map all start anew, because earlier cases leave a foe, a new weapon and
        // an old face behind.
        ST_BeginLevel();
        P_ResetPlayer(0);
        P_OpenMap("MAP01", 0);
        p->health = c.health;
        p->cheats = c.cheats;
        p->powers[pw_invulnerability] = c.invulnerable;
        p->body->angle = 0;
        Tics(1);  // the face settles with the current health as the old one
        p->hurttint = c.hurt;
        p->bonustint = c.bonus;
        // Given after the settling tic, so the bar finds a weapon it did not see owned one tic
        // before. That change, together with the bonus tint, brings the grin.
        if (c.newweapon) p->ownedweapons[WP_SHOTGUN] = 1;
        p->attacker = nullptr;
        if (c.attackerangle >= 0) {
            // The foe is spawned on the body and then moved 128 units by changing its coordinates.
            // It is not linked into the map again, as the face needs just the direction to it.
            Actor *foe = P_SpawnActor(p->body->x, p->body->y, 0, MT_POSSESSED);
            double a = c.attackerangle * 3.14159265358979 / 180;
            foe->x += Fixed(128 * FRACUNIT * cos(a));
            foe->y += Fixed(128 * FRACUNIT * sin(a));
            p->attacker = foe;
        }
        Tics(1);
        // Faces come in groups of eight per pain level. Health 60 gives 40 * 5 / 101 = 1, so the
        // group starts at 8; health 1 gives 99 * 5 / 101 = 4, so it starts at 32. Health is held
        // to 0..100 first.
        int pain = 8 * ((100 - (c.health < 0 ? 0 : c.health > 100 ? 100 : c.health)) * 5 / 101);
        if (c.face < 0) {
            EXPECT_GE(ST_FaceIndex(), pain);
            EXPECT_LE(ST_FaceIndex(), pain + 2);
        } else {
            EXPECT_EQ(ST_FaceIndex(), c.face);
        }
    }
}

TEST_F(StatusBar, RampageFaceAfterTwoSecondsOfFire) {
    Tics(1);
    p->cmd.buttons = TCB_ATTACK;
    // Two seconds are 70 tics. The face must not have changed by then, and must have within two
    // tics more.
    Tics(70);
    EXPECT_NE(ST_FaceIndex(), 7);
    Tics(2);
    EXPECT_EQ(ST_FaceIndex(), 7);
    p->cmd.buttons = 0;
    Tics(40);
    EXPECT_LE(ST_FaceIndex(), 2);
}

TEST_F(StatusBar, OneStreamZeroNumberEveryTic) {
    int before = M_RandomCallsStreamZero();
    Tics(10);
    // The counter wraps at 256, so the sum is masked the same way and the test holds wherever the
    // sequence stands.
    EXPECT_EQ(M_RandomCallsStreamZero(), (before + 10) & 255);
}

TEST_F(StatusBar, BlendsOfDamagePickupsAndTheSuit) {
    EXPECT_EQ(ST_DamageIntensity(0, 0), 0);
    EXPECT_EQ(ST_DamageIntensity(10, 0), 62);
    EXPECT_EQ(ST_DamageIntensity(113, 0), 228) << "237 capped";
    EXPECT_EQ(ST_DamageIntensity(200, 0), 228);
    EXPECT_EQ(ST_DamageIntensity(0, 1), 128) << "berserk tints while its counter is young";
    EXPECT_EQ(ST_DamageIntensity(0, 4 << 8), 0);

    V_LockCanvas(&Screen);
    p->bonustint = 20;
    // The blend is worked out while the panel is drawn, so a draw has to come between a change of
    // the player and a read of ST_Blend. Entry 3 is the strength, the first three are the colour.
    ST_DrawPanel();
    EXPECT_FLOAT_EQ(ST_Blend()[3], 0.5f);
    // A count of 8 gives 64 of 255. At that rate 20 would give about 0.63, but the value expected
    // above is 0.5.
    p->bonustint = 8;
    ST_DrawPanel();
    EXPECT_NEAR(ST_Blend()[3], 64 / 255.0f, 1e-6);
    EXPECT_NEAR(ST_Blend()[0], 0.8431f, 1e-4);
    p->bonustint = 0;
    // 200 is 128 + 64 + 8, so bit 3 is set and the tint shows. The bonus count is zero by now,
    // which leaves the suit's colour alone.
    p->powers[pw_ironfeet] = 200;
    ST_DrawPanel();
    EXPECT_FLOAT_EQ(ST_Blend()[3], 0.125f);
    EXPECT_FLOAT_EQ(ST_Blend()[1], 1.0f);
    p->powers[pw_ironfeet] = 100;  // blinking out: bit 3 clear
    ST_DrawPanel();
    EXPECT_FLOAT_EQ(ST_Blend()[3], 0.0f);
    V_UnlockCanvas(&Screen);
}

// The columns of the ready-ammunition widget (right edge 44) that differ from the bare bar.
static std::vector<int> ChangedColumns(const std::vector<byte> &bare, const std::vector<byte> &drawn) {
    // A column is noted once, at its first differing row, and columns are taken from left to
    // right. So front is the leftmost changed column and back the rightmost.
    std::vector<int> cols;
    for (int x = 0; x < 60; x++)
        for (int y = 3; y < 20; y++)
            if (bare[y * 320 + x] != drawn[y * 320 + x]) {
                cols.push_back(x);
                break;
            }
    return cols;
}

TEST_F(StatusBar, NumberWidgetDigitsAndMinus) {
    V_LockCanvas(&Screen);
    auto bar = [&](int ammo, int weapon) {
        p->ammo[AMMO_BULLETS] = ammo;
        p->heldweapon = weapon;
        ST_DrawPanel();
        std::vector<byte> rows(320 * 32);
        for (int y = 0; y < 32; y++) memcpy(&rows[y * 320], Screen.buffer + (168 + y) * Screen.pitch, 320);
        return rows;
    };
    std::vector<byte> bare = bar(50, WP_FIST);  // the fist has no ammunition: nothing is drawn
    const Patch *zero = V_CachePatchName("STTNUM0", PU_CACHE);
    ASSERT_NE(zero, nullptr);
    // The limits are counted in digit widths from the game's own graphic, leftwards from the right
    // edge at 44: two digits reach to 44 - 2 * w.
    int w = zero->width;
    std::vector<int> cols = ChangedColumns(bare, bar(0, WP_PISTOL));
    ASSERT_FALSE(cols.empty());
    EXPECT_GE(cols.front(), 44 - w) << "0 is one digit";
    EXPECT_LT(cols.back(), 44);
    cols = ChangedColumns(bare, bar(1994, WP_PISTOL));
    EXPECT_TRUE(cols.empty()) << "1994 draws nothing";
    cols = ChangedColumns(bare, bar(-100, WP_PISTOL));
    ASSERT_FALSE(cols.empty());
    EXPECT_LT(cols.front(), 44 - 2 * w) << "-99: two digits and a minus before them";
    EXPECT_GE(cols.front(), 44 - 2 * w - 8);
    cols = ChangedColumns(bare, bar(188, WP_PISTOL));
    EXPECT_LT(cols.front(), 44 - 2 * w);
    V_UnlockCanvas(&Screen);
}

// Unscaled, the bar is 32 rows high, so at 640 by 480 its top is 480 - 32 = 448. Scaled, its
// height is 32 * 480 / 200 = 76 rounded down, and its top is 404.
TEST_F(StatusBar, BarPlaceAtEveryScale) {
    struct Case {
        int width, height;
        const char *scale;
        int top, barleft, barright;
    } cases[] = {
        {320, 200, "0", 168, 0, 320},
        {640, 480, "0", 448, 160, 480},
        {640, 480, "1", 404, 0, 640},
        {320, 200, "1", 168, 0, 320},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.scale);
        V_AllocCanvas(&Screen, c.width, c.height, 8);
        C_AssignCVar("st_scale", c.scale);
        // The view size is requested and applied after the canvas and st_scale have changed, so
        // that the view height is worked out from the new values.
        R_RequestViewSize(10);
        R_ApplyViewSize();
        EXPECT_EQ(ST_Top(), c.top);
        EXPECT_EQ(RealViewHeight, c.top) << "the view ends where the bar begins";
        V_LockCanvas(&Screen);
        // Fills the canvas with a marker colour; a pixel that still holds 0xfe after the draw
        // counts as untouched.
        memset(Screen.buffer, 0xfe, size_t(Screen.pitch) * Screen.height);
        ST_DrawPanel();
        // Every row of the bar area is drawn: nothing of the old pixels stays.
        for (int y = c.top; y < c.height; y++) {
            int left = 0;
            while (left < c.width && Screen.buffer[y * Screen.pitch + left] == 0xfe) left++;
            EXPECT_LT(left, c.width) << "row " << y;
        }
        EXPECT_EQ(Screen.buffer[(c.top - 1) * Screen.pitch + c.width / 2], 0xfe) << "the view is not touched";
        V_UnlockCanvas(&Screen);
    }
}

TEST_F(StatusBar, ChatResponderAndItsNetworkCommand) {
    NC_InitBuffers();
    // Opens the command slot for MakeTic, where a sent chat line is written and from which the
    // test reads it back.
    NC_StartMakeTic();
    auto key = [](int code, int ch, int type = EV_KEYDOWN) {
        Event ev = {type, code, ch, 0};
        return HU_ChatEvent(&ev);
    };
    EXPECT_FALSE(key(KEY_A, 'a')) << "closed: nothing taken";
    C_RunCommand("messagemode");
    EXPECT_EQ(ChatMode, 1);
    // All 130 keys are taken, also those that no longer fit, so none of them reaches the game's
    // key bindings while chat is open.
    for (int i = 0; i < 130; i++) EXPECT_TRUE(key(KEY_A, 'a'));
    EXPECT_EQ(strlen(HU_ChatLine()), size_t(HU_MAXLINE)) << "the 127th character is ignored";
    EXPECT_TRUE(key(KEY_F1, 0));
    EXPECT_EQ(strlen(HU_ChatLine()), size_t(HU_MAXLINE)) << "a key that types nothing adds nothing";
    EXPECT_TRUE(key(KEY_ESCAPE, 27));
    EXPECT_EQ(ChatMode, 0);
    size_t length;
    NC_SlotCommands(MakeTic, &length);
    EXPECT_EQ(length, 0u) << "Escape sends nothing";

    C_RunCommand("messagemode2");
    key(KEY_H, 'h');
    key(KEY_I, 'i');
    key(KEY_X, 'x');
    key(KEY_BACKSPACE, 8);
    EXPECT_TRUE(key(KEY_ENTER, 13));
    EXPECT_EQ(ChatMode, 0);
    const byte *bytes = NC_SlotCommands(MakeTic, &length);
    ASSERT_EQ(length, 5u);
    // The length is given because the closing zero is part of the command: two bytes, "hi" and the
    // zero make 5. The second byte is 1 after messagemode2 and 0 after messagemode.
    EXPECT_EQ(std::string((const char *)bytes, length), std::string("\x0c\x01hi\0", 5));

    // A fresh slot, so the bytes of "hi" do not stand before the next message.
    NC_StartMakeTic();
    C_RunCommand("messagemode");
    // With Alt held, a digit sends its ready-made text at once and closes the chat without Enter.
    key(KEY_ALT, 0);
    EXPECT_TRUE(key(KEY_1 + 4, '5'));
    EXPECT_EQ(ChatMode, 0);
    bytes = NC_SlotCommands(MakeTic, &length);
    EXPECT_EQ(std::string((const char *)bytes, length), std::string("\x0c\x00You suck!\0", 12));
    NC_FreeBuffers();
}

TEST_F(StatusBar, ScoreboardOrdersByFrags) {
    int frags[MAXPLAYERS] = {3, 9, 0, 9, 1, 0, 0, 2};
    for (int i = 0; i < MAXPLAYERS; i++) players[i].fragtotal = frags[i];
    int order[MAXPLAYERS];
    HU_ScoreOrder(2, order);
    // Players 1 and 3 both have 9 frags, and either may come first. The same goes for the three
    // players with none at the end.
    EXPECT_TRUE((order[0] == 1 && order[1] == 3) || (order[0] == 3 && order[1] == 1));
    EXPECT_EQ(order[2], 0);
    EXPECT_EQ(order[3], 7);
    EXPECT_EQ(order[4], 4);
    for (int i = 5; i < 8; i++) EXPECT_EQ(players[order[i]].fragtotal, 0);
}

// The real program: the bottom rows of a level's shot are the bar, as the bar picture has them.
TEST(StatusBarShot, BottomRowsOfALevelHoldTheBar) {
    std::string dir = MakeTempDir(), shot = dir + "/bar.pcx";
    // The configuration goes into the temporary directory, so no saved settings of the machine
    // change the size or look of the shot.
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-config", dir + "/velka.cfg", "+map", "MAP01",
                            "+wait", "10", "+screenshot", shot, "+quit"},
                           60, dir);
    ASSERT_EQ(r.status, 0) << r.output;
    int width = 0, height = 0;
    std::vector<byte> pixels = ReadShot(shot, &width, &height);
    ASSERT_EQ(pixels.size(), 320u * 200);

    ASSERT_TRUE(
        StartEngine({.files = {DataPath("sample.wad")}, .palette = true, .width = 320, .height = 200}));
    Canvas bar = {};
    ASSERT_TRUE(V_AllocCanvas(&bar, 320, 32, 8));
    V_LockCanvas(&bar);
    V_DrawWrapper(DM_NORMAL, 0, 0, &bar, V_CachePatchName("STBAR", PU_CACHE));
    // The labels under the numbers carry no widget; the weapons panel and the face reach down.
    int same = 0, total = 0;
    std::string wrong;
    // Row 26 of the bar is row 194 of the shot. Six rows of 280 - 76 = 204 columns make 1224
    // compared pixels.
    for (int y = 26; y < 32; y++)
        for (int x = 0; x < 280; x++) {
            if (x >= 104 && x < 180) continue;
            bool ok = pixels[(168 + y) * 320 + x] == bar.buffer[y * bar.pitch + x];
            same += ok;
            total++;
            // Gathers the places that differ for the failure message and stops adding after about
            // 200 characters.
            if (!ok && wrong.size() < 200) wrong += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    V_UnlockCanvas(&bar);
    V_FreeCanvas(&bar);
    EXPECT_EQ(same, total) << wrong;
}
