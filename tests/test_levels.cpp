// Levels: the built-in tables and their names, and the flow of a game through levels, hubs and secret exits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "c_cvars.h"
#include "d_iwad.h"
#include "d_main.h"
#include "d_player.h"
#include "d_title.h"
#include "f_finale.h"
#include "g_game.h"
#include "g_level.h"
#include "g_rules.h"
#include "i_system.h"
#include "m_argv.h"
#include "mini_game.h"
#include "p_acs.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "wi_stuff.h"
#include "wad_writer.h"
#include "z_zone.h"

// Checks the built-in level and cluster tables, then plays short games through them. The table
// tests need little more than a zone: they set messages and DataSeries first and then call
// G_InitLevels, which copies from both. The flow tests compile square rooms into a WAD, start a
// game, leave levels and press through intermission and finale. They follow it in globals such as
// PendingAction, RunState, Completion and CurrentLevel. The last tests run the whole program with
// console commands and compare the order of what it prints.
struct BuiltinTables : testing::Test {
    void SetUp() override { StartEngine({.zone = 8 << 20}); }
};

// One expected record. The next and secret fields hold map names or an ending such as EndGame1,
// which isn't a map but leads to the finale. The par time is in seconds.
struct ChainCase {
    const char *map;
    int levelnum;
    const char *titlepatch, *next, *secret;
    int par;
    const char *sky, *music;
    uint32_t flags;
    int cluster;
};

TEST_F(BuiltinTables, ChainsAndSecretLevels) {
    G_InitLevels();
    // Numbers and pictures follow a pattern: E2M6 is level 16, ten for the episode before it plus
    // six, and its title patch is one lower, WILV15. The secret levels need their way back: E1M3
    // leads to E1M9, which returns to E1M4. MAP15 leads to MAP31 and that to MAP32, and both
    // return to MAP16 by their normal exit.
    const ChainCase cases[] = {
        {"E1M1", 1, "WILV00", "E1M2", "E1M9", 30, "SKY1", "D_E1M1", 0, 1},
        {"E1M3", 3, "WILV02", "E1M4", "E1M9", 120, "SKY1", "D_E1M3", 0, 1},
        {"E1M8", 8, "WILV07", "EndGame1", "E1M9", 30, "SKY1", "D_E1M8", 0x129, 1},
        {"E1M9", 9, "WILV08", "E1M4", "E1M4", 165, "SKY1", "D_E1M9", 0, 1},
        {"E2M6", 16, "WILV15", "E2M7", "E2M9", 360, "SKY2", "D_E2M6", 0, 2},
        {"E2M8", 18, "WILV17", "EndGame2", "E2M9", 30, "SKY2", "D_E2M8", 0x49, 2},
        {"E2M9", 19, "WILV18", "E2M6", "E2M6", 170, "SKY2", "D_E2M9", 0, 2},
        {"E3M8", 28, "WILV27", "EndGame3", "E3M9", 30, "SKY3", "D_E3M8", 0x89, 3},
        {"E3M9", 29, "WILV28", "E3M7", "E3M7", 135, "SKY3", "D_E3M9", 0, 3},
        {"E4M1", 31, "WILV30", "E4M2", "E4M9", 0, "SKY4", "D_E3M4", 0, 4},
        {"E4M6", 36, "WILV35", "E4M7", "E4M9", 0, "SKY4", "D_E2M4", 0x240, 4},
        {"E4M8", 38, "WILV37", "EndGame4", "E4M9", 0, "SKY4", "D_E2M5", 0x189, 4},
        {"E4M9", 39, "WILV38", "E4M3", "E4M3", 0, "SKY4", "D_E1M9", 0, 4},
        {"MAP01", 1, "CWILV00", "MAP02", "MAP02", 30, "SKY1", "D_RUNNIN", 0, 5},
        {"MAP06", 6, "CWILV05", "MAP07", "MAP07", 150, "SKY1", "D_THE_DA", 0, 5},
        {"MAP07", 7, "CWILV06", "MAP08", "MAP08", 120, "SKY1", "D_SHAWN", 0x10, 6},
        {"MAP11", 11, "CWILV10", "MAP12", "MAP12", 210, "SKY1", "D_STLKS2", 0, 6},
        {"MAP12", 12, "CWILV11", "MAP13", "MAP13", 150, "SKY2", "D_THEDA2", 0, 7},
        {"MAP15", 15, "CWILV14", "MAP16", "MAP31", 210, "SKY2", "D_RUNNI2", 0, 7},
        {"MAP20", 20, "CWILV19", "MAP21", "MAP21", 150, "SKY2", "D_MESSAG", 0, 7},
        {"MAP21", 21, "CWILV20", "MAP22", "MAP22", 240, "SKY3", "D_COUNT2", 0, 8},
        {"MAP30", 30, "CWILV29", "EndGameC", "EndGameC", 180, "SKY3", "D_OPENIN", 0x400, 8},
        {"MAP31", 31, "CWILV30", "MAP16", "MAP32", 120, "SKY3", "D_EVIL", 0, 9},
        {"MAP32", 32, "CWILV31", "MAP16", "MAP16", 30, "SKY3", "D_ULTIMA", 0, 10},
    };
    for (const ChainCase &c : cases) {
        SCOPED_TRACE(c.map);
        LevelInfo *info = G_FindLevel(c.map);
        // The entry that closes the table has a null levelname. Stopping here keeps the row from
        // comparing fields of that entry when a name isn't found.
        ASSERT_NE(info->levelname, nullptr);
        EXPECT_STREQ(info->mapname, c.map);
        EXPECT_EQ(info->levelnum, c.levelnum);
        EXPECT_STREQ(info->titlepatch, c.titlepatch);
        EXPECT_STREQ(info->nextmap, c.next);
        EXPECT_STREQ(info->secretmap, c.secret);
        EXPECT_EQ(info->partime, c.par);
        EXPECT_STREQ(info->skypic1, c.sky);
        EXPECT_STREQ(info->music, c.music);
        EXPECT_EQ(info->flags, c.flags);
        EXPECT_EQ(info->cluster, c.cluster);
        EXPECT_STREQ(info->fadetable, "COLORMAP");
        // A fog colour read from MAPINFO has a zero top byte, such as 0x0000ff for blue. The set
        // top byte therefore marks a level without one and can't be mistaken for black.
        EXPECT_EQ(info->outsidefog, 0xff000000u);
    }
    // The order of the table, and its end.
    EXPECT_STREQ(BuiltinLevels[0].mapname, "E1M1");
    // Four episodes of nine maps fill entries 0 to 35. The MAPxx names follow from 36, which puts
    // MAP32 at 36 + 31 = 67.
    EXPECT_STREQ(BuiltinLevels[35].mapname, "E4M9");
    EXPECT_STREQ(BuiltinLevels[36].mapname, "MAP01");
    EXPECT_STREQ(BuiltinLevels[67].mapname, "MAP32");
    EXPECT_EQ(BuiltinLevels[NUMBUILTINLEVELS].levelname, nullptr);
    EXPECT_STREQ(BuiltinLevels[NUMBUILTINLEVELS].mapname, "");
}

