// WAD file system: merging files, namespaces, lookup, caching and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "i_system.h"
#include "m_argv.h"
#include "test_support.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// Checks how several WAD and plain files are combined into one lump directory, and how lumps are
// then found, read and cached. The tests write small archives into a temporary directory, well
// formed through WadWriter or byte by byte when they must be damaged, load them with
// W_InitMultipleFiles, and inspect numlumps, lumpinfo and lumpcache. That directory is global
// state, so loading has to come before any lookup, and tests that load repeatedly call W_Shutdown
// before each load. Error cases are observed through captured output, thrown errors or a child
// process, and the last test runs the whole program.
static std::vector<uint8_t> Bytes(size_t n, uint8_t fill) { return std::vector<uint8_t>(n, fill); }

static std::string Str(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

struct Wad : testing::Test {
    std::string dir;
    void SetUp() override {
        // The 8 MB zone is small on purpose: the test with an 11 MB directory depends on that
        // directory not fitting.
        StartEngine({.zone = 8 << 20});
        dir = MakeTempDir();
    }
    std::string Write(const std::string &name, const WadWriter &w) {
        // The name is appended without a separator, so dir must already end in one for the file to
        // land inside it.
        EXPECT_TRUE(w.write(dir + name));
        return dir + name;
    }
    // Takes arbitrary bytes, which lets tests create plain lumps and archives that WadWriter would
    // not produce.
    std::string WriteRaw(const std::string &name, const std::string &bytes) {
        EXPECT_TRUE(WriteFile(dir + name, bytes));
        return dir + name;
    }
    static void Init(const std::vector<std::string> &files) {
        std::vector<const char *> list;
        for (const std::string &f : files) list.push_back(f.c_str());
        // The list is ended by a null pointer, not a count. Its entries point into the caller's
        // strings, which stay alive until the call returns.
        list.push_back(nullptr);
        W_InitMultipleFiles(list.data());
    }
    static std::string Lump(int lump) {
        // The string is sized from the directory before reading, so W_ReadLump has exactly the
        // lump's length to fill and embedded zeros are kept.
        std::string s((size_t)W_LumpLength(lump), '\0');
        W_ReadLump(lump, s.data());
        return s;
    }
    static std::string Name(int lump) {
        // Eight characters is the longest lump name, and the ninth byte holds the terminator.
        char n[9];
        W_CopyLumpName(n, lump);
        return n;
    }
    // The names of the lumps of one namespace, in directory order.
    static std::vector<std::string> Namespace(int nspace) {
        std::vector<std::string> v;
        for (int i = 0; i < numlumps; i++)
            if (lumpinfo[i].nspace == nspace) v.push_back(Name(i));
        return v;
    }
    static int Count(const char *name) {
        // W_NextLumpNamed moves last past each hit, so the search resumes after it and ends at -1.
        // Copies are counted in every namespace, which is how the marker tests notice leftovers.
        int n = 0, last = 0;
        while (W_NextLumpNamed(name, &last) != -1) n++;
        return n;
    }
};

TEST_F(Wad, LaterFilesOverrideEarlierOnes) {
    WadWriter a, b;
    a.iwad = true;
    a.add("PLAYPAL", "base");
    a.add("COLORMAP", "cmap");
    b.add("playpal", "addon");
    Init({Write("a.wad", a), Write("b.wad", b)});
    // Overriding does not remove anything: the base palette stays as lump 0, COLORMAP is 1 and the
    // add-on's palette is 2. The lookup simply prefers the highest copy.
    ASSERT_EQ(numlumps, 3);
    int p = W_GetNumForName("PlayPal");
    EXPECT_EQ(p, 2);
    EXPECT_EQ(Lump(p), "addon");
    EXPECT_EQ(Name(p), "PLAYPAL");  // names are upper-cased
    EXPECT_EQ(Lump(W_GetNumForName("colormap")), "cmap");
    EXPECT_EQ(std::string(W_LumpFileName(p)), dir + "b.wad");
}

TEST_F(Wad, FlatsOfRepeatedMarkersMergeIntoOneRun) {
    WadWriter base, addon;
    base.add("PLAYPAL", "p");
    base.add("F_START");
    base.add("FLOOR1", Bytes(4096, 1));
    base.add("FLOOR2", Bytes(4096, 2));
    base.add("F_END");
    base.add("TEXTURE1", "t");
    addon.add("FF_START");
    addon.add("FLOOR3", Bytes(4096, 3));
    addon.add("FLOOR1", Bytes(4096, 9));
    addon.add("FF_END");
    addon.add("MAP01");
    Init({Write("base.wad", base), Write("addon.wad", addon)});

    // Global lumps keep their file order at 0 to 2, and the flats of both files follow as one
    // block: F_START at 3, four flats at 4 to 7, F_END at 8. FLOOR1 appears twice because merging
    // does not drop duplicates.
    std::vector<std::string> order;
    for (int i = 0; i < numlumps; i++) order.push_back(Name(i));
    const std::vector<std::string> want = {"PLAYPAL", "TEXTURE1", "MAP01",  "F_START", "FLOOR1",
                                           "FLOOR2",  "FLOOR3",   "FLOOR1", "F_END"};
    EXPECT_EQ(order, want);
    EXPECT_EQ(Namespace(ns_flats), (std::vector<std::string>{"FLOOR1", "FLOOR2", "FLOOR3", "FLOOR1"}));
    int start = W_CheckNumForName("F_START"), end = W_CheckNumForName("F_END");
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 8);
    // The marker that heads the merged block carries -1 instead of a file handle, as its block no
    // longer corresponds to one file.
    EXPECT_EQ(lumpinfo[start].handle, -1);
    // One F_START and one F_END remain from the four markers written; the FF_ spellings are gone.
    EXPECT_EQ(Count("F_START") + Count("F_END") + Count("FF_START") + Count("FF_END"), 2);
    // The add-on's flat wins, and flats are not global lumps.
    EXPECT_EQ(Lump(W_LookupLump("FLOOR1", ns_flats)), Str(Bytes(4096, 9)));
    EXPECT_EQ(W_CheckNumForName("FLOOR1"), -1);
}

