// Screen drawing: picture checking and placement, drawing modes, blocks, fills, text, wrapping and the console font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "d_iwad.h"
#include "d_main.h"
#include "r_main.h"
#include "hu_font.h"
#include "i_system.h"
#include "i_video.h"
#include "m_argv.h"
#include "p_maputl.h"
#include "p_setup.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// A picture from a pixel function; -1 is transparent. Opaque runs become posts.
static std::vector<uint8_t> MakePatch(int width, int height, int left, int top,
                                      std::function<int(int, int)> pixel) {
    std::vector<uint8_t> out;
    PutLE16(out, width);
    PutLE16(out, height);
    PutLE16(out, left);
    PutLE16(out, top);
    std::vector<uint8_t> columns;
    for (int x = 0; x < width; x++) {
        PutLE32(out, 0);  // filled in below
        std::vector<uint8_t> col;
        for (int y = 0; y < height;) {
            if (pixel(x, y) < 0) {
                y++;
                continue;
            }
            int start = y;
            while (y < height && pixel(x, y) >= 0) y++;
            col.push_back((uint8_t)start);
            col.push_back((uint8_t)(y - start));
            col.push_back(0);
            for (int r = start; r < y; r++) col.push_back((uint8_t)pixel(x, r));
            col.push_back(0);
        }
        col.push_back(255);
        columns.insert(columns.end(), col.begin(), col.end());
    }
    size_t pos = 8 + 4 * (size_t)width;
    for (int x = 0, at = 0; x < width; x++) {
        int32_t ofs = (int32_t)(pos + at);
        memcpy(&out[8 + 4 * x], &ofs, 4);
        // walk this column's bytes to find the next one
        int p = at;
        while (columns[p] != 255) p += columns[p + 1] + 4;
        at = p + 1;
    }
    out.insert(out.end(), columns.begin(), columns.end());
    return out;
}

static std::vector<uint8_t> Solid(int w, int h, int left, int top, int colour) {
    return MakePatch(w, h, left, top, [colour](int, int) { return colour; });
}

// A grey ramp: colour i is (i, i, i).
static std::vector<uint8_t> GreyPalette() {
    std::vector<uint8_t> p;
    for (int i = 0; i < 256; i++) p.insert(p.end(), {(uint8_t)i, (uint8_t)i, (uint8_t)i});
    return p;
}

struct Video : testing::Test {
    std::string dir;
    void SetUp() override {
        StartEngine({.zone = 16 << 20, .headless = true});
        dir = MakeTempDir();
    }
    // Opens a WAD of these lumps plus a grey PLAYPAL, the text colours and a font whose
    // glyphs are 6x7 blocks of colour 1.
    void OpenWad(WadWriter w = {}) {
        w.add("PLAYPAL", GreyPalette());
        static const char *cr[] = {"CRBRICK", "CRTAN",   "CRGRAY",   "CRGREEN",  "CRBROWN", "CRGOLD",
                                   "CRRED",   "CRBLUE2", "CRORANGE", "CRYELLOW", "CRBLUE"};
        for (int i = 0; i < 11; i++) {
            std::vector<uint8_t> t(256);
            for (int c = 0; c < 256; c++) t[c] = (uint8_t)c;
            t[1] = (uint8_t)(100 + i);
            w.add(cr[i], t);
        }
        for (int c = '!'; c <= '_'; c++) {
            char name[16];
            snprintf(name, sizeof(name), "STCFN%03d", c);
            w.add(name, Solid(6, 7, 0, 0, 1));
        }
        ASSERT_TRUE(w.write(dir + "v.wad"));
        ASSERT_TRUE(
            StartEngine({.zone = 16 << 20, .headless = true, .files = {dir + "v.wad"}, .palette = true}));
        V_BuildBlendTables();
        V_InitTextColors();
        HU_LoadFont();
    }
    void Screen320() {
        ASSERT_TRUE(V_AllocCanvas(&Screen, 320, 200, 8));
        V_LockCanvas(&Screen);
        memset(Screen.buffer, 0, (size_t)Screen.pitch * 200);
    }
    static int Pixel(const Canvas *c, int x, int y) { return c->buffer[y * c->pitch + x]; }
    static int Count(const Canvas *c, int colour) {
        int n = 0;
        for (int y = 0; y < c->height; y++)
            for (int x = 0; x < c->width; x++) n += Pixel(c, x, y) == colour;
        return n;
    }
};

