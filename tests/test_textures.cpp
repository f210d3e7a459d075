// Textures, flats, sprite frames and colormaps loaded from generated WADs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "g_game.h"
#include "i_system.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_setup.h"
#include "r_data.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// Builds small WAD files byte by byte, loads them through the engine's graphics start-up and
// checks the tables and pixels that come out. The static helpers turn plain structs into picture,
// name and texture lumps, and TextureWad packs them with a COLORMAP into a WadWriter. The fixtures
// restart the engine for a test, write the WADs to a temporary directory and open them in order
// before any loader runs. Results land in engine globals such as Textures, Colormaps and Sprites,
// so a test that loads again has to restart the engine first. SpriteData and Precache extend the
// texture fixture with sprite lumps and a small generated level.
typedef std::vector<uint8_t> Bytes;

// A vertical run of opaque pixels starting at row top. Both top and the pixel count are written as
// single bytes, and 255 in the top position ends a column, so a usable top stays below 255.
struct Post {
    int top;
    Bytes pixels;
};
// Posts from top to bottom; rows that no post covers are transparent, and an empty column is just
// the end marker.
typedef std::vector<Post> Column;

// A picture lump: header, column offsets, then each column's posts and end marker.
static Bytes Patch(int width, int height, const std::vector<Column> &columns) {
    Bytes out;
    PutLE16(out, width);
    PutLE16(out, height);
    PutLE16(out, 3);  // left offset
    PutLE16(out, 7);  // top offset
    // The offset table is reserved before the columns because an offset is known only when its
    // column is written. For width 8 the table covers bytes 8 to 39, so column 0 starts at byte
    // 40.
    size_t table = out.size();
    out.resize(out.size() + 4 * (size_t)width);
    for (int c = 0; c < width; c++) {
        uint32_t ofs = (uint32_t)out.size();
        // The address is taken anew for each column, since appending pixels may move the vector's
        // storage.
        memcpy(&out[table + 4 * (size_t)c], &ofs, 4);
        for (const Post &p : columns[(size_t)c]) {
            PutU8(out, (uint8_t)p.top);
            PutU8(out, (uint8_t)p.pixels.size());
            // One padding byte stands before the pixels and one after them, so a post takes its
            // length plus 4 bytes. Post walkers in the tests step by that amount.
            PutU8(out, 0);
            out.insert(out.end(), p.pixels.begin(), p.pixels.end());
            PutU8(out, 0);
        }
        PutU8(out, 255);
    }
    return out;
}

// Column c of a solid patch has colour base + c in every row (posts of at most 200 rows).
static Bytes SolidPatch(int width, int height, int base) {
    // Splitting at 200 rows keeps both the start row and the length within a byte. Height 300
    // gives two posts per column: rows 0 to 199, then top 200 with 100 rows.
    std::vector<Column> columns((size_t)width);
    for (int c = 0; c < width; c++)
        for (int top = 0; top < height; top += 200)
            columns[(size_t)c].push_back(
                {top, Bytes((size_t)std::min(200, height - top), (uint8_t)(base + c))});
    return Patch(width, height, columns);
}

// A 32-bit count followed by 8-byte names; a texture's patch entries refer to a name by its
// position here, counted from 0.
static Bytes Pnames(const std::vector<std::string> &names) {
    Bytes out;
    PutLE32(out, (int32_t)names.size());
    for (const std::string &n : names) PutName8(out, n);
    return out;
}

// Places a patch with its top left corner at x, y in the texture; pnum is an index into PNAMES,
// not a lump number.
struct TexPatchDef {
    int x, y, pnum;
};
// Patches are listed in drawing order, so where two overlap the later one shows.
struct TexDef {
    std::string name;
    int width, height;
    std::vector<TexPatchDef> patches;
};

// Writes the count, a directory of 4-byte offsets from the lump's start, then the records. A
// record has 22 fixed bytes and 10 more for each patch, so one texture with one patch makes a lump
// of 4 + 4 + 22 + 10 = 40 bytes.
static Bytes TextureLump(const std::vector<TexDef> &defs) {
    Bytes out;
    PutLE32(out, (int32_t)defs.size());
    size_t table = out.size();
    out.resize(out.size() + 4 * defs.size());
    for (size_t i = 0; i < defs.size(); i++) {
        uint32_t ofs = (uint32_t)out.size();
        memcpy(&out[table + 4 * i], &ofs, 4);
        const TexDef &d = defs[i];
        PutName8(out, d.name);
        PutLE32(out, 0);
        PutLE16(out, d.width);
        PutLE16(out, d.height);
        PutLE32(out, 0);
        // The patch count sits 20 bytes into the record; the malformed-lump test overwrites it at
        // that position.
        PutLE16(out, (int)d.patches.size());
        for (const TexPatchDef &p : d.patches) {
            PutLE16(out, p.x);
            PutLE16(out, p.y);
            PutLE16(out, p.pnum);
            PutLE16(out, 1);
            PutLE16(out, 0);
        }
    }
    return out;
}

// Base fixture: SetUp starts a fresh engine, Open mounts the WADs, and Load also runs the graphics
// loader. Load returns the error text instead of exiting, so one test can go through many broken
// inputs.
class TextureData : public ::testing::Test {
protected:
    std::string dir;
    // Open appends to this list and mounts everything in it, so a second Open in the same test
    // needs it cleared first.
    std::vector<std::string> paths;