TEST_F(Wad, ASectionEndsWithItsFile) {
    // a's section has no end; b's starts with its first lump, and a second start
    // marker inside it is dropped like the others.
    WadWriter a, b, c;
    a.add("S_START");
    a.add("TROOA1", "sprite");
    b.add("S_START");
    b.add("POSSA1", "sprite");
    b.add("SS_START");
    b.add("SARGA1", "sprite");
    b.add("S_END");
    // This copy follows the end marker, so it is global and must not be confused with the sprite
    // of the same name from a.wad.
    b.add("TROOA1", "global");
    c.add("HEADA1", "global");
    Init({Write("a.wad", a), Write("b.wad", b), Write("c.wad", c)});
    EXPECT_EQ(Namespace(ns_sprites), (std::vector<std::string>{"TROOA1", "POSSA1", "SARGA1"}));
    EXPECT_EQ(Lump(W_LookupLump("TROOA1", ns_global)), "global");
    EXPECT_EQ(Lump(W_LookupLump("TROOA1", ns_sprites)), "sprite");
    EXPECT_NE(W_LookupLump("HEADA1", ns_global), -1);
    EXPECT_EQ(Count("S_START") + Count("S_END") + Count("SS_START"), 2);
}

TEST_F(Wad, FlatsWithOnlyAnEndMarkerAreToleratedUnlessTurnedOff) {
    for (bool hack : {true, false}) {
        SCOPED_TRACE(hack);
        // The second pass loads the same files under other arguments, so the first pass's
        // directory has to go first.
        W_Shutdown();
        SetArgs(hack ? std::vector<std::string>{} : std::vector<std::string>{"-noflathack"});
        WadWriter base, addon;
        base.add("F_START");
        base.add("FLOOR1", Bytes(4096, 1));
        base.add("F_END");
        // With no start marker, a lump before F_END is taken for a flat only if it has the size of
        // one: 4096 bytes here qualifies, the 100 bytes of NOTFLAT do not. LATER has the right
        // size but stands after the marker, so it stays global.
        addon.add("NEWFLAT", Bytes(4096, 2));
        addon.add("NOTFLAT", Bytes(100, 3));
        addon.add("F_END");
        addon.add("LATER", Bytes(4096, 4));
        Init({Write("base.wad", base), Write("addon.wad", addon)});
        // Comparing with hack covers both passes: NEWFLAT is a flat when the tolerance is on and a
        // global lump when it is off, never both.
        EXPECT_EQ(W_LookupLump("NEWFLAT", ns_flats) != -1, hack);
        EXPECT_EQ(W_LookupLump("NEWFLAT", ns_global) != -1, !hack);
        EXPECT_NE(W_LookupLump("FLOOR1", ns_flats), -1);
        EXPECT_NE(W_LookupLump("NOTFLAT", ns_global), -1);
        EXPECT_NE(W_LookupLump("LATER", ns_global), -1);
    }
}

