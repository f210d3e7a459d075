// MAPINFO: both styles, every kind of keyword, default records, clusters, records across lumps, bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_iwad.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_level.h"
#include "i_system.h"
#include "m_argv.h"
#include "p_info.h"
#include "test_support.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// Feeds short MAPINFO texts to the parser and compares the global level and cluster tables it
// fills with the expected records. Most keyword checks sit in one table of text and check pairs,
// with the tables cleared after each pair so that record counts start at zero again. Lookups go
// through the same find functions the game uses, so built-in and empty records can come back as
// well. Later tests write a temporary WAD and start the engine again on it, to read several lumps
// in order or to run console commands and watch PendingAction.
struct MapInfo : testing::Test {
    void SetUp() override { StartEngine({.zone = 8 << 20}); }
    static void Parse(const std::string &text) { G_ParseMapInfo(text.c_str(), "MAPINFO"); }
    // The MAPINFO record of that name, or null.
    static LevelInfo *Record(const char *name) {
        // A name without a MAPINFO record still gives a non-null pointer, to a built-in or the
        // empty record, so the pointer's place in the table has to decide.
        LevelInfo *info = G_FindLevel(name);
        return info >= MapInfoLevels && info < MapInfoLevels + NumMapInfoLevels ? info : nullptr;
    }
    // Capturing starts before the parse, because errors are printed while the text is being read.
    static std::string ParseOutput(const std::string &text) {
        CaptureOutput();
        Parse(text);
        return CapturedOutput();
    }
};

// The check runs after its text is parsed and before the tables are cleared, so it can look at the
// globals directly.
struct MapInfoCase {
    const char *what;
    const char *text;
    std::function<void()> check;
};

