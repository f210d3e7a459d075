// Palette: colour parsing and names, nearest colours, gamma, blends, light tables, sector colormaps, commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// A palette spread over the colour cube: 8 reds x 8 greens x 4 blues, all distinct.
static uint32_t CubeColour(int i) {
    int r = (i & 7) * 36, g = ((i >> 3) & 7) * 36, b = (i >> 6) * 85;
    return (uint32_t)(r << 16 | g << 8 | b);
}

static const char *const kColourNames =
    "! X11 colour names\n"
    "255 250 250\t\tsnow\n"
    "248 248 255\t\tghost white\n"
    "  0   0 128\t\tNavy\r\n"
    "not a colour line\n"
    "12 34\t\ttwo numbers\n"
    "99999999999999999999 0 7\t\tbig red\n"
    "0 255 0\t\tx;set injected 1\n"
    "1 2 3 \t\ttrailing   \n"
    "9 9 9\t\tlast";

struct PaletteTest : testing::Test {
    std::string dir;
    void SetUp() override {
        StartEngine({.zone = 8 << 20});
        dir = MakeTempDir();
    }
    void Load(bool names = true, int colours = 256, uint32_t (*colour)(int) = CubeColour) {
        WadWriter w;
        std::vector<uint8_t> pal;
        for (int i = 0; i < colours; i++) {
            uint32_t c = colour(i);
            pal.push_back((uint8_t)(c >> 16));
            pal.push_back((uint8_t)(c >> 8));
            pal.push_back((uint8_t)c);
        }
        for (int i = 0; i < 768 * 13 && colours == 256; i++)
            pal.push_back(0xee);  // further palettes are ignored
        w.add("PLAYPAL", pal);
        if (names) w.add("X11R6RGB", std::string(kColourNames));
        ASSERT_TRUE(w.write(dir + "pal.wad"));
        ASSERT_TRUE(StartEngine({.zone = 8 << 20, .files = {dir + "pal.wad"}, .palette = true}));
    }
    static int Nearest(uint32_t c) {
        return V_NearestColor(GamePalette->colours, (int)(c >> 16 & 255), (int)(c >> 8 & 255), (int)(c & 255),
                              256);
    }
};

TEST(ColourText, HexadecimalTriples) {
    struct Case {
        const char *text;
        uint32_t colour;
    } cases[] = {
        {"ff d7 00", 0xffd700},
        {"f", 0xff0000},                  // one digit repeats to ffff; missing tokens read 0
        {"ab", 0xab0000},                 // abab
        {"abc 12", 0xab1200},             // abca, 1212
        {"12345 6789 abcdef", 0x1267ab},  // only the first four characters count
        {"  ff\t00\n80  ", 0xff0080},
        {"ffff ffff ffff ffff", 0xffffff},
        {"zz 0x -1", 0x000000},  // no hexadecimal digits: black
        {"1f2", 0x1f0000},       // 1f21
        {"fz", 0x000000},        // fzfz reads as f: the digits before the first non-digit
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(V_ParseColor(nullptr, c.text), c.colour);
    }
    EXPECT_EQ(V_ParseColor(nullptr, nullptr), 0u);
}

TEST(ColourText, NamesInTheColourDatabase) {
    struct Case {
        const char *name;
        bool found;
        int r, g, b;
    } cases[] = {
        {"snow", true, 255, 250, 250},
        {"GHOST WHITE", true, 248, 248, 255},
        {"navy", true, 0, 0, 128},
        {"big red", true, 255, 0, 7},  // components saturate
        {"trailing", true, 1, 2, 3},
        {"last", true, 9, 9, 9},  // no newline at the end
        {"two numbers", false, 0, 0, 0},
        {"ghost", false, 0, 0, 0},
        {"! X11 colour names", false, 0, 0, 0},  // the first line is a header
        {"", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int rgb[3] = {-1, -1, -1};
        EXPECT_EQ(V_FindColorName(kColourNames, strlen(kColourNames), c.name, rgb), c.found);
        if (c.found) {
            EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{c.r, c.g, c.b}));
        }
    }
    // A buffer cut in the middle of a line is read only up to its length.
    int rgb[3];
    std::string cut = "header\n1 2 3 abcdef";
    EXPECT_FALSE(V_FindColorName(cut.data(), cut.size() - 3, "abcdef", rgb));
    EXPECT_TRUE(V_FindColorName(cut.data(), cut.size() - 3, "abc", rgb));
}

