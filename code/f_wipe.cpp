// f_wipe: the screen wipes that cover a change of run state: melt, burn and crossfade between a
// copy of the old picture and one of the new.
#include "f_wipe.h"

#include <cstdlib>
#include <cstring>

#include "c_cvars.h"
#include "m_alloc.h"
#include "v_palette.h"
#include "v_video.h"

enum { WIPE_NONE, WIPE_MELT, WIPE_BURN, WIPE_FADE };

#define FIREWIDTH 64
#define FIREHEIGHT 68

static int wipekind;
static bool running;
static bool forced;
static byte *startscreen, *endscreen;
static int width, height, bpp;  // of the screen the wipe began on
static int *meltoffsets;
static byte *fire;
static int density, burnclock, seedpos;
static int fadelevel;
static CVar *cv_wipetype;

// The wipes' own random numbers: they depend on the display's size and on real time, so they
// never come from the game's streams.
static uint32_t wipeseed = 0x9e3779b9u;
static int F_WipeRandom() {
    wipeseed = wipeseed * 1664525u + 1013904223u;
    return int(wipeseed >> 24);
}

static int F_WipeKind() {
    int kind = int(C_CachedValue(&cv_wipetype, "wipetype", 1));
    return kind < WIPE_NONE ? WIPE_NONE : kind > WIPE_FADE ? WIPE_FADE : kind;
}

static byte *F_CopyScreen() {
    byte *copy = static_cast<byte *>(malloc(size_t(width) * height * bpp));
    if (copy) V_GetBlock(0, 0, &Screen, width, height, copy);
    return copy;
}

// The wipe still fits the screen it began on (a mode change in between ends it).
static bool F_SameScreen() {
    return Screen.buffer && Screen.width == width && Screen.height == height && Screen.bytesperpixel == bpp;
}

static void F_FreeWipe() {
    free(startscreen);
    free(endscreen);
    free(meltoffsets);
    free(fire);
    startscreen = endscreen = fire = nullptr;
    meltoffsets = nullptr;
    running = false;
}

void F_WipeCaptureStart() {
    F_FreeWipe();
    wipekind = F_WipeKind();
    if (wipekind == WIPE_NONE || !Screen.buffer) return;
    width = Screen.width, height = Screen.height, bpp = Screen.bytesperpixel;
    startscreen = F_CopyScreen();
}

void F_WipeCaptureEnd() {
    if (wipekind == WIPE_NONE || !startscreen || !F_SameScreen()) {
        wipekind = WIPE_NONE;
        return;
    }
    endscreen = F_CopyScreen();
    V_DrawBlock(0, 0, &Screen, width, height, startscreen);
}

// One pixel of the start and end pictures mixed, the end one weighted by w of 64.
static void F_Mix(byte *dest, const byte *a, const byte *b, int w) {
    if (bpp == 1) {
        *dest = V_BlendedIndex(BlendLevels[64 - w][*a] + BlendLevels[w][*b]);
        return;
    }
    uint32_t pa, pb;
    memcpy(&pa, a, 4);
    memcpy(&pb, b, 4);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t ca = (pa >> shift) & 255, cb = (pb >> shift) & 255;
        out |= ((ca * uint32_t(64 - w) + cb * uint32_t(w)) >> 6) << shift;
    }
    memcpy(dest, &out, 4);
}

//
// Melt: columns two pixels wide slide down, each starting a little later than its neighbour.
//

static void F_MeltInit() {
    V_DrawBlock(0, 0, &Screen, width, height, startscreen);
    meltoffsets = static_cast<int *>(M_Alloc(sizeof(int) * size_t(width)));
    meltoffsets[0] = -(F_WipeRandom() & 15);
    for (int i = 1; i < width; i++) {
        int o = meltoffsets[i - 1] + F_WipeRandom() % 3 - 1;
        if (o > 0) o = 0;
        if (o == -16) o = -15;
        meltoffsets[i] = o;
    }
}

static void F_CopyColumnRows(const byte *src, int srcrow, int destrow, int rows, int column) {
    size_t bytes = size_t(2 * bpp);
    for (int r = 0; r < rows; r++) {
        const byte *from = src + (size_t(srcrow + r) * width + size_t(column) * 2) * bpp;
        byte *to = Screen.buffer + size_t(destrow + r) * Screen.pitch + size_t(column) * bytes;
        memcpy(to, from, bytes);
    }
}

static bool F_MeltDo(int tics) {
    bool done = true;
    for (; tics > 0; tics--) {
        done = true;
        for (int i = 0; i < width / 2; i++) {
            int &o = meltoffsets[i];
            if (o < 0) {
                o++;
                done = false;
            } else if (o < height) {
                int step = o < 16 ? o + 1 : 8;
                step = height * step / 200;
                if (step < 1) step = 1;
                if (o + step >= height) step = height - o;
                F_CopyColumnRows(endscreen, o, o, step, i);
                o += step;
                F_CopyColumnRows(startscreen, 0, o, height - o, i);
                done = false;
            }
        }
    }
    return done;
}