TEST_F(MapInfo, FixturesGiveTheirRecords) {
    const MapInfoCase cases[] = {
        {"a numbered name becomes MAPxx with the numbered flags", "map 1 \"Entryway\"\nsky1 SKY2 2",
         [] {
             LevelInfo *info = Record("MAP01");
             ASSERT_NE(info, nullptr);
             EXPECT_STREQ(info->levelname, "Entryway");
             EXPECT_EQ(info->levelnum, 1);
             EXPECT_EQ(info->flags, 0x1801u | LEVEL_MAPINFO);
             EXPECT_STREQ(info->skypic1, "SKY2");
             // Whole sky speeds of the numbered style count in 256ths of a fixed-point unit: 2 *
             // 256 = 512.
             EXPECT_EQ(info->skyspeed1, 512);
         }},
        {"the numbered style lasts for the rest of the lump", "map 1 \"a\"\nmap MAP02 \"b\" sky2 SKY3 3",
         [] {
             LevelInfo *info = Record("MAP02");
             ASSERT_NE(info, nullptr);
             // MAP02 is written out as a name, so it gets none of the extra flags that "map 1"
             // brings, though its sky speed is still scaled the numbered way: 3 * 256 = 768.
             EXPECT_EQ(info->flags, (uint32_t)LEVEL_MAPINFO);
             EXPECT_EQ(info->skyspeed2, 768);
         }},
        {"next takes numbers as MAPxx, secretnext as written", "map MAP04 \"x\" next 5 secretnext 5",
         [] {
             LevelInfo *info = Record("MAP04");
             ASSERT_NE(info, nullptr);
             EXPECT_STREQ(info->nextmap, "MAP05");
             EXPECT_STREQ(info->secretmap, "5");
             // No levelnum is given, so the 4 comes from the name MAP04.
             EXPECT_EQ(info->levelnum, 4);
         }},
        {"decimal sky speeds", "map E1M1 \"x\" sky1 SKY2 0.5 sky2 SKY4 -1.25 doublesky",
         [] {
             LevelInfo *info = Record("E1M1");
             ASSERT_NE(info, nullptr);
             // The plain style scales by 65536: 0.5 gives 32768 and -1.25 gives -81920.
             EXPECT_EQ(info->skyspeed1, 32768);
             EXPECT_STREQ(info->skypic2, "SKY4");
             EXPECT_EQ(info->skyspeed2, -81920);
             // E1M1 is not of the MAPxx form, so no level number follows from it.
             EXPECT_EQ(info->levelnum, 0);
             EXPECT_EQ(info->flags, (uint32_t)(LEVEL_DOUBLESKY | LEVEL_MAPINFO));
         }},
        {"flag pairs: the later word wins",
         "map MAP02 \"t\" nojump allowjump nofreelook specialaction_opendoor specialaction_lowerfloor",
         [] {
             LevelInfo *info = Record("MAP02");
             ASSERT_NE(info, nullptr);
             // Each pair excludes itself: allowjump removes the bit nojump had set, and lowerfloor
             // replaces opendoor.
             EXPECT_EQ(info->flags,
                       (uint32_t)(LEVEL_JUMP_YES | LEVEL_FREELOOK_NO | LEVEL_SPECLOWERFLOOR | LEVEL_MAPINFO));
         }},
        {"exitlevel clears both special actions, allowfreelook clears nofreelook",
         "map MAP03 \"t\" specialaction_opendoor specialaction_exitlevel nofreelook allowfreelook nojump",
         [] {
             EXPECT_EQ(Record("MAP03")->flags,
                       (uint32_t)(LEVEL_FREELOOK_YES | LEVEL_JUMP_NO | LEVEL_MAPINFO));
         }},
        {"every plain flag word",
         "map MAP05 \"f\" nointermission nosoundclipping allowmonstertelefrags map07special baronspecial "
         "cyberdemonspecial spidermastermindspecial evenlighting noautosequences forcenoskystretch lightning",
         [] { EXPECT_EQ(Record("MAP05")->flags, 0x3cf9u | LEVEL_MAPINFO); }},
        {"defaultmap gives later maps its settings",
         "defaultmap sky1 SKYD 1.5 music D_X nointermission\nmap MAP03 \"c\"\nmap MAP04 \"d\" sky1 SKYE 0",
         [] {
             LevelInfo *c = Record("MAP03"), *d = Record("MAP04");
             ASSERT_TRUE(c && d);
             EXPECT_STREQ(c->skypic1, "SKYD");
             EXPECT_EQ(c->skyspeed1, 98304);
             EXPECT_STREQ(c->music, "D_X");
             EXPECT_EQ(c->flags, (uint32_t)(LEVEL_NOINTERMISSION | LEVEL_MAPINFO));
             // The map's own sky1 replaces the default one, while the music it does not mention
             // still comes from defaultmap.
             EXPECT_STREQ(d->skypic1, "SKYE");
             EXPECT_STREQ(d->music, "D_X");
         }},
        {"a second defaultmap starts again from the defaults",
         "defaultmap music D_A par 9\ndefaultmap cluster 3\nmap MAP06 \"e\"",
         [] {
             LevelInfo *info = Record("MAP06");
             // The second defaultmap drops D_A and par 9 instead of adding to them; just its own
             // cluster 3 is left.
             EXPECT_STREQ(info->music, "");
             EXPECT_EQ(info->partime, 0);
             EXPECT_EQ(info->cluster, 3);
             EXPECT_STREQ(info->fadetable, "COLORMAP");
             // A colour string fills the low 24 bits, so this default cannot be confused with a
             // colour that was written out.
             EXPECT_EQ(info->outsidefog, 0xff000000u);
         }},
        {"numeric keywords, names and colours",
         "map MAP07 \"g\" levelnum 44 par 200 cluster 6 titlepatch CWILV06 music d_ampie fadetable fogmap "
         "fade \"ff 80 00\" outsidefog \"00 00 ff\"",
         [] {
             LevelInfo *info = Record("MAP07");
             EXPECT_EQ(info->levelnum, 44);
             EXPECT_EQ(info->partime, 200);
             EXPECT_EQ(info->cluster, 6);
             EXPECT_STREQ(info->titlepatch, "CWILV06");
             EXPECT_STREQ(info->music, "d_ampie");
             // The fadetable name is stored in upper case, while the music name above keeps the
             // case it was written in.
             EXPECT_STREQ(info->fadetable, "FOGMAP");
             // The first part of the string lands in the highest of the three bytes: "ff 80 00"
             // becomes 0xff8000.
             EXPECT_EQ(info->fadeto, 0xff8000u);
             EXPECT_EQ(info->outsidefog, 0x0000ffu);
         }},
        {"ignored keywords take their argument",
         "map MAP08 \"h\" cdtrack 5 warptrans 3 cd_start_track 2 par 7",
         [] { EXPECT_EQ(Record("MAP08")->partime, 7); }},
        {"unknown words are skipped", "frobnicate\nmap MAP10 \"j\" wibble par 100",
         [] { EXPECT_EQ(Record("MAP10")->partime, 100); }},
        {"comments", "; map MAP09 \"no\"\nmap MAP08 \"yes\" // map MAP07 \"no\"\n;par 3\npar 4",
         [] {
             EXPECT_EQ(Record("MAP09"), nullptr);
             EXPECT_EQ(Record("MAP07"), nullptr);
             // ";par 3" is a comment up to its line end, and par 4 on the next line still belongs
             // to MAP08.
             EXPECT_EQ(Record("MAP08")->partime, 4);
         }},
        {"names are kept to 8 characters", "map LONGMAPNAME \"x\" music D_VERYLONGNAME next 123456789",
         [] {
             LevelInfo *info = Record("LONGMAPN");
             ASSERT_NE(info, nullptr);
             EXPECT_STREQ(info->mapname, "LONGMAPN");
             EXPECT_STREQ(info->music, "D_VERYLO");
             // The number is turned into a map name first and cut afterwards: MAP123456789 keeps
             // its first 8 characters.
             EXPECT_STREQ(info->nextmap, "MAP12345");
         }},
        {"a map defined again starts afresh", "map MAP11 \"a\" par 5\nmap map11 \"b\"",
         [] {
             // Names match without regard to case, so map11 reuses the record of MAP11 and clears
             // its par 5 instead of adding a second one.
             EXPECT_EQ(NumMapInfoLevels, 1);
             EXPECT_STREQ(Record("MAP11")->levelname, "b");
             EXPECT_EQ(Record("MAP11")->partime, 0);
         }},
        {"clusters", "clusterdef 3 exittext \"bye\" entertext \"hi\" music D_MUSICLONG flat FLATX hub par 6",
         [] {
             ClusterInfo *c = G_FindCluster(3);
             ASSERT_EQ(NumMapInfoClusters, 1);
             // The address proves that the record came from MAPINFO and not from the built-in
             // clusters.
             EXPECT_EQ(c, &MapInfoClusters[0]);
             EXPECT_STREQ(c->exittext, "bye");
             EXPECT_STREQ(c->entertext, "hi");
             EXPECT_STREQ(c->music, "D_MUSICL");
             EXPECT_STREQ(c->flat, "FLATX");
             EXPECT_EQ(c->flags, (uint32_t)CLUSTER_HUB);
         }},
        {"clusterdef ends the map block", "map MAP12 \"k\" clusterdef 2 par 9",
         [] {
             // par 9 follows the clusterdef, so it must not reach the map that was open before it.
             EXPECT_EQ(Record("MAP12")->partime, 0);
             EXPECT_EQ(G_FindCluster(2)->flags, 0u);
         }},
        {"in the numbered style cluster makes a hub", "map 2 \"b\" cluster 7\nmap 3 \"c\"",
         [] {
             EXPECT_EQ(Record("MAP02")->cluster, 7);
             // No clusterdef exists here: the cluster keyword inside the map block created this
             // record by itself.
             EXPECT_EQ(G_FindCluster(7)->cluster, 7);
             EXPECT_EQ(G_FindCluster(7)->flags, (uint32_t)CLUSTER_HUB);
         }},
        {"the plain style does not", "map MAP02 \"b\" cluster 7",
         [] { EXPECT_EQ(G_FindCluster(7)->cluster, 0); }},
    };
    for (const MapInfoCase &c : cases) {
        SCOPED_TRACE(c.what);
        Parse(c.text);
        c.check();
        // A failed ASSERT inside a check returns from that lambda alone, so this still runs and
        // the next case starts with empty tables.
        G_ClearMapInfo();
    }
}