TEST_F(Video, PatchesAtTheCanvasEdgesAreDrawnWholeOrNotAtAll) {
    Screen320();
    struct Case {
        int x, y, left, top;
        bool drawn;
    } cases[] = {
        {0, 0, 0, 0, true},   {312, 192, 0, 0, true}, {313, 0, 0, 0, false},     {0, 193, 0, 0, false},
        {-1, 0, 0, 0, false}, {0, -1, 0, 0, false},   {0, 0, 1, 0, false},       {1, 1, 1, 1, true},
        {0, 0, 0, 1, false},  {320, 200, 8, 8, true}, {160, 100, -152, 0, true}, {160, 100, -153, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " offsets " << c.left << "," << c.top);
        std::vector<uint8_t> p = Solid(8, 8, c.left, c.top, 7);
        ASSERT_TRUE(V_CheckPatch(p.data(), p.size()));
        memset(Screen.buffer, 0, (size_t)Screen.pitch * 200);
        V_DrawWrapper(DM_NORMAL, c.x, c.y, &Screen, (const Patch *)p.data());
        EXPECT_EQ(Count(&Screen, 7), c.drawn ? 64 : 0);
        if (c.drawn) {
            EXPECT_EQ(Pixel(&Screen, c.x - c.left, c.y - c.top), 7);
        }
    }
}

TEST_F(Video, ScaledPatchesKeepTheWholePictureTest) {
    ASSERT_TRUE(V_AllocCanvas(&Screen, 640, 400, 8));
    V_LockCanvas(&Screen);
    UiScaleX = UiScaleY = 2;
    memset(Screen.buffer, 0, (size_t)Screen.pitch * 400);
    std::vector<uint8_t> p = Solid(8, 8, 4, 4, 9);
    const Patch *patch = (const Patch *)p.data();
    V_DrawPatchFactor(DM_NORMAL, 8, 8, &Screen, patch);  // offsets scale too: top-left at (0, 0)
    EXPECT_EQ(Count(&Screen, 9), 256);
    EXPECT_EQ(Pixel(&Screen, 0, 0), 9);
    EXPECT_EQ(Pixel(&Screen, 15, 15), 9);
    memset(Screen.buffer, 0, (size_t)Screen.pitch * 400);
    V_DrawPatchFactor(DM_NORMAL, 7, 8, &Screen, patch);  // one pixel off the left edge
    EXPECT_EQ(Count(&Screen, 9), 0);
    // Centred: the 320x200 layout magnified about the screen centre.
    V_DrawPatchCentered(DM_NORMAL, 164, 104, &Screen, patch);
    EXPECT_EQ(Pixel(&Screen, 320, 200), 9);
    EXPECT_EQ(Pixel(&Screen, 319, 200), 0);
    EXPECT_EQ(Count(&Screen, 9), 256);
}

TEST_F(Video, VirtualPatchesStretchTheLayoutToTheCanvas) {
    ASSERT_TRUE(V_AllocCanvas(&Screen, 640, 480, 8));
    V_LockCanvas(&Screen);
    memset(Screen.buffer, 0, (size_t)Screen.pitch * 480);
    std::vector<uint8_t> p = Solid(10, 10, 0, 0, 9);
    V_DrawPatchVirtual(DM_NORMAL, 10, 10, &Screen, (const Patch *)p.data());
    EXPECT_EQ(Count(&Screen, 9), 20 * 24);
    EXPECT_EQ(Pixel(&Screen, 20, 24), 9);
    EXPECT_EQ(Pixel(&Screen, 39, 47), 9);
    EXPECT_EQ(Pixel(&Screen, 40, 47), 0);
}

TEST_F(Video, FlippedPatchesMirrorColumns) {
    Screen320();
    std::vector<uint8_t> p = MakePatch(4, 2, 0, 0, [](int x, int) { return 10 + x; });
    V_DrawPatchFlipped(100, 50, &Screen, (const Patch *)p.data());
    for (int x = 0; x < 4; x++) EXPECT_EQ(Pixel(&Screen, 100 + x, 50), 13 - x);
}

TEST_F(Video, AFullScreenPictureCoversEveryPixelOfALargerScreen) {
    OpenWad();
    ASSERT_TRUE(V_AllocCanvas(&Screen, 1280, 1024, 8));
    V_LockCanvas(&Screen);
    memset(Screen.buffer, 0, (size_t)Screen.pitch * 1024);
    // Posts split at every row multiple of 7.
    std::vector<uint8_t> p = MakePatch(320, 200, 0, 0, [](int, int y) { return 1 + y % 7; });
    V_DrawSWrapper(DM_NORMAL, 0, 0, &Screen, (const Patch *)p.data(), 1280, 1024);
    EXPECT_EQ(Count(&Screen, 0), 0);
}

