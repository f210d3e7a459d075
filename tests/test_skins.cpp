// Player skins and screen wipes: S_SKIN records with their sprites, faces and names, a skin worn
// through user information, and the three wipes with the game's streams left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "art_image.h"
#include "c_cvars.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "f_wipe.h"
#include "m_bytes.h"
#include "m_random.h"
#include "p_info.h"
#include "p_mobj.h"
#include "r_data.h"
#include "r_skins.h"
#include "test_output.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "wad_writer.h"

// The picture is fully opaque and a single palette index, so a lump's colour shows which file it
// came from. The offsets put the origin at the middle of the bottom edge: 16 by 32 gives left 8
// and top 32.
static std::vector<uint8_t> Solid(int w, int h, uint8_t colour) {
    ArtIndexed pic;
    pic.width = w, pic.height = h, pic.left = w / 2, pic.top = h;
    pic.index.assign(size_t(w) * h, colour);
    pic.opaque.assign(size_t(w) * h, 1);
    return ART_EncodePatch(pic);
}

// A skin file: its record, a sprite of eight rotations over three frames, a face and a sound.
static std::string SkinWad(const std::string &dir, const std::string &file, const std::string &record,
                           uint8_t colour, const std::string &sprite = "PLAY") {
    WadWriter wad;
    wad.add("S_SKIN", record);
    // Frames A to C with rotations 1 to 8 make 24 lumps, PLAYA1 to PLAYC8 by default. They
    // directly follow the record, which matters when the record names no sprite.
    for (char frame : {'A', 'B', 'C'})
        for (int rot = 1; rot <= 8; rot++) wad.add(sprite + frame + char('0' + rot), Solid(16, 32, colour));
    wad.add("XYZST00", Solid(24, 29, colour));
    wad.add("XYZDEAD0", Solid(24, 29, colour));
    wad.add("DSMYPAIN", std::vector<uint8_t>(40, 128));
    std::string path = dir + "/" + file;
    // gtest's ASSERT macros need a function returning void, so a failed write is only recorded
    // here and the path is returned anyway.
    EXPECT_TRUE(wad.write(path));
    return path;
}

// The base game comes first and the skins follow in the order given, so the first path becomes
// skin 1. Slot 0 belongs to the base look, which is why NumSkins is one more than the number of
// records.
static bool StartWith(const std::vector<std::string> &skins) {
    std::vector<std::string> files = {DataPath("sample.wad")};
    files.insert(files.end(), skins.begin(), skins.end());
    return StartEngine(
        {.zone = 32 << 20, .cvars = true, .files = files, .palette = true, .graphics = true, .game = true});
}

// Both files use the same PLAY lump names as the base game, so only separate sprite numbers and
// namespaces keep the three sets of frames apart.
TEST(Skins, TwoPlaySkinsEachKeepTheirFrames) {
    std::string dir = MakeTempDir();
    std::string a = SkinWad(dir, "a.wad", "name = Alpha\nface = xyz\ndsplpain = dsmypain\n", 40);
    // After C++ escaping the record holds two backslashes between Be and ta, and both must be gone
    // from the stored name.
    std::string b = SkinWad(dir, "b.wad", "name = \"Be\\\\ta\"\n", 80);
    ASSERT_TRUE(StartWith({a, b}));
    ASSERT_EQ(NumSkins, 3);
    EXPECT_STREQ(Skins[0].name, "Base");
    EXPECT_STREQ(Skins[1].name, "Alpha");
    EXPECT_STREQ(Skins[2].name, "Beta") << "backslashes never reach user information";
    EXPECT_STREQ(Skins[1].face, "XYZ");
    EXPECT_STREQ(Skins[2].face, "") << "no face key: the standard faces";
    ASSERT_NE(Skins[1].sprite, Skins[2].sprite);
    EXPECT_NE(Skins[1].sprite, SPR_PLAY);
    for (int s = 1; s <= 2; s++) {
        const SpriteDef &def = Sprites[Skins[s].sprite];
        ASSERT_EQ(def.numframes, 3) << s;
        int lump = def.frames[0].lump[0];
        EXPECT_EQ(std::string(W_LumpFileName(lump)), s == 1 ? a : b);
        // Each skin's lumps get their own namespace, 0x80000001 for skin 1 and 0x80000002 for skin
        // 2. The sum is made unsigned because the base does not fit in a signed int.
        EXPECT_EQ(lumpinfo[lump].nspace, int(0x80000000u + unsigned(s)));
    }
    // The base player's frames are still the base game's.
    EXPECT_EQ(std::string(W_LumpFileName(Sprites[SPR_PLAY].frames[0].lump[0])), DataPath("sample.wad"));
    // The face pictures moved with the skin, so the status bar finds them in its namespace.
    EXPECT_GE(W_LookupLump("XYZST00", Skins[1].nspace), 0);
    EXPECT_GE(W_LookupLump("XYZDEAD0", Skins[1].nspace), 0);
    // Names match without regard to case, and an unknown name falls back to 0, the base skin.
    EXPECT_EQ(R_SkinNumber("ALPHA"), 1);
    EXPECT_EQ(R_SkinNumber("nobody"), 0);
}

