// Display output: start-up modes, fallbacks, the vid_* commands, the palette queue and the headless frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_main.h"
#include "i_system.h"
#include "platform/i_platform.h"
#include "i_video.h"
#include "m_argv.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// Checks the display code by starting it, changing modes and reading back globals, console output
// and pixels. The fixtures write a small wad whose palette maps index i to grey i, so a pixel read
// back tells which index was drawn, and then start the engine on it, either headless or with a
// real SDL window. Tests set cvars first, because the start-up helper reads them together with the
// arguments when it rebuilds the screen. Later changes go through a request that takes effect only
// when it is applied, and a frame is drawn between locking the canvas and presenting it.
static std::vector<uint8_t> GreyPalette() {
    std::vector<uint8_t> p;
    for (int i = 0; i < 256; i++) p.insert(p.end(), {(uint8_t)i, (uint8_t)i, (uint8_t)i});
    return p;
}

struct Display : testing::Test {
    std::string dir, wad;
    // The wad has to be on disk before the engine starts, since the engine is given its path. A
    // failed ASSERT leaves SetUp at once, and the test body then does not run.
    void SetUp() override {
        dir = MakeTempDir();
        WadWriter w;
        w.add("PLAYPAL", GreyPalette());
        wad = dir + "d.wad";
        ASSERT_TRUE(w.write(wad));
        StartEngine({.zone = 16 << 20, .headless = true, .files = {wad}});
        I_StartDisplay(false);
    }
    // Starts the screen as the program does, from scratch.
    static void Start(const std::vector<std::string> &args) {
        // Frees the canvas of an earlier start so that one test can start the display many times.
        // The arguments go in before V_InitDisplay, which picks the mode from them.
        V_FreeCanvas(&Screen);
        SetArgs(args);
        V_InitDisplay();
    }
    // Returns just what this command printed: capturing begins right before it runs and ends right
    // after. An empty string therefore means the command had nothing to report.
    static std::string Run(const char *command) {
        CaptureOutput();
        C_ExecuteText(command);
        return CapturedOutput();
    }
};

