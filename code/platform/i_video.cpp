// i_video: display output on SDL2 (mode list, windowed and full-screen output, palette queue, presenting), and the headless display.
#include "i_video.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "i_platform.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_argv.h"
#include "v_text.h"
#include "v_video.h"
#include "z_zone.h"

//
// Pixel formats.
//

struct PixelFormat {
    const char *name;
    int bits;
};
// Indexed by format - PF_FIRST, so the rows must stay in the order of the PF_ constants.
static const PixelFormat formats[PF_LAST - PF_FIRST + 1] = {
    {"ARGB8888", 32},   {"ABGR8888", 32},   {"BGRA8888", 32},   {"RGBA8888", 32},   {"RGB888", 24},
    {"BGR888", 24},     {"RGB565", 16},     {"BGR565", 16},     {"ARGB1555", 15},   {"ABGR1555", 15},
    {"INDEX8", 8},      {"FAKEMODE1A", 18}, {"FAKEMODE1B", 18}, {"FAKEMODE1C", 18}, {"FAKEMODE2A", 14},
    {"FAKEMODE2B", 14}, {"FAKEMODE2C", 14}, {"FAKEMODE3A", 12}, {"FAKEMODE3B", 12}, {"FAKEMODE3C", 12},
    {"GREY8", 8},       {"RGB332", 8},
};

const char *I_FormatName(int format) {
    return format >= PF_FIRST && format <= PF_LAST ? formats[format - PF_FIRST].name : "";
}

int I_FormatBits(int format) {
    return format >= PF_FIRST && format <= PF_LAST ? formats[format - PF_FIRST].bits : 0;
}

// Ignores letter case and gives -1 for an unknown name, which callers must check before using the
// result as a format.
int I_FormatByName(const char *name) {
    for (int f = PF_FIRST; f <= PF_LAST; f++)
        if (!strcasecmp(name, formats[f - PF_FIRST].name)) return f;
    return -1;
}

//
// Surfaces: heap pixel stores, rows padded to 4 bytes and off whole 256-byte blocks.
//

Surface *I_AllocSurface(int width, int height, int bits) {
    // Only 8 and 32 bit surfaces exist here; a bad size or depth gives null.
    if (width <= 0 || height <= 0 || width > VID_MAXWIDTH || height > VID_MAXWIDTH ||
        (bits != 8 && bits != 32))
        return nullptr;
    Surface *s = (Surface *)M_Calloc(1, sizeof(Surface));
    s->width = width;
    s->height = height;
    s->bits = bits;
    // Rounds up to a multiple of 4: 321 pixels at 8 bits take 324 bytes. A width of 1024 gives
    // 1024 here and 1088 after the step below, so rows must be stepped by pitch and not by width.
    s->pitch = (width * (bits / 8) + 3) & ~3;
    // A row of a whole number of 256-byte blocks puts a column's pixels in few cache sets
    // (every 4th or 16th row in the same set at 1024 or 4096 bytes): one more cache line
    // spreads a column walk over all of them.
    if (s->pitch % 256 == 0) s->pitch += 64;
    s->pixels = (byte *)M_Calloc((size_t)height, (size_t)s->pitch);
    return s;
}

void I_FreeSurface(Surface *surface) {
    if (!surface) return;
    free(surface->pixels);
    free(surface);
}

//
// The mode list.
//

VideoMode *VideoModeList;
static int nummodes;

bool I_SizeSupported(int width, int height) {
    return width >= VID_MINWIDTH && height >= VID_MINHEIGHT && width <= VID_MAXWIDTH &&
           height <= VID_MAXHEIGHT;
}

bool I_ModeListed(int width, int height, int format) {
    for (VideoMode *m = VideoModeList; m; m = m->next)
        if (m->width == width && m->height == height && m->format == format) return true;
    return false;
}

// No display has to offer a headless frame's size: it takes any the renderer supports.
bool I_ModeAvailable(int width, int height, int format) {
    // A listed mode is accepted with or without a display. Headless, an unlisted size also passes
    // if some listed mode has the format.
    if (I_ModeListed(width, height, format)) return true;
    if (!Headless || !I_SizeSupported(width, height)) return false;
    for (VideoMode *m = VideoModeList; m; m = m->next)
        if (m->format == format) return true;
    return false;
}