    void SetUp() override {
        StartEngine({.zone = 32 << 20, .args = {"velka"}});
        dir = MakeTempDir();
    }
    // Writes the WADs and opens them in order.
    void Open(const std::vector<WadWriter> &wads) {
        // File order matters to the tests, because lumps of later files take precedence over
        // same-named lumps of earlier ones.
        for (size_t i = 0; i < wads.size(); i++) {
            paths.push_back(dir + "/w" + std::to_string(i) + ".wad");
            ASSERT_TRUE(wads[i].write(paths.back()));
        }
        // The list borrows the strings held in paths, which do not change while it is in use; a
        // null pointer ends it.
        std::vector<const char *> list;
        for (const std::string &p : paths) list.push_back(p.c_str());
        list.push_back(nullptr);
        W_InitMultipleFiles(list.data());
    }
    // Opens the WADs and loads the graphics; returns the fatal message or "".
    std::string Load(const std::vector<WadWriter> &wads) {
        Open(wads);
        const char *error = R_TryLoadGraphics();
        return error ? error : "";
    }
};

// A WAD with the lumps every texture test needs and the given textures and patches.
static WadWriter TextureWad(const std::vector<std::string> &pnames, const std::vector<TexDef> &tex1,
                            const std::vector<std::pair<std::string, Bytes>> &patches) {
    WadWriter w;
    // COLORMAP goes in first, and the colormap test relies on that when it replaces the data of
    // lumps[0].
    w.add("COLORMAP", Bytes(COLORMAP_SIZE, 0));
    w.add("PNAMES", Pnames(pnames));
    w.add("TEXTURE1", TextureLump(tex1));
    for (const auto &p : patches) w.add(p.first, p.second);
    return w;
}

TEST_F(TextureData, OnlyOverlappedColumnsAreComposite) {
    // PA is 8 columns wide at x 0 and PB is 12 wide at x 4, so in PAIR they share columns 4 to 7
    // only.
    WadWriter w = TextureWad(
        {"PA", "PB"},
        {{"-", 8, 16, {{0, 0, 0}}}, {"WHOLE", 8, 16, {{0, 0, 0}}}, {"PAIR", 16, 16, {{0, 0, 0}, {4, 0, 1}}}},
        {{"PA", SolidPatch(8, 16, 10)}, {"PB", SolidPatch(12, 16, 100)}});
    ASSERT_EQ(Load({w}), "");
    ASSERT_EQ(NumTextures, 3);
    int whole = R_FindTexture("WHOLE"), pair = R_FindTexture("pair");
    ASSERT_EQ(whole, 1);
    ASSERT_EQ(pair, 2);
    for (int x = 0; x < 8; x++) EXPECT_GE(TextureColumnLump[whole][x], 0) << x;
    // A negative entry marks a column that must be composed; other columns name the lump of the
    // single patch that covers them.
    for (int x = 0; x < 16; x++) EXPECT_EQ(TextureColumnLump[pair][x] < 0, x >= 4 && x < 8) << x;
    EXPECT_EQ(TextureComposite[pair], nullptr);  // built on first use only

    // A single-patch column is the patch's own post.
    const byte *col = R_TextureColumn(whole, 5);
    // R_TextureColumn also sets DrawHeightMask for the texture it returns; 16 rows give 15.
    EXPECT_EQ(DrawHeightMask, 15);
    // The returned pointer addresses the pixels, so the post header lies just before it: top at -3
    // and length at -2. The colour 15 is base 10 plus column 5.
    EXPECT_EQ(col[-3], 0);
    EXPECT_EQ(col[-2], 16);
    for (int y = 0; y < 16; y++) EXPECT_EQ(col[y], 15);

    // A composite column: the later patch lies on top; one post, then the end marker.
    col = R_TextureColumn(pair, 6);
    ASSERT_NE(TextureComposite[pair], nullptr);
    EXPECT_EQ(col[-3], 0);
    EXPECT_EQ(col[-2], 16);
    for (int y = 0; y < 16; y++) EXPECT_EQ(col[y], 102);
    // Pixels fill 0 to 15 and the padding byte is at 16, which puts the end marker at 17.
    EXPECT_EQ(col[17], 255);
    EXPECT_EQ(R_TextureColumn(pair, 2)[0], 12);    // patch A alone
    EXPECT_EQ(R_TextureColumn(pair, 10)[0], 106);  // patch B alone

    // The composite is purgeable and is built again after a purge.
    Z_ChangeTag(TextureComposite[pair], PU_CACHE);
    Z_FreeTagRange(PU_PURGELEVEL, 0x7fffffff);
    EXPECT_EQ(TextureComposite[pair], nullptr);
    EXPECT_EQ(R_TextureColumn(pair, 7)[3], 103);
}

TEST_F(TextureData, CompositeColumnsKeepHolesAsSeparatePosts) {
    // Patch A: rows 0..3 and 10..15; patch B over it fills rows 2..5 of its columns.
    std::vector<Column> a(4, Column{{0, Bytes(4, 1)}, {10, Bytes(6, 2)}});
    // Over patch A this leaves rows 0 to 5 as 1, 1, 3, 3, 3, 3 and rows 10 to 15 as 2. Rows 6 to 9
    // stay a hole, so the composite needs two posts rather than one filled run.
    std::vector<Column> b(4, Column{{2, Bytes(4, 3)}});
    WadWriter w = TextureWad({"PA", "PB"}, {{"HOLES", 4, 16, {{0, 0, 0}, {0, 0, 1}}}},
                             {{"PA", Patch(4, 16, a)}, {"PB", Patch(4, 16, b)}});
    ASSERT_EQ(Load({w}), "");
    const byte *col = R_TextureColumn(0, 1);
    const byte *post = col - 3;
    EXPECT_EQ(post[0], 0);
    EXPECT_EQ(post[1], 6);
    const byte expect[6] = {1, 1, 3, 3, 3, 3};
    EXPECT_EQ(memcmp(post + 3, expect, 6), 0);
    // Steps over the first post: 6 pixels plus 4 bytes of header and padding.
    post += 6 + 4;
    EXPECT_EQ(post[0], 10);
    EXPECT_EQ(post[1], 6);
    EXPECT_EQ(post[3], 2);
    EXPECT_EQ(post[6 + 4], 255);
}