TEST(ColourText, NearestColourPrefersTheLowerIndexOnTies) {
    const uint32_t colours[] = {0x102030, 0x808080, 0xff0000, 0x808080, 0x7f7f7f, 0x818181};
    EXPECT_EQ(V_NearestColor(colours, 0x80, 0x80, 0x80, 6), 1);
    EXPECT_EQ(V_NearestColor(colours, 0x80, 0x80, 0x81, 6), 1);  // 1 and 5 are equally far
    EXPECT_EQ(V_NearestColor(colours, 0x7f, 0x7f, 0x7f, 6), 4);  // exact match
    EXPECT_EQ(V_NearestColor(colours, 250, 10, 10, 6), 2);
    EXPECT_EQ(V_NearestColor(colours, -6, -6, -6, 6), 0);  // below black still matches
    EXPECT_EQ(V_NearestColor(colours + 3, 0, 0, 0, 1), 0);
}

TEST_F(PaletteTest, NamedColoursComeFromTheLump) {
    Load();
    char *s = V_ColorNameToString("Ghost White");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "f8f8 f8f8 ffff");
    EXPECT_EQ(V_ParseColor(nullptr, s), 0xf8f8ffu);
    EXPECT_EQ(V_ParseColor(GamePalette, s), (uint32_t)Nearest(0xf8f8ff));
    free(s);
    EXPECT_EQ(V_ColorNameToString("no such colour"), nullptr);
    EXPECT_EQ(V_ParseColorOrName("navy"), 0x000080u);
    EXPECT_EQ(V_ParseColorOrName("80 40 20"), 0x804020u);
}

TEST_F(PaletteTest, MissingColourDatabaseFallsBackToHexadecimal) {
    Load(false);
    CaptureOutput();
    EXPECT_EQ(V_ColorNameToString("snow"), nullptr);
    EXPECT_EQ(V_ParseColorOrName("ff 80 00"), 0xff8000u);
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("X11R6RGB lump not found\n"), std::string::npos);
}

TEST_F(PaletteTest, GammaRampAndCorrectedColours) {
    Load();
    for (int i = 0; i < 256; i++) ASSERT_EQ(GammaRamp[i], i);
    EXPECT_EQ(V_Palette32, GamePalette->corrected);
    EXPECT_EQ(GamePalette->corrected[77], GamePalette->colours[77]);

    C_ExecuteText("gamma 2");
    EXPECT_EQ(GammaRamp[0], 0);
    EXPECT_EQ(GammaRamp[64], 127);  // 255 * sqrt(64 / 255)
    EXPECT_EQ(GammaRamp[255], 255);
    uint32_t c = GamePalette->colours[9];  // (36, 36, 0)
    EXPECT_EQ(GamePalette->corrected[9],
              (uint32_t)(GammaRamp[c >> 16] << 16 | GammaRamp[(c >> 8) & 255] << 8));
    EXPECT_EQ(V_ScreenPalette()[9], GamePalette->corrected[9]);

    // Zero, negative and non-numbers mean 1, and the cvar says so.
    for (const char *bad : {"0", "-3", "nonsense"}) {
        SCOPED_TRACE(bad);
        C_ExecuteText("gamma 2");
        C_AssignCVar("gamma", bad);
        EXPECT_STREQ(C_LookupCVar("gamma")->text, "1");
        EXPECT_EQ(GammaRamp[64], 64);
    }
}