TEST_F(Display, StartUpModesFromTheCommandLine) {
    // A missing side follows from 4:3: width 640 gives 640 * 3 / 4 = 480, and height 600 gives 600
    // * 4 / 3 = 800. The scales are whole multiples of 320 and 200, rounded down: 1000x700 gives
    // 1000 / 320 = 3 and 700 / 200 = 3.
    struct Case {
        std::vector<std::string> args;
        int width, height, scalex, scaley;
    } cases[] = {
        {{}, 320, 200, 1, 1},
        {{"-width", "640"}, 640, 480, 2, 2},
        {{"-height", "600"}, 800, 600, 2, 3},
        {{"-width", "1280", "-height", "1024"}, 1280, 1024, 4, 5},
        {{"-width", "640", "-height", "400", "-mode", "index8"}, 640, 400, 2, 2},
        {{"-width", "640", "-mode", "NOSUCH"}, 640, 480, 2, 2},    // unknown format: INDEX8
        {{"-width", "640", "-mode", "ARGB8888"}, 320, 200, 1, 1},  // not listed: falls back
        // Headless, every size the renderer supports is taken as it is.
        {{"-width", "800", "-height", "601"}, 800, 601, 2, 3},
        {{"-width", "1000", "-height", "700"}, 1000, 700, 3, 3},
        {{"-width", "1920", "-height", "1080"}, 1920, 1080, 6, 5},
        {{"-width", "2560", "-height", "1440"}, 2560, 1440, 8, 7},
        {{"-width", "3840", "-height", "2160"}, 3840, 2160, 12, 10},
        {{"-width", "4096", "-height", "2400"}, 4096, 2400, 12, 12},
        {{"-width", "320", "-height", "2400"}, 320, 2400, 1, 12},
        // Sizes beyond the limits get the nearest listed mode.
        {{"-width", "4097", "-height", "2160"}, 3840, 2160, 12, 10},
        {{"-width", "2000", "-height", "2401"}, 1920, 1080, 6, 5},
        {{"-width", "319", "-height", "200"}, 320, 200, 1, 1},
        {{"-width", "100"}, 320, 200, 1, 1},
        {{"-width", "-5"}, 320, 200, 1, 1},
        {{"-width", "0", "-height", "0"}, 320, 200, 1, 1},
        {{"-height", "100000"}, 3840, 2160, 12, 10},
        {{"-width"}, 320, 200, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Capturing starts before the display does, because the resolution line looked for below
        // is printed during the start.
        CaptureOutput();
        Start(c.args);
        std::string out = CapturedOutput();
        EXPECT_EQ(DisplayWidth, c.width);
        EXPECT_EQ(DisplayHeight, c.height);
        EXPECT_EQ(DisplayFormat, PF_INDEX8);
        EXPECT_EQ(Screen.width, c.width);
        EXPECT_EQ(Screen.height, c.height);
        EXPECT_TRUE(Screen.is8bit);
        EXPECT_EQ(UiScaleX, c.scalex);
        EXPECT_EQ(UiScaleY, c.scaley);
        // The width in scaled units is rounded down too: 1000 / 3 = 333.
        EXPECT_EQ(UiWidth, c.width / c.scalex);
        // The printed mode must match the globals, including in the cases where the requested size
        // or format was replaced.
        EXPECT_NE(out.find("Resolution: " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                           " (INDEX8)\n"),
                  std::string::npos)
            << out;
    }
}

TEST_F(Display, AStartUpModeBeyondTheLimitsSaysWhichModeItTries) {
    CaptureOutput();
    Start({"-width", "5000", "-height", "3000"});
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("5000 x 3000 (INDEX8) is not a listed mode; trying 3840 x 2160\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Resolution: 3840 x 2160 (INDEX8)\n"), std::string::npos) << out;
    // Neither width is reported as unlisted. 640 becomes the listed 640x480, and 1000 becomes
    // 1000x750, which is within the limits and so is taken headless without a listing.
    for (const char *width : {"640", "1000"}) {
        CaptureOutput();
        Start({"-width", width});
        out = CapturedOutput();
        EXPECT_EQ(out.find("not a listed mode"), std::string::npos) << out;
    }
    int w = 0, h = 0;
    // 320x240 misses the wanted size by 10 in both directions, while 320x200 misses it by 10 and
    // 30.
    EXPECT_TRUE(I_NearestMode(330, 230, PF_INDEX8, &w, &h));
    // Both sides are packed into one number, 320 * 1000 + 240, so a single comparison covers the
    // pair.
    EXPECT_EQ(w * 1000 + h, 320240);
    EXPECT_FALSE(I_NearestMode(320, 200, PF_ARGB8888, &w, &h));  // nothing of that format is listed
}

TEST_F(Display, ModesOutsideTheLimitsAreRefused) {
    Start({});
    // Only the first element names std::pair. It fixes the element type of the list, and the other
    // braces convert to it. The sizes sit just outside or far beyond the range of 320 to 4096 by
    // 200 to 2400, each with at least one side out of range.
    for (auto [w, h] : {std::pair{0, 0},
                        {319, 200},
                        {320, 199},
                        {-320, -200},
                        {640, 2401},
                        {4097, 480},
                        {100000, 480},
                        {640, 100000}}) {
        EXPECT_FALSE(I_SizeSupported(w, h)) << w << "x" << h;
        EXPECT_FALSE(I_ModeAvailable(w, h, PF_INDEX8)) << w << "x" << h;
        EXPECT_FALSE(V_ChangeMode(w, h, PF_INDEX8)) << w << "x" << h;
    }
    // The size is fine here, so it is the unknown format that gets the change refused.
    EXPECT_FALSE(V_ChangeMode(640, 480, 999));
    // After all these refusals the screen from Start is still in place, with its size and its
    // surface.
    EXPECT_EQ(DisplayWidth, 320);
    EXPECT_NE(Screen.surface, nullptr);
    // These are inside the limits, some exactly on them, such as 4096x2400, 320x2400 and 4096x200.
    // Headless they need not be listed to be available.
    for (auto [w, h] : {std::pair{640, 1025}, {3840, 2160}, {4096, 2400}, {320, 2400}, {4096, 200}}) {
        EXPECT_TRUE(I_ModeAvailable(w, h, PF_INDEX8)) << w << "x" << h;
        EXPECT_FALSE(I_ModeAvailable(w, h, PF_ARGB8888)) << w << "x" << h;  // no such mode is listed
        ASSERT_TRUE(V_ChangeMode(w, h, PF_INDEX8)) << w << "x" << h;
        // The factor must exceed the largest height, 2400, or two different sizes could pack to
        // the same number.
        EXPECT_EQ(Screen.width * 10000 + Screen.height, w * 10000 + h);
        // A row may be longer in memory than the visible width, so code that steps through rows
        // has to use the pitch.
        EXPECT_GE(Screen.pitch, w);
    }
}

