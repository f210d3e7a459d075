// Intermission and finale: skipping with presses, what the statistics draw, co-operative frags,
// the finale's hand-overs, the cast call and the bunny scroll, and shots of both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "d_iwad.h"
#include "d_player.h"
#include "f_finale.h"
#include "g_level.h"
#include "g_state.h"
#include "hu_font.h"
#include "p_info.h"
#include "s_sound.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"
#include "w_wad.h"
#include "wi_stuff.h"
#include "z_zone.h"

class Interlude : public ::testing::Test {
protected:
    LevelCompletion record = {};
    void SetUp() override {
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .cvars = true,
                                 .files = {DataPath("sample.wad")},
                                 .palette = true,
                                 .game = true,
                                 .width = 320,
                                 .height = 200,
                                 .sprites = true}));
        G_InitLevels();
        HU_LoadFont();
        V_InitTextColors();
        P_InitMessages();
        PlayerInGame[0] = true;
        strcpy(record.lastmap, "MAP01");
        strcpy(record.nextmap, "MAP02");
        record.lastname = "One";
        record.nextname = "Two";
        record.maxkills = 10;
        record.maxitems = 4;
        record.maxsecrets = 2;
        record.partime = 30 * 35;
        record.players[0] = {true, 7, 3, 1, 65 * 35, {}};
        RunState = RS_INTERMISSION;
        DataEdition = ED_COMMERCIAL;  // the sample game's edition
    }
    // Tics with fire held on the given tics (numbered from 0), none on the others.
    static void Tics(int n, std::vector<int> presses = {}) {
        for (int t = 0; t < n; t++) {
            bool press = false;
            for (int p : presses) press |= p == t;
            players[0].cmd.buttons = press ? TCB_ATTACK : 0;
            WI_Tick();
        }
        players[0].cmd.buttons = 0;
    }
    static std::vector<byte> Frame() {
        V_LockCanvas(&Screen);
        WI_Draw();
        std::vector<byte> f(Screen.buffer, Screen.buffer + size_t(Screen.pitch) * Screen.height);
        V_UnlockCanvas(&Screen);
        return f;
    }
    // Whether any pixel of a rectangle differs between two frames.
    static bool Differs(const std::vector<byte> &a, const std::vector<byte> &b, int x0, int y0, int x1,
                        int y1) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (a[y * Screen.pitch + x] != b[y * Screen.pitch + x]) return true;
        return false;
    }
};

TEST_F(Interlude, APressShowsTheTotalsAndASecondLeaves) {
    WI_Begin(&record);
    Tics(2);
    EXPECT_EQ(WI_State(), 0);
    Tics(40, {5});  // a press while counting: all final at once
    EXPECT_EQ(WI_State(), 0);
    EXPECT_EQ(PendingAction, GA_NOTHING);
    Tics(1, {0});  // a second press: the commercial game leaves after ten tics
    EXPECT_EQ(WI_State(), -1);
    Tics(9);
    EXPECT_EQ(WI_State(), -1);
    Tics(1);
    EXPECT_EQ(WI_State(), -2) << "ended";
    EXPECT_EQ(PendingAction, GA_WORLDDONE);

    // An episodic game shows the next location first, for 140 tics or until a press.
    DataEdition = ED_REGISTERED;
    strcpy(record.nextmap, "E1M2");
    WI_Begin(&record);
    Tics(3, {1});
    Tics(1, {0});
    EXPECT_EQ(WI_State(), 1);
    Tics(139);
    EXPECT_EQ(WI_State(), 1);
    Tics(1);
    EXPECT_EQ(WI_State(), -1);
}

TEST_F(Interlude, AHeldButtonCountsOnce) {
    WI_Begin(&record);
    Tics(2);
    for (int t = 0; t < 300; t++) {
        players[0].cmd.buttons = TCB_ATTACK;  // pressed once, then held
        WI_Tick();
    }
    EXPECT_EQ(WI_State(), 0) << "holding fire is one press: the totals show, nothing more";
}

TEST_F(Interlude, CountingEndsByItselfAndTheTimeRowDrawsWhatItMust) {
    // Without presses the counts run up; 20 seconds later everything is final.
    WI_Begin(&record);
    Tics(700);
    std::vector<byte> withpar = Frame();
    record.partime = 0;
    WI_Begin(&record);
    Tics(700);
    std::vector<byte> nopar = Frame();
    const Patch *par = V_CachePatchName("WIPAR", PU_CACHE);
    ASSERT_NE(par, nullptr);
    EXPECT_TRUE(Differs(withpar, nopar, 176, 168, 176 + par->width, 168 + par->height)) << "no par: no WIPAR";
    EXPECT_FALSE(Differs(withpar, nopar, 0, 160, 160, 200)) << "the time itself is the same";

    record.players[0].time = 3600 * 35;
    WI_Begin(&record);
    Tics(2000);
    std::vector<byte> sucks = Frame();
    const Patch *pic = V_CachePatchName("WISUCKS", PU_CACHE);
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(Differs(sucks, nopar, 144 - pic->width, 168, 144, 168 + pic->height));
    // Nothing but the picture: left of it the row is bare.
    record.players[0].time = -35;  // a negative time draws nothing
    WI_Begin(&record);
    Tics(700);
    std::vector<byte> bare = Frame();
    EXPECT_FALSE(Differs(sucks, bare, 60, 168, 144 - pic->width, 168 + pic->height));
}