TEST_F(PaletteTest, ScreenBlendMovesTheShownColours) {
    Load();
    const uint32_t *shown = V_ScreenPalette();
    EXPECT_EQ(shown[100], GamePalette->corrected[100]);
    V_ApplyScreenBlend(255, 0, 0, 128);
    for (int i : {0, 37, 100, 255}) {
        SCOPED_TRACE(i);
        uint32_t c = GamePalette->corrected[i];
        int r = (int)(c >> 16), g = (int)(c >> 8 & 255), b = (int)(c & 255);
        // c + floor(amount * (t - c) / 256), rounding toward minus infinity.
        int er = r + (int)floor(128.0 * (255 - r) / 256), eg = g + (int)floor(128.0 * -g / 256),
            eb = b + (int)floor(128.0 * -b / 256);
        EXPECT_EQ(shown[i], (uint32_t)(er << 16 | eg << 8 | eb));
    }
    V_ApplyScreenBlend(0, 0, 0, 0);
    EXPECT_EQ(shown[100], GamePalette->corrected[100]);
    uint32_t before[256];
    memcpy(before, shown, sizeof(before));
    V_ApplyScreenBlend(0, 0, 0, 0);
    V_ApplyScreenBlend(40, 50, 60, 0);  // no amount now or before: nothing to do
    EXPECT_EQ(memcmp(before, shown, sizeof(before)), 0);
    V_ApplyScreenBlend(1000, -5, 0, 9999);  // out-of-range values are clamped
    EXPECT_EQ(shown[0], 0xff0000u);
}

TEST_F(PaletteTest, LightTablesFadeAndInvert) {
    Load();
    const byte *maps = GamePalette->colormaps;
    EXPECT_EQ((uintptr_t)maps & 255, 0u);
    for (int i = 0; i < 256; i++) ASSERT_EQ(maps[i], i) << "table 0 is the palette itself";
    EXPECT_EQ(maps[31 * 256 + 255], Nearest(0x070707));  // 248/256 of the way to black
    EXPECT_EQ(maps[INVERSECOLORMAP * 256 + 0], 255);     // black turns white
    EXPECT_EQ(maps[INVERSECOLORMAP * 256 + 255], 0);     // white gives a little below 0: black
    EXPECT_EQ(DefaultColormap.maps, maps);
    EXPECT_EQ(DefaultColormap.color, 0xffffffu);

    C_ExecuteText("testfade \"ff 00 00\"");
    EXPECT_EQ(FadeColor, 0xff0000u);
    EXPECT_EQ(DefaultColormap.fade, 0xff0000u);
    EXPECT_EQ(maps[31 * 256 + 0], Nearest(0xf70000));
    EXPECT_EQ(maps[16 * 256 + 0], Nearest(0x7f0000));

    C_ExecuteText("testcolor \"00 ff 00\"");  // green light: red and blue go
    EXPECT_EQ(maps[0 * 256 + 255], Nearest(0x00fc00));
}

