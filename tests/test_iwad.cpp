// Game identification: finding the base data file and telling the games apart by their lumps.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d_iwad.h"
#include "d_main.h"
#include "i_system.h"
#include "test_support.h"
#include "wad_writer.h"
#include "z_zone.h"

// Writes small WAD files into temporary directories, names one of them as the program directory
// and checks which file D_IdentifyGame queues and what it leaves in DataEdition, DataSeries and
// GameInfo. The table test does this row by row in one engine. Its queue keeps the entries of
// earlier rows, so a row looks at what was added after the entries it found at its start. Other
// tests feed in damaged headers. The tests at the end run a copy of the real program and search
// its output for the start-up messages, in one case in their order.
struct IwadFile {
    std::string name;                // written in the program directory ("sub/" for a subdirectory)
    std::vector<std::string> lumps;  // empty lumps of these names
    bool pwad;
};

// One row of the table: files and args are the input, and the fields from chosen on are what must
// hold after D_IdentifyGame returns. The flags are compared as a whole word, so a row must give
// the complete value and not just the bits it is about.
struct IdentifyCase {
    const char *what;
    std::vector<IwadFile> files;
    std::vector<std::string> args;  // "$" stands for the program directory
    const char *chosen;             // file queued, relative to the program directory; "" for none
    int edition;
    int series;
    uint32_t flags;
    int switchlevel;
    int borderoffset;
    const char *title;
};

// Shared lump lists for the probes. A recognised base file with E1M1 alone is shareware, E2M1
// beside it makes it registered, and MAP01 means a commercial game.
static const std::vector<std::string> E1 = {"E1M1"}, E12 = {"E1M1", "E2M1"}, M1 = {"MAP01"};