TEST_F(BuiltinTables, ClustersCarryTheirTexts) {
    P_InitMessages();
    // The texts must be in place before G_InitLevels, because the cluster records take them up
    // there. Clusters 1 to 4 belong to the episodes, so the third commercial text ends up in
    // cluster 4 + 3 = 7.
    P_SetMessage(MSG_E2TEXT, "episode two ends");
    P_SetMessage(MSG_C3TEXT, "commercial three");
    P_SetMessage(MSG_X3TEXT, "mission two three");
    P_SetMessage(MSG_C5TEXT, "secret one");
    DataSeries = SER_COMMERCIAL;
    G_InitLevels();
    const char *flats[] = {"FLOOR4_8", "SFLR6_1", "MFLR8_4", "MFLR8_3", "SLIME16",
                           "RROCK14",  "RROCK07", "RROCK17", "RROCK13", "RROCK19"};
    for (int c = 1; c <= 10; c++) {
        SCOPED_TRACE(c);
        ClusterInfo *info = G_FindCluster(c);
        EXPECT_EQ(info->cluster, c);
        EXPECT_STREQ(info->music, c <= 4 ? "D_VICTOR" : "D_READ_M");
        EXPECT_STREQ(info->flat, flats[c - 1]);
        EXPECT_EQ(info->flags, 0u);
        // Clusters 1 to 8 show a text on the way out. 9 and 10, the clusters of MAP31 and MAP32,
        // show one on the way in, and no built-in cluster has both.
        EXPECT_EQ(info->exittext != nullptr, c <= 8);
        EXPECT_EQ(info->entertext != nullptr, c >= 9);
    }
    EXPECT_STREQ(G_FindCluster(2)->exittext, "episode two ends");
    EXPECT_STREQ(G_FindCluster(7)->exittext, "commercial three");
    EXPECT_STREQ(G_FindCluster(9)->entertext, "secret one");
    // Another mission takes its own texts.
    DataSeries = SER_MISSION2;
    // Changing DataSeries alone does nothing to records already built. The tables must be set up
    // again before the new text can be seen.
    G_InitLevels();
    EXPECT_STREQ(G_FindCluster(7)->exittext, "mission two three");
}