//
// Burn: a fire field seeded at the bottom rises through the old picture.
//

static void F_BurnInit() {
    fire = static_cast<byte *>(M_Calloc(FIREWIDTH * FIREHEIGHT, 1));
    density = 4;
    burnclock = seedpos = 0;
}

static void F_BurnSpread() {
    for (int n = 0; n < density / 8; n++) {
        int r1 = F_WipeRandom(), r2 = F_WipeRandom();
        for (int row = FIREHEIGHT - 2; row < FIREHEIGHT; row++) {
            byte &cell = fire[row * FIREWIDTH + seedpos];
            int v = (r2 & 31) + r1 / 8 + (r1 & 15) + cell + 4;
            cell = byte(v > 255 ? 255 : v);
        }
        seedpos = (seedpos + density / 3) % FIREWIDTH;
    }
    density += 10;
    if (density > 448) density = 448;
    // Upward: each cell of every other row from the average of itself and the three below it,
    // the row between them the mean of its neighbours above and below.
    for (int y = 0; y + 2 < FIREHEIGHT; y += 2)
        for (int x = 0; x < FIREWIDTH; x++) {
            const byte *below = fire + (y + 2) * FIREWIDTH;
            int left = below[(x + FIREWIDTH - 1) % FIREWIDTH], right = below[(x + 1) % FIREWIDTH];
            int avg = (fire[y * FIREWIDTH + x] + left + below[x] + right) / 4;
            if (avg > 1) avg--;
            fire[y * FIREWIDTH + x] = byte(avg);
            fire[(y + 1) * FIREWIDTH + x] = byte((avg + below[x]) / 2);
        }
}

static bool F_BurnDo(int tics) {
    burnclock += tics;
    for (int i = 0; i < 2 * tics; i++) F_BurnSpread();
    bool done = true;
    for (int y = 0; y < height; y++) {
        const byte *fr = fire + (y * 64 / height) * FIREWIDTH;
        byte *dest = Screen.buffer + size_t(y) * Screen.pitch;
        const byte *a = startscreen + size_t(y) * width * bpp, *b = endscreen + size_t(y) * width * bpp;
        for (int x = 0; x < width; x++) {
            int v = fr[x * 64 / width];
            size_t at = size_t(x) * bpp;
            if (v >= 126) {
                memcpy(dest + at, b + at, size_t(bpp));
                continue;
            }
            done = false;
            if (v <= 1) memcpy(dest + at, a + at, size_t(bpp));
            else F_Mix(dest + at, a + at, b + at, v / 2);
        }
    }
    return done || burnclock > 40;
}

//
// Crossfade.
//

static bool F_FadeDo(int tics) {
    fadelevel += tics;
    if (fadelevel > 64) {
        V_DrawBlock(0, 0, &Screen, width, height, endscreen);
        return true;
    }
    for (int y = 0; y < height; y++) {
        byte *dest = Screen.buffer + size_t(y) * Screen.pitch;
        const byte *a = startscreen + size_t(y) * width * bpp, *b = endscreen + size_t(y) * width * bpp;
        for (int x = 0; x < width; x++)
            F_Mix(dest + size_t(x) * bpp, a + size_t(x) * bpp, b + size_t(x) * bpp, fadelevel);
    }
    fadelevel++;
    return false;
}

bool F_WipeAdvance(int tics) {
    if (wipekind == WIPE_NONE || !startscreen || !endscreen || !F_SameScreen()) {
        F_FreeWipe();
        return true;
    }
    if (!running) {
        running = true;
        switch (wipekind) {
        case WIPE_MELT: F_MeltInit(); break;
        case WIPE_BURN: F_BurnInit(); break;
        case WIPE_FADE: fadelevel = 0; break;
        }
    }
    bool done = false;
    switch (wipekind) {
    case WIPE_MELT: done = F_MeltDo(tics); break;
    case WIPE_BURN: done = F_BurnDo(tics); break;
    case WIPE_FADE: done = F_FadeDo(tics); break;
    }
    if (done) F_FreeWipe();
    return !running;
}

void F_ForceWipe() { forced = true; }

bool F_TakeForcedWipe() {
    bool f = forced;
    forced = false;
    return f;
}

int F_CurrentWipeKind() { return wipekind; }

void F_ResetWipe() {
    F_FreeWipe();
    wipekind = WIPE_NONE;
    forced = false;
    cv_wipetype = nullptr;
    wipeseed = 0x9e3779b9u;
}