TEST_F(Wad, LookupsSeeOnlyTheirNamespace) {
    WadWriter w;
    w.add("TROOA1", "global");
    w.add("SS_START");
    w.add("TROOA1", "sprite");
    w.add("SS_END");
    w.add("C_START");
    w.add("WATERMAP", "cmap");
    w.add("C_END");
    Init({Write("w.wad", w)});
    EXPECT_EQ(Lump(W_LookupLump("TROOA1", ns_sprites)), "sprite");
    EXPECT_EQ(Lump(W_LookupLump("trooa1", ns_global)), "global");
    EXPECT_EQ(Lump(W_GetNumForName("TROOA1")), "global");
    EXPECT_EQ(W_LookupLump("TROOA1", ns_flats), -1);
    EXPECT_EQ(W_LookupLump("WATERMAP", ns_global), -1);
    EXPECT_EQ(Lump(W_LookupLump("WATERMAP", ns_colormaps)), "cmap");
    // A changed namespace counts at once in later lookups, without reloading: the same lump
    // disappears from the sprites and is found under 7.
    W_SetLumpNamespace(W_LookupLump("TROOA1", ns_sprites), 7);
    EXPECT_EQ(W_LookupLump("TROOA1", ns_sprites), -1);
    EXPECT_NE(W_LookupLump("TROOA1", 7), -1);
}

TEST_F(Wad, NamesOfEveryLengthHashAndMatch) {
    // Names of one to eight characters, many sharing prefixes, each added twice:
    // the lookup must return the later copy of every one.
    WadWriter a, b;
    // The last name begins with a byte above 127, which is negative where char is signed, so
    // hashing and matching must agree on such bytes too.
    std::vector<std::string> names = {"ABCDEFGH", "ABCDEFG", "ZZZZZZZZ", "\xe9X"};
    // Gives ten names per length: "0" to "9" for length 1, "A0" to "A9" for length 2, up to
    // "ABCDEFG0" to "ABCDEFG9" for length 8.
    for (size_t len = 1; len <= 8; len++)
        for (char last = '0'; last <= '9'; last++)
            names.push_back(std::string("ABCDEFGH").substr(0, len - 1) + last);
    for (const std::string &n : names) {
        a.add(n, "old");
        // The contents repeat the name, so a lookup that lands on a different name's lump fails as
        // clearly as one that returns the old copy.
        b.add(n, "new" + n);
    }
    Init({Write("a.wad", a), Write("b.wad", b)});
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        int lump = W_CheckNumForName(n.c_str());
        ASSERT_NE(lump, -1);
        EXPECT_EQ(Lump(lump), "new" + n);
        EXPECT_TRUE(W_LumpNameIs(lump, n.c_str()));
    }
    // A name of exactly 8 characters has no terminator; longer names are cut.
    int lump = W_CheckNumForName("ABCDEFGH");
    EXPECT_EQ(W_CheckNumForName("abcdefghIJK"), lump);
    EXPECT_TRUE(W_LumpNameIs(lump, "abcdefgh"));
    // A shared prefix is not a match in either direction: the 8-character lump must not answer to
    // the 7-character name, nor the reverse on the next line.
    EXPECT_FALSE(W_LumpNameIs(lump, "ABCDEFG"));
    EXPECT_FALSE(W_LumpNameIs(W_CheckNumForName("ABCDEFG"), "ABCDEFGH"));
    EXPECT_EQ(W_CheckNumForName("NOSUCH"), -1);
}