TEST_F(BuiltinTables, LevelNamesLoseTheirPrefix) {
    P_InitMessages();
    // The messages cover the forms a prefix can take: the map name, its bare number or "level"
    // with the number, then a colon and blanks or a tab of varying length. A name without a prefix
    // must come through whole.
    P_SetMessage(MSG_HUSTR_E1M3, "E1M3: Toxin Refinery");
    P_SetMessage(MSG_HUSTR_E3M3, "3:\tPandemonium");
    P_SetMessage(MSG_HUSTR_E2M1, "No prefix here");
    P_SetMessage(MSG_HUSTR_12, "level 12:   The Factory");
    P_SetMessage(MSG_HUSTR_2, "level 2: Underhalls");
    P_SetMessage(MSG_XHUSTR_2, "level 2: Mission Two");
    P_SetMessage(MSG_YHUSTR_2, "level 2: Mission Three");
    DataSeries = SER_COMMERCIAL;
    G_InitLevels();
    EXPECT_STREQ(G_FindLevel("E1M3")->levelname,
                 "Toxin Refinery");  // "3:" is the map's number in its episode
    EXPECT_STREQ(G_FindLevel("E3M3")->levelname, "Pandemonium");
    EXPECT_STREQ(G_FindLevel("E2M1")->levelname, "No prefix here");
    EXPECT_STREQ(G_FindLevel("MAP12")->levelname, "The Factory");
    EXPECT_STREQ(G_FindLevel("MAP02")->levelname, "Underhalls");
    // MAP02 has a separate message for each of the three series. Rebuilding the tables after each
    // change shows that the series picks the message and that the name of the previous one doesn't
    // stay behind.
    DataSeries = SER_MISSION2;
    G_InitLevels();
    EXPECT_STREQ(G_FindLevel("MAP02")->levelname, "Mission Two");
    DataSeries = SER_MISSION3;
    G_InitLevels();
    EXPECT_STREQ(G_FindLevel("MAP02")->levelname, "Mission Three");
}

TEST_F(BuiltinTables, MapNames) {
    // The flag alone decides the form of the name. With GI_MAPXX the episode is ignored and the
    // number gets two digits; without it both numbers are used.
    GameInfo.flags = GI_MAPXX;
    EXPECT_STREQ(G_MapName(1, 7), "MAP07");
    EXPECT_STREQ(G_MapName(1, 27), "MAP27");
    GameInfo.flags = 0;
    EXPECT_STREQ(G_MapName(2, 3), "E2M3");
}

// Fast mode halves the tics of a state but never below 1, so 3 and 2 both become 1 and 1 stays 1.
// The value -1 is no duration and must not change. Switching back has to restore the stored
// counts: doubling 1 would give 2 where 3 belongs. Three rounds would show such an error adding
// up.
TEST_F(BuiltinTables, FastMonstersNeverReachZeroTicsNorDrift) {
    States[S_FASTFIRST].tics = 1;
    States[S_FASTFIRST + 1].tics = 3;
    States[S_FASTFIRST + 2].tics = -1;
    for (int round = 0; round < 3; round++) {
        P_SetFastMonsters(true);
        EXPECT_EQ(States[S_FASTFIRST].tics, 1);
        EXPECT_EQ(States[S_FASTFIRST + 1].tics, 1);
        EXPECT_EQ(States[S_FASTFIRST + 2].tics, -1);
        EXPECT_EQ(States[S_FASTFIRST + 3].tics, 1);
        P_SetFastMonsters(false);
        EXPECT_EQ(States[S_FASTFIRST].tics, 1);
        EXPECT_EQ(States[S_FASTFIRST + 1].tics, 3);
        EXPECT_EQ(States[S_FASTFIRST + 2].tics, -1);
        EXPECT_EQ(States[S_FASTFIRST + 3].tics, 2);
    }
}

//
// Game flow on small compiled maps.
//
static std::string Room(const char *name) {
    // A square room of 256 units with a player 1 start, which is the type 1 thing. Without that
    // start a level stops with an error, as a later test uses on purpose.
    return std::string("map ") + name + R"(
format classic
sector a floor 0 ceiling 128 walls WALL1
  loop 0 0  0 256  256 256  256 0
thing 64 64 type 1 angle 90
thing 192 192 type 11
)";
}

// Each test gets a directory of its own and must call Open before it touches the game. Opening
// isn't part of SetUp because the tests differ in their maps and MAPINFO, and some run the program
// instead.
struct LevelFlow : testing::Test {
    std::string dir;
    void SetUp() override { dir = MakeTempDir(); }
    void Open(const std::vector<std::string> &maps, const std::string &mapinfo) {
        std::vector<std::string> rooms;
        for (const std::string &m : maps) rooms.push_back(Room(m.c_str()));
        std::string path = WriteMiniGame(dir, rooms, "game.wad", [&](WadWriter &wad) {
            // An empty string leaves the lump out altogether, so the game then runs on the
            // built-in records or on ones made up for unknown maps.
            if (!mapinfo.empty()) wad.add("MAPINFO", mapinfo);
        });
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .cvars = true,
                                 .files = {path},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true,
                                 .levels = true}));
    }
    // Leaves the level and carries out the pending actions as the ticker does.
    static void Leave(bool secret) {
        if (secret) G_LeaveLevelSecret(0);
        else G_LeaveLevel(0);
        // Leaving a level only asks for its completion. Leave calls the next step itself, without
        // the ticker, so that a test can look at Completion and RunState before a new level is
        // loaded.
        EXPECT_EQ(PendingAction, GA_COMPLETED);
        G_LevelCompleted();
    }
    // The intermission and the finale run on presses of fire, as players skip them, until they
    // hand over to the next level (or, at the end of the game, for a while).
    static void PressThrough() {
        // Fire is down on odd tics and up on even ones, since a button that stays down counts as
        // one press. State -2 means the intermission has ended. The limit of 4000 tics turns a
        // hand-over that never comes into a failed check and not an endless loop.
        for (int t = 0; t < 4000 && RunState == RS_INTERMISSION && WI_State() != -2; t++) {
            players[0].cmd.buttons = t & 1 ? TCB_ATTACK : 0;
            WI_Tick();
        }
        // Runs only if the intermission handed over to the finale. It stops as soon as an action
        // is pending, or when the stage leaves 0, because the cast call that follows the last text
        // doesn't lead to another level.
        for (int t = 0;
             t < 4000 && RunState == RS_FINALE && PendingAction == GA_NOTHING && F_View()->stage == 0; t++) {
            players[0].cmd.buttons = t & 1 ? TCB_ATTACK : 0;
            F_Tick();
        }
        players[0].cmd.buttons = 0;
    }
    static void RunPending() {
        // Harmless when the presses were already made or a level is running: both loops test
        // RunState first, and the pending action or state -2 ends them at once.
        PressThrough();
        G_RunPendingActions();
    }
};