static void I_AddMode(int width, int height) {
    if (!I_SizeSupported(width, height)) return;
    // A display reports the same size once per refresh rate; this check leaves one entry for each.
    if (I_ModeListed(width, height, PF_INDEX8)) return;
    // Lives in the zone and is not freed singly; I_ResetVideo just drops the whole list.
    VideoMode *m = (VideoMode *)Z_Malloc(sizeof(VideoMode), PU_STATIC, nullptr);
    *m = {nullptr, width, height, 8, PF_INDEX8};
    VideoMode **link = &VideoModeList;
    while (*link) link = &(*link)->next;
    *link = m;
    nummodes++;
}

// The display's own sizes; without a display, common monitor sizes stand in for them.
static void I_AddDisplayModes() {
    std::vector<std::pair<int, int>> sizes;
    if (Headless) {
        sizes = {{800, 600},   {1024, 768},  {1280, 720},  {1280, 800},
                 {1280, 1024}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    } else {
        int display = I_MainWindow ? SDL_GetWindowDisplayIndex(I_MainWindow) : 0;
        // SDL gives a negative index on failure; the first display is used then.
        if (display < 0) display = 0;
        int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; i++) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) == 0) sizes.push_back({mode.w, mode.h});
        }
        SDL_DisplayMode desktop;
        // The desktop size may be missing from the mode list, so it is added as well; I_AddMode
        // drops it if it is already there.
        if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) sizes.push_back({desktop.w, desktop.h});
    }
    // Orders by width, then height, so the display's sizes follow the fixed modes in rising order.
    std::sort(sizes.begin(), sizes.end());
    for (auto &s : sizes) I_AddMode(s.first, s.second);
}

static int iterationbits;
// There is one shared cursor, so starting a new walk abandons the one in progress.
static VideoMode *iteration;

void I_StartModeIteration(int bits) {
    iterationbits = bits;
    iteration = VideoModeList;
}

bool I_NextMode(int *width, int *height) {
    for (; iteration; iteration = iteration->next) {
        if (iteration->bits != iterationbits) continue;
        *width = iteration->width;
        *height = iteration->height;
        // Moves past this mode before returning, or the next call would give it again.
        iteration = iteration->next;
        return true;
    }
    return false;
}

//
// Display state.
//

int DisplayWidth, DisplayHeight, DisplayFormat;
bool DisplayFullScreen;
ModeRequest VideoModeRequest;

static CVar *cv_fullscreen, *cv_stretchx, *cv_stretchy, *cv_palettehack, *cv_fps, *cv_ticker;
static bool exclusivefullscreen;  // vid_noptc or -noptc: the display's own mode rather than the desktop

static SDL_Renderer *renderer;
static SDL_Texture *texture;

static uint32_t pendingpalette[256];
// How many coming frames still copy pendingpalette; I_PresentFrame takes one off per frame.
static int pendingpalettes;
static uint32_t shownpalette[256];

// Mode requests are taken once the main loop runs; before it, the display's start-up
// chooses the mode from the vid_def* cvars and vid_setmode only checks its arguments.
static bool acceptrequests;

void I_AcceptModeRequests(bool accept) { acceptrequests = accept; }

static void I_RequestMode(int width, int height, int format) {
    // Only notes the wish; a second request made before the first is taken replaces it.
    VideoModeRequest = {true, width, height, format};
}

static void I_FullScreenChanged(CVar *cvar) {
    // DisplayWidth is 0 until a mode is set, so changes during start-up request nothing. The
    // comparison is with what the display granted, so after a refusal setting the cvar to 1 asks
    // again.
    if (DisplayWidth && (cvar->value != 0) != DisplayFullScreen)
        I_RequestMode(DisplayWidth, DisplayHeight, DisplayFormat);
}

static void I_StretchChanged(CVar *) {
    // The stretch factors shape only a window, so full screen needs no new mode.
    if (DisplayWidth && !DisplayFullScreen) I_RequestMode(DisplayWidth, DisplayHeight, DisplayFormat);
}

//
// Commands.
//

static void I_CmdSetMode(Player *, int argc, char **argv) {
    if (argc < 2) {
        I_Print("Usage: vid_setmode <width> <height> <mode>\n");
        return;
    }
    int width = atoi(argv[1]);
    // Arguments left out keep their current values: "vid_setmode 640" changes only the width. An
    // unknown format name also falls back to the current format.
    int height = argc > 2 ? atoi(argv[2]) : DisplayHeight;
    int format = argc > 3 ? I_FormatByName(argv[3]) : DisplayFormat;
    if (format < 0) format = DisplayFormat;
    if (!I_ModeAvailable(width, height, format)) {
        I_Print("Unknown resolution %d x %d (%s)\n", width, height, I_FormatName(format));
        return;
    }
    if (acceptrequests) I_RequestMode(width, height, format);
}