TEST_F(Display, DefaultModeComesFromTheCvars) {
    // Set before Start, which has no size arguments here and so takes both sides from these cvars.
    C_AssignCVar("vid_defwidth", "640");
    C_AssignCVar("vid_defheight", "400");
    Start({});
    EXPECT_EQ(DisplayWidth, 640);
    EXPECT_EQ(DisplayHeight, 400);
}

TEST_F(Display, SetModeChangesOnlyToAvailableModes) {
    Start({});
    // vid_setmode records a request only while requests are accepted; without this the successful
    // commands below would leave nothing pending.
    I_AcceptModeRequests(true);
    // One row above the greatest height; the next command is one column below the least width.
    EXPECT_EQ(Run("vid_setmode 800 2401"), "Unknown resolution 800 x 2401 (INDEX8)\n");
    EXPECT_EQ(Run("vid_setmode 319 240"), "Unknown resolution 319 x 240 (INDEX8)\n");
    EXPECT_FALSE(VideoModeRequest.pending);
    EXPECT_EQ(Run("vid_setmode 320 200 ARGB8888"), "Unknown resolution 320 x 200 (ARGB8888)\n");
    EXPECT_EQ(Run("vid_setmode"), "Usage: vid_setmode <width> <height> <mode>\n");
    // With nothing pending there is nothing to apply, and the call reports that by returning
    // false.
    EXPECT_FALSE(V_ApplyModeRequest());
    EXPECT_EQ(DisplayWidth, 320);

    // A valid request prints nothing. It only fills VideoModeRequest, and the globals keep the old
    // mode until V_ApplyModeRequest runs.
    EXPECT_EQ(Run("vid_setmode 640 480"), "");
    EXPECT_TRUE(VideoModeRequest.pending);
    EXPECT_EQ(DisplayWidth, 320);  // only at the next frame
    EXPECT_TRUE(V_ApplyModeRequest());
    EXPECT_EQ(DisplayWidth, 640);
    EXPECT_EQ(Screen.height, 480);

    EXPECT_EQ(Run("vid_setmode 640 400 NOSUCH"), "");  // an unknown format keeps the current one
    EXPECT_TRUE(V_ApplyModeRequest());
    EXPECT_EQ(DisplayHeight, 400);
    EXPECT_EQ(DisplayFormat, PF_INDEX8);
    // This request is never applied. The first vid_setmode of the loop below replaces it.
    EXPECT_EQ(Run("vid_setmode 640"), "");  // height defaults to the current one
    EXPECT_EQ(VideoModeRequest.height, 400);
    EXPECT_EQ(Run("vid_currentmode"), "640x400 (INDEX8)\n");

    // Headless, an unlisted size within the limits is set as it is, up and down again.
    for (auto [w, h] : {std::pair{800, 601}, {3840, 2160}, {1000, 700}, {320, 200}}) {
        std::string command = "vid_setmode " + std::to_string(w) + " " + std::to_string(h);
        EXPECT_EQ(Run(command.c_str()), "");
        ASSERT_TRUE(V_ApplyModeRequest()) << command;
        EXPECT_EQ(DisplayWidth * 10000 + DisplayHeight, w * 10000 + h);
        EXPECT_EQ(Screen.width * 10000 + Screen.height, w * 10000 + h);
    }

    I_AcceptModeRequests(false);
    // Cleared by hand so that the check below depends on the last command alone. 320x200 is a mode
    // accepted earlier, so only the switched-off requests can keep it from becoming pending.
    VideoModeRequest.pending = false;
    Run("vid_setmode 320 200");
    EXPECT_FALSE(VideoModeRequest.pending);
}