TEST_F(MapInfo, LookupPrefersMapInfoAndEndsInTheEmptyRecords) {
    // The built-in records must be set up before the lookups below can fall back on them.
    G_InitLevels();
    Parse("map E1M1 \"Mine\"\nclusterdef 1 exittext \"mine\"");
    EXPECT_STREQ(G_FindLevel("e1m1")->levelname, "Mine");
    EXPECT_EQ(G_FindLevel("E1M2"), &BuiltinLevels[1]);
    LevelInfo *none = G_FindLevel("NOSUCH");
    // An unknown name gives the record just past the last built-in level, so callers get a pointer
    // they can read, with a null levelname.
    EXPECT_EQ(none, &BuiltinLevels[NUMBUILTINLEVELS]);
    EXPECT_EQ(none->levelname, nullptr);
    EXPECT_STREQ(G_FindCluster(1)->exittext, "mine");
    EXPECT_EQ(G_FindCluster(2), &BuiltinClusters[1]);
    EXPECT_EQ(G_FindCluster(99)->cluster, 0);
}

TEST_F(MapInfo, RecordsAreKeptAcrossLumps) {
    std::string dir = MakeTempDir();
    WadWriter w;
    w.add("MAPINFO", "map MAP01 \"First\" par 10 next MAP05\nclusterdef 4 entertext \"in\"");
    // MAP02 stands before the defaultmap of this lump and MAP01 is defined a second time, which
    // the checks below tell apart.
    w.add("MAPINFO",
          "map MAP02 \"Second\"\nclusterdef 4 exittext \"out\"\nmap MAP01 \"Again\" music D_AGAIN\n"
          "defaultmap par 77");
    w.add("MAPINFO", "map MAP03 \"Third\"");  // the defaults of an earlier lump still hold
    std::string path = dir + "a.wad";
    ASSERT_TRUE(w.write(path));
    StartEngine({.zone = 8 << 20, .files = {path}});
    G_ReadMapInfo();
    // Four map blocks were read, but the two for MAP01 share one record.
    ASSERT_EQ(NumMapInfoLevels, 3);
    EXPECT_EQ(Record("MAP03")->partime, 77);
    // Defaults are copied when a map block begins, so the later par 77 does not change MAP02.
    EXPECT_EQ(Record("MAP02")->partime, 0);
    EXPECT_STREQ(Record("MAP01")->levelname, "Again");
    // Redefining MAP01 discards the par 10 of the first lump.
    EXPECT_EQ(Record("MAP01")->partime, 0);
    EXPECT_STREQ(Record("MAP01")->music, "D_AGAIN");
    EXPECT_STREQ(Record("MAP02")->levelname, "Second");
    ASSERT_EQ(NumMapInfoClusters, 1);
    // Clusters differ from maps here: a second clusterdef adds to the record, so the texts of both
    // lumps survive.
    EXPECT_STREQ(G_FindCluster(4)->entertext, "in");
    EXPECT_STREQ(G_FindCluster(4)->exittext, "out");
}