// MAP01 and MAP02 share cluster 5, so no text comes between them, while the step to MAP03 in
// cluster 6 shows the exit text of 5. MAP02 names a secret map that isn't in the WAD, and MAP03
// ends the game with the cast call.
static const char *Chain = R"(
map MAP01 "One" next MAP02 secretnext MAP03 par 40 cluster 5 titlepatch WIONE
map MAP02 "Two" next MAP03 secretnext MAP09 cluster 5
map MAP03 "Three" next EndGameC cluster 6
clusterdef 5 exittext "leaving five" flat FLAT5 music D_FIVE
clusterdef 6 exittext "the end" flat FLAT6
)";

TEST_F(LevelFlow, CompletingALevelLeadsToTheNext) {
    Open({"MAP01", "MAP02", "MAP03"}, Chain);
    CaptureOutput();
    G_StartNewGame("MAP01");
    std::string out = CapturedOutput();
    // The bar of line characters and the colour escape do not reach standard output.
    EXPECT_NE(out.find("\n\nOne\n\n"), std::string::npos) << out;
    EXPECT_EQ(RunState, RS_LEVEL);
    EXPECT_STREQ(CurrentLevel.mapname, "MAP01");
    EXPECT_STREQ(CurrentLevel.levelname, "One");
    EXPECT_GT(numsectors, 0);
    EXPECT_EQ(PendingAction, 0);

    // The intermission shows first; presses skip it and it asks for the next level.
    LevelTime = 700;
    players[0].killtally = 3;
    // Cleared by hand so that the null found after the intermission proves that no text was set on
    // the way.
    FinaleText = nullptr;
    Leave(false);
    EXPECT_EQ(RunState, RS_INTERMISSION);
    EXPECT_EQ(WI_State(), 0);
    EXPECT_FALSE(ViewActive);
    EXPECT_STREQ(Completion.lastmap, "MAP01");
    EXPECT_STREQ(Completion.nextmap, "MAP02");
    EXPECT_STREQ(Completion.lastpic, "WIONE");
    EXPECT_STREQ(Completion.lastname, "One");
    EXPECT_STREQ(Completion.nextname, "Two");
    EXPECT_EQ(Completion.episode, 4);
    // The record gives the par time in seconds and the completion holds tics, 35 to a second, so
    // 40 becomes 1400.
    EXPECT_EQ(Completion.partime, 40 * 35);
    EXPECT_TRUE(Completion.players[0].ingame);
    EXPECT_FALSE(Completion.players[1].ingame);
    EXPECT_EQ(Completion.players[0].kills, 3);
    EXPECT_EQ(Completion.players[0].time, 700);
    EXPECT_TRUE(G_FindLevel("MAP01")->flags & LEVEL_VISITED);
    EXPECT_FALSE(G_FindLevel("MAP02")->flags & LEVEL_VISITED);
    // The level time is reset on completion, but only after it was copied to the player's record
    // above, where 700 tics remain.
    EXPECT_EQ(LevelTime, 0);

    PressThrough();
    EXPECT_EQ(FinaleText, nullptr);  // the same cluster: no text
    EXPECT_EQ(PendingAction, GA_WORLDDONE);
    RunPending();
    EXPECT_EQ(RunState, RS_LEVEL);
    EXPECT_TRUE(ViewActive);
    EXPECT_STREQ(CurrentLevel.mapname, "MAP02");

    // Into another cluster: the cluster's exit text is shown by the finale.
    Leave(false);
    PressThrough();
    EXPECT_STREQ(FinaleText, "leaving five");
    EXPECT_STREQ(FinaleFlat, "FLAT5");
    EXPECT_EQ(PendingAction, GA_WORLDDONE);  // the finale hands over after a press
    RunPending();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP03");

    // The end of the game: the finale with this cluster's exit text, then the cast call.
    Leave(false);
    PressThrough();
    EXPECT_STREQ(FinaleText, "the end");
    // An ending leaves no action pending, as there is no next level to load. The game stays in the
    // finale, and stage 2 is the cast call that EndGameC asks for.
    EXPECT_EQ(PendingAction, GA_NOTHING);
    EXPECT_EQ(RunState, RS_FINALE);
    EXPECT_EQ(F_View()->stage, 2);
}