TEST_F(Video, MalformedPicturesAreRejected) {
    std::vector<uint8_t> good = MakePatch(3, 5, 0, 0, [](int x, int y) { return (x + y) % 2 ? 4 : -1; });
    ASSERT_TRUE(V_CheckPatch(good.data(), good.size()));
    auto with = [&](std::function<void(std::vector<uint8_t> &)> f) {
        std::vector<uint8_t> p = good;
        f(p);
        return p;
    };
    auto setcol = [](std::vector<uint8_t> &p, int c, int32_t v) { memcpy(&p[8 + 4 * c], &v, 4); };
    int32_t col0;
    memcpy(&col0, &good[8], 4);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"zero width", with([](auto &p) { p[0] = p[1] = 0; })},
        {"negative height", with([](auto &p) { p[2] = 0xff, p[3] = 0xff; })},
        {"huge width", with([](auto &p) { p[0] = 0xff, p[1] = 0x7f; })},
        {"column table cut", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
        {"column outside", with([&](auto &p) { setcol(p, 1, (int32_t)p.size()); })},
        {"negative column", with([&](auto &p) { setcol(p, 2, -4); })},
        {"post below the height", with([&](auto &p) { p[col0] = 4, p[col0 + 1] = 2; })},
        {"post past the end", with([&](auto &p) { p[2] = 255, p[3] = 0, p[col0] = 0, p[col0 + 1] = 250; })},
        {"no terminator", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const Case &c : cases) EXPECT_FALSE(V_CheckPatch(c.bytes.data(), c.bytes.size())) << c.what;

    // Through the lump cache a bad picture is missing, and says so at developer level.
    WadWriter w;
    w.add("GOOD", good);
    w.add("BAD", cases[8].bytes);
    OpenWad(w);
    DeveloperMode = true;
    CaptureOutput();
    EXPECT_NE(V_CachePatchName("GOOD", PU_CACHE), nullptr);
    EXPECT_EQ(V_CachePatchName("BAD", PU_CACHE), nullptr);
    EXPECT_EQ(V_CachePatchName("BAD", PU_CACHE), nullptr);
    EXPECT_EQ(V_CachePatchName("NOSUCH", PU_CACHE), nullptr);
    std::string out = CapturedOutput();
    EXPECT_EQ(out, "V_CachePatch: BAD is not a valid picture\n");
    Screen320();
    V_DrawWrapper(DM_NORMAL, 10, 10, &Screen, V_CachePatchName("BAD", PU_CACHE));
    EXPECT_EQ(Count(&Screen, 0), 320 * 200);
}

TEST_F(Video, DrawingModesOnAnEightBitCanvas) {
    OpenWad();
    Screen320();
    std::vector<uint8_t> p = Solid(2, 2, 0, 0, 1);
    const Patch *patch = (const Patch *)p.data();
    memset(Screen.buffer, 200, (size_t)Screen.pitch * 200);
    TextColorTable = V_TextColor(3);
    V_FillColor = 50;
    struct Case {
        int mode, lo, hi;
    } cases[] = {
        {DM_NORMAL, 1, 1},
        {DM_TRANSLUCENT, 96, 104},        // halfway between 1 and 200
        {DM_TRANSLATED, 103, 103},        // colour 3 maps 1 to 103
        {DM_TRANSTRANSLUCENT, 147, 155},  // halfway between 103 and 200
        {DM_FILL, 50, 50},
        {DM_SHADED, 121, 129},  // halfway between 50 and 200
    };
    for (const Case &c : cases) {
        int x = 10 + c.mode * 4;
        V_DrawWrapper(c.mode, x, 10, &Screen, patch);
        EXPECT_GE(Pixel(&Screen, x + 1, 11), c.lo) << "mode " << c.mode;
        EXPECT_LE(Pixel(&Screen, x + 1, 11), c.hi) << "mode " << c.mode;
    }
}

TEST_F(Video, ThirtyTwoBitCanvasesUseThePaletteColours) {
    OpenWad();
    Canvas c = {};
    ASSERT_TRUE(V_AllocCanvas(&c, 64, 64, 32));
    V_LockCanvas(&c);
    std::vector<uint8_t> p = Solid(2, 2, 0, 0, 0x40);
    V_FillArea(0, 0, 64, 64, &c, 0x00202020);
    V_DrawWrapper(DM_NORMAL, 0, 0, &c, (const Patch *)p.data());
    V_DrawWrapper(DM_TRANSLUCENT, 4, 0, &c, (const Patch *)p.data());
    const uint32_t *px = (const uint32_t *)c.buffer;
    EXPECT_EQ(px[0], 0x00404040u);
    EXPECT_EQ(px[4], 0x00303030u);
    EXPECT_EQ(px[8], 0x00202020u);

    // 8-bit to 32-bit through the palette, scaled by two.
    Canvas src = {};
    ASSERT_TRUE(V_AllocCanvas(&src, 2, 1, 8));
    V_LockCanvas(&src);
    src.buffer[0] = 0x11;
    src.buffer[1] = 0x22;
    V_UnlockCanvas(&src);
    EXPECT_TRUE(V_Blit(&src, 0, 0, 2, 1, &c, 10, 10, 4, 2));
    const uint32_t *row = (const uint32_t *)(c.buffer + 10 * c.pitch);
    EXPECT_EQ(row[10], 0x00111111u);
    EXPECT_EQ(row[11], 0x00111111u);
    EXPECT_EQ(row[12], 0x00222222u);
    EXPECT_EQ(row[13], 0x00222222u);
    EXPECT_EQ(((const uint32_t *)(c.buffer + 11 * c.pitch))[13], 0x00222222u);
    EXPECT_EQ(src.lockcount, 0);
    V_FreeCanvas(&src);
    EXPECT_FALSE(V_Blit(&src, 0, 0, 2, 1, &c, 0, 0, 2, 1));  // no surface: nothing copied
    V_FreeCanvas(&c);
}