TEST_F(PaletteTest, TrueColourLightTablesHoldColours) {
    Load();
    V_DisplayBits = 32;
    C_ExecuteText("gamma 2");
    const uint32_t *maps = (const uint32_t *)GamePalette->colormaps;
    for (int i = 0; i < 256; i++) ASSERT_EQ(maps[i], GamePalette->corrected[i]) << i;
    uint32_t c = GamePalette->corrected[255];  // toward black by 248/256
    uint32_t r = c >> 16, g = c >> 8 & 255, b = c & 255;
    EXPECT_EQ(maps[31 * 256 + 255], (r - ((248 * r + 255) >> 8)) << 16 | (g - ((248 * g + 255) >> 8)) << 8 |
                                        (b - ((248 * b + 255) >> 8)));
    EXPECT_EQ(maps[INVERSECOLORMAP * 256 + 0], 0xffffffu);
    EXPECT_EQ(maps[INVERSECOLORMAP * 256 + 255], 0u);  // clamped at black

    // The 3D view is drawn in 8 bits on every display: its tables stay palette indices, in a
    // block of their own that no rebuild of the display's colour tables overwrites.
    const byte *view = DefaultColormap.maps;
    EXPECT_NE((const void *)view, (const void *)maps);
    for (int i = 0; i < 256; i++) ASSERT_EQ(view[i], i) << "table 0 is the palette itself";
    EXPECT_EQ(view[31 * 256 + 255], Nearest(0x070707));
    EXPECT_EQ(view[INVERSECOLORMAP * 256 + 0], 255);
    V_ApplyScreenBlend(255, 0, 0, 128);
    C_ExecuteText("gamma 1.5");
    EXPECT_EQ(DefaultColormap.maps, view);
    EXPECT_EQ(view[31 * 256 + 255], Nearest(0x070707));
    EXPECT_EQ(maps[0], GamePalette->corrected[0]);  // the display's tables follow the gamma
    SectorColormap *red = V_GetSectorColormap(255, 0, 0, 0, 0, 0);
    EXPECT_EQ(red->maps[255], Nearest(0xff0000));
}

TEST_F(PaletteTest, TestColorOnATrueColourDisplayLightsBothKindsOfTables) {
    Load();
    V_DisplayBits = 32;  // no rebuild yet: the display's tables are made where they belong
    C_ExecuteText("testcolor \"00 ff 00\"");
    const uint32_t *maps = (const uint32_t *)GamePalette->colormaps;
    EXPECT_NE((const void *)maps, (const void *)GamePalette->lighttables);
    EXPECT_EQ(maps[255], GamePalette->corrected[255] & 0x00ff00);
    EXPECT_EQ(GamePalette->lighttables[255], Nearest(0x00fc00));
    EXPECT_EQ(DefaultColormap.maps, GamePalette->lighttables);
}

TEST_F(PaletteTest, BlendTablesMixTwoColours) {
    Load();
    V_BuildBlendTables();
    EXPECT_EQ(Rgb15Inverse[0], 0);
    EXPECT_EQ(Rgb15Inverse[0x7fff], 255);
    EXPECT_EQ(Rgb15Inverse[(31 << 10) | (0 << 5) | 15], Nearest(0xff007b));  // 15 * 8 + 15 / 4 = 123
    uint32_t c = GamePalette->colours[201];
    EXPECT_EQ(BlendLevels[64][201], ((c >> 16) * 4) << 20 | ((c & 255) * 4) << 10 | ((c >> 8 & 255) * 4));
    EXPECT_EQ(BlendLevels[0][201], 0u);
    // Half of black and half of a colour is its half-bright neighbour.
    for (int i : {7, 63, 200, 255}) {
        SCOPED_TRACE(i);
        uint32_t col = GamePalette->colours[i];
        int r = (int)(col >> 16) / 2, g = (int)(col >> 8 & 255) / 2, b = (int)(col & 255) / 2;
        int r5 = r >> 3, g5 = g >> 3, b5 = b >> 3;
        EXPECT_EQ(V_BlendedIndex(BlendLevels[32][i] + BlendLevels[32][0]),
                  Rgb15Inverse[r5 << 10 | g5 << 5 | b5]);
    }
    uint32_t full = GamePalette->colours[77];
    EXPECT_EQ(V_BlendedIndex(BlendLevels[64][77] + BlendLevels[0][3]),
              Rgb15Inverse[(full >> 19 & 31) << 10 | (full >> 11 & 31) << 5 | (full >> 3 & 31)]);
}

// Few distinct channel values, so many colours share their red and many are equal.
static uint32_t ClumpyColour(int i) {
    uint32_t x = (uint32_t)i * 2654435761u;
    int r = (int)(x >> 29) * 36, g = (int)(x >> 26 & 7) * 36, b = (int)(x >> 23 & 3) * 85;
    return (uint32_t)(r << 16 | g << 8 | b);
}