TEST_F(LevelFlow, SecretExitsAndAMissingSecretMap) {
    Open({"MAP01", "MAP02", "MAP03"}, Chain);
    G_StartNewGame("MAP01");
    Leave(true);
    // SecretExit tells which exit was really taken, not which was asked for. It is true here and
    // false further down, where the secret map is missing and the normal exit replaces it.
    EXPECT_TRUE(SecretExit);
    EXPECT_STREQ(Completion.nextmap, "MAP03");
    RunPending();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP03");

    G_StartNewGame("MAP02");
    EXPECT_FALSE(G_FindLevel("MAP01")->flags & LEVEL_VISITED);  // a new game forgets visits
    Leave(true);  // MAP09 does not exist: the normal exit is taken
    EXPECT_FALSE(SecretExit);
    EXPECT_STREQ(Completion.nextmap, "MAP03");
    RunPending();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP03");
}

TEST_F(LevelFlow, AHubKeepsItsTime) {
    // MAP04 lies before the hub, MAP01 and MAP02 inside it and MAP03 behind it. The test can so
    // cross into the hub, move within it and leave it again, with different rules for time and
    // variables at each step.
    Open({"MAP01", "MAP02", "MAP03", "MAP04"}, R"(
clusterdef 7 hub
map MAP04 "Before" next MAP01 cluster 1
map MAP01 "Hub A" next MAP02 cluster 7
map MAP02 "Hub B" next MAP03 cluster 7
map MAP03 "After" cluster 8
)");
    G_StartNewGame("MAP04");
    // A value other than zero, so that a later zero can only come from being cleared. The same
    // value is set again inside the hub, where it has to survive.
    WorldVars[5] = 9;
    LevelTime = 100;
    P_StartScript(nullptr, nullptr, 1, "MAP02", 0, 0, 0, 0, false);  // deferred to the hub's level
    ASSERT_NE(G_FindLevel("MAP02")->deferred, nullptr);
    Leave(false);  // into the hub: world variables and deferred scripts cleared, time restarts
    EXPECT_EQ(G_FindLevel("MAP02")->deferred, nullptr);
    EXPECT_EQ(WorldVars[5], 0);
    EXPECT_EQ(LevelTime, 0);
    EXPECT_EQ(RunState, RS_INTERMISSION);
    RunPending();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP01");

    WorldVars[5] = 9;
    LevelTime = 500;
    // Called directly and not through Leave, because the page and the border count have to be read
    // between leaving the level and completing it.
    G_LeaveLevel(0);
    EXPECT_STREQ(PendingPageLump, "TELEICON");
    EXPECT_EQ(BorderRedrawFrames, 4);
    G_LevelCompleted();  // within the hub: no intermission, the time goes on
    EXPECT_EQ(RunState, RS_LEVEL);
    RunPending();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP02");
    // Checked after MAP02 is loaded, so neither the completion nor the loading of a level may
    // reset the time inside a hub.
    EXPECT_EQ(LevelTime, 500);
    EXPECT_EQ(WorldVars[5], 9);

    Leave(false);  // out of the hub
    EXPECT_EQ(RunState, RS_INTERMISSION);
    EXPECT_EQ(LevelTime, 0);
}

TEST_F(LevelFlow, ChangeMapExitsToTheNamedMap) {
    Open({"MAP01", "MAP02", "MAP03"}, Chain);
    G_StartNewGame("MAP01");
    // Eleven characters, more than the eight of a lump name. If the name were cut to fit, it could
    // lead to some other map; refusing it leaves no action pending.
    G_ChangeMap("MAP03LONGER");  // refused
    EXPECT_EQ(PendingAction, 0);
    G_ChangeMap("MAP03");
    EXPECT_EQ(PendingAction, GA_COMPLETED);
    G_LevelCompleted();
    // Unlike a normal exit, a change of map doesn't mark the level it leaves as visited.
    EXPECT_FALSE(G_FindLevel("MAP01")->flags & LEVEL_VISITED);
    EXPECT_STREQ(Completion.nextmap, "MAP03");
    FinaleText = nullptr;
    // MAP01 to MAP03 goes from cluster 5 to 6, which by a normal exit would show "leaving five".
    G_AfterIntermission();  // into another cluster, but no text after a change of map
    EXPECT_EQ(FinaleText, nullptr);
    RunPending();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP03");
    // The mark belongs to the jump itself. If it passed to the new level, its normal exit would be
    // taken for another change of map.
    EXPECT_FALSE(CurrentLevel.flags & LEVEL_CHANGEMAPCHEAT);

    // A queued new game with a name longer than a map's is refused when it runs.
    G_QueueNewGame("MAP01XXXXX");
    // Queueing accepts the name without looking for it, so the error comes when the action runs.
    // The message holds all ten characters, which shows that the name wasn't cut to an existing
    // map.
    EXPECT_ANY_THROW(RunPending());
    EXPECT_NE(std::string(ErrorText).find("Could not find map MAP01XXXXX"), std::string::npos) << ErrorText;
}