TEST_F(Video, BlocksFillsAndFlats) {
    Screen320();
    byte block[6] = {1, 2, 3, 4, 5, 6};
    V_DrawBlock(317, 198, &Screen, 3, 2, block);
    byte back[6] = {};
    V_GetBlock(317, 198, &Screen, 3, 2, back);
    EXPECT_EQ(memcmp(block, back, 6), 0);
    EXPECT_EQ(Pixel(&Screen, 319, 199), 6);

    V_CopyRect(317, 198, &Screen, 3, 2, 0, 0, &Screen);
    EXPECT_EQ(Pixel(&Screen, 0, 0), 1);
    EXPECT_EQ(Pixel(&Screen, 2, 1), 6);
    EXPECT_EQ(Pixel(&Screen, 3, 0), 0);
    memset(Screen.buffer, 0, 8);
    memset(Screen.buffer + Screen.pitch, 0, 8);

    V_FillArea(-10, -10, 5, 3, &Screen, 9);  // clipped to the canvas
    EXPECT_EQ(Count(&Screen, 9), 15);

    std::vector<byte> flat(4096);
    for (int i = 0; i < 4096; i++) flat[i] = (byte)(i & 63);  // column number
    V_TileFlat(100, 20, 200, 30, &Screen, flat.data());
    EXPECT_EQ(Pixel(&Screen, 100, 25), 0);
    EXPECT_EQ(Pixel(&Screen, 163, 25), 63);
    EXPECT_EQ(Pixel(&Screen, 164, 25), 0);
    EXPECT_EQ(Pixel(&Screen, 200, 25), 0);  // right edge excluded
}

TEST_F(Video, RectanglesOutsideTheirCanvasAreFatal) {
    Screen320();
    byte block[4] = {};
    EXPECT_EXIT(V_DrawBlock(319, 0, &Screen, 2, 2, block), testing::ExitedWithCode(255), "Bad V_DrawBlock");
    EXPECT_EXIT(V_GetBlock(0, -1, &Screen, 2, 2, block), testing::ExitedWithCode(255), "Bad V_GetBlock");
    EXPECT_EXIT(V_CopyRect(0, 0, &Screen, 10, 10, 315, 0, &Screen), testing::ExitedWithCode(255),
                "Bad V_CopyRect");
}

TEST_F(Video, DimmingBlendsTowardTheDimColour) {
    OpenWad();
    Screen320();
    C_AssignCVar("dimcolor", "ff ff ff");
    C_AssignCVar("dimamount", "0.5");
    V_DimCanvas(&Screen);
    EXPECT_GE(Pixel(&Screen, 5, 5), 119);
    EXPECT_LE(Pixel(&Screen, 5, 5), 136);
    C_AssignCVar("dimamount", "3");
    memset(Screen.buffer, 0, (size_t)Screen.pitch * 200);
    V_DimCanvas(&Screen);
    EXPECT_STREQ(C_LookupCVar("dimamount")->text, "1");
    EXPECT_GE(Pixel(&Screen, 5, 5), 248);
}

TEST_F(Video, HudTextFollowsColourCodes) {
    OpenWad();
    Screen320();
    struct Case {
        int colour;
        std::string text;
        std::vector<int> glyphs;  // colour of each drawn glyph, 0 where none is drawn
    } cases[] = {
        {12, "AB", {106, 106}},
        {-3, "A", {106}},
        {4,
         "A\x8a"
         "CBC",
         {104, 102, 102}},
        {4,
         "A\x8a"
         "cB",
         {104, 102}},
        {4, "A\x8a+B\x8a-C", {104, 103, 104}},
        {0, "\x8a+A", {108}},
        {4, "A\x8a", {104, 0}},
        {4,
         "A\x8az"
         "B",
         {104, 104}},  // unknown code letters are ignored
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        memset(Screen.buffer, 0, (size_t)Screen.pitch * 200);
        V_DrawHudText(c.colour, 10, 10, c.text.c_str());
        for (size_t i = 0; i < c.glyphs.size(); i++)
            EXPECT_EQ(Pixel(&Screen, 10 + 6 * (int)i, 10), c.glyphs[i]) << i;
    }
}

TEST_F(Video, HudTextStopsAtTheRightEdgeAndWrapsAtNewlines) {
    OpenWad();
    Screen320();
    // 52 glyphs of 6 end at 312; the 53rd would end at 318 and still fits; the 54th does not.
    std::string line(54, 'X');
    V_DrawHudText(0, 0, 0, line.c_str());
    EXPECT_EQ(Pixel(&Screen, 317, 0), 100);
    EXPECT_EQ(Pixel(&Screen, 318, 0), 0);
    // A space (no glyph) near the edge still advances: nothing more fits after it.
    memset(Screen.buffer, 0, (size_t)Screen.pitch * 200);
    V_DrawHudText(0, 306, 0, "X X");
    EXPECT_EQ(Pixel(&Screen, 306, 0), 100);
    EXPECT_EQ(Count(&Screen, 100), 42);
    memset(Screen.buffer, 0, (size_t)Screen.pitch * 200);
    V_DrawHudText(0, 20, 30, "X\nX");
    EXPECT_EQ(Pixel(&Screen, 20, 39), 100);
    EXPECT_EQ(Pixel(&Screen, 26, 30), 0);
}