TEST_F(Wad, FileNamesAreCompletedAndPlainFilesBecomeOneLump) {
    WadWriter w;
    w.add("INSIDE", "x");
    Write("foo.wad", w);
    WriteRaw("demo.lmp", "demo bytes");
    WriteRaw("Long_Name_Here.txt", "text");
    WriteRaw("tiny", "ab");  // becomes tiny.wad, which does not exist
    // Two bytes cannot hold a WAD header, so in spite of its extension this file becomes a single
    // lump called SHORT.
    WriteRaw("short.wad", "PW");
    CaptureOutput();
    const std::string overlong = dir + std::string(2000, 'x');
    ASSERT_EQ(mkfifo((dir + "pipe.wad").c_str(), 0600), 0);  // never opened: it would wait for a writer
    Init({dir + "foo", dir + "demo.lmp", dir + "LONG_NAME_HERE.TXT", dir + "tiny", dir + "short.wad",
          overlong, dir + "pipe.wad"});
    std::string out = CapturedOutput();
    EXPECT_NE(W_CheckNumForName("INSIDE"), -1);
    EXPECT_EQ(Lump(W_GetNumForName("DEMO")), "demo bytes");
    EXPECT_EQ(Lump(W_GetNumForName("LONG_NAM")), "text");  // found ignoring case, cut to 8
    EXPECT_EQ(Lump(W_GetNumForName("SHORT")), "PW");
    // INSIDE, DEMO, LONG_NAM and SHORT. The three files that cannot be opened add nothing and do
    // not stop the others from loading.
    EXPECT_EQ(numlumps, 4);
    EXPECT_NE(out.find(" adding " + dir + "foo.wad (1 lumps)\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" adding " + dir + "demo.lmp\n"), std::string::npos) << out;
    // A failure reports the name as it was given, whereas the success message for foo above shows
    // the completed foo.wad.
    EXPECT_NE(out.find(" couldn't open " + dir + "tiny\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" couldn't open " + overlong + "\n"), std::string::npos);
    EXPECT_NE(out.find(" couldn't open " + dir + "pipe.wad\n"), std::string::npos) << out;
}

// Writes a WAD and then damages bytes of it.
struct Damage {
    const char *what;
    int offset;  // where to write value; -1 truncates the file to value bytes
    int32_t value;
};

TEST_F(Wad, DamagedFilesAreReportedAndSkipped) {
    WadWriter good;
    good.add("GOOD", "good");
    WadWriter bad;
    bad.add("FIRST", "0123456789");
    bad.add("SECOND", "abcdef");
    const std::vector<uint8_t> clean = bad.bytes();
    // The directory follows the 12-byte header and the 10 and 6 bytes of lump data, so it starts
    // at 28. Each entry takes 16 bytes: offset at 0, size at 4, then the name.
    const int dirofs = 12 + 10 + 6;
    // Offsets 4 and 8 hit the header's lump count and directory position; those from dirofs on hit
    // an entry. For example, dirofs + 16 + 4 is the size of SECOND. Cutting at dirofs + 20 leaves
    // one whole entry and 4 bytes of the next, and an offset of 0x7ffffffe plus 6 bytes no longer
    // fits in a signed 32-bit integer.
    const Damage cases[] = {
        {"header cut", -1, 8},
        {"negative count", 4, -1},
        {"huge count", 4, 0x7fffffff},
        {"count past directory", 4, 3},
        {"negative directory", 8, -16},
        {"directory past end", 8, 0x7ffffff0},
        {"directory cut", -1, dirofs + 20},
        {"lump past end", dirofs + 16 + 4, 1000},
        {"lump offset overflows", dirofs + 16, 0x7ffffffe},
        {"negative lump size", dirofs + 4, -5},
        {"negative lump offset", dirofs, -4},
    };
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.what);
        W_Shutdown();
        std::vector<uint8_t> b = clean;
        if (c.offset < 0) {
            b.resize((size_t)c.value);
        } else {
            // Stores the value in little-endian order, so -16 becomes f0 ff ff ff. The cast to
            // unsigned makes the shift well defined for negative values.
            for (int i = 0; i < 4; i++) b[(size_t)c.offset + i] = (uint8_t)((uint32_t)c.value >> (8 * i));
        }
        std::string path = WriteRaw("bad.wad", Str(b));
        CaptureOutput();
        Init({Write("good.wad", good), path});
        std::string out = CapturedOutput();
        EXPECT_NE(out.find("W_AppendFile: " + path), std::string::npos) << out;
        EXPECT_EQ(numlumps, 1);
        EXPECT_NE(W_CheckNumForName("GOOD"), -1);
        // One bad entry rejects the whole file: FIRST is missing even in the cases where only the
        // entry of SECOND was damaged.
        EXPECT_EQ(W_CheckNumForName("FIRST"), -1);
    }
}

TEST_F(Wad, ADamagedDirectoryLargerThanTheZoneIsSkipped) {
    const int count = 700000;  // 11 MB of directory against an 8 MB zone
    std::vector<uint8_t> b;
    for (char c : std::string("PWAD")) b.push_back((uint8_t)c);
    PutLE32(b, count);
    PutLE32(b, 12);
    // The new bytes are zero, so every entry but the last is an empty lump at offset 0 and
    // acceptable. The check has to reach the final entry to find the damage.
    b.resize(12 + (size_t)count * 16);
    uint8_t *last = &b[12 + (size_t)(count - 1) * 16];
    last[4] = 5;  // five bytes at offset 0x7fff0000
    last[3] = 0x7f;
    last[2] = 0xff;
    WadWriter good;
    good.add("GOOD", "good");
    std::string path = WriteRaw("huge.wad", Str(b));
    CaptureOutput();
    Init({Write("good.wad", good), path});
    std::string out = CapturedOutput();
    // The full message matters: the file must be refused for its bad lump, not because memory for
    // the directory ran out.
    EXPECT_NE(out.find("W_AppendFile: " + path + " has a lump outside the file"), std::string::npos) << out;
    EXPECT_EQ(numlumps, 1);
}

TEST_F(Wad, EmptyLumpsMayPointAnywhere) {
    WadWriter w;
    w.add("MARKER");
    w.add("DATA", "d");
    std::vector<uint8_t> b = w.bytes();
    // MARKER has no data and DATA has one byte, so the directory starts at 13 and its first four
    // bytes are the offset of MARKER.
    const int dirofs = 12 + 1;
    for (int i = 0; i < 4; i++) b[(size_t)dirofs + i] = 0xff;  // offset -1, size 0
    Init({WriteRaw("w.wad", Str(b))});
    EXPECT_EQ(numlumps, 2);
    EXPECT_EQ(W_LumpLength(W_GetNumForName("MARKER")), 0);
    // Even an empty lump yields a readable block, which holds just the terminating zero.
    EXPECT_EQ(*(const char *)W_CacheNamedLump("MARKER", PU_STATIC), 0);
}

TEST_F(Wad, NoLumpsAtAllIsFatal) {
    std::string missing = dir + "missing.wad";
    // The load runs in a child process, so its exit does not end the test program; the text is
    // matched against the child's error output.
    EXPECT_EXIT(Init({missing}), testing::ExitedWithCode(255), "W_InitMultipleFiles: no files found");
}

TEST_F(Wad, NextLumpNamedVisitsEveryCopyInFileOrder) {
    WadWriter a, b;
    a.add("SNDINFO", "one");
    a.add("S_START");
    a.add("SNDINFO", "two");  // any namespace
    a.add("S_END");
    b.add("sndinfo", "three");
    Init({Write("a.wad", a), Write("b.wad", b)});
    std::vector<std::string> seen;
    int last = 0, lump;
    while ((lump = W_NextLumpNamed("SndInfo", &last)) != -1) {
        seen.push_back(Lump(lump));
        // After a hit, last is the index to continue from. The directory here is one, three,
        // S_START, two, S_END, so last goes 1, 2, 4 and finally 5, which is numlumps.
        EXPECT_EQ(last, lump + 1);
    }
    EXPECT_EQ(last, numlumps);
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "three", "two"}));  // sprites sorted to the end
}