TEST_F(MapInfo, BadInputIsReportedWithTheLine) {
    // A missing argument at the end keeps what was read before it.
    std::string out = ParseOutput("map MAP01 \"x\"\npar 3\n\nsky1 SKY2");
    EXPECT_NE(out.find("MAPINFO line 4: missing argument of \"sky1\""), std::string::npos) << out;
    EXPECT_EQ(Record("MAP01")->partime, 3);
    G_ClearMapInfo();

    out = ParseOutput("map MAP01");
    EXPECT_NE(out.find("line 1: missing argument of \"map\""), std::string::npos) << out;
    // The level name is a required argument, so a map block without one leaves no record behind.
    EXPECT_EQ(NumMapInfoLevels, 0);
    G_ClearMapInfo();

    // A bad number is reported and the field kept; the keywords after it still count.
    out = ParseOutput("map MAP01 \"x\" par 12\n levelnum abc par 0x10 sky1 SKY1 fast\nmusic D_OK");
    EXPECT_NE(out.find("line 2: not a number: \"abc\""), std::string::npos) << out;
    // Numbers are decimal, so 0x10 is refused as a whole instead of being read as 0 or 16.
    EXPECT_NE(out.find("line 2: not a number: \"0x10\""), std::string::npos) << out;
    EXPECT_NE(out.find("line 2: not a number: \"fast\""), std::string::npos) << out;
    EXPECT_EQ(Record("MAP01")->partime, 12);
    // The 1 was taken from the name MAP01 and outlives the bad levelnum.
    EXPECT_EQ(Record("MAP01")->levelnum, 1);
    EXPECT_STREQ(Record("MAP01")->music, "D_OK");
    G_ClearMapInfo();

    // Huge numbers saturate.
    Parse("map MAP01 \"x\" par 99999999999999999999 levelnum -99999999999 sky1 A 1e300 sky2 B -1e300");
    LevelInfo *info = Record("MAP01");
    EXPECT_EQ(info->partime, INT_MAX);
    EXPECT_EQ(info->levelnum, INT_MIN);
    // The range check has to cover the scaled value: 1e300 * 65536 is far beyond an int.
    EXPECT_EQ(info->skyspeed1, INT_MAX);
    EXPECT_EQ(info->skyspeed2, INT_MIN);
    G_ClearMapInfo();
    Parse("map 1 \"x\" sky1 A 2147483647 map 99999999999999 \"y\"");
    // The number itself fits an int, but 2147483647 * 256 does not.
    EXPECT_EQ(Record("MAP01")->skyspeed1, INT_MAX);
    // The map number saturates at 4294967295, the largest 32-bit unsigned value, and MAP4294967295
    // is then cut to 8 characters.
    EXPECT_NE(Record("MAP42949"), nullptr);
    G_ClearMapInfo();

    // An unclosed quote runs to the end of the lump; an over-long text is cut, not overrun.
    out = ParseOutput("map MAP01 \"x\"\n\nclusterdef 1 exittext \"never closed\nmap MAP02");
    EXPECT_NE(out.find("line 3: unclosed quote"), std::string::npos) << out;
    EXPECT_STREQ(G_FindCluster(1)->exittext, "never closed\nmap MAP02");
    EXPECT_EQ(Record("MAP02"), nullptr);
    G_ClearMapInfo();
    std::string longname(20000, 'n');
    Parse("map MAP01 \"" + longname + "\" par 5");
    // 8191 characters and the closing zero make 8192 bytes. The par check below shows that the
    // rest of the quoted text is skipped, not read as keywords.
    EXPECT_EQ(strlen(Record("MAP01")->levelname), (size_t)8191);
    EXPECT_EQ(Record("MAP01")->partime, 5);
}