TEST_F(Video, TextWidthAndWrapping) {
    OpenWad();
    EXPECT_EQ(V_TextWidth("AB"), 12);
    EXPECT_EQ(V_TextWidth("A b"), 16);  // lower case uses the capital's glyph; space is 4
    EXPECT_EQ(V_TextWidth("\x8a"
                          "CA"),
              6);
    EXPECT_EQ(V_TextWidth("\xc1"), 6);  // taken modulo 128
    EXPECT_EQ(V_TextWidth("~"), 4);
    struct Case {
        int maxwidth;
        const char *text;
        std::vector<std::string> lines;
    } cases[] = {
        {60, "", {}},
        {60, "   ", {}},
        {60, "HELLO", {"HELLO"}},
        {40, "HELLO WORLD", {"HELLO", "WORLD"}},
        {40, "HELLO    WORLD  ", {"HELLO", "WORLD"}},
        {30, "ABCDEFGHIJ", {"ABCDE", "FGHIJ"}},  // a long word breaks where it overflows
        {40, "AB ABCDEFGHIJ", {"AB", "ABCDEF", "GHIJ"}},
        {60, "ONE\nTWO", {"ONE", "TWO"}},
        {60, "ONE\n\nTWO", {"ONE", "", "TWO"}},
        {40, "HELLO \nWORLD", {"HELLO", "WORLD"}},
        {30, "HELLO \nWORLD", {"HELLO", "WORLD"}},  // the break takes the newline with it
        {60,
         "\x8a"
         "CRED TEXT",
         {"\x8a"
          "CRED TEXT"}},        // colour codes are kept, not measured
        {3, "AB", {"A", "B"}},  // wider than the line: one character each
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TextLine *wrapped = V_WrapText(c.maxwidth, c.text);
        std::vector<std::string> got;
        for (TextLine *l = wrapped; l->width != -1; l++) {
            got.push_back(l->text);
            EXPECT_EQ(l->width, V_TextWidth(l->text));
        }
        EXPECT_EQ(got, c.lines);
        V_FreeWrappedText(wrapped);
    }
}

TEST_F(Video, ConsoleFontKeepsTheBackgroundWhereTheGlyphIsClear) {
    // CONCHARS: character n's cell is filled with colour n except its top-left pixel, left in the key colour.
    WadWriter w;
    w.add("CONCHARS", MakePatch(128, 128, 0, 0, [](int x, int y) {
              int n = (y / 8) * 16 + x / 8;
              return x % 8 == 0 && y % 8 == 0 ? 247 : (n == 247 ? 1 : n);
          }));
    OpenWad(w);
    V_InitConsoleFont(247);
    EXPECT_EQ(ConsoleFont['A'][0][0], 0);
    EXPECT_EQ(ConsoleFont['A'][0][8], 0xFF);
    EXPECT_EQ(ConsoleFont['A'][0][1], 'A');
    EXPECT_EQ(ConsoleFont['A'][0][9], 0);
    Screen320();
    memset(Screen.buffer, 9, (size_t)Screen.pitch * 200);
    V_DrawConsoleChars(10, 20, "AB", 2);  // x rounds down to 8
    EXPECT_EQ(Pixel(&Screen, 8, 20), 9);
    EXPECT_EQ(Pixel(&Screen, 9, 20), 'A');
    EXPECT_EQ(Pixel(&Screen, 17, 27), 'B');
    V_DrawConsoleChars(-12, 40, "CDE", 3);  // C and D are left of the screen
    EXPECT_EQ(Pixel(&Screen, 5, 40), 'E');
    V_DrawConsoleChars(0, 193, "F", 1);   // below the last whole row
    V_DrawConsoleChars(316, 60, "G", 1);  // would pass the right edge
    EXPECT_EQ(Count(&Screen, 'F') + Count(&Screen, 'G'), 0);
}