// Each TEXTUREn lump numbers the patches of its own file's PNAMES, or of the nearest PNAMES before
// it when its file has none, never of a later file's.
TEST_F(TextureData, TextureLumpsUseThePatchNamesOfTheirOwnFile) {
    // T1's file has no PNAMES, so its index 0 must mean PC from the file before it; the last
    // file's list would give PD and colour 43 instead of 33. T2's index 1 must mean PB, although
    // that list comes after TEXTURE2 in the same file. The patch names themselves are looked up
    // across the open files, which is how PC is found in the last one.
    WadWriter base, names, textures, later;
    base.add("COLORMAP", Bytes(COLORMAP_SIZE, 0));
    base.add("TEXTURE2", TextureLump({{"T2", 8, 8, {{0, 0, 1}}}}));
    base.add("PNAMES", Pnames({"PA", "PB"}));  // after its TEXTURE2, in the same file
    base.add("PA", SolidPatch(8, 8, 10));
    base.add("PB", SolidPatch(8, 8, 20));
    names.add("PNAMES", Pnames({"PC"}));
    textures.add("TEXTURE1", TextureLump({{"T1", 8, 8, {{0, 0, 0}}}}));
    later.add("PNAMES", Pnames({"PD", "PC"}));
    later.add("PC", SolidPatch(8, 8, 30));
    later.add("PD", SolidPatch(8, 8, 40));
    ASSERT_EQ(Load({base, names, textures, later}), "");
    int t1 = R_FindTexture("T1"), t2 = R_FindTexture("T2");
    ASSERT_GE(t1, 0);
    ASSERT_GE(t2, 0);
    EXPECT_EQ(Textures[t1]->patches[0].lump, W_CheckNumForName("PC"));
    EXPECT_EQ(Textures[t2]->patches[0].lump, W_CheckNumForName("PB"));
    EXPECT_EQ(R_TextureColumn(t1, 3)[0], 33);
    EXPECT_EQ(R_TextureColumn(t2, 3)[0], 23);
}

TEST_F(TextureData, FirstDefinitionOfANameWins) {
    WadWriter w = TextureWad({"PA"}, {{"-", 8, 8, {{0, 0, 0}}}, {"WALL", 8, 8, {{0, 0, 0}}}},
                             {{"PA", SolidPatch(8, 8, 10)}});
    w.add("TEXTURE2", TextureLump({{"WALL", 4, 4, {{0, 0, 0}}}, {"OTHER", 8, 8, {{0, 0, 0}}}}));
    ASSERT_EQ(Load({w}), "");
    // The duplicate WALL keeps its own number, 2, although lookups return 1; that is why OTHER
    // ends up as 3.
    ASSERT_EQ(NumTextures, 4);
    EXPECT_EQ(R_FindTexture("WALL"), 1);
    EXPECT_EQ(R_FindTexture("wall"), 1);
    EXPECT_EQ(R_FindTexture("OTHER"), 3);
    // A name starting with a dash means no texture and gives 0, while an unknown name gives -1.
    // Callers have to tell the two apart.
    EXPECT_EQ(R_FindTexture("-"), 0);
    EXPECT_EQ(R_FindTexture("-ANYTHING"), 0);
    EXPECT_EQ(R_FindTexture("NOSUCH"), -1);
    CaptureOutput();
    // Unlike R_FindTexture, this falls back to texture 0 and prints a message, so the output is
    // captured around it.
    EXPECT_EQ(R_TextureOrDefault("NOSUCH"), 0);
    EXPECT_NE(CapturedOutput().find("Texture NOSUCH not found\n"), std::string::npos);
    // The bound is inclusive because the translation table has one entry more than there are
    // textures.
    for (int i = 0; i <= NumTextures; i++) EXPECT_EQ(TextureTranslation[i], i);
}

TEST_F(TextureData, MasksAndTallTexturesWrapAtTheRightHeight) {
    WadWriter w =
        TextureWad({"PA", "PB"}, {{"NARROW", 100, 72, {{0, 0, 0}}}, {"TALL", 4, 300, {{0, 0, 1}, {2, 0, 1}}}},
                   {{"PA", SolidPatch(100, 72, 0)}, {"PB", SolidPatch(4, 300, 40)}});
    ASSERT_EQ(Load({w}), "");
    // The width mask comes from the largest power of two that fits, 64 for width 100, while the
    // height mask rounds up, 72 to 128. Column 64 therefore wraps to column 0, and columns 64 to
    // 99 cannot be reached.
    EXPECT_EQ(TextureWidthMask[0], 63);
    EXPECT_EQ(TextureHeightMask[0], 127);
    EXPECT_EQ(TextureHeight[0], 72 * FRACUNIT);
    EXPECT_EQ(R_TextureColumn(0, 64), R_TextureColumn(0, 0));
    EXPECT_EQ(R_TextureColumn(0, 65)[0], 1);

    // 300 rows: the height mask keeps 8 bits, so the drawers repeat every 256 rows, and
    // the composite column holds 256 contiguous rows for them.
    EXPECT_EQ(TextureHeight[1], 300 * FRACUNIT);
    EXPECT_EQ(TextureHeightMask[1], 255);
    // The second copy of PB starts at x 2 and hangs over the right edge. Column 2 therefore shows
    // that copy's column 0, colour 40, and not the first copy's 42.
    ASSERT_LT(TextureColumnLump[1][2], 0);
    const byte *col = R_TextureColumn(1, 2);
    EXPECT_EQ(DrawHeightMask, 255);
    for (int y = 0; y < 256; y++) ASSERT_EQ(col[y], 40) << y;
    EXPECT_EQ(col[-2], 255);  // the longest post the format holds
}