TEST_F(PaletteTest, TablesAgreeWithTheNearestColourSearch) {
    Load(true, 256, ClumpyColour);
    V_BuildBlendTables();
    const uint32_t *pal = GamePalette->colours;
    for (int i = 0; i < 32768; i++) {
        int r = i >> 10, g = i >> 5 & 31, b = i & 31;
        ASSERT_EQ(Rgb15Inverse[i], V_NearestColor(pal, r * 8 + r / 4, g * 8 + g / 4, b * 8 + b / 4, 256))
            << i;
    }
    SectorColormap *cm = V_GetSectorColormap(200, 100, 255, 30, 60, 90);
    for (int n = 0; n < NUMCOLORMAPS; n++) {
        for (int i = 0; i < 256; i++) {
            uint32_t c = pal[i];
            int r = (int)(c >> 16), g = (int)(c >> 8 & 255), b = (int)(c & 255);
            r += (8 * n * (30 - r)) >> 8;
            g += (8 * n * (60 - g)) >> 8;
            b += (8 * n * (90 - b)) >> 8;
            ASSERT_EQ(cm->maps[n * 256 + i], V_NearestColor(pal, r * 200 / 255, g * 100 / 255, b, 256))
                << "table " << n << " colour " << i;
        }
    }
}

TEST_F(PaletteTest, SectorColormapsAreSharedAndGoWithTheLevel) {
    Load();
    EXPECT_EQ(V_GetSectorColormap(255, 255, 255, 0, 0, 0), &DefaultColormap);
    SectorColormap *blue = V_GetSectorColormap(0, 0, 255, 0, 0, 0);
    ASSERT_NE(blue, &DefaultColormap);
    EXPECT_EQ((uintptr_t)blue->maps & 255, 0u);
    EXPECT_EQ(Z_GetTag(blue), PU_LEVEL);
    EXPECT_EQ(blue->maps[0 * 256 + 255], Nearest(0x0000ff));
    EXPECT_EQ(blue->maps[31 * 256 + 255], Nearest(0x000007));
    SectorColormap *fog = V_GetSectorColormap(255, 255, 255, 0x80, 0x80, 0x80);
    EXPECT_NE(fog, blue);
    EXPECT_EQ(V_GetSectorColormap(0, 0, 255, 0, 0, 0), blue);
    EXPECT_EQ(V_GetSectorColormap(255, 255, 255, 0x80, 0x80, 0x80), fog);
    EXPECT_EQ(fog->maps[16 * 256 + 0], Nearest(0x404040));

    // The level goes: the list ends at the game palette's entry again.
    Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1);
    EXPECT_EQ(DefaultColormap.next, nullptr);
    SectorColormap *again = V_GetSectorColormap(0, 0, 255, 0, 0, 0);
    EXPECT_EQ(again->next, nullptr);
    EXPECT_EQ(again->maps[0 * 256 + 255], Nearest(0x0000ff));
}

TEST_F(PaletteTest, TranslationsRemapTheGreenRamp) {
    Load();
    for (int t = 0; t < NUMTRANSLATIONS; t++) {
        for (int i = 0; i < 256; i++) {
            int expect = i;
            if (t >= TRANSLATION_FIXED0 && t < TRANSLATION_FIXED0 + 3 && i >= 112 && i < 128)
                expect = (i & 15) | (0x60 - 0x20 * (t - TRANSLATION_FIXED0));
            ASSERT_EQ(V_Translation(t)[i], expect) << "table " << t << " index " << i;
        }
    }
    V_MakePlayerColors(3, 0x40cf00);
    const byte *table = V_Translation(TRANSLATION_PLAYER0 + 3);
    EXPECT_EQ(table[111], 111);
    EXPECT_EQ(table[128], 128);
    // Hue 101 degrees, saturation 1 - 0.23, value 0.81 + 0.1 at the top of the ramp.
    EXPECT_EQ(table[112], Nearest(0x6ce835));
    // The ramp gets darker toward its end.
    uint32_t first = GamePalette->colours[table[112]], last = GamePalette->colours[table[127]];
    EXPECT_GT((first >> 8) & 255, (last >> 8) & 255);
    V_MakePlayerColors(8, 0xffffff);  // no such player: nothing happens
    V_MakePlayerColors(-1, 0xffffff);
    EXPECT_EQ(V_Translation(TRANSLATION_FIXED0)[0], 0);
}