TEST_F(Video, ViewBorderTilesAroundTheViewAndFramesIt) {
    WadWriter w;
    w.add("F_START");
    w.add("BFLAT", std::vector<uint8_t>(4096, 50));
    w.add("F_END");
    static const char *names[8] = {"brdr_tl", "brdr_t",  "brdr_tr", "brdr_l",
                                   "brdr_r",  "brdr_bl", "brdr_b",  "brdr_br"};
    for (int i = 0; i < 8; i++) w.add(names[i], Solid(8, 8, 0, 0, i + 1));
    OpenWad(w);
    static const ViewBorder border = {8,        8,        names[0], names[1], names[2],
                                      names[3], names[4], names[5], names[6], names[7]};
    GameInfo.borderflat = "BFLAT";
    GameInfo.border = &border;
    Screen320();
    V_DrawViewBorder(168, 16, 16, 288, 120);
    struct Probe {
        int x, y, colour;
    } probes[] = {
        {0, 0, 50},   {8, 8, 1},     {16, 8, 2},  {296, 8, 2},  {304, 8, 3},   {8, 16, 4},
        {8, 128, 4},  {304, 16, 5},  {8, 136, 6}, {16, 136, 7}, {304, 136, 8}, {312, 100, 50},
        {0, 167, 50}, {100, 100, 0}, {16, 16, 0}, {0, 168, 0},
    };
    for (const Probe &p : probes) EXPECT_EQ(Pixel(&Screen, p.x, p.y), p.colour) << p.x << "," << p.y;

    memset(Screen.buffer, 0, (size_t)Screen.pitch * 200);
    V_DrawTopBorder(16, 16, 288);
    EXPECT_EQ(Pixel(&Screen, 0, 33), 50);
    EXPECT_EQ(Pixel(&Screen, 0, 34), 0);
    EXPECT_EQ(Pixel(&Screen, 8, 8), 1);
    EXPECT_EQ(Pixel(&Screen, 100, 8), 2);
    EXPECT_EQ(Pixel(&Screen, 8, 39), 4);
    EXPECT_EQ(Pixel(&Screen, 304, 8), 3);
}

// The pause picture: only while paused without a menu, centred, 4 pixels below the view's top.
TEST_F(Video, ThePausePictureShowsWhilePausedWithoutAMenu) {
    WadWriter w;
    w.add("M_PAUSE", Solid(40, 10, 0, 0, 7));
    OpenWad(w);
    Screen320();
    ViewWindowY = 20;
    struct Case {
        bool paused, menu;
        int pixels;
    } cases[] = {{false, false, 0}, {true, true, 0}, {true, false, 400}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.paused << c.menu);
        memset(Screen.buffer, 0, (size_t)Screen.pitch * 200);
        Paused = c.paused;
        MenuActive = c.menu;
        D_DrawPausePicture();
        EXPECT_EQ(Count(&Screen, 7), c.pixels);
    }
    EXPECT_EQ(Pixel(&Screen, 140, 24), 7);
    EXPECT_EQ(Pixel(&Screen, 179, 33), 7);
    EXPECT_EQ(Pixel(&Screen, 139, 24), 0);
    EXPECT_EQ(Pixel(&Screen, 140, 23), 0);
    Paused = MenuActive = false;
}

//
// The screen around the view in a running level.
//

// A shot of MAP01 at a view size, after the console was dropped and raised again and a message
// was shown on the notify lines until it expired, or after the same time of plain play.
static std::vector<byte> ShotAfterConsole(const std::string &dir, int blocks, bool console, int *w, int *h) {
    std::string shot = dir + (console ? "/console" : "/plain") + std::to_string(blocks) + ".pcx";
    std::vector<std::string> args = {"-iwad",
                                     DataPath("sample.wad"),
                                     "-config",
                                     dir + "/velka.cfg",
                                     "+screenblocks",
                                     std::to_string(blocks),
                                     "+map",
                                     "MAP01",
                                     "+set",
                                     "con_notifytime",
                                     "1",
                                     "+wait",
                                     "10"};
    if (console)
        args.insert(args.end(),
                    {"+toggleconsole", "+wait", "30", "+toggleconsole", "+wait", "30", "+echo",
                     "A MESSAGE WIDE ENOUGH TO REACH OVER THE BORDER ON THE LEFT", "+wait", "70"});
    else args.insert(args.end(), {"+wait", "130"});
    args.insert(args.end(), {"+screenshot", shot, "+quit"});
    RunResult r = RunVelka(args, 60, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadShot(shot, w, h);
}

// Nothing that covered the screen around the view is left there: the border of a reduced view
// and the rows under the view look the same whether the console was dropped and raised and a
// message shown over the border or not (the status bar's face, which looks around, aside).
TEST(ViewBorderProgram, TheConsoleAndMessagesLeaveNoTrailAroundTheView) {
    std::string dir = MakeTempDir();
    struct Case {
        int blocks, left, top, right, bottom;  // the view window at 320x200
    } cases[] = {{10, 0, 0, 320, 168}, {7, 48, 28, 272, 140}};
    for (const Case &c : cases) {
        SCOPED_TRACE("screenblocks " + std::to_string(c.blocks));
        int w = 0, h = 0, w2 = 0, h2 = 0;
        std::vector<byte> console = ShotAfterConsole(dir, c.blocks, true, &w, &h);
        std::vector<byte> plain = ShotAfterConsole(dir, c.blocks, false, &w2, &h2);
        ASSERT_EQ(w * 1000 + h, 320200);
        ASSERT_EQ(w2 * 1000 + h2, 320200);
        int around = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) continue;
                if (y >= 168 && x >= 143 && x < 177) continue;  // the face
                around++;
                ASSERT_EQ(console[(size_t)y * w + x], plain[(size_t)y * w + x]) << x << "," << y;
            }
        EXPECT_GE(around, 320 * 28);
    }
}