TEST_F(Display, ListedModesAreEightBitAndIncludeTheClassicSizes) {
    std::string out = Run("vid_listmodes");
    // Position 0, not merely found: 320x200 has to be the first line of the listing.
    EXPECT_EQ(out.find(" 320x200    8bit     INDEX8\n"), 0u) << out;
    // Headless, today's common screens stand in for a display's own modes.
    for (const char *m : {" 320x240 ", " 640x400 ", " 640x480 ", " 800x600 ", "1280x1024", "1920x1080",
                          "2560x1440", "3840x2160"})
        EXPECT_NE(out.find(m), std::string::npos) << m;
    EXPECT_EQ(out.find("32bit"), std::string::npos);
    int count = 0, w, h;
    // Walks the linked list itself, whose length must agree both with vid_nummodes and with the
    // iteration below.
    for (VideoMode *m = VideoModeList; m; m = m->next) {
        count++;
        EXPECT_TRUE(I_SizeSupported(m->width, m->height)) << m->width << "x" << m->height;
        EXPECT_EQ(m->format, PF_INDEX8);
    }
    EXPECT_EQ(C_LookupCVar("vid_nummodes")->value, count);
    int seen = 0;
    // The iteration keeps its place between calls: I_StartModeIteration picks the bit depth and
    // rewinds, then I_NextMode fills in one mode per call until it returns false.
    I_StartModeIteration(8);
    while (I_NextMode(&w, &h)) seen++;
    EXPECT_EQ(seen, count);
    I_StartModeIteration(32);
    EXPECT_FALSE(I_NextMode(&w, &h));
}

TEST_F(Display, QueuedPalettesAreSentOnePerFrame) {
    Start({});
    // Presents frames until the palettes queued by the start are gone, so that the counts below
    // include only the two queued here. Every frame needs its own lock, because presenting
    // releases it.
    while (I_PendingPalettes()) {
        V_LockCanvas(&Screen);
        I_PresentFrame();
    }
    uint32_t a[256], b[256];
    // Two palettes that are easy to tell apart: entry 5 is 0x050505 in a and 0xFF0005 in b.
    for (int i = 0; i < 256; i++) a[i] = 0x010101u * i, b[i] = 0x00FF0000u | i;
    I_QueuePalette(a);
    I_QueuePalette(b);
    EXPECT_EQ(I_PendingPalettes(), 2);
    EXPECT_NE(I_DisplayPalette()[5], b[5]);  // nothing is sent before a frame
    V_LockCanvas(&Screen);
    I_PresentFrame();
    // One frame lowers the count from 2 to 1, yet the display palette is already b, the later of
    // the two, and not a.
    EXPECT_EQ(I_PendingPalettes(), 1);
    EXPECT_EQ(memcmp(I_DisplayPalette(), b, sizeof(b)), 0);
    EXPECT_EQ(Screen.lockcount, 0);  // presenting unlocks the screen
    V_LockCanvas(&Screen);
    I_PresentFrame();
    EXPECT_EQ(I_PendingPalettes(), 0);

    C_AssignCVar("vid_palettehack", "1");
    V_LockCanvas(&Screen);
    I_PresentFrame();
    EXPECT_EQ(I_PendingPalettes(), 0);  // sent again every frame
}

TEST_F(Display, HeadlessFramesStayInTheCanvas) {
    Start({"-width", "640"});
    V_LockCanvas(&Screen);
    // The right and bottom edges are exclusive: the first call covers the whole 640x480 screen,
    // the second the single pixel at column 10, row 20.
    V_FillArea(0, 0, 640, 480, &Screen, 7);
    V_FillArea(10, 20, 11, 21, &Screen, 99);
    // Switched on after the fills, since the dots are drawn over the bottom row while the frame is
    // presented.
    C_AssignCVar("ticker", "1");
    I_PresentFrame();
    // The copy is packed without pitch padding, so pixel (x, y) is at y * 640 + x.
    std::vector<byte> copy(640 * 480);
    I_CopyScreen(copy.data());
    EXPECT_EQ(copy[20 * 640 + 10], 99);
    EXPECT_EQ(copy[100], 7);
    const byte *bottom = &copy[479 * 640];
    for (int x = 1; x < 40; x += 2) EXPECT_EQ(bottom[x], 7);  // odd pixels are left alone
    // The dots take the even columns from 0 to 38. Each may be lit or dark, so both values pass,
    // and column 40 must again show the fill.
    for (int x = 0; x < 40; x += 2) EXPECT_TRUE(bottom[x] == 255 || bottom[x] == 0);
    EXPECT_EQ(bottom[40], 7);
}