TEST_F(LevelFlow, SkillIsClampedAndChoosesFastAndRespawningMonsters) {
    Open({"MAP01"}, "");
    // Read before the first game, since starting at the highest skill changes the state table
    // itself.
    int normal = States[S_FASTFIRST].tics;
    C_AssignCVar("skill", "7");
    G_StartNewGame("MAP01");
    // Skills run from 0 to 4. The value 7 is written back as 4, the skill that turns on fast and
    // respawning monsters, and -3 is written back as 0.
    EXPECT_EQ(C_LookupCVar("skill")->value, 4.0f);
    EXPECT_TRUE(FastMonsters);
    EXPECT_TRUE(RespawnMonsters);
    EXPECT_EQ(States[S_FASTFIRST].tics, normal / 2);
    C_AssignCVar("skill", "-3");
    G_StartNewGame("MAP01");
    EXPECT_EQ(C_LookupCVar("skill")->value, 0.0f);
    EXPECT_FALSE(FastMonsters);
    EXPECT_FALSE(RespawnMonsters);
    EXPECT_EQ(States[S_FASTFIRST].tics, normal);
    // 40960 is 32768 + 8192, two flags. The skill is still 0 from the step before, so the flags
    // alone must turn both on.
    C_AssignCVar("dmflags", "40960");  // fast and respawning monsters at any skill
    G_StartNewGame("MAP01");
    EXPECT_TRUE(FastMonsters);
    EXPECT_TRUE(RespawnMonsters);
}

TEST_F(LevelFlow, DeathmatchWithSameLevelPlaysItAgain) {
    Open({"MAP01", "MAP02"}, Chain);
    C_AssignCVar("deathmatch", "1");
    // The value 64 is the flag for staying on the same level. Leaving by the secret exit makes the
    // check stronger, because the result must be neither the secret map nor the next one.
    C_AssignCVar("dmflags", "64");
    G_StartNewGame("MAP01");
    Leave(true);
    EXPECT_STREQ(Completion.nextmap, "MAP01");
}

TEST_F(LevelFlow, AMapWithoutRecordGetsOneOfItsOwn) {
    Open({"TEST1"}, "");
    G_StartNewGame("TEST1");
    EXPECT_STREQ(CurrentLevel.levelname, "Unnamed");
    EXPECT_EQ(CurrentLevel.levelnum, 1);
    EXPECT_STREQ(CurrentLevel.skypic1, "SKY1");
    EXPECT_STREQ(CurrentLevel.skypic2, "SKY1");
    EXPECT_EQ(CurrentLevel.outsidefog, 0xff000000u);
    LevelInfo *info = G_FindLevel("TEST1");
    // The closing entry of the built-in table must not serve as the record of an unknown map:
    // marks such as LEVEL_VISITED would then be written into it and shared by all such maps. The
    // check of its flags after leaving confirms that it stays untouched.
    ASSERT_NE(info, &BuiltinLevels[NUMBUILTINLEVELS]);
    EXPECT_FALSE(info->flags & LEVEL_MAPINFO);
    Leave(false);
    EXPECT_TRUE(info->flags & LEVEL_VISITED);
    EXPECT_EQ(BuiltinLevels[NUMBUILTINLEVELS].flags, 0u);
    CaptureOutput();
    RunPending();  // no next map: the same map again
    EXPECT_NE(CapturedOutput().find("No next map specified.\n"), std::string::npos);
    EXPECT_STREQ(CurrentLevel.mapname, "TEST1");
}

TEST_F(LevelFlow, MissingMapsAreRecoverableErrors) {
    // MAP01 points to a next map that isn't in the WAD. Completing the level works all the same,
    // and the error comes when the next level is to be loaded.
    Open({"MAP01"}, "map MAP01 \"One\" next MAP07");
    EXPECT_ANY_THROW(G_StartNewGame("MAP09"));
    EXPECT_NE(std::string(ErrorText).find("Could not find map MAP09"), std::string::npos) << ErrorText;
    EXPECT_ANY_THROW(G_StartNewGame("MAP01LONGER"));
    // Starting normally after two thrown errors shows that a failed start leaves nothing behind
    // that blocks the next one.
    G_StartNewGame("MAP01");
    Leave(false);
    EXPECT_ANY_THROW(RunPending());
    EXPECT_NE(std::string(ErrorText).find("Could not find map MAP07"), std::string::npos) << ErrorText;
}