TEST_F(MapInfo, MapCommandChecksItsMap) {
    std::string dir = MakeTempDir();
    WadWriter w;
    w.add("MAP03", "");
    // This is MAP03LONGER cut to 8 characters. With it in the WAD, a lookup that cuts the name
    // would succeed, so the refusal below shows that the full name counts.
    w.add("MAP03LON", "");
    std::string path = dir + "m.wad";
    ASSERT_TRUE(w.write(path));
    StartEngine({.zone = 8 << 20, .cvars = true, .files = {path}});
    G_InitLevels();
    CaptureOutput();
    C_ExecuteText("map");
    C_ExecuteText("map MAP04");
    C_ExecuteText("map MAP03LONGER");
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("map <mapname>"), std::string::npos) << out;
    EXPECT_NE(out.find("No map MAP04\n"), std::string::npos) << out;
    EXPECT_NE(out.find("No map MAP03LONGER\n"), std::string::npos) << out;
    // None of the three refused commands may leave a level change pending.
    EXPECT_EQ(PendingAction, 0);
    C_ExecuteText("map map03");
    EXPECT_EQ(PendingAction, 2);
}

TEST_F(MapInfo, ChangeLevelAndChangeMapCommands) {
    std::string dir = MakeTempDir();
    WadWriter w;
    w.add("E1M5", "");
    w.add("MAP07", "");
    std::string path = dir + "m.wad";
    ASSERT_TRUE(w.write(path));
    StartEngine({.zone = 8 << 20, .cvars = true, .files = {path}});
    G_InitLevels();
    // Without GI_MAPXX the two digits are episode and map, so "15" means E1M5; with it, "07" means
    // MAP07.
    GameInfo.flags = 0;
    CaptureOutput();
    // In turn: no argument, too short, too long, not a digit, and well formed but for E1M6, which
    // the WAD lacks.
    for (const char *text : {"vxclev", "vxclev 1", "vxclev 155", "vxclev 1x", "vxclev 16"})
        C_ExecuteText(text);
    EXPECT_EQ(PendingAction, 0);
    C_ExecuteText("vxclev 15");
    std::string out = CapturedOutput();
    EXPECT_EQ(PendingAction, 2);
    // Comparing the whole output also proves that the five refused commands printed nothing.
    EXPECT_EQ(out, std::string(P_Message(MSG_STSTR_CLEV)) + "\n");
    // Reset by hand, or the value left by the first change would satisfy the next check.
    PendingAction = 0;
    GameInfo.flags = GI_MAPXX;
    C_ExecuteText("vxclev 07");
    EXPECT_EQ(PendingAction, 2);

    // changemap travels as network command 14 with the name.
    NC_InitBuffers();
    CaptureOutput();
    C_ExecuteText("changemap MAP08");
    C_ExecuteText("changemap MAP07");
    out = CapturedOutput();
    EXPECT_EQ(out, "No map MAP08\n");
    size_t length;
    const byte *commands = NC_SlotCommands(MakeTic, &length);
    // One command byte, five letters of MAP07 and the closing zero make 7, so the refused MAP08
    // added nothing to the buffer.
    ASSERT_EQ(length, (size_t)7);
    EXPECT_EQ(commands[0], NC_CHANGEMAP);
    EXPECT_STREQ((const char *)commands + 1, "MAP07");
    NetGame = true;
    // Players are numbered from 0 here but from 1 in the message, so this is the second player,
    // who may not change the map.
    ConsolePlayer = 1;
    CaptureOutput();
    C_ExecuteText("changemap MAP07");
    EXPECT_EQ(CapturedOutput(), "Only player 1 can change the map.\n");
}