TEST_F(Interlude, CooperativeWithoutFragsSkipsTheFragColumn) {
    NetGame = true;
    PlayerInGame[1] = true;
    record.players[1] = {true, 2, 1, 0, 65 * 35, {}};
    // The frag count ends with its own sound; without frags counting goes from secrets to the end.
    auto fragSoundPlays = [&]() {
        WI_Begin(&record);
        bool heard = false;
        for (int t = 0; t < 1500; t++) {
            Tics(1);
            const SoundChannel *s = S_LastSound();
            heard |= s && !strcmp(s->name, "player/male/death1");
        }
        return heard;
    };
    EXPECT_FALSE(fragSoundPlays());
    record.players[0].frags[1] = 2;
    EXPECT_TRUE(fragSoundPlays());
}

TEST_F(Interlude, FinaleTicksAndHandOvers) {
    struct Case {
        const char *next;
        int stage;  // after the press that follows the text
        bool worlddone;
    } cases[] = {
        {"MAP02", 0, true},
        {"EndGame1", 1, false},
        {"EndGame3", 1, false},
        {"EndGameC", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next);
        strcpy(Completion.nextmap, c.next);
        F_BeginFinale("", "", "ABCDEFGHIJ");  // 10 characters: typed out by clock 20 + 10
        EXPECT_EQ(RunState, RS_FINALE);
        EXPECT_EQ(PendingAction, GA_NOTHING);
        for (int t = 0; t < 52; t++) F_Tick();
        EXPECT_EQ(F_View()->clock, 52);
        players[0].cmd.buttons = TCB_USE;
        F_Tick();
        players[0].cmd.buttons = 0;
        EXPECT_EQ(F_View()->stage, c.stage);
        EXPECT_EQ(PendingAction == GA_WORLDDONE, c.worlddone);
        PendingAction = GA_NOTHING;
    }

    // A press while the text is typing shows all of it; the next press goes on.
    strcpy(Completion.nextmap, "MAP02");
    std::string longtext(300, 'x');
    F_BeginFinale("", "", longtext.c_str());
    for (int t = 0; t < 60; t++) F_Tick();
    players[0].cmd.buttons = 1;
    F_Tick();
    EXPECT_EQ(F_View()->clock, 601);
    EXPECT_EQ(PendingAction, GA_NOTHING);
    F_Tick();
    EXPECT_EQ(PendingAction, GA_WORLDDONE);
    players[0].cmd.buttons = 0;

    // An empty text is left with one press after clock 50.
    PendingAction = GA_NOTHING;
    F_BeginFinale("", "", "");
    for (int t = 0; t < 51; t++) F_Tick();
    players[0].cmd.buttons = 2;
    F_Tick();
    EXPECT_EQ(PendingAction, GA_WORLDDONE);
    players[0].cmd.buttons = 0;
}

static void StartCast() {
    strcpy(Completion.nextmap, "EndGameC");
    F_BeginFinale("", "", "");
    for (int t = 0; t < 51; t++) F_Tick();
    players[0].cmd.buttons = 1;
    F_Tick();
    players[0].cmd.buttons = 0;
    ASSERT_EQ(F_View()->stage, 2);
}

TEST_F(Interlude, CastCallAttacksDiesAndIgnoresAHeldButton) {
    StartCast();
    EXPECT_EQ(F_View()->castindex, 0);
    EXPECT_EQ(F_View()->caststate, ActorDefs[MT_POSSESSED].seestate);
    // The first member has no melee state: its attack is the missile one, whichever the toggle says.
    ASSERT_EQ(ActorDefs[MT_POSSESSED].meleestate, 0);
    bool attacked = false;
    for (int t = 0; t < 400 && !attacked; t++) {
        F_Tick();
        attacked = F_View()->attacking;
        if (attacked) {
            EXPECT_EQ(F_View()->caststate, ActorDefs[MT_POSSESSED].missilestate);
        }
    }
    EXPECT_TRUE(attacked);

    // A held button does not restart the cast; a key kills the member.
    players[0].cmd.buttons = 1;
    bool walked = false;
    for (int t = 0; t < 60; t++) {
        F_Tick();
        walked |= F_View()->caststate != ActorDefs[MT_POSSESSED].seestate;
    }
    players[0].cmd.buttons = 0;
    EXPECT_EQ(F_View()->stage, 2);
    EXPECT_TRUE(walked) << "the member goes on through its states";
    Event key = {EV_KEYDOWN, 57, ' ', 0};
    EXPECT_TRUE(F_HandleEvent(&key));
    EXPECT_TRUE(F_View()->dying);
    EXPECT_EQ(F_View()->caststate, ActorDefs[MT_POSSESSED].deathstate);
    EXPECT_TRUE(F_HandleEvent(&key)) << "already dying: taken, nothing more";
    // The death runs out and the next member walks on.
    for (int t = 0; t < 400 && F_View()->castindex == 0; t++) F_Tick();
    EXPECT_EQ(F_View()->castindex, 1);
    EXPECT_FALSE(F_View()->dying);
}