//
// Today's screens: the view at 1920x1080, 2560x1440 and 3840x2160.
//

// The whole screen rendered from a viewpoint at a size, the view covering the screen; fill
// first colours every pixel, so that two fills show what nothing drew.
static std::vector<byte> LargeView(int width, int height, Fixed x, Fixed y, Fixed z, Angle angle, byte fill) {
    if (Screen.width != width || Screen.height != height) {
        V_UnlockCanvas(&Screen);
        EXPECT_TRUE(V_AllocCanvas(&Screen, width, height, 8));
    }
    V_LockCanvas(&Screen);
    for (int row = 0; row < height; row++)
        memset(Screen.buffer + (size_t)row * Screen.pitch, fill, (size_t)width);
    R_PrepareViewPoint(x, y, z, angle, 0);
    R_RenderView();
    std::vector<byte> pixels((size_t)width * height);
    for (int row = 0; row < height; row++)
        memcpy(&pixels[(size_t)row * width], Screen.buffer + (size_t)row * Screen.pitch, (size_t)width);
    V_UnlockCanvas(&Screen);
    return pixels;
}

// The share of the small frame's pixels that one of the four pixels of their place in the frame of
// twice the size repeats.
static double SharedWithTwiceTheSize(const std::vector<byte> &small, const std::vector<byte> &large,
                                     int width, int height) {
    size_t same = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            byte p = small[(size_t)y * width + x];
            const byte *q = &large[(size_t)(2 * y) * 2 * width + 2 * x];
            same += p == q[0] || p == q[1] || p == q[2 * width] || p == q[2 * width + 1];
        }
    return (double)same / ((double)width * height);
}

static size_t Differences(const std::vector<byte> &a, const std::vector<byte> &b) {
    size_t n = a.size() == b.size() ? 0 : a.size() + b.size();
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
    return n;
}

struct LargeViewpoint {
    Fixed x, y, z;
    Angle angle;
};

// Each map's first player start in four directions, and a place 17 units in front of the first
// long one-sided wall, facing it: the nearest a player comes to a wall.
static std::vector<LargeViewpoint> LargeViewpoints() {
    std::vector<LargeViewpoint> v;
    const MapThing &start = playerstarts[0];
    Fixed x = start.x << FRACBITS, y = start.y << FRACBITS;
    Fixed z = P_SubsectorAt(x, y)->sector->floorheight + 41 * FRACUNIT;
    for (int d = 0; d < 4; d++) v.push_back({x, y, z, ((Angle)(start.angle / 45) << 29) + (Angle)d * ANG90});
    for (int i = 0; i < numlines; i++) {
        const Line &l = lines[i];
        double dx = (double)l.dx / FRACUNIT, dy = (double)l.dy / FRACUNIT,
               length = std::sqrt(dx * dx + dy * dy);
        if (l.backsector || length < 96) continue;
        // The front is on the right of the line's direction.
        double nx = dy / length, ny = -dx / length;
        Fixed px = l.v1->x + (Fixed)((dx / 2 + nx * 17) * FRACUNIT),
              py = l.v1->y + (Fixed)((dy / 2 + ny * 17) * FRACUNIT);
        const Sector *s = P_SubsectorAt(px, py)->sector;
        if (s != l.frontsector || s->ceilingheight - s->floorheight < 64 * FRACUNIT) continue;
        Angle facing = M_AngleOfDelta((Fixed)(-nx * FRACUNIT), (Fixed)(-ny * FRACUNIT));
        v.push_back({px, py, s->floorheight + 41 * FRACUNIT, facing});
        break;
    }
    return v;
}

TEST(LargeScreens, ViewsAtTwiceTheSizeRepeatTheSmallerOnesAndLeaveNoHoles) {
    ASSERT_TRUE(StartEngine({.zone = 128 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad"), DataPath("gen/samplemaps.wad")},
                             .palette = true,
                             .width = 1920,
                             .height = 1080,
                             .sprites = true}));
    R_RequestViewSize(12);
    for (const char *map : {"MAP01", "MAP02"}) {
        P_OpenMap(map, 0);
        std::vector<LargeViewpoint> views = LargeViewpoints();
        ASSERT_EQ(views.size(), 5u) << map;
        for (size_t i = 0; i < views.size(); i++) {
            SCOPED_TRACE(std::string(map) + " view " + std::to_string(i));
            const LargeViewpoint &v = views[i];
            std::vector<byte> small = LargeView(1920, 1080, v.x, v.y, v.z, v.angle, 0);
            std::vector<byte> large = LargeView(3840, 2160, v.x, v.y, v.z, v.angle, 0);
            EXPECT_EQ(MaxWallScale, 135 * FRACUNIT);
            // Twice the size sees the same picture in twice the detail, the nearest wall too.
            EXPECT_GE(SharedWithTwiceTheSize(small, large, 1920, 1080), 0.85);
            EXPECT_EQ(Differences(large, LargeView(3840, 2160, v.x, v.y, v.z, v.angle, 255)), 0u);
            EXPECT_EQ(Differences(small, LargeView(1920, 1080, v.x, v.y, v.z, v.angle, 255)), 0u);
            EXPECT_EQ(MaxWallScale, (Fixed)((int64_t)64 * FRACUNIT * 1080 / 1024));
            // Every column and row is drawn, to the right edge of the wide views.
            for (auto [w, h] : {std::pair{2560, 1440}, {4096, 2400}, {1280, 720}})
                EXPECT_EQ(Differences(LargeView(w, h, v.x, v.y, v.z, v.angle, 0),
                                      LargeView(w, h, v.x, v.y, v.z, v.angle, 255)),
                          0u)
                    << w << "x" << h;
        }
    }
}