TEST_F(Display, ConversionGoesThroughThePalette) {
    uint32_t palette[256];
    // Gives each index a different colour, so a wrong source pixel cannot pass unnoticed.
    for (int i = 0; i < 256; i++) palette[i] = 0x00010203u * i;
    byte src[3 * 7];
    for (int i = 0; i < 21; i++) src[i] = (byte)(i * 11);
    uint32_t dest[2 * 7 + 2] = {};
    // The source pitch is 7 bytes and the destination pitch 32 bytes, or 8 pixels. Starting at src
    // + 7 skips the first row, so the output rows come from src[7] and src[14].
    I_ConvertFrame(src + 7, 7, dest, 8 * 4, 5, 2, palette);  // 5 of 7 pixels per row, into a wider pitch
    EXPECT_EQ(dest[0], palette[src[7]]);
    EXPECT_EQ(dest[4], palette[src[11]]);
    // Column 5 lies past the converted width and must keep its zero; the next row starts at
    // dest[8].
    EXPECT_EQ(dest[5], 0u);
    EXPECT_EQ(dest[8], palette[src[14]]);
}

TEST(DisplayProgram, StartsHeadlessInTheRequestedMode) {
    std::string dir = MakeTempDir();
    WadWriter w;
    w.add("PLAYPAL", GreyPalette());
    ASSERT_TRUE(w.write(dir + "pal.wad"));
    RunResult r = RunVelka({"-file", dir + "pal.wad", "-height", "600"}, 2, dir);
    EXPECT_NE(r.output.find("Resolution: 800 x 600 (INDEX8)\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FATAL"), std::string::npos) << r.output;
    // Any size the renderer supports, exactly.
    r = RunVelka({"-file", dir + "pal.wad", "-width", "2100", "-height", "900", "+vid_currentmode", "+quit"},
                 10, dir);
    EXPECT_NE(r.output.find("Resolution: 2100 x 900 (INDEX8)\n"), std::string::npos) << r.output;
    // vid_currentmode prints the size without spaces around the x, so this cannot match the
    // start-up line checked before it.
    EXPECT_NE(r.output.find("2100x900 (INDEX8)\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not a listed mode"), std::string::npos) << r.output;
}

TEST(DisplayProgram, NoPaletteIsFatal) {
    std::string dir = MakeTempDir();
    WadWriter w;
    w.add("SOMETHING", "x");
    ASSERT_TRUE(w.write(dir + "nopal.wad"));
    // The wad holds a single lump under another name, so it brings no PLAYPAL.
    RunResult r = RunVelka({"-iwad", dir + "nopal.wad"}, 5, dir);
    EXPECT_NE(r.output.find("Could not initialize palette"), std::string::npos) << r.output;
}

//
// Where the frame lands in the window.
//