// The engine starts once for the whole table, so results of one row are still in the globals when
// the next begins. The row with a missing named file expects ED_UNDETERMINED right after a
// shareware row, which holds only if identification resets what it found before.
TEST(Identify, DirectoriesAndProbesDecideTheGame) {
    StartEngine({.zone = 1 << 20});  // the queue of data files lives in the zone
    // The rows fix two orders. Among file names, krag2.wad beats krag.wad although krag.wad is
    // written first. Among lumps, a file with both CAMO1 and REDNUX2 is mission 2. Other rows pin
    // how -iwad is read: "$sub/mine" finds sub/mine.wad without its extension, and
    // "$sub\\MINE.WAD" finds the same file despite the backslash and the capitals.
    const IdentifyCase cases[] = {
        {"nothing", {}, {}, "", ED_UNDETERMINED, SER_EPISODIC, 0x84, 1, 8, "Public KRAG - "},
        {"shareware",
         {{"krag1.wad", E1, false}},
         {},
         "krag1.wad",
         ED_SHAREWARE,
         SER_EPISODIC,
         0x84,
         1,
         8,
         "KRAG Shareware"},
        {"registered",
         {{"krag.wad", E12, false}},
         {},
         "krag.wad",
         ED_REGISTERED,
         SER_EPISODIC,
         0x80,
         2,
         8,
         "KRAG Registered"},
        {"retail",
         {{"kragu.wad", {"E1M1", "E2M1", "E4M1"}, false}},
         {},
         "kragu.wad",
         ED_RETAIL,
         SER_EPISODIC,
         0xA0,
         2,
         8,
         "KRAG Extended Edition"},
        {"names ignore case",
         {{"KRAG.WAD", {"e1m1", "e2M1"}, false}},
         {},
         "KRAG.WAD",
         ED_REGISTERED,
         SER_EPISODIC,
         0x80,
         2,
         8,
         "KRAG Registered"},
        {"earlier candidate wins",
         {{"krag.wad", E12, false}, {"krag2.wad", M1, false}},
         {},
         "krag2.wad",
         ED_COMMERCIAL,
         SER_COMMERCIAL,
         0x61,
         3,
         8,
         "KRAG II"},
        {"the sample game when nothing else is there",
         {{"sample.wad", M1, false}},
         {},
         "sample.wad",
         ED_COMMERCIAL,
         SER_COMMERCIAL,
         0x61,
         3,
         8,
         "KRAG II"},
        {"any game file before the sample game",
         {{"sample.wad", M1, false}, {"krag1.wad", E1, false}},
         {},
         "krag1.wad",
         ED_SHAREWARE,
         SER_EPISODIC,
         0x84,
         1,
         8,
         "KRAG Shareware"},
        {"a named file that is missing is not replaced by the sample game",
         {{"sample.wad", M1, false}},
         {"-iwad", "$missing.wad"},
         "",
         ED_UNDETERMINED,
         SER_EPISODIC,
         0x84,
         1,
         8,
         "Public KRAG - "},
        {"first of all seven",
         {{"krag1.wad", E1, false},
          {"krag.wad", E12, false},
          {"kragu.wad", E12, false},
          {"nux.wad", M1, false},
          {"quarnish.wad", M1, false},
          {"krag2.wad", M1, false},
          {"krag2f.wad", {"MAP01", "CAMO1"}, false}},
         {},
         "krag2f.wad",
         ED_COMMERCIAL,
         SER_MISSION3,
         0x61,
         3,
         8,
         "KRAG II: Quarnish"},
        {"mission 2 before 3",
         {{"nux.wad", {"MAP01", "CAMO1", "REDNUX2"}, false}},
         {},
         "nux.wad",
         ED_COMMERCIAL,
         SER_MISSION2,
         0x61,
         3,
         8,
         "KRAG II: Nux"},
        {"sister commercial",
         {{"krag2.wad", {"MAP01", "ANIMDEFS"}, false}},
         {},
         "krag2.wad",
         ED_COMMERCIAL,
         SER_COMMERCIAL,
         0x61,
         0x21,
         4,
         "Sister Game: Commercial"},
        {"sister shareware",
         {{"krag.wad", {"E1M1", "FINAL2"}, false}},
         {},
         "krag.wad",
         ED_SHAREWARE,
         SER_EPISODIC,
         0x04,
         0x11,
         4,
         "Sister Game: Shareware"},
        {"sister registered",
         {{"krag.wad", {"E1M1", "E2M1", "FINAL2"}, false}},
         {},
         "krag.wad",
         ED_REGISTERED,
         SER_EPISODIC,
         0x00,
         0x11,
         4,
         "Sister Game: Registered"},
        {"sister extended",
         {{"krag.wad", {"E1M1", "E2M1", "FINAL2", "EXTENDED"}, false}},
         {},
         "krag.wad",
         ED_REGISTERED,
         SER_EPISODIC,
         0x40,
         0x11,
         4,
         "Sister Game: Extended"},
        {"no probes",
         {{"krag.wad", {"PLAYPAL"}, false}},
         {},
         "krag.wad",
         ED_UNDETERMINED,
         SER_EPISODIC,
         0x84,
         1,
         8,
         "Public KRAG - "},
        {"-iwad wins",
         {{"krag.wad", E12, false}, {"sub/mine.wad", M1, false}},
         {"-iwad", "$sub/mine"},
         "sub/mine.wad",
         ED_COMMERCIAL,
         SER_COMMERCIAL,
         0x61,
         3,
         8,
         "KRAG II"},
        {"-iwad with backslashes",
         {{"sub/mine.wad", E1, false}},
         {"-iwad", "$sub\\MINE.WAD"},
         "sub/mine.wad",
         ED_SHAREWARE,
         SER_EPISODIC,
         0x84,
         1,
         8,
         "KRAG Shareware"},
        {"-iwad missing falls back",
         {{"krag.wad", E12, false}},
         {"-iwad", "$nosuch.wad"},
         "krag.wad",
         ED_REGISTERED,
         SER_EPISODIC,
         0x80,
         2,
         8,
         "KRAG Registered"},
        {"-iwad without a name",
         {{"krag.wad", E12, false}},
         {"-iwad"},
         "krag.wad",
         ED_REGISTERED,
         SER_EPISODIC,
         0x80,
         2,
         8,
         "KRAG Registered"},
        {"-iwad a PWAD",
         {{"sub/addon.wad", {"E1M1", "E2M1", "E4M1"}, true}},
         {"-iwad", "$sub/addon.wad"},
         "sub/addon.wad",
         ED_RETAIL,
         SER_EPISODIC,
         0xA0,
         2,
         8,
         "KRAG Extended Edition"},
    };
    // An empty current directory: the build directory beside the program holds a sample.wad.
    char here[1200];
    // Remembered so that the test can go back at its end, since the current directory belongs to
    // the whole process and would carry over into later tests.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(MakeTempDir().c_str()), 0);
    for (const IdentifyCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each row keeps the files of one row from being found in the next.
        // Names are appended to it directly, so the path has to end in a slash.
        std::string dir = MakeTempDir();
        ASSERT_TRUE(I_MakeDirectory((dir + "sub").c_str()));
        for (const IwadFile &f : c.files) {
            WadWriter w;
            // The flag picks the kind of WAD written. The PWAD row shows that a file named by
            // -iwad is still probed for its maps and gets the edition they imply.
            w.iwad = !f.pwad;
            for (const std::string &l : f.lumps) w.add(l);
            ASSERT_TRUE(w.write(dir + f.name));
        }
        std::vector<std::string> args;
        // With "$sub/mine" the "$" is cut off and the row's directory put in front. Arguments
        // without it, such as "-iwad", pass unchanged.
        for (std::string a : c.args) args.push_back(a[0] == '$' ? dir + a.substr(1) : a);
        SetArgs(args);
        snprintf(ExeDirectory, sizeof(ExeDirectory), "%s", dir.c_str());
        // Walks the queue to its first null entry. That index is where the file of this row will
        // land: if two earlier rows queued one file each, before is 2 and entry 2 is the new one.
        int before = 0;
        while (D_QueuedWadFile(before)) before++;

        CaptureOutput();
        std::string title = D_IdentifyGame();
        std::string out = CapturedOutput();

        const char *queued = D_QueuedWadFile(before);
        if (c.chosen[0]) {
            ASSERT_NE(queued, nullptr);
            EXPECT_EQ(std::string(queued), dir + c.chosen);
            // Exactly one file may be added, so that a losing candidate isn't loaded along with
            // the winner.
            EXPECT_EQ(D_QueuedWadFile(before + 1), nullptr);
        } else {
            EXPECT_EQ(queued, nullptr);
        }
        EXPECT_EQ(DataEdition, c.edition);
        EXPECT_EQ(DataSeries, c.series);
        EXPECT_EQ(GameInfo.flags, c.flags);
        EXPECT_EQ(GameInfo.switchlevel, c.switchlevel);
        EXPECT_EQ(GameInfo.border->offset, c.borderoffset);
        EXPECT_EQ(title, c.title);
        // Compares two truths, so the message must appear when no edition was found and must be
        // absent when one was.
        EXPECT_EQ(out.find("Game mode indeterminate.\n") != std::string::npos, c.edition == ED_UNDETERMINED)
            << out;
    }
    ASSERT_EQ(chdir(here), 0);
}