TEST_F(Interlude, TheHeroDiesWithTheMaleSoundWithoutSkinSounds) {
    StartCast();
    for (int i = 0; i < 16; i++) {
        Event key = {EV_KEYDOWN, 57, ' ', 0};
        F_HandleEvent(&key);
        for (int t = 0; t < 600 && F_View()->dying; t++) F_Tick();
    }
    ASSERT_EQ(F_View()->castindex, 16);
    Event key = {EV_KEYDOWN, 57, ' ', 0};
    F_HandleEvent(&key);
    ASSERT_NE(S_LastSound(), nullptr);
    EXPECT_STREQ(S_LastSound()->name, "player/male/death1");
}

TEST_F(Interlude, BunnyOverlayStopsAtSix) {
    strcpy(Completion.nextmap, "EndGame3");
    F_BeginFinale("", "", "");
    for (int t = 0; t < 51; t++) F_Tick();
    players[0].cmd.buttons = 1;
    F_Tick();
    players[0].cmd.buttons = 0;
    ASSERT_EQ(F_View()->stage, 1);
    V_LockCanvas(&Screen);
    int highest = 0;
    for (int t = 0; t < 1400; t++) {
        F_Tick();
        F_Draw();
        EXPECT_LE(F_View()->bunnystage, 6);
        highest = std::max(highest, F_View()->bunnystage);
    }
    V_UnlockCanvas(&Screen);
    EXPECT_EQ(highest, 6);
}

TEST_F(Interlude, CastFrameShowsTheBackdropNameAndSprite) {
    StartCast();
    V_LockCanvas(&Screen);
    F_Draw();
    std::vector<byte> cast(Screen.buffer, Screen.buffer + size_t(Screen.pitch) * Screen.height);
    V_DrawPatchVirtual(DM_NORMAL, 0, 0, &Screen, V_CachePatchName("BOSSBACK", PU_CACHE));
    std::vector<byte> back(Screen.buffer, Screen.buffer + size_t(Screen.pitch) * Screen.height);
    V_UnlockCanvas(&Screen);
    EXPECT_TRUE(Differs(cast, back, 130, 100, 190, 170)) << "the actor stands on the backdrop";
    EXPECT_TRUE(Differs(cast, back, 100, 180, 220, 190)) << "its name is under it";
    EXPECT_FALSE(Differs(cast, back, 0, 0, 60, 60));
}

// The real program: the statistics after leaving the sample MAP01.
TEST(InterludeShot, IntermissionAfterTheFirstLevel) {
    std::string dir = MakeTempDir(), shot = dir + "/wi.pcx";
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-config", dir + "/velka.cfg", "+map", "MAP01",
                            "+wait", "5", "+changemap MAP02", "+wait", "40", "+screenshot", shot, "+quit"},
                           60, dir);
    ASSERT_EQ(r.status, 0) << r.output;
    int width = 0, height = 0;
    std::vector<byte> pixels = ReadShot(shot, &width, &height);
    ASSERT_EQ(pixels.size(), 320u * 200);

    ASSERT_TRUE(
        StartEngine({.files = {DataPath("sample.wad")}, .palette = true, .width = 320, .height = 200}));
    V_LockCanvas(&Screen);
    V_DrawPatchVirtual(DM_NORMAL, 0, 0, &Screen, V_CachePatchName("INTERPIC", PU_CACHE));
    const Patch *kills = V_CachePatchName("WIOSTK", PU_CACHE);
    ASSERT_NE(kills, nullptr);
    V_DrawPatchVirtual(DM_NORMAL, 50, 50, &Screen, kills);
    // The background everywhere the statistics leave it, and the kills label at (50, 50).
    int same = 0;
    for (int y = 50; y < 50 + kills->height; y++)
        for (int x = 50; x < 50 + kills->width; x++)
            same += pixels[y * 320 + x] == Screen.buffer[y * Screen.pitch + x];
    EXPECT_EQ(same, kills->width * kills->height);
    EXPECT_EQ(pixels[195 * 320 + 5], Screen.buffer[195 * Screen.pitch + 5]);
    V_UnlockCanvas(&Screen);
}