TEST(Letterbox, TheFrameFillsOneSideAndIsCentredOnTheOther) {
    // The shape aw:ah is fitted into ow x oh. For 1280:1024 in 1920x1080 the full height gives
    // 1080 * 1280 / 1024 = 1350 columns, and (1920 - 1350) / 2 = 285 is left on each side. A 1x1
    // output still gets one pixel, while a zero side gives an empty rectangle.
    struct Case {
        int aw, ah, ow, oh;
        OutputRect want;
    } cases[] = {
        {4, 3, 800, 600, {0, 0, 800, 600}},
        {4, 3, 1000, 600, {100, 0, 800, 600}},
        {4, 3, 640, 600, {0, 60, 640, 480}},
        {4, 3, 1920, 1080, {240, 0, 1440, 1080}},
        {16, 9, 1280, 1024, {0, 152, 1280, 720}},
        {1280, 1024, 1920, 1080, {285, 0, 1350, 1080}},
        {4, 3, 1, 1, {0, 0, 1, 1}},
        {4, 3, 0, 600, {0, 0, 0, 0}},
        {0, 3, 800, 600, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        OutputRect r = I_LetterboxRect(c.aw, c.ah, c.ow, c.oh);
        EXPECT_EQ(r.x, c.want.x) << c.aw << ":" << c.ah << " in " << c.ow << "x" << c.oh;
        EXPECT_EQ(r.y, c.want.y) << c.aw << ":" << c.ah << " in " << c.ow << "x" << c.oh;
        EXPECT_EQ(r.width, c.want.width) << c.aw << ":" << c.ah << " in " << c.ow << "x" << c.oh;
        EXPECT_EQ(r.height, c.want.height) << c.aw << ":" << c.ah << " in " << c.ow << "x" << c.oh;
    }
}

// A real window under SDL's offscreen (or dummy) video driver with the software renderer; the
// frame is read back from the window to see where it landed.
struct Window : Display {
    // Replaces the headless set-up instead of extending it. The SDL variables are set first
    // because SDL reads them when it chooses its drivers, and the window is created before the
    // display starts.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", WindowDriver(), 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        dir = MakeTempDir();
        WadWriter w;
        w.add("PLAYPAL", GreyPalette());
        wad = dir + "d.wad";
        ASSERT_TRUE(w.write(wad));
        StartEngine({.zone = 16 << 20, .files = {wad}});
        I_CreateMainWindow();
        ASSERT_NE(I_MainWindow, nullptr);
        I_StartDisplay(false);
    }
    // SDL can list its built-in video drivers before it is initialized, so this works ahead of the
    // engine start.
    static const char *WindowDriver() {
        for (int i = 0; i < SDL_GetNumVideoDrivers(); i++)
            if (!strcmp(SDL_GetVideoDriver(i), "offscreen")) return "offscreen";
        return "dummy";
    }
    // Presents a frame of colour 200 and returns the rectangle of the window it covers.
    static OutputRect Shown(int *windowwidth, int *windowheight) {
        V_LockCanvas(&Screen);
        V_FillArea(0, 0, Screen.width, Screen.height, &Screen, 200);
        I_PresentFrame();
        SDL_Renderer *renderer = SDL_GetRenderer(I_MainWindow);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        *windowwidth = w;
        *windowheight = h;
        // The cast makes the product size_t before it is multiplied, so a large window cannot
        // overflow int.
        std::vector<uint32_t> pixels((size_t)w * h);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
        // The box starts inside out. Pixels of the frame widen it, and if none is found the
        // returned width is -w, which no expected rectangle matches.
        int x0 = w, y0 = h, x1 = -1, y1 = -1, other = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Drops the alpha byte. Index 200 is grey 200, or 0xc8 in each channel.
                uint32_t p = pixels[(size_t)y * w + x] & 0xffffff;
                if (p == 0xc8c8c8)
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                else other += p != 0;
            }
        EXPECT_EQ(other, 0) << "only the frame and black bars";
        // x1 and y1 are the last covered pixels, hence the + 1.
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    static void Resize(int w, int h) {
        SDL_SetWindowSize(I_MainWindow, w, h);
        // Lets SDL take in the window events of the resize before the next frame is drawn.
        SDL_PumpEvents();
    }
};