// One lump is enough to choose the commercial record. The checks then read its text, time and
// sound fields, which the table test leaves out, and follow the pointer to the border record.
TEST(Identify, RecordsCarryTheirPagesSoundsAndBorders) {
    std::string dir = MakeTempDir();
    WadWriter w;
    w.add("MAP01");
    ASSERT_TRUE(w.write(dir + "krag2.wad"));
    StartEngine({.zone = 1 << 20});
    snprintf(ExeDirectory, sizeof(ExeDirectory), "%s", dir.c_str());
    D_IdentifyGame();
    EXPECT_STREQ(GameInfo.titlemusic, "D_DM2TTL");
    EXPECT_EQ(GameInfo.titletime, 11.0f);
    EXPECT_EQ(GameInfo.pagetime, 5.0f);
    EXPECT_STREQ(GameInfo.chatsound, "misc/chat");
    EXPECT_STREQ(GameInfo.finalepages[2], "HELP");
    EXPECT_STREQ(GameInfo.quitsounds[0], "vile/active");
    EXPECT_STREQ(GameInfo.quitsounds[7], "demon/melee");
    EXPECT_STREQ(GameInfo.borderflat, "GRNROCK");
    EXPECT_EQ(GameInfo.border->size, 8);
    EXPECT_STREQ(GameInfo.border->br, "brdr_br");
}

// A base file whose header can't be used must still enter the queue, but its lumps must not be
// probed for an edition. Without the damage, E1M1 in this file would make it shareware.
TEST(Identify, DamagedBaseFilesAreQueuedButNotRecognised) {
    // The WAD system reports the damage when it opens the file.
    std::string dir = MakeTempDir();
    WadWriter w;
    w.iwad = true;
    w.add("E1M1");
    std::vector<uint8_t> b = w.bytes();
    StartEngine({.zone = 1 << 20});
    // Offset 4 of a WAD header holds the number of lumps and offset 8 the position of the
    // directory, both as 32-bit values. The pairs try -1 and the largest signed number as count.
    // As position they try the smallest signed number and 0x7ffffff0, where adding a single
    // 16-byte directory entry already passes the signed range.
    const std::pair<int, uint32_t> damage[] = {
        {4, 0xffffffffu}, {4, 0x7fffffffu}, {8, 0x7ffffff0u}, {8, 0x80000000u}};
    for (auto [at, value] : damage) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> bad = b;
        // Stores the value low byte first, as WAD files do: 0x7ffffff0 becomes f0 ff ff 7f. It
        // works on a copy, so the damage of one round doesn't carry over into the next.
        for (int i = 0; i < 4; i++) bad[(size_t)at + i] = (uint8_t)(value >> (8 * i));
        ASSERT_TRUE(WriteFile(dir + "krag.wad", std::string(bad.begin(), bad.end())));
        snprintf(ExeDirectory, sizeof(ExeDirectory), "%s", dir.c_str());
        SetArgs({});
        CaptureOutput();
        D_IdentifyGame();
        CapturedOutput();
        EXPECT_EQ(DataEdition, ED_UNDETERMINED);
    }
    ASSERT_TRUE(WriteFile(dir + "krag.wad", "IWAD"));  // shorter than a header
    CaptureOutput();
    D_IdentifyGame();
    CapturedOutput();
    EXPECT_EQ(DataEdition, ED_UNDETERMINED);
    // Four damaged headers and the short file make five calls, and each one added the same path
    // again. Entries 0 to 4 must therefore all name it.
    for (int i = 0; i < 5; i++) EXPECT_EQ(std::string(D_QueuedWadFile(i)), dir + "krag.wad");
}