static void I_CmdListModes(Player *, int, char **) {
    for (VideoMode *m = VideoModeList; m; m = m->next)
        I_Print("%4dx%-4d  %2dbit %10s\n", m->width, m->height, m->bits, I_FormatName(m->format));
}

static void I_CmdCurrentMode(Player *, int, char **) {
    I_Print("%dx%d (%s)\n", DisplayWidth, DisplayHeight, I_FormatName(DisplayFormat));
}

static const CommandDef videocommands[] = {
    {"vid_setmode", I_CmdSetMode},
    {"vid_listmodes", I_CmdListModes},
    {"vid_currentmode", I_CmdCurrentMode},
    {nullptr, nullptr},
};

//
// Start-up and output configuration.
//

static void I_ShutdownDisplay() {
    // Destroying a renderer also frees its textures, so the texture has to go first.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
}

static void I_ShowFrame();

// Window events that input leaves alone: a window that changed size or was uncovered shows
// the last frame again, fitted to its new size.
static void I_DisplayWindowEvent(const SDL_Event *ev) {
    if (ev->type != SDL_WINDOWEVENT) return;
    switch (ev->window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED: I_ShowFrame(); break;
    default: break;
    }
}

void I_StartDisplay(bool devparm) {
    C_CreateCVar("vid_defwidth", "320", CVAR_ARCHIVE);
    C_CreateCVar("vid_defheight", "200", CVAR_ARCHIVE);
    C_CreateCVar("vid_defid", "INDEX8", CVAR_ARCHIVE);
    cv_fullscreen = C_CreateCVar("fullscreen", "1", CVAR_ARCHIVE | CVAR_CALLBACK);
    // Attached after creation, so later changes of the cvar reach I_FullScreenChanged.
    cv_fullscreen->callback = I_FullScreenChanged;
    cv_stretchx = C_CreateCVar("win_stretchx", "1.0", CVAR_ARCHIVE | CVAR_CALLBACK);
    cv_stretchy = C_CreateCVar("win_stretchy", "1.0", CVAR_ARCHIVE | CVAR_CALLBACK);
    cv_stretchx->callback = cv_stretchy->callback = I_StretchChanged;
    CVar *noptc = C_CreateCVar("vid_noptc", "0", CVAR_ARCHIVE);
    cv_palettehack = C_CreateCVar("vid_palettehack", "0", CVAR_ARCHIVE);
    cv_fps = C_CreateCVar("vid_fps", "0", 0);
    cv_ticker = C_CreateCVar("ticker", devparm ? "1" : "0", 0);
    C_RegisterCommandTable(videocommands);

    // These go in first and so head the list; the same sizes from the display are then dropped as
    // duplicates.
    I_AddMode(320, 200);
    I_AddMode(320, 240);
    I_AddMode(640, 400);
    I_AddMode(640, 480);
    I_AddDisplayModes();
    char count[16];
    snprintf(count, sizeof(count), "%d", nummodes);
    C_CreateCVar("vid_nummodes", count, CVAR_NOSET);
    C_ForceAssignCVar("vid_nummodes", count);

    // The kind of full screen is chosen once.
    exclusivefullscreen = noptc->value != 0 || M_FindArg("-noptc");
    // Only the wish so far; I_ConfigureOutput sets it again once the display has answered.
    DisplayFullScreen = !Headless && cv_fullscreen->value != 0;
    I_DisplayEventHook = I_DisplayWindowEvent;
    // Exit routines run last registered first, so one registered earlier that closes the window
    // finds the renderer already gone, as I_DestroyMainWindow needs.
    I_AtExit(I_ShutdownDisplay);
}

// Picks the mode with the smallest sum of width and height differences. For 800x500, 800x600 is
// 100 away and 640x480 is 180, so 800x600 wins. Returns false, with the outputs untouched, when no
// mode has the format.
bool I_NearestMode(int width, int height, int format, int *nearwidth, int *nearheight) {
    const VideoMode *best = nullptr;
    int64_t bestdistance = 0;
    for (const VideoMode *m = VideoModeList; m; m = m->next) {
        if (m->format != format) continue;
        int64_t d = std::abs((int64_t)m->width - width) + std::abs((int64_t)m->height - height);
        // The strict comparison lets the earlier entry in the list win a tie.
        if (!best || d < bestdistance) best = m, bestdistance = d;
    }
    if (!best) return false;
    *nearwidth = best->width;
    *nearheight = best->height;
    return true;
}