TEST_F(LevelFlow, TheLevelStateComesFromTheRecord) {
    Open({"MAP01", "MAP02", "E1M1"}, R"(
map MAP01 "Sky" sky1 SKYA 0.5 fade "ff 00 00" outsidefog "00 00 ff" nojump nofreelook
map MAP02 "Other" sky1 WALL1 1 sky2 DOOR1 2 fadetable FOGMAP allowjump allowfreelook doublesky
)");
    G_StartNewGame("MAP01");
    EXPECT_STREQ(CurrentLevel.skypic1, "SKYA");
    // The record names no second sky, so it takes the first. A level without this rule would have
    // no picture for the second layer.
    EXPECT_STREQ(CurrentLevel.skypic2, "SKYA");
    // Speeds are stored as fixed-point numbers with 65536 for 1, so 0.5 becomes 32768.
    EXPECT_EQ(CurrentLevel.skyspeed1, 32768);
    EXPECT_EQ(CurrentLevel.fadeto, 0xff0000u);
    EXPECT_EQ(FadeColor, 0xff0000u);
    EXPECT_EQ(CurrentLevel.outsidefog, 0x0000ffu);
    EXPECT_TRUE(CurrentLevel.flags & LEVEL_MAPINFO);
    // The nojump and nofreelook words of the record act through dmflags, one bit each: 0x10000 +
    // 0x20000 = 0x30000. The allow words of MAP02 must clear both again, which is checked below.
    EXPECT_EQ(C_LookupCVar("dmflags")->value, (float)0x30000);
    // Left over on purpose, to show that the next game starts with cleared map variables.
    CurrentLevel.mapvars[3] = 4;

    G_StartNewGame("MAP02");
    EXPECT_STREQ(CurrentLevel.skypic2, "DOOR1");
    EXPECT_EQ(CurrentLevel.skyspeed2, 2 * 65536);
    EXPECT_STREQ(CurrentLevel.fadetable, "FOGMAP");
    EXPECT_EQ(FadeColor, 0u);
    EXPECT_EQ(C_LookupCVar("dmflags")->value, 0.0f);
    EXPECT_EQ(CurrentLevel.mapvars[3], 0);

    // The names have to be turned into texture numbers for drawing. Both are textures the small
    // WAD really has, so that the two numbers can differ.
    EXPECT_EQ(Sky1Texture, R_FindTexture("WALL1"));
    EXPECT_EQ(Sky2Texture, R_FindTexture("DOOR1"));
    EXPECT_NE(Sky1Texture, Sky2Texture);

    // A MAPINFO lump that doesn't mention a map leaves its built-in record in force. The par time
    // is still in seconds here; it becomes tics only on completion.
    G_StartNewGame("E1M1");  // the built-in record
    EXPECT_EQ(CurrentLevel.cluster, 1);
    EXPECT_EQ(CurrentLevel.partime, 30);
    EXPECT_STREQ(CurrentLevel.skypic1, "SKY1");
    EXPECT_STREQ(CurrentLevel.music, "D_E1M1");
    EXPECT_STREQ(CurrentLevel.nextmap, "E1M2");
    EXPECT_FALSE(CurrentLevel.flags & LEVEL_MAPINFO);
}

TEST_F(LevelFlow, TheMapCommandChangesLevelThroughTheTicker) {
    Open({"MAP01", "MAP02"}, "map MAP01 \"First hall\"\nmap MAP02 \"Second hall\"");
    G_Init();
    G_InitLevels();
    G_StartNewGame("MAP01");
    players[0].lifestate = PST_LIVE;  // as the player's spawn leaves it
    G_RunTic();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP01");
    C_ExecuteText("map MAP02");
    // The command only queues a new game. MAP01 must stay loaded until the ticker carries out the
    // action, as changing levels in the middle of a command would pull the data from under running
    // code.
    EXPECT_EQ(PendingAction, GA_NEWGAME);
    G_RunTic();
    EXPECT_EQ(PendingAction, 0);
    EXPECT_EQ(RunState, RS_LEVEL);
    EXPECT_STREQ(CurrentLevel.mapname, "MAP02");
    EXPECT_STREQ(CurrentLevel.levelname, "Second hall");
}