TEST_F(PaletteTest, CommandsCheckTheirArguments) {
    Load();
    CaptureOutput();
    C_ExecuteText("testblend red; testfade; testcolor; setcolor color");
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("testblend <color> <amount>\n"), std::string::npos);
    EXPECT_NE(out.find("testfade <color>\n"), std::string::npos);
    EXPECT_NE(out.find("testcolor <color>\n"), std::string::npos);
    EXPECT_NE(out.find("Usage: setcolor <cvar> <color>\n"), std::string::npos);

    C_ExecuteText("testblend navy 0.5");
    EXPECT_EQ(std::vector<float>(ViewBlend, ViewBlend + 4), (std::vector<float>{0, 0, 128 / 255.0f, 0.5f}));
    C_ExecuteText("testblend \"ff ff ff\" 7");
    EXPECT_EQ(ViewBlend[3], 1.0f);
    C_ExecuteText("testblend snow -2");
    EXPECT_EQ(ViewBlend[3], 0.0f);
}

TEST_F(PaletteTest, SetColorStoresTheColourAndRunsNothing) {
    Load();
    C_CreateCVar("color", "40 cf 00", CVAR_ARCHIVE);
    C_ExecuteText("setcolor color ghost white");
    EXPECT_STREQ(C_LookupCVar("color")->text, "f8f8 f8f8 ffff");
    C_ExecuteText("setcolor color no such colour");
    EXPECT_STREQ(C_LookupCVar("color")->text, "f8f8 f8f8 ffff");

    // Neither the cvar name nor the colour name is ever read as command text.
    C_ExecuteText("setcolor \"x;set injected 1\" snow");
    C_ExecuteText("setcolor \"y\\\" \\\"z\" snow");
    C_ExecuteText("setcolor made \"x;set injected 1\"");
    EXPECT_EQ(C_LookupCVar("injected"), nullptr);
    ASSERT_NE(C_LookupCVar("x;set injected 1"), nullptr);
    EXPECT_STREQ(C_LookupCVar("x;set injected 1")->text, "ffff fafa fafa");
    ASSERT_NE(C_LookupCVar("made"), nullptr);
    EXPECT_STREQ(C_LookupCVar("made")->text, "0000 ffff 0000");
    EXPECT_TRUE(C_LookupCVar("made")->flags & CVAR_AUTO);
}

TEST_F(PaletteTest, ShortOrMissingPalettes) {
    EXPECT_EQ(V_LoadGamePalette("PLAYPAL"), nullptr) << "no WAD open";
    Load(true, 10);
    EXPECT_EQ(GamePalette->count, 256);
    EXPECT_EQ(GamePalette->colours[9], CubeColour(9));
    EXPECT_EQ(GamePalette->colours[10], 0u);
    EXPECT_EQ(GamePalette->colours[255], 0u);
    EXPECT_EQ(V_LoadGamePalette("NOSUCH"), nullptr);
}

TEST(PaletteProgram, GammaAndColoursAtStartUp) {
    std::string dir = MakeTempDir();
    WadWriter w;
    std::vector<uint8_t> pal;
    for (int i = 0; i < 768; i++) pal.push_back((uint8_t)(i / 3));
    w.add("PLAYPAL", pal);
    w.add("X11R6RGB", std::string(kColourNames));
    ASSERT_TRUE(w.write(dir + "pal.wad"));
    RunResult r = RunVelka({"-file", dir + "pal.wad", "+set", "gamma", "-2", "+get", "gamma", "+setcolor",
                            "color", "ghost", "white", "+get", "color", "+testfade", "navy", "+quit"},
                           10, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\"gamma\" is \"1\"\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"color\" is \"f8f8 f8f8 ffff\"\n"), std::string::npos) << r.output;
}