TEST_F(Window, TheFrameIsLetterboxedAtItsShapeInEveryWindowSize) {
    C_AssignCVar("fullscreen", "0");
    // Sizes round to the nearest pixel and offsets round down: 320x200 gives 200 * 4 / 3 = 267
    // columns and (320 - 267) / 2 = 26.
    struct Case {
        std::vector<std::string> args;
        int ww, wh;
        OutputRect want;
    } cases[] = {
        {{}, 800, 600, {0, 0, 800, 600}},  // 320x200 is shown as 4:3
        {{}, 1000, 600, {100, 0, 800, 600}},
        {{}, 640, 600, {0, 60, 640, 480}},
        {{}, 320, 200, {26, 0, 267, 200}},
        {{"-width", "640", "-height", "400"}, 960, 720, {0, 0, 960, 720}},
        {{"-width", "640", "-height", "480"}, 640, 400, {53, 0, 533, 400}},
        {{"-width", "640", "-height", "480"}, 700, 900, {0, 187, 700, 525}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " in " + std::to_string(c.ww) + "x" +
                     std::to_string(c.wh));
        Start(c.args);
        // Comes after Start, which sizes the window itself and would undo an earlier resize.
        Resize(c.ww, c.wh);
        int w, h;
        OutputRect r = Shown(&w, &h);
        ASSERT_EQ(w, c.ww);
        ASSERT_EQ(h, c.wh);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
        // What the engine reports as the frame's place must agree with the pixels actually found.
        OutputRect reported = I_FrameRect();
        EXPECT_EQ(reported.x * 1000 + reported.y, r.x * 1000 + r.y);
        EXPECT_EQ(reported.width * 1000 + reported.height, r.width * 1000 + r.height);
    }
}

TEST_F(Window, AWindowTakesTheFramesShapeTimesTheStretchFactors) {
    C_AssignCVar("fullscreen", "0");
    // The window starts from the 4:3 shape, not from the pixel rows: 320x200 becomes 320x240, and
    // a horizontal stretch of 1.5 turns 640 into 960.
    struct Case {
        std::vector<std::string> args;
        const char *sx, *sy;
        int ww, wh;
    } cases[] = {
        {{}, "1", "1", 320, 240},
        {{}, "2", "2", 640, 480},
        {{"-width", "640", "-height", "400"}, "1", "1", 640, 480},
        {{"-width", "640", "-height", "480"}, "1.5", "1", 960, 480},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " stretched " + c.sx + " " + c.sy);
        C_AssignCVar("win_stretchx", c.sx);
        C_AssignCVar("win_stretchy", c.sy);
        Start(c.args);
        int w = 0, h = 0;
        SDL_GetWindowSize(I_MainWindow, &w, &h);
        EXPECT_EQ(w, c.ww);
        EXPECT_EQ(h, c.wh);
        EXPECT_FALSE(DisplayFullScreen);
    }
}

TEST_F(Window, FullScreenCoversTheDisplayAndTheFrameKeepsItsShape) {
    C_AssignCVar("fullscreen", "1");
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    for (auto [width, height] : {std::pair{320, 200}, {640, 480}}) {
        Start({"-width", std::to_string(width), "-height", std::to_string(height)});
        EXPECT_TRUE(DisplayFullScreen);
        int w, h;
        OutputRect r = Shown(&w, &h);
        EXPECT_EQ(w, bounds.w);
        EXPECT_EQ(h, bounds.h);
        // 320x200 and 640x480 are both shown as 4:3, so the same rectangle is expected for both.
        OutputRect want = I_LetterboxRect(4, 3, bounds.w, bounds.h);
        EXPECT_EQ(r.x * 1000 + r.y, want.x * 1000 + want.y);
        EXPECT_EQ(r.width * 1000 + r.height, want.width * 1000 + want.height);
    }
    // Back to a window of the frame's shape.
    C_AssignCVar("fullscreen", "0");
    // Changing the cvar leaves a mode request behind; applying it brings the window back at the
    // last mode, 640x480, without a new start.
    ASSERT_TRUE(V_ApplyModeRequest());
    EXPECT_FALSE(DisplayFullScreen);
    int w = 0, h = 0;
    SDL_GetWindowSize(I_MainWindow, &w, &h);
    EXPECT_EQ(w * 10000 + h, 6400480);
}