// Walks a column as both drawers do: a wall drawer reads mask + 1 texels, a masked
// drawer follows the posts.
static unsigned TouchColumn(const byte *col, int mask) {
    unsigned sum = 0;
    for (int i = 0; i <= mask; i++) sum += col[i];
    for (const byte *p = col - 3; *p != 0xFF; p += p[1] + 4)
        for (int i = 0; i < p[1]; i++) sum += p[3 + i];
    return sum;
}

static void TouchEveryColumn() {
    for (int t = 0; t < NumTextures; t++)
        for (int x = 0; x < Textures[t]->width; x++) TouchColumn(R_TextureColumn(t, x), DrawHeightMask);
}

// One malformed WAD and the outcome expected from loading it.
struct BadCase {
    const char *what;
    WadWriter wad;
    const char *fatal;    // expected message, "" when loading goes on, nullptr for either
    const char *printed;  // expected in the output, or nullptr
};

static Bytes Truncated(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

TEST_F(TextureData, MalformedLumpsAreReportedAndStayInsideTheirBuffers) {
    Bytes patch = SolidPatch(8, 8, 10);
    Bytes longpost = patch;
    // Index 41 is the length byte of column 0's first post, after 8 header bytes and 32 bytes of
    // offsets. The patch is only 144 bytes long, so 250 rows run far past its end.
    longpost[8 + 4 * 8 + 1] = 250;  // the first post claims 250 rows
    Bytes badoffset = patch;
    PutLE32(badoffset, 0);
    memset(&badoffset[8 + 4 * 3], 0x7f, 4);  // column 3 points far outside
    Bytes texcount = TextureLump({{"A", 8, 8, {{0, 0, 0}}}});
    // The lump is 40 bytes long, so after the 4-byte count there is room for 36 / 4 = 9 directory
    // entries, the number the message reports.
    texcount[0] = 200;  // 200 textures in a lump with room for one
    Bytes patchcount = TextureLump({{"A", 8, 8, {{0, 0, 0}}}});
    // Skips the texture count, the single directory entry and 20 bytes of the record to reach its
    // patch count.
    patchcount[4 + 4 + 20] = 99;  // 99 patches in a record with room for one
    Bytes pnamescount = Pnames({"PA"});
    // Sets the top byte of the little-endian count, turning 1 into more than a billion names.
    pnamescount[3] = 0x40;
    Bytes baddir = TextureLump({{"A", 8, 8, {{0, 0, 0}}}});
    // Changes the only directory entry from 8 to 240, beyond the end of the 40-byte lump.
    baddir[4] = 0xf0;

    // Each case also carries a COLORMAP that is too short, so a load that succeeds must have
    // reported that as well.
    auto wad = [&](const Bytes &pn, const Bytes &t1, const Bytes &pa) {
        WadWriter w;
        w.add("COLORMAP", Bytes(100, 0));  // too short
        w.add("PNAMES", pn);
        w.add("TEXTURE1", t1);
        w.add("PA", pa);
        return w;
    };
    // Texture B lays the same patch at x 0 and x 4, so columns 4 to 7 put the damaged patch
    // through the composite builder too.
    Bytes good = TextureLump({{"A", 8, 8, {{0, 0, 0}}}, {"B", 12, 8, {{0, 0, 0}, {4, 0, 0}}}});
    // The counts in the messages follow from the sizes: a 10-wide texture over an 8-wide patch
    // leaves columns 8 and 9 bare, giving 2 errors. Cutting a patch to 30 bytes ends it inside its
    // own offset table. A count with no directory behind it is treated as no textures.
    std::vector<BadCase> cases = {
        {"post past the lump end", wad(Pnames({"PA"}), good, longpost), "", nullptr},
        {"truncated patch", wad(Pnames({"PA"}), good, Truncated(patch, 30)), "errors encountered", "damaged"},
        {"column offset outside", wad(Pnames({"PA"}), good, badoffset), "errors encountered", "damaged"},
        {"texture count too large", wad(Pnames({"PA"}), texcount, patch), nullptr,
         "TEXTURE1 lists 200 entries but has room for 9"},
        {"patch count too large", wad(Pnames({"PA"}), patchcount, patch), "", "has room for 1"},
        {"PNAMES count too large", wad(pnamescount, good, patch), "", "PNAMES lists"},
        {"bad directory", wad(Pnames({"PA"}), baddir, patch), "R_InitTextures: bad texture directory",
         nullptr},
        {"patch index out of range", wad(Pnames({"PA"}), TextureLump({{"A", 8, 8, {{0, 0, 7}}}}), patch),
         "1 errors in R_InitTextures.", "Missing patch in texture A"},
        {"unknown patch name", wad(Pnames({"NOPE"}), TextureLump({{"A", 8, 8, {{0, 0, 0}}}}), patch),
         "1 errors in R_InitTextures.", "Missing patch in texture A"},
        {"zero size", wad(Pnames({"PA"}), TextureLump({{"A", 0, 8, {{0, 0, 0}}}, {"B", 8, -3, {}}}), patch),
         "", "is 0x8; it stays empty"},
        {"column without a patch", wad(Pnames({"PA"}), TextureLump({{"A", 10, 8, {{0, 0, 0}}}}), patch),
         "2 errors encountered during texture generation.", "Column 9 is without a patch in texture A"},
        {"no textures", wad(Pnames({"PA"}), Truncated(good, 4), patch), "R_InitTextures: no textures",
         nullptr},
        {"empty lumps", wad(Bytes(), Bytes(), Bytes()), "R_InitTextures: no textures", nullptr},
    };
    for (BadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is restarted by hand because the cases share one test. Without clearing
        // paths, the next Open would mount the previous case's WAD as well.
        TearDown();
        SetUp();
        paths.clear();
        CaptureOutput();
        std::string fatal = Load({c.wad});
        std::string out = CapturedOutput();
        if (c.fatal && c.fatal[0]) {
            EXPECT_NE(fatal.find(c.fatal), std::string::npos) << fatal;
        } else if (c.fatal) {
            EXPECT_EQ(fatal, "");
        }
        if (c.printed) {
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        }
        // Columns are read only when loading finished; after a fatal message the tables need not
        // be complete.
        if (fatal.empty()) {
            EXPECT_NE(out.find("COLORMAP is too short"), std::string::npos);
            TouchEveryColumn();
        }
    }
}

TEST_F(TextureData, MissingTexturesAreFatalAtStartUp) {
    WadWriter w;
    w.add("PNAMES", Pnames({}));
    Open({w});
    // R_LoadGraphics ends the process on an error where R_TryLoadGraphics returns the text, so the
    // call runs in a child process that gtest watches.
    EXPECT_EXIT(R_LoadGraphics(), testing::ExitedWithCode(255), "R_InitTextures: no TEXTURE1 lump");
}

//
// Flats and colormaps.
//
TEST_F(TextureData, FlatsAndTheirFallback) {
    WadWriter w = TextureWad({"PA"}, {{"-", 8, 8, {{0, 0, 0}}}}, {{"PA", SolidPatch(8, 8, 0)}});
    w.add("F_START");
    w.add("FLOOR1", Bytes(FLATSIZE, 1));
    // The fallback flat sits between the two others, so a lookup that falls back gives 1 and
    // cannot be mistaken for a plain default of 0.
    w.add("-NOFLAT-", Bytes(FLATSIZE, 2));
    w.add("FLOOR2", Bytes(FLATSIZE, 3));
    w.add("F_END");
    ASSERT_EQ(Load({w}), "");
    EXPECT_EQ(NumFlats, 3);
    EXPECT_EQ(R_FlatNumForName("floor1"), 0);
    EXPECT_EQ(R_FlatNumForName("FLOOR2"), 2);
    EXPECT_EQ(R_FlatNumForName("NOSUCH"), 1);
    EXPECT_TRUE(W_LumpNameIs(FirstFlat + 2, "FLOOR2"));
    for (int i = 0; i <= NumFlats; i++) EXPECT_EQ(FlatTranslation[i], i);
}

TEST_F(TextureData, AFlatWithoutFallbackIsFatal) {
    WadWriter w = TextureWad({"PA"}, {{"-", 8, 8, {{0, 0, 0}}}}, {{"PA", SolidPatch(8, 8, 0)}});
    w.add("F_START");
    w.add("FLOOR1", Bytes(FLATSIZE, 1));
    w.add("F_END");
    ASSERT_EQ(Load({w}), "");
    // Lump names hold 8 characters, which is why the message shows the long name cut to NOSUCHFL.
    EXPECT_EXIT(R_FlatNumForName("NOSUCHFLATNAME"), testing::ExitedWithCode(255),
                "R_FlatNumForName: NOSUCHFL not found");
}

TEST_F(TextureData, ColormapsRecordsAndLookups) {
    // Static because the global GamePalette points at this data while the engine uses it; the
    // pointer is cleared again at the end of the test.
    static uint32_t colours[256];
    for (int i = 0; i < 256; i++) colours[i] = (uint32_t)(i << 16 | (255 - i) << 8 | 7);
    static Palette palette;
    palette.colours = colours;
    palette.count = 256;
    GamePalette = &palette;

    WadWriter w = TextureWad({"PA"}, {{"-", 8, 8, {{0, 0, 0}}}}, {{"PA", SolidPatch(8, 8, 0)}});
    w.lumps[0].data = Bytes(COLORMAP_SIZE, 9);
    Bytes fog(COLORMAP_SIZE, 200);
    fog[0] = 0;
    w.add("C_START");
    w.add("FOGMAP", fog);
    w.add("SHORTMAP", Bytes(100, 1));
    w.add("BLUEMAP", Bytes(COLORMAP_SIZE, 4));
    w.add("C_END");
    w.add("OTHERMAP", Bytes(COLORMAP_SIZE, 77));
    ASSERT_EQ(Load({w}), "");
    // The base map is number 0 and the three lumps between C_START and C_END follow. SHORTMAP is
    // too short but still takes slot 2, so BLUEMAP is 3; OTHERMAP lies outside the markers and
    // gets no number.
    ASSERT_EQ(ColormapCount, 4);
    EXPECT_EQ((uintptr_t)Colormaps & 255, 0u);
    EXPECT_EQ(Colormaps[5], 9);
    EXPECT_EQ(memcmp(ColormapRecords[0].name, "COLORMAP", 8), 0);

    EXPECT_EQ(R_FindColormap("COLORMAP"), 0u);
    EXPECT_EQ(R_FindColormap("fogmap"), 1u);
    EXPECT_EQ(R_FindColormap("SHORTMAP"), 0u);  // its slot stayed empty
    EXPECT_EQ(R_FindColormap("BLUEMAP"), 3u);
    // WATERMAP gives a colour with the high bit set instead of a colormap number, and the test
    // without colormap lumps gets the same value.
    EXPECT_EQ(R_FindColormap("WATERMAP"), 0x80004FA5u);
    EXPECT_EQ(R_FindColormap("NOSUCH"), 0u);
    EXPECT_EQ(Colormaps[3 * COLORMAP_SIZE + 10], 4);

    // Entry 0 first, then every later entry halves the distance to its colour.
    EXPECT_EQ(R_ColormapColor(0), 0u);
    // Fog starts at colour 0 (red 0, green 255) and moves towards colour 200 (red 200, green 55).
    // Halving rounds down, so red sticks at 199, since (199 + 200) / 2 is 199, while green reaches
    // 55 exactly.
    EXPECT_EQ(R_ColormapColor(1), 0xFF000000u | (199u << 16 | 55u << 8 | 7u));
    EXPECT_EQ(R_ColormapColor(3), 0xFF000000u | colours[4]);
    // Slot 2 is the empty one and 4 lies past the last colormap; both give 0. A value with the
    // high bit set is already a colour and comes back unchanged.
    EXPECT_EQ(R_ColormapColor(2), 0u);
    EXPECT_EQ(R_ColormapColor(4), 0u);
    EXPECT_EQ(R_ColormapColor(0x80102030u), 0x80102030u);

    R_LoadBaseColormap("COLORMAP");  // the same name: nothing happens
    EXPECT_EQ(Colormaps[0], 9);
    // Replaces map 0 in place and records the new name; the lump need not lie between the colormap
    // markers. An unknown name leaves the current map as it is.
    R_LoadBaseColormap("othermap");
    EXPECT_EQ(Colormaps[0], 77);
    EXPECT_EQ(memcmp(ColormapRecords[0].name, "OTHERMAP", 8), 0);
    R_LoadBaseColormap("BLUEMAP");
    EXPECT_EQ(Colormaps[0], 4);
    R_LoadBaseColormap("NOSUCH");
    EXPECT_EQ(Colormaps[0], 4);
    GamePalette = nullptr;
}

TEST_F(TextureData, WithoutColormapLumpsThereIsOneColormap) {
    WadWriter w = TextureWad({"PA"}, {{"-", 8, 8, {{0, 0, 0}}}}, {{"PA", SolidPatch(8, 8, 0)}});
    ASSERT_EQ(Load({w}), "");
    EXPECT_EQ(ColormapCount, 1);
    EXPECT_EQ(R_ColormapColor(1), 0u);
    EXPECT_EQ(R_FindColormap("WATERMAP"), 0x80004FA5u);
}

//
// Sprites.
//
class SpriteData : public TextureData {
protected:
    // Opens the WADs (each a list of sprite lump names between S_START and S_END).
    void OpenSprites(const std::vector<std::vector<std::string>> &files) {
        std::vector<WadWriter> wads;
        for (size_t i = 0; i < files.size(); i++) {
            // Only the first file carries the texture lumps that start-up needs; later files hold
            // sprites alone.
            WadWriter w = i ? WadWriter()
                            : TextureWad({"PA"}, {{"-", 8, 8, {{0, 0, 0}}}}, {{"PA", SolidPatch(8, 8, 0)}});
            w.add("S_START");
            // The patch width grows with the file number, so same-named lumps from different files
            // differ in content.
            for (const std::string &n : files[i]) w.add(n, SolidPatch(4 + (int)i, 4, 0));
            w.add("S_END");
            wads.push_back(w);
        }
        Open(wads);
        ASSERT_EQ(R_TryLoadGraphics(), nullptr);
    }
    // The names list ends with a null pointer. The sprite table gets one slot per name and skins -
    // 1 further slots after them.
    std::string LoadSprites(const char *const *names, int skins = 1) {
        const char *error = R_TryLoadSpriteDefs(names, skins);
        return error ? error : "";
    }
    int Lump(const char *name) { return W_LookupLump(name, ns_sprites); }
};

static const char *const troo[] = {"TROO", "POSS", nullptr};

TEST_F(SpriteData, RotationsAndMirroredLumps) {
    OpenSprites({{"TROOA0", "TROOB1", "TROOB2B8", "TROOB3B7", "TROOB4B6", "TROOB5", "POSSA0"}});
    ASSERT_EQ(LoadSprites(troo, 3), "");
    EXPECT_EQ(NumSprites, 4);  // two names and two skins beyond the first
    ASSERT_EQ(Sprites[0].numframes, 2);
    const SpriteFrame &a = Sprites[0].frames[0], &b = Sprites[0].frames[1];
    EXPECT_EQ(a.rotate, 0);
    for (int r = 0; r < 8; r++) {
        // A lump with rotation 0 serves all eight views unflipped. Patch sizes are not read at
        // this stage, so the widths still hold the marker value.
        EXPECT_EQ(a.lump[r], Lump("TROOA0"));
        EXPECT_EQ(a.flip[r], 0);
        EXPECT_EQ(a.width[r], SPRITEWIDTH_UNCACHED);
    }
    EXPECT_EQ(b.rotate, 1);
    const char *lumps[8] = {"TROOB1", "TROOB2B8", "TROOB3B7", "TROOB4B6",
                            "TROOB5", "TROOB4B6", "TROOB3B7", "TROOB2B8"};
    for (int r = 0; r < 8; r++) {
        EXPECT_EQ(b.lump[r], Lump(lumps[r])) << r;
        // A name such as TROOB2B8 supplies rotation 2 as drawn and rotation 8 mirrored. Array
        // index r is rotation r + 1, so rotations 6 to 8, indices 5 to 7, are the flipped ones.
        EXPECT_EQ(b.flip[r], r >= 5) << r;
    }
    EXPECT_EQ(Sprites[1].numframes, 1);
    EXPECT_EQ(Sprites[2].numframes, 0);  // skin slots stay for the skin code

    // Reads the patch headers and fills in the sizes as fixed-point numbers; the offsets 3 and 7
    // are the ones Patch writes.
    R_CacheSpriteFrames(0);
    EXPECT_EQ(b.width[2], 4 * FRACUNIT);
    EXPECT_EQ(b.leftoffset[2], 3 * FRACUNIT);
    EXPECT_EQ(b.topoffset[2], 7 * FRACUNIT);
}

TEST_F(SpriteData, LaterFilesWinAndFillTheirOwnRotations) {
    OpenSprites({{"TROOA0", "POSSA0"}, {"TROOA3", "POSSA0"}});
    ASSERT_EQ(LoadSprites(troo), "");
    const SpriteFrame &a = Sprites[0].frames[0];
    int early = Lump("TROOA0"), later = Lump("TROOA3");
    EXPECT_EQ(a.rotate, 1);
    // The first file's rotation 0 lump fills all eight views, then TROOA3 from the second file
    // replaces only rotation 3, index 2.
    for (int r = 0; r < 8; r++) EXPECT_EQ(a.lump[r], r == 2 ? later : early) << r;
    // The later of two same-named lumps is the one used.
    EXPECT_EQ(Sprites[1].frames[0].lump[0], W_LookupLump("POSSA0", ns_sprites));
    EXPECT_GT(Sprites[1].frames[0].lump[0], early);
}

TEST_F(SpriteData, BrokenFramesAreFatal) {
    struct Case {
        std::vector<std::string> lumps;
        std::string message;
    };
    // Frame letters run from A to ], so ^ is the first one out of range, and rotations stop at 8.
    // A gap is an error too: with A and C present, B must exist. The name pair after the first is
    // checked in the same way.
    const Case cases[] = {
        {{"TROOA1", "TROOA2"}, "R_InstallSprite: Sprite TROO frame A is missing rotations"},
        {{"TROOA0", "TROOC0"}, "R_InstallSprite: No patches found for TROO frame B"},
        {{"TROO^0"}, "R_InstallSpriteLump: Bad frame characters in lump "},
        {{"TROOA9"}, "R_InstallSpriteLump: Bad frame characters in lump "},
        {{"TROOA0A9"}, "R_InstallSpriteLump: Bad frame characters in lump "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        TearDown();
        SetUp();
        paths.clear();
        OpenSprites({c.lumps});
        // Searching backwards from position 0 matches only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(LoadSprites(troo).rfind(c.message, 0), 0u) << LoadSprites(troo);
    }
    // The WAD of the last case is still open here and triggers the exit.
    EXPECT_EXIT(R_LoadSpriteDefs(troo, 1), testing::ExitedWithCode(255), "Bad frame characters");
}

TEST_F(SpriteData, SkinsInstallThroughTheSameSteps) {
    OpenSprites({{"TROOA0", "PLAYA1", "PLAYA2A8", "PLAYA3A7", "PLAYA4A6", "PLAYA5"}});
    ASSERT_EQ(LoadSprites(troo, 2), "");
    // Skins share one set of scratch frames: clear it, install each lump by frame and rotation,
    // then let R_InstallSprite check the set and store it in a slot. Frame 0 is A, rotations count
    // from 1, and the last argument asks for mirroring. Slot 2 is the first one after the two
    // names.
    R_ClearSpriteFrames();
    R_InstallSpriteLump(Lump("PLAYA1"), 0, 1, false);
    R_InstallSpriteLump(Lump("PLAYA2A8"), 0, 2, false);
    R_InstallSpriteLump(Lump("PLAYA2A8"), 0, 8, true);
    R_InstallSpriteLump(Lump("PLAYA3A7"), 0, 3, false);
    R_InstallSpriteLump(Lump("PLAYA3A7"), 0, 7, true);
    R_InstallSpriteLump(Lump("PLAYA4A6"), 0, 4, false);
    R_InstallSpriteLump(Lump("PLAYA4A6"), 0, 6, true);
    R_InstallSpriteLump(Lump("PLAYA5"), 0, 5, false);
    R_InstallSprite("PLAY", 2);
    ASSERT_EQ(Sprites[2].numframes, 1);
    EXPECT_EQ(Sprites[2].frames[0].rotate, 1);
    EXPECT_EQ(Sprites[2].frames[0].flip[7], 1);
    // Without this clear, the rotations installed above would still be there and the incomplete
    // frame would pass.
    R_ClearSpriteFrames();
    R_InstallSpriteLump(Lump("PLAYA1"), 0, 1, false);
    EXPECT_EXIT(R_InstallSprite("PLAY", 2), testing::ExitedWithCode(255), "frame A is missing rotations");
}

// Every frame the state table uses, with every sprite name the tables know.
TEST_F(SpriteData, TheStateTableFramesLoad) {
    std::vector<std::string> lumps;
    for (int s = 0; s < NUMSPRITES; s++) {
        // Finds the highest frame each sprite needs, with the flag bits masked off. A sprite that
        // no state uses keeps -1 and gets no lumps.
        int top = -1;
        for (int i = 0; i < NUMSTATES; i++)
            if (States[i].sprite == s) top = std::max(top, States[i].frame & FF_FRAMEMASK);
        for (int f = 0; f <= top; f++) lumps.push_back(std::string(SpriteNames[s]) + char('A' + f) + "0");
    }
    OpenSprites({lumps});
    ASSERT_EQ(LoadSprites(SpriteNames), "");
    EXPECT_EQ(NumSprites, NUMSPRITES);
    // Frame 28 is 'A' + 28, the character ], which makes 29 frames.
    EXPECT_EQ(Sprites[SPR_VILE].numframes, 29);  // the healing frames reach ']'
    for (int i = 0; i < NUMSTATES; i++)
        EXPECT_LT(States[i].frame & FF_FRAMEMASK, Sprites[States[i].sprite].numframes) << i;
}

// The generated base data file loads: every texture column reads inside its buffer, and
// every frame of the state table is a sprite frame with all its rotations.
TEST_F(SpriteData, TheSampleDataLoads) {
    std::string sample = DataPath("sample.wad"), own = DataPath("velka.wad");
    const char *files[] = {own.c_str(), sample.c_str(), nullptr};
    // These files already exist, so the test mounts them directly instead of going through Open.
    W_InitMultipleFiles(files);
    const char *error = R_TryLoadGraphics();
    ASSERT_EQ(error, nullptr) << error;
    EXPECT_GT(NumTextures, 1);
    EXPECT_GT(NumFlats, 0);
    for (int t = 0; t < NumTextures; t++)
        for (int x = 0; x < Textures[t]->width; x++) TouchColumn(R_TextureColumn(t, x), DrawHeightMask);
    error = R_TryLoadSpriteDefs(SpriteNames, 1);
    ASSERT_EQ(error, nullptr) << error;
    for (int i = 1; i < NUMSTATES; i++)
        EXPECT_LT(States[i].frame & FF_FRAMEMASK, Sprites[States[i].sprite].numframes) << "state " << i;
    // Reads the patch headers behind the installed frames, which loading the definitions alone
    // does not do.
    for (int s = 0; s < NumSprites; s++) R_CacheSpriteFrames(s);
}

// After a level is loaded its flats and the sprites of its map objects are in memory.
class Precache : public TextureData {
protected:
    // Opens the level as a demo would, so that loading itself precaches nothing, unless precache.
    void OpenLevel(bool precache = false) {
        std::string path = WriteMiniGame(dir, {R"(
map MAP01
format classic
sector a floor 0 ceiling 128 floorflat FLOOR1 ceilingflat CEIL1 walls WALL1
  loop 0 0  0 256  256 256  256 0
thing 64 64 type 1 angle 90
thing 128 128 type 3001 flags 7
)"});
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .args = {"velka"},
                                 .cvars = true,
                                 .files = {path},
                                 .palette = true,
                                 .graphics = true,
                                 .sprites = true}));
        // Demo playback turns precaching off, so the flag is set while the level opens and cleared
        // afterwards for the caller.
        DemoPlayback = !precache;
        P_OpenMap("MAP01", 0);
        DemoPlayback = false;
    }
    // Frame 0's width keeps its marker value until the sprite's patches have been read.
    static bool Cached(int sprite) { return Sprites[sprite].frames[0].width[0] != SPRITEWIDTH_UNCACHED; }
};