TEST(Skins, NamelessAndBadRecords) {
    std::string dir = MakeTempDir();
    std::string a = SkinWad(dir, "a.wad", "sprite = play\n", 40);
    // The second line has two words before the equals sign. Reading must stop there, so the later
    // name line does not replace "early".
    std::string b = SkinWad(dir, "b.wad", "name = early\nface xyz = late\nname = never\n", 80);
    std::string c = SkinWad(dir, "c.wad", "", 120, "NOPE");
    // Capture has to begin before the start, since the complaint about the bad record is printed
    // while skins load.
    CaptureOutput();
    ASSERT_TRUE(StartWith({a, b, c}));
    std::string out = CapturedOutput();
    // A record without a name, with a bad line or with no text still takes a slot: three records
    // plus the base make 4. The slot number also supplies the default names skin1 and skin3.
    ASSERT_EQ(NumSkins, 4);
    EXPECT_STREQ(Skins[1].name, "skin1");
    EXPECT_STREQ(Skins[2].name, "early") << "a bad line keeps what was read before it";
    EXPECT_NE(out.find("Bad format for skin 2: face xyz"), std::string::npos) << out;
    EXPECT_STREQ(Skins[3].name, "skin3");
    // An empty record takes its sprite from the lumps after it.
    EXPECT_EQ(Sprites[Skins[3].sprite].numframes, 3);
}

// A file of two records, the first with no sprite of its own: the record after it is no sprite,
// so the first skin keeps the base look and the start goes on.
TEST(Skins, ARecordAfterARecordIsNoSprite) {
    std::string dir = MakeTempDir();
    WadWriter wad;
    wad.add("S_SKIN1", "name = first\n");
    wad.add("S_SKIN2", "name = second\nsprite = PLAY\n");
    for (int rot = 1; rot <= 8; rot++) wad.add(std::string("PLAYA") + char('0' + rot), Solid(16, 32, 40));
    for (int i = 0; i < 24; i++)
        wad.add("PAD" + std::to_string(i), "x");  // records at the very end are not read
    ASSERT_TRUE(wad.write(dir + "/two.wad"));
    ASSERT_TRUE(StartWith({dir + "/two.wad"}));
    ASSERT_EQ(NumSkins, 3);
    EXPECT_STREQ(Skins[1].name, "first");
    // The PLAY lumps further on belong to the second record. The first must not reach past that
    // record to claim them.
    EXPECT_EQ(Skins[1].sprite, SPR_PLAY);
    EXPECT_STREQ(Skins[2].name, "second");
    EXPECT_NE(Skins[2].sprite, SPR_PLAY);
}

TEST(Skins, AWornSkinReachesTheBodyOnEveryNode) {
    std::string dir = MakeTempDir();
    std::string a = SkinWad(dir, "a.wad", "name = Alpha\n", 40);
    ASSERT_TRUE(StartWith({a}));
    Actor body = {};
    body.sprite = SPR_PLAY;
    // The global player table now points at a local object, so the pointer is cleared at the end
    // of the test before the object goes away.
    players[1].body = &body;
    // The user information a peer sends: "\skin\alpha".
    const char info[] = "\\skin\\alpha";
    // sizeof counts the closing zero, so the reader gets 12 bytes: 11 characters and the
    // terminator that ends the string.
    ByteReader r = {reinterpret_cast<const byte *>(info), sizeof info, 0, false};
    D_ApplyUserInfo(1, &r, false);
    EXPECT_EQ(players[1].userinfo.skin, 1);
    EXPECT_EQ(body.sprite, Skins[1].sprite);
    players[1].body = nullptr;
}

TEST(Skins, ListedByTheSkinsCommand) {
    std::string dir = MakeTempDir();
    ASSERT_TRUE(StartWith({SkinWad(dir, "a.wad", "name = Alpha\n", 40)}));
    // Capture starts only after the engine is up, because the whole output is compared and start
    // messages would spoil the match.
    CaptureOutput();
    C_RunCommand("skins");
    EXPECT_EQ(CapturedOutput(), "  0 Base\n  1 Alpha\n");
}

//
// Wipes.
//