// The result is a ratio, not a size in pixels; callers scale it to the space they have.
void I_FrameAspect(int width, int height, int *aspectwidth, int *aspectheight) {
    // The 16:10 classic modes were made for 4:3 monitors; every other mode has square pixels.
    if ((width == 320 && height == 200) || (width == 640 && height == 400)) {
        *aspectwidth = 4;
        *aspectheight = 3;
    } else {
        *aspectwidth = width;
        *aspectheight = height;
    }
}

OutputRect I_LetterboxRect(int aspectwidth, int aspectheight, int outwidth, int outheight) {
    if (aspectwidth <= 0 || aspectheight <= 0 || outwidth <= 0 || outheight <= 0) return {0, 0, 0, 0};
    OutputRect r;
    // Compares the two shapes by cross-multiplying, in 64 bits to avoid overflow. For 4:3 in
    // 1920x1080, 5760 is more than 4320, so the height is the limit: the result is 1440x1080 with
    // x at 240.
    if ((int64_t)outwidth * aspectheight <= (int64_t)outheight * aspectwidth) {
        r.width = outwidth;
        // Adding half the divisor rounds to the nearest pixel, and the minimum of 1 keeps an
        // extreme shape from vanishing.
        r.height = std::max(1, (int)(((int64_t)outwidth * aspectheight + aspectwidth / 2) / aspectwidth));
    } else {
        r.height = outheight;
        r.width = std::max(1, (int)(((int64_t)outheight * aspectwidth + aspectheight / 2) / aspectheight));
    }
    r.x = (outwidth - r.width) / 2;
    r.y = (outheight - r.height) / 2;
    return r;
}

static OutputRect framerect;  // where the last frame landed in the window

OutputRect I_FrameRect() { return framerect; }

// Window pixels for a dimension and a stretch factor (kept within 1/10 .. 10).
static int I_Stretched(int size, float factor) {
    // Written as a negated test so that a NaN, which fails every comparison, also becomes 0.1.
    if (!(factor >= 0.1f)) factor = 0.1f;
    if (factor > 10.f) factor = 10.f;
    return std::max(1, (int)lround(size * (double)factor));
}

// Covers the display with the window. Full screen is only a request to the window manager, and
// without one the window would keep its size while the renderer took it for the display's: the
// window is made borderless and display-sized first, so it covers the display either way.
static bool I_EnterFullScreen(int width, int height) {
    int display = std::max(0, SDL_GetWindowDisplayIndex(I_MainWindow));
    SDL_Rect bounds;
    // If the display's bounds are unknown, the frame's own size at the origin stands in.
    if (SDL_GetDisplayBounds(display, &bounds) != 0) bounds = {0, 0, width, height};
    Uint32 flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (exclusivefullscreen) {
        // The unknown format and zero refresh rate leave both choices to SDL. The window then
        // takes the size of the mode found, which may differ from the frame's.
        SDL_DisplayMode want = {SDL_PIXELFORMAT_UNKNOWN, width, height, 0, nullptr}, got;
        if (SDL_GetClosestDisplayMode(display, &want, &got)) {
            SDL_SetWindowDisplayMode(I_MainWindow, &got);
            bounds.w = got.w;
            bounds.h = got.h;
        }
        flag = SDL_WINDOW_FULLSCREEN;
    }
    SDL_SetWindowBordered(I_MainWindow, SDL_FALSE);
    SDL_SetWindowPosition(I_MainWindow, bounds.x, bounds.y);
    SDL_SetWindowSize(I_MainWindow, bounds.w, bounds.h);
    if (SDL_SetWindowFullscreen(I_MainWindow, flag) != 0) {
        I_Print("I_ConfigureOutput: full screen was refused (%s); using a window\n", SDL_GetError());
        // The window is borderless and display-sized by now; on false, I_ConfigureOutput puts back
        // its border and size.
        return false;
    }
    return true;
}