// Runs a copy of the program placed in dir, so that dir is its program directory.
static std::string RunCopy(const std::string &dir, const std::string &args) {
    // copy_file throws when the target exists, so a directory can serve for one call only.
    std::filesystem::copy_file(VELKA_BINARY, dir + "velka");
    // The cd makes the current directory and the program directory the same. Without a quit
    // command the program would run on, so it is killed after three seconds. The directory stands
    // in single quotes, while args goes in bare for the shell to split into words. Errors are
    // merged into the output in order to be searched too.
    std::string cmd = "cd '" + dir + "' && timeout -s KILL 3 ./velka -headless " + args + " </dev/null 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    // If the shell can't be started the text is empty, and the searches in the calling test fail
    // with a plain message.
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Checks the load order on the real program, from its printed lines. Order matters because a later
// WAD can replace lumps of an earlier one.
TEST(Identify, TheProgramQueuesBaseFileSkinsAndAddOnsInOrder) {
    std::string dir = MakeTempDir();
    WadWriter base, skin, addon;
    base.iwad = true;
    base.add("MAP01");
    base.add("PLAYPAL", std::string(768, '\0'));      // the display needs a whole palette
    base.add("SNDCURVE", std::string(2026, '\x40'));  // the sound system needs its curve
    skin.add("S_SKIN", "name x");
    addon.add("MAP02");
    ASSERT_TRUE(base.write(dir + "krag2.wad"));
    ASSERT_TRUE(I_MakeDirectory((dir + "skins/dir.wad").c_str()));  // a directory is no skin
    // Written as b before a, while a is expected first in the output, so the order can't come from
    // the order of creation.
    ASSERT_TRUE(skin.write(dir + "skins/b.wad"));
    ASSERT_TRUE(skin.write(dir + "skins/a.wad"));
    ASSERT_TRUE(addon.write(dir + "addon.wad"));
    std::string out = RunCopy(dir, "-file addon.wad");
    const std::string lines[] = {
        " couldn't open velka.wad\n",     // searched for everywhere, found nowhere
        " adding krag2.wad (3 lumps)\n",  // the current directory is searched first
        " adding " + dir + "skins/a.wad (1 lumps)\n",
        " adding " + dir + "skins/b.wad (1 lumps)\n",
        " adding addon.wad (1 lumps)\n",
        " couldn't open QUIL00.wad\n",
    };
    // Each search starts behind the previous match, which turns a list of finds into a check of
    // order. If a line is missing, the position stays where it was and the remaining lines are
    // still looked for.
    size_t at = 0;
    for (const std::string &l : lines) {
        size_t found = out.find(l, at);
        EXPECT_NE(found, std::string::npos) << l << "\n" << out;
        if (found != std::string::npos) at = found + l.size();
    }
    EXPECT_EQ(out.find("dir.wad"), std::string::npos) << out;
    EXPECT_EQ(out.find("Game mode indeterminate"), std::string::npos) << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
}

// The directory holds nothing but the program, so neither a base file nor the add-on can be
// opened. The program must name the file it missed and then stop with the error of the WAD system.
TEST(StartUp, EndsWhenNoDataFileHasLumps) {
    std::string dir = MakeTempDir();
    std::string out = RunCopy(dir, "-file nothing.wad");
    EXPECT_NE(out.find(" couldn't open nothing.wad\n"), std::string::npos) << out;
    EXPECT_NE(out.find("W_InitMultipleFiles: no files found"), std::string::npos) << out;
}