class Wipes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartEngine({.cvars = true,
                                 .files = {DataPath("sample.wad")},
                                 .palette = true,
                                 .width = 320,
                                 .height = 200}));
        V_BuildBlendTables();
        // The helpers below read and write Screen.buffer directly, so the canvas stays locked for
        // the whole test.
        V_LockCanvas(&Screen);
    }
    void TearDown() override { V_UnlockCanvas(&Screen); }
    static void Fill(byte colour) {
        // Rows are stepped by pitch, which may be larger than the width; only the visible pixels
        // are written.
        for (int y = 0; y < Screen.height; y++)
            memset(Screen.buffer + y * Screen.pitch, colour, Screen.width);
    }
    static bool AllAre(byte colour) {
        for (int y = 0; y < Screen.height; y++)
            for (int x = 0; x < Screen.width; x++)
                if (Screen.buffer[y * Screen.pitch + x] != colour) return false;
        return true;
    }
    // Old picture 10, new 200; returns the passes until done (or -1 past the limit).
    static int Run(const char *kind, int tics, int limit = 1000) {
        // The kind must be set before the capture starts, since that is when a wipe takes it up.
        C_AssignCVar("wipetype", kind);
        Fill(10);
        F_WipeCaptureStart();
        Fill(200);
        F_WipeCaptureEnd();
        if (F_CurrentWipeKind() && !AllAre(10)) return -2;  // the old picture comes back first
        for (int pass = 1; pass <= limit; pass++)
            if (F_WipeAdvance(tics)) return pass;
        return -1;
    }
};

// Kinds run from 0 to 3: "7" becomes 3, "-1" becomes 0, and text that is no number counts as 0.
// Only the kind in use is limited; the variable still reads back as typed.
TEST_F(Wipes, KindIsClampedAndTheCvarKeepsItsText) {
    struct Case {
        const char *text;
        int kind;
    } cases[] = {{"7", 3}, {"-1", 0}, {"2", 2}, {"0", 0}, {"1", 1}, {"junk", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        C_AssignCVar("wipetype", c.text);
        F_WipeCaptureStart();
        EXPECT_EQ(F_CurrentWipeKind(), c.kind);
        EXPECT_STREQ(C_LookupCVar("wipetype")->text, c.text);
        F_WipeCaptureEnd();
        // Each wipe is run to its end so that the next case starts afresh.
        while (!F_WipeAdvance(100)) {}
    }
}

TEST_F(Wipes, EveryKindEndsOnTheNewPicture) {
    int passes = Run("1", 1);
    // A lower bound above zero also catches Run's failure values, -1 and -2.
    EXPECT_GT(passes, 16);
    // The bound works out to 16 + 16 + 25 + 2 = 59, so at one tic a pass the melt must finish
    // within 17 to 58 passes.
    EXPECT_LT(passes, 16 + 16 + 200 / 8 + 2) << "the melt's columns reach the bottom in bounded steps";
    EXPECT_TRUE(AllAre(200));

    EXPECT_EQ(Run("3", 65), 1) << "a crossfade of 65 tics ends at once";
    EXPECT_TRUE(AllAre(200));
    passes = Run("3", 1);
    EXPECT_GT(passes, 20);
    EXPECT_TRUE(AllAre(200));

    passes = Run("2", 1);
    EXPECT_GT(passes, 0);
    EXPECT_LE(passes, 41) << "the burn ends by its clock at the latest";

    EXPECT_EQ(Run("0", 1), 1);
    EXPECT_TRUE(AllAre(200)) << "no wipe: the new picture stays";
}

TEST_F(Wipes, TheGamesStreamsAreNotDrawn) {
    M_ResetRandom();
    // Counters and state are noted after the reset and compared after a melt and a burn. A single
    // draw from the game's streams would change them and put the game out of step.
    int zero = M_RandomCallsStreamZero(), other = M_RandomCallsOtherStreams();
    uint32_t state = M_RandomStreamState(0);
    Run("1", 1);
    Run("2", 1);
    EXPECT_EQ(M_RandomCallsStreamZero(), zero);
    EXPECT_EQ(M_RandomCallsOtherStreams(), other);
    EXPECT_EQ(M_RandomStreamState(0), state);
}

// The real program: the same game with and without wipes.
TEST(WipesRun, DigestsDoNotDependOnTheWipe) {
    std::string digests[2];
    for (int w = 0; w < 2; w++) {
        // A fresh directory for each run keeps the configuration and digest of the first from
        // reaching the second.
        std::string dir = MakeTempDir();
        // Seed, maps and waits are the same in both runs; only wipetype differs, 0 and then 2.
        // Entering MAP02 from MAP01 gives a change of picture during play.
        RunResult r = RunVelka({"-iwad",       DataPath("sample.wad"),
                                "-config",     dir + "/velka.cfg",
                                "-seed",       "7",
                                "-digest",     dir + "/d.txt",
                                "+set",        "wipetype",
                                w ? "2" : "0", "+map",
                                "MAP01",       "+wait",
                                "10",          "+map",
                                "MAP02",       "+wait",
                                "10",          "+quit"},
                               60, dir);
        ASSERT_EQ(r.status, 0) << r.output;
        digests[w] = ReadFile(dir + "/d.txt");
        // Two empty digests would compare equal, so each must hold something before the comparison
        // means anything.
        ASSERT_FALSE(digests[w].empty());
    }
    EXPECT_EQ(digests[0], digests[1]);
}