TEST_F(Wad, CachedLumpsEndInZeroAndArePurgedWithTheirSlot) {
    WadWriter w;
    w.add("TEXT", "hello");
    w.add("OTHER", "x");
    Init({Write("w.wad", w)});
    int lump = W_GetNumForName("TEXT");
    char *a = (char *)W_CacheLumpNum(lump, PU_STATIC);
    EXPECT_STREQ(a, "hello");
    EXPECT_EQ(lumpcache[lump], a);
    // A second request returns the block already in memory and only changes its tag, so the
    // earlier pointer stays valid but now has the lifetime of PU_LEVEL.
    EXPECT_EQ((char *)W_CacheNamedLump("text", PU_LEVEL), a);
    EXPECT_EQ(Z_GetTag(a), PU_LEVEL);
    Z_ChangeTag(a, PU_CACHE);
    // Purging the cached block clears its slot.
    Z_FreeTagRange(PU_CACHE, PU_CACHE);
    EXPECT_EQ(lumpcache[lump], nullptr);
    // With the slot empty, the lump is read from the file again.
    EXPECT_STREQ((char *)W_CacheLumpNum(lump, PU_STATIC), "hello");
}

TEST_F(Wad, BadLumpNumbersAreRecoverableErrors) {
    WadWriter w;
    w.add("ONE", "1");
    Init({Write("w.wad", w)});
    // Must be set before the first bad call, so that the errors arrive here as exceptions with
    // their message in ErrorText.
    ErrorJumpArmed = true;
    char buf[16];
    // With one lump loaded, 1 is the first number out of range.
    EXPECT_ANY_THROW(W_LumpLength(1));
    EXPECT_STREQ(ErrorText, "W_LumpLength: 1 >= numlumps");
    EXPECT_ANY_THROW(W_LumpLength(-1));
    EXPECT_ANY_THROW(W_ReadLump(-2, buf));
    EXPECT_STREQ(ErrorText, "W_ReadLump: -2 >= numlumps");
    EXPECT_ANY_THROW(W_CacheLumpNum(-1, PU_STATIC));
    // This message prints the number as unsigned, so -1 appears as 2 to the power 32 less 1,
    // unlike the signed -2 in the message of W_ReadLump.
    EXPECT_STREQ(ErrorText, "W_CacheLumpNum: 4294967295 >= numlumps");
    EXPECT_ANY_THROW(W_GetNumForName("ABCDEFGHIJ"));
    EXPECT_STREQ(ErrorText, "W_GetNumForName: ABCDEFGH not found!");
    EXPECT_ANY_THROW(W_CacheNamedLump("NOPE", PU_STATIC));
    // Starts non-empty so that the test can see W_CopyLumpName clear the buffer for a number out
    // of range.
    char name[9] = "x";
    W_CopyLumpName(name, 5);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(W_LumpNameIs(-1, "ONE"));
    W_SetLumpNamespace(-1, 2);  // ignored
}