TEST_F(Precache, TheLevelsFlatsAndSpritesAreLoaded) {
    OpenLevel();
    int floor = R_FlatNumForName("FLOOR1"), unused = R_FlatNumForName("-NOFLAT-");
    // Freeing the lump empties its cache entry, so a filled entry after R_PrecacheMap shows that
    // this call read the flat.
    if (lumpcache[FirstFlat + floor]) Z_Free(lumpcache[FirstFlat + floor]);  // whatever loading read
    ASSERT_FALSE(Cached(SPR_TROO));
    R_PrecacheMap();
    EXPECT_NE(lumpcache[FirstFlat + floor], nullptr);
    EXPECT_EQ(lumpcache[FirstFlat + unused], nullptr);
    EXPECT_TRUE(Cached(SPR_TROO));
    // The level holds no object using this sprite, so it must stay unread, like the unused flat
    // above.
    EXPECT_FALSE(Cached(SPR_BON1));
    EXPECT_EQ(Sprites[SPR_TROO].frames[0].width[3], 16 * FRACUNIT);
}

TEST_F(Precache, LoadingALevelPrecachesIt) {
    OpenLevel(true);
    EXPECT_TRUE(Cached(SPR_TROO));
    EXPECT_FALSE(Cached(SPR_BON1));
    EXPECT_NE(lumpcache[FirstFlat + R_FlatNumForName("FLOOR1")], nullptr);
}

TEST_F(Precache, NothingDuringDemoPlayback) {
    OpenLevel();
    // Set again because OpenLevel clears the flag before returning; it is reset at the end because
    // it is a global.
    DemoPlayback = true;
    R_PrecacheMap();
    EXPECT_FALSE(Cached(SPR_TROO));
    DemoPlayback = false;
}