// A window or the full screen shows only what the display offers: an unlisted start-up size tries
// the nearest listed mode and says so, and vid_setmode refuses one.
TEST_F(Window, AnUnlistedModeTriesTheNearestListedOne) {
    C_AssignCVar("fullscreen", "0");
    int w = 0, h = 0;
    // Asked for at run time because the list depends on the modes of the display the test runs on.
    ASSERT_TRUE(I_NearestMode(1000, 700, PF_INDEX8, &w, &h));
    CaptureOutput();
    Start({"-width", "1000", "-height", "700"});
    std::string out = CapturedOutput();
    std::string tried = std::to_string(w) + " x " + std::to_string(h);
    EXPECT_NE(out.find("1000 x 700 (INDEX8) is not a listed mode; trying " + tried + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Resolution: " + tried + " (INDEX8)\n"), std::string::npos) << out;
    EXPECT_EQ(DisplayWidth * 10000 + DisplayHeight, w * 10000 + h);
    EXPECT_FALSE(I_ModeAvailable(1000, 700, PF_INDEX8));
    I_AcceptModeRequests(true);
    EXPECT_EQ(Run("vid_setmode 1000 700"), "Unknown resolution 1000 x 700 (INDEX8)\n");
    EXPECT_FALSE(VideoModeRequest.pending);
    I_AcceptModeRequests(false);
}

// Every mode of the display within the renderer's limits is offered, beside the classic ones.
TEST_F(Window, TheDisplaysOwnModesAreListed) {
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        ASSERT_EQ(SDL_GetDisplayMode(0, i, &mode), 0);
        // Compares two truth values, so it checks both directions: a supported mode must be listed
        // and one outside the limits must not be.
        EXPECT_EQ(I_ModeListed(mode.w, mode.h, PF_INDEX8), I_SizeSupported(mode.w, mode.h))
            << mode.w << "x" << mode.h;
    }
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(I_ModeListed(desktop.w, desktop.h, PF_INDEX8), I_SizeSupported(desktop.w, desktop.h));
    for (auto [w, h] : {std::pair{320, 200}, {320, 240}, {640, 400}, {640, 480}})
        EXPECT_TRUE(I_ModeListed(w, h, PF_INDEX8)) << w << "x" << h;
}

// The light tables come with the palette; a mode change builds them again only for a new pixel
// depth, whose screens read another form of them.
TEST_F(Display, ModeChangesBuildTheLightTablesOnlyForANewDepth) {
    Start({});
    ASSERT_NE(GamePalette, nullptr);
    ASSERT_NE(GamePalette->lighttables, nullptr);
    EXPECT_EQ(GamePalette->colormaps, GamePalette->lighttables);
    const byte built = GamePalette->lighttables[5 * 256 + 77];
    // Flipping all bits guarantees a value different from the built one, so the mark cannot be
    // mistaken for a rebuilt entry. Each table has 256 entries, which makes this entry 77 of table
    // 5.
    GamePalette->lighttables[5 * 256 + 77] = (byte)(built ^ 0xff);  // a mark a rebuild would undo
    ASSERT_TRUE(V_ChangeMode(1920, 1080, PF_INDEX8));
    ASSERT_TRUE(V_ChangeMode(640, 480, PF_INDEX8));
    EXPECT_EQ(GamePalette->lighttables[5 * 256 + 77], (byte)(built ^ 0xff));
    // A 32-bit screen gets the colour form, built from the palette again.
    ASSERT_TRUE(V_ChangeMode(640, 480, PF_ARGB8888));
    EXPECT_EQ(V_DisplayBits, 32);
    // The mark is gone, which shows that the 8-bit tables were built again as well.
    EXPECT_EQ(GamePalette->lighttables[5 * 256 + 77], built);
    ASSERT_NE(GamePalette->colormaps, GamePalette->lighttables);
    // In 32-bit mode the tables hold whole colours, so the pointer must be read as 32-bit words
    // for an index to count entries.
    const uint32_t *colours = (const uint32_t *)GamePalette->colormaps;
    EXPECT_EQ(colours[200], GamePalette->corrected[200]);  // table 0 is the full light
    // Back to 8 bits: the screen reads the 8-bit tables again.
    ASSERT_TRUE(V_ChangeMode(320, 200, PF_INDEX8));
    EXPECT_EQ(V_DisplayBits, 8);
    EXPECT_EQ(GamePalette->colormaps, GamePalette->lighttables);
    // The default colormap has to follow the switch too, or 8-bit drawing would read the 32-bit
    // tables through it.
    EXPECT_EQ(DefaultColormap.maps, GamePalette->lighttables);
}