TEST_F(Wad, AFileCutAfterLoadingGivesShortReads) {
    WadWriter w;
    w.add("FIRST", "0123456789");
    w.add("SECOND", std::string(100, 's'));
    std::string path = Write("w.wad", w);
    Init({path});
    // Keeps the header, all of FIRST and 40 of the 100 bytes of SECOND. The directory at the end
    // of the file is lost too, but it was already loaded, so lookups still work.
    ASSERT_EQ(truncate(path.c_str(), 12 + 10 + 40), 0);
    ErrorJumpArmed = true;
    int lump = W_GetNumForName("SECOND");
    std::string buf(100, 0);
    EXPECT_ANY_THROW(W_ReadLump(lump, buf.data()));
    EXPECT_EQ(std::string(ErrorText), "W_ReadLump: only read 40 of 100 on lump 1");
    EXPECT_ANY_THROW(W_CacheLumpNum(lump, PU_CACHE));
    // A failed read must leave the slot empty, or the next request would be handed a partly filled
    // block.
    EXPECT_EQ(lumpcache[lump], nullptr);
    EXPECT_STREQ((char *)W_CacheNamedLump("FIRST", PU_STATIC), "0123456789");
}

TEST_F(Wad, TheProgramOpensItsFilesInQueueOrder) {
    WadWriter addon;
    addon.add("PLAYPAL", std::string(768, '\0'));  // the display needs a whole palette
    addon.add("MAP01");
    std::string a = Write("addon.wad", addon);
    std::string demo = WriteRaw("mydemo.lmp", "d");
    RunResult r = RunVelka({"-file", a, demo}, 2, dir);
    // The expected order is the main WAD, then the -file arguments as given on the command line,
    // then QUIL00.wad.
    const std::string lines[] = {
        "velka.wad",
        " adding " + a + " (2 lumps)\n",
        " adding " + demo + "\n",
        "QUIL00.wad",
    };
    size_t at = 0;
    for (const std::string &l : lines) {
        // Each search starts where the previous match ended, so a line printed too early counts as
        // missing. After a miss the position stays put, and the remaining lines are still checked.
        size_t found = r.output.find(l, at);
        EXPECT_NE(found, std::string::npos) << l << "\n" << r.output;
        if (found != std::string::npos) at = found + l.size();
    }
    EXPECT_EQ(r.output.find("FATAL"), std::string::npos) << r.output;
}
