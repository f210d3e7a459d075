// Levels: the built-in tables and their names, and the flow of a game through levels, hubs and secret exits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "d_iwad.h"
#include "g_level.h"
#include "m_argv.h"
#include "p_info.h"
#include "test_support.h"
#include "wad_writer.h"
#include "z_zone.h"

struct BuiltinTables : testing::Test {
    void SetUp() override {
        Z_StartupBytes(8 << 20);
        SetArgs({});
    }
};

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
        EXPECT_EQ(info->outsidefog, 0xff000000u);
    }
    // The order of the table, and its end.
    EXPECT_STREQ(BuiltinLevels[0].mapname, "E1M1");
    EXPECT_STREQ(BuiltinLevels[35].mapname, "E4M9");
    EXPECT_STREQ(BuiltinLevels[36].mapname, "MAP01");
    EXPECT_STREQ(BuiltinLevels[67].mapname, "MAP32");
    EXPECT_EQ(BuiltinLevels[NUMBUILTINLEVELS].levelname, nullptr);
    EXPECT_STREQ(BuiltinLevels[NUMBUILTINLEVELS].mapname, "");
}

TEST_F(BuiltinTables, ClustersCarryTheirTexts) {
    P_InitMessages();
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
        EXPECT_EQ(info->exittext != nullptr, c <= 8);
        EXPECT_EQ(info->entertext != nullptr, c >= 9);
    }
    EXPECT_STREQ(G_FindCluster(2)->exittext, "episode two ends");
    EXPECT_STREQ(G_FindCluster(7)->exittext, "commercial three");
    EXPECT_STREQ(G_FindCluster(9)->entertext, "secret one");
    // Another mission takes its own texts.
    DataSeries = SER_MISSION2;
    G_InitLevels();
    EXPECT_STREQ(G_FindCluster(7)->exittext, "mission two three");
}

TEST_F(BuiltinTables, LevelNamesLoseTheirPrefix) {
    P_InitMessages();
    P_SetMessage(MSG_HUSTR_E1M3, "E1M3: Toxin Refinery");
    P_SetMessage(MSG_HUSTR_E3M3, "3:\tPandemonium");
    P_SetMessage(MSG_HUSTR_E2M1, "No prefix here");
    P_SetMessage(MSG_HUSTR_12, "level 12:   The Factory");
    P_SetMessage(MSG_HUSTR_2, "level 2: Underhalls");
    P_SetMessage(MSG_XHUSTR_2, "level 2: Mission Two");
    P_SetMessage(MSG_YHUSTR_2, "level 2: Mission Three");
    DataSeries = SER_COMMERCIAL;
    G_InitLevels();
    EXPECT_STREQ(G_FindLevel("E1M3")->levelname, "Toxin Refinery");  // "3:" is the map's number in its episode
    EXPECT_STREQ(G_FindLevel("E3M3")->levelname, "Pandemonium");
    EXPECT_STREQ(G_FindLevel("E2M1")->levelname, "No prefix here");
    EXPECT_STREQ(G_FindLevel("MAP12")->levelname, "The Factory");
    EXPECT_STREQ(G_FindLevel("MAP02")->levelname, "Underhalls");
    DataSeries = SER_MISSION2;
    G_InitLevels();
    EXPECT_STREQ(G_FindLevel("MAP02")->levelname, "Mission Two");
    DataSeries = SER_MISSION3;
    G_InitLevels();
    EXPECT_STREQ(G_FindLevel("MAP02")->levelname, "Mission Three");
}

TEST_F(BuiltinTables, MapNames) {
    GameInfo.flags = GI_MAPXX;
    EXPECT_STREQ(G_MapName(1, 7), "MAP07");
    EXPECT_STREQ(G_MapName(1, 27), "MAP27");
    GameInfo.flags = 0;
    EXPECT_STREQ(G_MapName(2, 3), "E2M3");
}