void I_ConfigureOutput(int width, int height, int format, bool developer) {
    // Recorded before the headless return, so a run without a window also knows its mode.
    DisplayWidth = width;
    DisplayHeight = height;
    DisplayFormat = format;
    if (Headless || !I_MainWindow) {
        DisplayFullScreen = false;
        return;
    }
    // The renderer survives mode changes; only the texture is made anew each time.
    if (!renderer) {
        // SDL reads this hint when a texture is created, so it must be set earlier. Nearest
        // sampling keeps enlarged pixels sharp.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Prefers a renderer that waits for the display's refresh and accepts one without if that
        // fails.
        renderer = SDL_CreateRenderer(I_MainWindow, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(I_MainWindow, -1, 0);
        if (!renderer) I_DieWithError("I_ConfigureOutput: no renderer (%s)", SDL_GetError());
    }
    SDL_ShowWindow(I_MainWindow);
    // Read before the window is changed. Desktop full screen includes this flag bit, so the test
    // covers both kinds.
    bool wasfullscreen = (SDL_GetWindowFlags(I_MainWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    bool fullscreen = cv_fullscreen->value != 0 && I_EnterFullScreen(width, height);
    if (!fullscreen) {
        // A window of the frame's shape, each side stretched by its factor.
        SDL_SetWindowFullscreen(I_MainWindow, 0);
        SDL_SetWindowBordered(I_MainWindow, SDL_TRUE);
        int aw, ah;
        I_FrameAspect(width, height, &aw, &ah);
        // The height that gives the frame its shape, rounded: 320x200 at 4:3 gives (960 + 2) / 4 =
        // 240, so the window is 320x240 before stretching.
        int shownheight = (int)(((int64_t)width * ah + aw / 2) / aw);
        SDL_SetWindowSize(I_MainWindow, I_Stretched(width, cv_stretchx->value),
                          I_Stretched(shownheight, cv_stretchy->value));
        // A window leaving full screen still sits at the display's corner, so it is centred;
        // otherwise the user's placement is kept.
        if (wasfullscreen)
            SDL_SetWindowPosition(I_MainWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    // Holds what was granted, which may differ from the cvar.
    DisplayFullScreen = fullscreen;
    // The texture has the frame's size, not the window's; I_ShowFrame does the scaling. Its format
    // matches the 32 bit palette entries, so converted pixels need no further change.
    if (texture) SDL_DestroyTexture(texture);
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) I_DieWithError("I_ConfigureOutput: no %dx%d texture (%s)", width, height, SDL_GetError());
    if (developer) I_Print("Mode set: %dx%d (%s)\n", width, height, I_FormatName(format));
}

//
// Palette and frames.
//

void I_QueuePalette(const uint32_t *colours) {
    // A newer palette replaces one still waiting while the count grows. After two calls the next
    // frame shows the second palette, and the frame after copies it again.
    memcpy(pendingpalette, colours, sizeof(pendingpalette));
    pendingpalettes++;
}

int I_PendingPalettes() { return pendingpalettes; }
const uint32_t *I_DisplayPalette() { return shownpalette; }

// Both pitches are in bytes, even for the 32 bit destination, so rows are found through byte
// pointers. The palette must have 256 entries, since any byte may index it.
void I_ConvertFrame(const byte *src, int srcpitch, uint32_t *dest, int destpitch, int width, int height,
                    const uint32_t *palette) {
    for (int y = 0; y < height; y++) {
        const byte *s = src + (size_t)y * srcpitch;
        uint32_t *d = (uint32_t *)((byte *)dest + (size_t)y * destpitch);
        int x = 0;
        // Four pixels a round, the rest singly below: a width of 322 takes 80 rounds and 2 single
        // pixels.
        for (; x + 4 <= width; x += 4) {
            d[x] = palette[s[x]];
            d[x + 1] = palette[s[x + 1]];
            d[x + 2] = palette[s[x + 2]];
            d[x + 3] = palette[s[x + 3]];
        }
        for (; x < width; x++) d[x] = palette[s[x]];
    }
}

// Frame-time counter and tic ticker, drawn into the locked screen.
static unsigned lastms, lastsecond;
static int framecount, shownfps, lastticker;

static void I_DrawDiagnostics() {
    unsigned ms = I_Milliseconds();
    // Frames that fall in the same millisecond are counted once.
    if (ms != lastms) {
        if (cv_fps->value != 0) {
            char text[64];
            // The milliseconds are those since the last counted frame, while the rate is the count
            // from the last second that ended.
            int len = snprintf(text, sizeof(text), "%u ms (%d fps)", ms - lastms, shownfps);
            V_FillArea(0, Screen.height - 8, len * 8, Screen.height, &Screen, 0);
            V_DrawConsoleChars(0, Screen.height - 8, text, len);
        }
        if (ms / 1000 != lastsecond) {
            // At a new second the finished count becomes the number shown, and this frame is the
            // first of the next count.
            shownfps = framecount;
            framecount = 0;
            lastsecond = ms / 1000;
        }
        framecount++;
        lastms = ms;
    }
    // Offsets the one I_PresentFrame takes off, so the palette is copied on every frame while the
    // cvar is set.
    if (cv_palettehack->value != 0) pendingpalettes = pendingpalettes > 0 ? pendingpalettes + 1 : 1;
    if (cv_ticker->value != 0) {
        int now = I_TicCount();
        // There are 20 dots, so a long pause or a restarted clock must be held to 0..20.
        int n = std::clamp(now - lastticker, 0, 20);
        lastticker = now;
        // Dots sit on every second column of the bottom row. Three tics light columns 0, 2 and 4;
        // the others are drawn in colour 0, which wipes the dots of the frame before.
        for (int i = 0; i < 40; i += 2)
            V_FillArea(i, Screen.height - 1, i + 1, Screen.height, &Screen, i < 2 * n ? 255 : 0);
    }
}

// The texture fitted into the window at the frame's shape, black around it.
static void I_ShowFrame() {
    if (!renderer || !texture) return;
    int outwidth = 0, outheight = 0, aw, ah, tw = 0, th = 0;
    SDL_GetRendererOutputSize(renderer, &outwidth, &outheight);
    // The shape comes from the texture itself, so it fits the picture being shown.
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    I_FrameAspect(tw, th, &aw, &ah);
    framerect = I_LetterboxRect(aw, ah, outwidth, outheight);
    SDL_Rect dest = {framerect.x, framerect.y, framerect.width, framerect.height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // Clears the whole window, which makes the bars beside the frame black; after a present the
    // old contents cannot be relied on.
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dest);
    SDL_RenderPresent(renderer);
}

void I_PresentFrame() {
    // Comes before the unlock because it draws into Screen, and before the palette step because it
    // may raise pendingpalettes.
    I_DrawDiagnostics();
    V_UnlockCanvas(&Screen);
    // The palette changes together with the frame, so new colours never appear on the old picture
    // through this path.
    if (pendingpalettes > 0) {
        pendingpalettes--;
        memcpy(shownpalette, pendingpalette, sizeof(shownpalette));
    }
    // Headless runs stop here, after the palette count has gone down, so it drains without a
    // window too.
    if (!texture || !Screen.surface) return;
    void *pixels;
    int pitch;
    // The locked memory is for writing only and may not hold the last frame, so each pixel has to
    // be written.
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    const Surface *s = Screen.surface;
    // The copy is bounded by the surface's size, so the surface must not be larger than the
    // texture from I_ConfigureOutput.
    if (s->bits == 8) {
        I_ConvertFrame(s->pixels, s->pitch, (uint32_t *)pixels, pitch, s->width, s->height, shownpalette);
    } else {
        // Goes row by row because the two pitches may differ.
        for (int y = 0; y < s->height; y++)
            memcpy((byte *)pixels + (size_t)y * pitch, s->pixels + (size_t)y * s->pitch,
                   (size_t)s->width * 4);
    }
    SDL_UnlockTexture(texture);
    I_ShowFrame();
}

void I_CopyScreen(byte *buffer) {
    const Surface *s = Screen.surface;
    if (!s) return;
    // Rows are packed without the pitch padding, so buffer must hold width * height * bits / 8
    // bytes: 64000 for 320x200 at 8 bits. Without a surface it is left untouched.
    size_t row = (size_t)s->width * (s->bits / 8);
    for (int y = 0; y < s->height; y++, buffer += row) memcpy(buffer, s->pixels + (size_t)y * s->pitch, row);
}

void I_ResetVideo() {
    // The renderer has to be gone before the window is closed, so this order matters.
    I_ShutdownDisplay();
    I_DestroyMainWindow();
    I_DisplayEventHook = nullptr;
    VideoModeList = nullptr;  // its records were in the zone, which is gone or going
    nummodes = 0;
    iteration = nullptr;
    iterationbits = 0;
    VideoModeRequest = {};
    DisplayWidth = DisplayHeight = DisplayFormat = 0;
    DisplayFullScreen = false;
    // Only the pointers are dropped here. I_StartDisplay must set them again before a mode is
    // configured with a window or a frame is presented.
    cv_fullscreen = cv_stretchx = cv_stretchy = cv_palettehack = cv_fps = cv_ticker = nullptr;
    exclusivefullscreen = false;
    pendingpalettes = 0;
    framerect = {0, 0, 0, 0};
    acceptrequests = false;
    lastms = lastsecond = 0;
    framecount = shownfps = lastticker = 0;
}