//
// Pictures drawn in another palette.
//
static std::vector<uint8_t> PaletteBytes(uint32_t (*colour)(int), int count = 256) {
    std::vector<uint8_t> pal;
    for (int i = 0; i < count; i++) {
        uint32_t c = colour(i);
        pal.insert(pal.end(), {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c});
    }
    return pal;
}

static uint32_t ReversedCube(int i) { return CubeColour(255 - i); }

TEST(PictureMaps, NearestColoursBothWays) {
    std::vector<uint8_t> game = PaletteBytes(CubeColour), own = PaletteBytes(ReversedCube);
    uint8_t maps[512];
    ASSERT_TRUE(V_MakePictureMaps(own.data(), 768, game.data(), 768, maps));
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(maps[i], 255 - i) << i;
        EXPECT_EQ(maps[256 + i], 255 - i) << i;
    }
    // The same colours, or the first of them, need no maps; nor does an empty palette.
    memset(maps, 7, sizeof(maps));
    EXPECT_FALSE(V_MakePictureMaps(game.data(), 768, game.data(), 768, maps));
    EXPECT_FALSE(V_MakePictureMaps(game.data(), 48, game.data(), 768, maps));
    EXPECT_FALSE(V_MakePictureMaps(own.data(), 2, game.data(), 768, maps));
    EXPECT_EQ(maps[0], 7);
    // Sixteen own colours: the other indices stay; a game colour goes to the nearest of the sixteen.
    ASSERT_TRUE(V_MakePictureMaps(own.data(), 48, game.data(), 768, maps));
    for (int i = 0; i < 16; i++) EXPECT_EQ(maps[i], 255 - i);
    for (int i = 16; i < 256; i++) EXPECT_EQ(maps[i], i);
    for (int c = 0; c < 256; c++) EXPECT_LT(maps[256 + c], 16);
}

// A patch whose two columns share their posts, a column whose offset lies past the end and a
// post that runs past the end: every pixel and pad inside the lump is translated exactly once,
// nothing else changes, nothing outside is touched (AddressSanitizer watches the copy's end).
TEST(PictureMaps, PatchPostsAreTranslatedOnceAndInsideTheLump) {
    uint8_t maps[512];
    for (int i = 0; i < 256; i++) maps[i] = (uint8_t)(i + 1), maps[256 + i] = (uint8_t)(i - 1);
    std::vector<uint8_t> p;
    PutLE16(p, 4);
    PutLE16(p, 3);
    PutLE16(p, 0);
    PutLE16(p, 0);
    PutLE32(p, 24);                                                   // column 0
    PutLE32(p, 24);                                                   // column 1 shares it
    PutLE32(p, 100000);                                               // column 2 lies outside
    PutLE32(p, 31);                                                   // column 3: a post longer than the lump
    for (int v : {0, 2, 10, 20, 21, 30, 0xff}) PutU8(p, (uint8_t)v);  // offset 24
    for (int v : {1, 200, 40, 41}) PutU8(p, (uint8_t)v);              // offset 31, cut short
    std::vector<uint8_t> before = p;
    uint8_t *copy = (uint8_t *)malloc(p.size());
    memcpy(copy, p.data(), p.size());
    V_TranslatePicture(copy, p.size(), PIC_PATCH, maps);
    for (size_t i = 0; i < p.size(); i++) {
        bool pixel = (i >= 26 && i <= 29) || i >= 33;
        EXPECT_EQ(copy[i], pixel ? (uint8_t)(before[i] + 1) : before[i]) << i;
    }
    free(copy);
    // Headers too short to hold their own offsets.
    for (size_t len : {0, 3, 8, 11}) {
        uint8_t *cut = (uint8_t *)malloc(len ? len : 1);
        memcpy(cut, p.data(), len);
        V_TranslatePicture(cut, len, PIC_PATCH, maps);
        EXPECT_EQ(memcmp(cut, p.data(), len), 0);
        free(cut);
    }
}