static size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    // The search goes on one character after each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST_F(LevelFlow, TheProgramStartsTheMapGivenOnTheCommandLine) {
    WadWriter wad;
    wad.iwad = true;
    AddMiniBaseLumps(wad);
    ASSERT_TRUE(AddCompiledMap(wad, Room("MAP01")));
    ASSERT_TRUE(AddCompiledMap(wad, Room("MAP02")));
    wad.add("MAPINFO", "map MAP01 \"First hall\"\nmap MAP02 \"Second hall\"\n");
    std::string path = dir + "game.wad";
    ASSERT_TRUE(wad.write(path));
    // Commands run in the order given, and each wait lets tics pass before the next one. MAP03
    // isn't in the WAD: the map command reports it and leaves the current level alone, so the
    // change to MAP02 still works.
    RunResult r = RunVelka({"-iwad", path, "+map", "MAP01", "+wait", "5", "+map", "MAP03", "+map", "MAP02",
                            "+wait", "5", "+quit"},
                           20, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    size_t first = r.output.find("\n\nFirst hall\n\n");
    size_t missing = r.output.find("No map MAP03\n");
    size_t second = r.output.find("\n\nSecond hall\n\n");
    ASSERT_NE(first, std::string::npos) << r.output;
    ASSERT_NE(missing, std::string::npos) << r.output;
    ASSERT_NE(second, std::string::npos) << r.output;
    EXPECT_LT(first, missing);
    EXPECT_LT(missing, second);
    // Each level is entered once: the player lives, so nothing reloads it.
    EXPECT_EQ(Count(r.output, "First hall"), 1u) << r.output;
    EXPECT_EQ(Count(r.output, "Second hall"), 1u) << r.output;

    // A missing first map leaves the program at the console, as a recoverable error does.
    r = RunVelka({"-iwad", path, "+map", "MAP07", "+wait", "3", "+map", "MAP01", "+wait", "3", "+quit"}, 20,
                 dir);
    EXPECT_EQ(r.status, 0) << r.output;
    // As the first map, a missing name gives the loading error, while the same command given later
    // in a running game answers "No map". The later +map MAP01 must still work in both cases.
    EXPECT_NE(r.output.find("Could not find map MAP07\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n\nFirst hall\n\n"), std::string::npos) << r.output;
}

// A recoverable error in a running level unwinds to the main loop: the message is printed, no game
// runs (the full console), the command buffer goes on, and a new game starts normally.
TEST_F(LevelFlow, TheMainLoopCatchesAnErrorOfARunningLevel) {
    WadWriter wad;
    wad.iwad = true;
    AddMiniBaseLumps(wad);
    // Written out here because Room would add the player 1 start. Without it, the level loads far
    // enough to fail while the game is running.
    ASSERT_TRUE(AddCompiledMap(wad,
                               "map MAP01\nformat classic\nsector a floor 0 ceiling 128 walls WALL1\n"
                               "  loop 0 0  0 256  256 256  256 0\nthing 192 192 type 11\n"));
    ASSERT_TRUE(AddCompiledMap(wad, Room("MAP02")));
    wad.add("MAPINFO", "map MAP01 \"Empty hall\"\nmap MAP02 \"Second hall\"\n");
    std::string path = dir + "game.wad";
    ASSERT_TRUE(wad.write(path));
    std::string digest = dir + "digest.txt";
    // The echo sits between the two maps to show that the commands behind the failed one are still
    // carried out, and the digest file shows whether tics ran after it.
    RunResult r = RunVelka({"-iwad", path, "-digest", digest, "+map", "MAP01", "+wait", "5", "+echo",
                            "caught", "+map", "MAP02", "+wait", "5", "+quit"},
                           20, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    size_t error = r.output.find("No player 1 start\n");
    size_t caught = r.output.find("caught\n");
    size_t second = r.output.find("\n\nSecond hall\n\n");
    ASSERT_NE(error, std::string::npos) << r.output;
    ASSERT_NE(caught, std::string::npos) << r.output;
    ASSERT_NE(second, std::string::npos) << r.output;
    EXPECT_LT(error, caught);
    EXPECT_LT(caught, second);
    EXPECT_EQ(Count(r.output, "No player 1 start"), 1u) << r.output;  // the failed tic is not run again
    // The second level runs its tics: the digest grows after the error.
    EXPECT_GE(Count(ReadFile(digest), "\n"), 4u);
}

TEST(SampleGame, TheFirstMapLoadsAndTheConsoleChangesLevel) {
    // The names the sample game gives its first two maps.
    StartEngine({.zone = 8 << 20, .files = {DataPath("sample.wad")}});
    P_InitMessages();
    G_InitLevels();
    // The expected banners are built from the names the game data itself gives, so the test holds
    // when those names change. The line breaks on both sides make it match the banner and not the
    // name inside some other message.
    std::string first = std::string("\n\n") + G_FindLevel("MAP01")->levelname + "\n\n";
    std::string second = std::string("\n\n") + G_FindLevel("MAP02")->levelname + "\n\n";

    RunResult r = RunVelka({"-iwad", "sample.wad", "+map", "MAP01", "+wait", "10", "+map", "NOSUCHMP", "+map",
                            "MAP02", "+wait", "10", "+quit"},
                           30);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Could not find map"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("P_OpenMap"), std::string::npos) << r.output;
    // The console commands after the wait ran, so tics ran on the first level; each level
    // is entered once.
    size_t missing = r.output.find("No map NOSUCHMP\n");
    ASSERT_NE(missing, std::string::npos) << r.output;
    EXPECT_EQ(Count(r.output, first), 1u) << r.output;
    EXPECT_EQ(Count(r.output, second), 1u) << r.output;
    // The failed map name stands between the two levels in the output, so the first was entered
    // before the refused command and the second after it.
    EXPECT_LT(r.output.find(first), missing);
    EXPECT_GT(r.output.find(second), missing);
}