// The program at today's sizes: 1920x1080, 3840x2160 with the status bar unscaled and stretched,
// 2560x1440, then 320x200 again, against a run that stays at 320x200. A timed demo runs one tic a
// frame, so the two runs show the same tics. The frame after the journey is the frame of the run
// that never left (the messages are off: a new mode clears them), and the status bar is the
// classic 320x32 panel at every size, centred as it is or stretched over the screen width.
TEST(LargeScreensProgram, ModesGoUpAndDownAndTheStatusBarKeepsItsScale) {
    std::string dir = MakeTempDir();
    std::vector<std::string> common = {"-iwad", DataPath("sample.wad"), "-timedemo", "DEMO1",
                                       "+show_messages 0"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), common.begin(), common.end());
        args.push_back("+quit");
        RunResult r = RunVelka(args, 120, dir);
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    };
    // The same tics in both runs, the first shot after the start-up wipe.
    auto journey = [](const char *prefix, std::vector<std::vector<std::string>> changes) {
        std::vector<std::string> args;
        const char *waits[] = {"40", "10", "10", "5", "5"};
        for (int k = 0; k < 5; k++) {
            if (!changes.empty()) args.insert(args.end(), changes[k].begin(), changes[k].end());
            args.insert(args.end(), {"+wait", waits[k],
                                     "+screenshot " + std::string(prefix) + std::to_string(k) + ".pcx"});
        }
        return args;
    };
    std::vector<std::string> args = journey("a", {});
    args.insert(args.begin(), {"-width", "320", "-height", "200"});
    run(args);
    args = journey("b", {{},
                         {"+vid_setmode 3840 2160"},
                         {"+st_scale 1"},
                         {"+st_scale 0", "+vid_setmode 2560 1440"},
                         {"+vid_setmode 320 200"}});
    args.insert(args.begin(), {"-width", "1920", "-height", "1080"});
    RunResult r = run(args);
    EXPECT_NE(r.output.find("Resolution: 1920 x 1080 (INDEX8)"), std::string::npos) << r.output;
    struct Shot {
        std::string name;
        int width, height;
        std::vector<byte> pixels;
    };
    std::vector<Shot> a, b = {{"b0.pcx", 1920, 1080, {}},
                              {"b1.pcx", 3840, 2160, {}},
                              {"b2.pcx", 3840, 2160, {}},
                              {"b3.pcx", 2560, 1440, {}},
                              {"b4.pcx", 320, 200, {}}};
    for (int k = 0; k < 5; k++) a.push_back({"a" + std::to_string(k) + ".pcx", 320, 200, {}});
    for (std::vector<Shot> *shots : {&a, &b})
        for (Shot &s : *shots) {
            int w = 0, h = 0;
            s.pixels = ReadShot(dir + s.name, &w, &h);
            ASSERT_EQ(w * 10000 + h, s.width * 10000 + s.height) << s.name;
        }
    EXPECT_EQ(Differences(a[4].pixels, b[4].pixels), 0u) << "320x200 after the larger modes";

    // The panel's pixel (x, y) in each shot: centred and unscaled, or stretched (the third).
    auto panel = [](const Shot &s, bool stretched, int x, int y) {
        if (!stretched) return s.pixels[(size_t)(s.height - 32 + y) * s.width + (s.width - 320) / 2 + x];
        int barheight = s.height * 32 / 200, top = s.height - barheight;
        int sx = (2 * x + 1) * s.width / 640, sy = top + (2 * y + 1) * barheight / 64;
        return s.pixels[(size_t)sy * s.width + sx];
    };
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(b[k].name);
        int same = 0, compared = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 320; x++) {
                if (x >= 143 && x < 177) continue;  // the face looks around
                compared++;
                same += panel(b[k], k == 2, x, y) == panel(a[k], false, x, y);
            }
        if (k == 2) EXPECT_GE(same, compared * 95 / 100);
        else EXPECT_EQ(same, compared);
    }
}