// Raw pictures change byte by byte; a colour table now reads a game colour and gives the game colour
// nearest to what it gave for the nearest own colour.
TEST(PictureMaps, RawPicturesAndColourTables) {
    std::vector<uint8_t> game = PaletteBytes(CubeColour), own = PaletteBytes(ReversedCube);
    uint8_t maps[512];
    ASSERT_TRUE(V_MakePictureMaps(own.data(), 768, game.data(), 768, maps));
    std::vector<uint8_t> raw = {0, 1, 2, 255};
    V_TranslatePicture(raw.data(), raw.size(), PIC_RAW, maps);
    EXPECT_EQ(raw, (std::vector<uint8_t>{255, 254, 253, 0}));
    std::vector<uint8_t> tables(512 + 7);
    for (int i = 0; i < 256; i++) tables[(size_t)i] = (uint8_t)(i + 1), tables[256 + (size_t)i] = 9;
    V_TranslatePicture(tables.data(), tables.size(), PIC_COLORTABLE, maps);
    // Own colour 255 - c is game colour c; the table gives own colour 256 - c, which is game colour c - 1.
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(tables[(size_t)c], (uint8_t)(c - 1)) << c;
        EXPECT_EQ(tables[256 + (size_t)c], 246) << c;
    }
    for (int k = 0; k < 7; k++) EXPECT_EQ(tables[512 + (size_t)k], 0);  // no whole table
}

// Through the WAD system: the pictures of a file that names its own palette reach the cache in the
// game's colours, once per read, and again after the cache let them go; a file without its own
// palette, or with the game's, is read as it is.
TEST(PictureMaps, TheCacheTranslatesTheFilesThatNameTheirPalette) {
    StartEngine({.zone = 8 << 20});
    std::string dir = MakeTempDir();
    WadWriter game, reversed, same;
    game.add("PLAYPAL", PaletteBytes(CubeColour));
    game.add("GAMEPIC", std::vector<uint8_t>{1, 2, 3});
    reversed.add("FILEPAL", PaletteBytes(ReversedCube));
    reversed.add("OWNPIC", std::vector<uint8_t>{1, 2, 3});
    same.add("FILEPAL", PaletteBytes(CubeColour));
    same.add("SAMEPIC", std::vector<uint8_t>{1, 2, 3});
    ASSERT_TRUE(game.write(dir + "/game.wad") && reversed.write(dir + "/own.wad") &&
                same.write(dir + "/same.wad"));
    ASSERT_TRUE(
        StartEngine({.zone = 8 << 20, .files = {dir + "/game.wad", dir + "/own.wad", dir + "/same.wad"}}));
    auto read = [](const char *name) {
        const uint8_t *d = (const uint8_t *)W_CachePicture(W_CheckNumForName(name), PU_CACHE, PIC_RAW);
        return std::vector<uint8_t>(d, d + 3);
    };
    const std::vector<uint8_t> plain = {1, 2, 3}, translated = {254, 253, 252};
    EXPECT_EQ(read("GAMEPIC"), plain);
    EXPECT_EQ(read("SAMEPIC"), plain);
    EXPECT_EQ(read("OWNPIC"), translated);
    EXPECT_EQ(read("OWNPIC"), translated);  // once
    int lump = W_CheckNumForName("OWNPIC");
    Z_Free(lumpcache[lump]);
    ASSERT_EQ(lumpcache[lump], nullptr);
    EXPECT_EQ(read("OWNPIC"), translated);
    EXPECT_EQ(W_LumpFile(lump), 1);
    EXPECT_EQ(W_FindLumpInFile("FILEPAL", 1), W_CheckNumForName("FILEPAL") - 2);
    EXPECT_EQ(W_FindLumpInFile("GAMEPIC", 1), -1);
}
