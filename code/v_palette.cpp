// v_palette: the game palette, gamma, screen blends, light tables, colour translations and colour parsing.
#include "v_palette.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "i_video.h"
#include "m_alloc.h"
#include "w_wad.h"
#include "z_zone.h"

Palette *GamePalette;
byte GammaRamp[256];
uint32_t *V_Palette32;
uint32_t FadeColor;
int V_DisplayBits = 8;
byte Rgb15Inverse[32768];
uint32_t BlendLevels[65][256];
byte *ColorTranslations;
SectorColormap DefaultColormap = {nullptr, 0xffffff, 0, nullptr};
float ViewBlend[4];

static Palette *palettes;  // every palette made; only the game palette exists
static double appliedgamma = 1.0;
static int blend[4];  // r, g, b, amount of the current screen blend
static uint32_t screenpal[256];
static bool registered;  // the palette commands and cvars exist

static inline int V_RedPart(uint32_t c) { return (c >> 16) & 0xff; }
static inline int V_GreenPart(uint32_t c) { return (c >> 8) & 0xff; }
static inline int V_BluePart(uint32_t c) { return c & 0xff; }
static inline uint32_t V_MakeRGB(int r, int g, int b) {
    return (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}
static inline int V_ClampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

static byte *V_AlignTo256(void *block) { return (byte *)(((uintptr_t)block + 255) & ~(uintptr_t)255); }

int V_NearestColor(const uint32_t *colours, int r, int g, int b, int count) {
    int best = 0;
    int bestdist = 0x40000;
    for (int i = 0; i < count; i++) {
        int dr = r - V_RedPart(colours[i]);
        int dg = g - V_GreenPart(colours[i]);
        int db = b - V_BluePart(colours[i]);
        int dist = dr * dr + dg * dg + db * db;
        if (dist < bestdist) {
            if (dist == 0) return i;
            bestdist = dist;
            best = i;
        }
    }
    return best;
}

// The table builders' form of V_NearestColor, with the same answers: the colours
// sorted by red, searched outward from the target's red until the red distance
// alone is beyond the best found; ties still go to the lowest index.
struct ColourSearch {
    int count;
    short index[256];            // palette indices in order of red, then index
    int r[256], g[256], b[256];  // their channels in that order
};

static void V_PrepareSearch(ColourSearch *s, const uint32_t *colours, int count) {
    s->count = count;
    int n = 0;
    for (int red = 0; red < 256; red++) {
        for (int i = 0; i < count; i++) {
            if (V_RedPart(colours[i]) != red) continue;
            s->index[n] = (short)i;
            s->r[n] = red;
            s->g[n] = V_GreenPart(colours[i]);
            s->b[n] = V_BluePart(colours[i]);
            n++;
        }
    }
}

static int V_SearchNearest(const ColourSearch *s, int r, int g, int b) {
    int bestdist = 0x40000, best = 0;
    int lo = 0, hi = s->count;
    while (lo < hi) {  // the first colour whose red is not below r
        int mid = (lo + hi) / 2;
        if (s->r[mid] < r) lo = mid + 1;
        else hi = mid;
    }
    int up = lo, down = lo - 1;
    while (up < s->count || down >= 0) {
        for (int k = 0; k < 2; k++) {
            int j = k ? down : up;
            if (j < 0 || j >= s->count) continue;
            int dr = r - s->r[j];
            if (dr * dr > bestdist) {
                if (k) down = -1;
                else up = s->count;
                continue;
            }
            int dg = g - s->g[j], db = b - s->b[j];
            int dist = dr * dr + dg * dg + db * db;
            int i = s->index[j];
            if (dist < bestdist || (dist == bestdist && i < best)) {
                bestdist = dist;
                best = i;
            }
            if (k) down--;
            else up++;
        }
    }
    return best;
}

// One channel moved toward a target: c + floor(amount * (t - c) / 256).
static inline int V_BlendChannel(int c, int t, int amount) { return c + ((amount * (t - c)) >> 8); }

static inline uint32_t V_BlendColour(uint32_t c, uint32_t target, int amount) {
    return V_MakeRGB(V_BlendChannel(V_RedPart(c), V_RedPart(target), amount),
                     V_BlendChannel(V_GreenPart(c), V_GreenPart(target), amount),
                     V_BlendChannel(V_BluePart(c), V_BluePart(target), amount));
}

static void V_BlendList(uint32_t *dest, const uint32_t *src, int count, uint32_t target, int amount) {
    for (int i = 0; i < count; i++) dest[i] = amount ? V_BlendColour(src[i], target, amount) : src[i];
}

//
// Gamma.
//
static void V_BuildGammaRamp(double gamma) {
    for (int i = 0; i < 256; i++) {
        double v = 255.0 * pow(i / 255.0, 1.0 / gamma);
        GammaRamp[i] = (byte)(v >= 255.0 ? 255 : v > 0 ? (int)v : 0);
    }
}

static uint32_t V_CorrectColour(uint32_t c) {
    return V_MakeRGB(GammaRamp[V_RedPart(c)], GammaRamp[V_GreenPart(c)], GammaRamp[V_BluePart(c)]);
}

static void V_CorrectPalette(Palette *pal) {
    for (int i = 0; i < pal->count; i++) pal->corrected[i] = V_CorrectColour(pal->colours[i]);
}

// The corrected game palette with the screen blend, handed to the display output.
static void V_SendScreenPalette() {
    if (!GamePalette) return;
    uint32_t target = V_MakeRGB(GammaRamp[blend[0]], GammaRamp[blend[1]], GammaRamp[blend[2]]);
    V_BlendList(screenpal, GamePalette->corrected, 256, target, blend[3]);
    I_QueuePalette(screenpal);
}

const uint32_t *V_ScreenPalette() { return screenpal; }

void V_SetGamma(double gamma) {
    if (!(gamma > 0)) gamma = 1.0;
    if (gamma == appliedgamma && GamePalette) return;
    appliedgamma = gamma;
    V_BuildGammaRamp(gamma);
    for (Palette *pal = palettes; pal; pal = pal->next) V_CorrectPalette(pal);
    if (V_DisplayBits == 8) V_SendScreenPalette();
    else V_BuildColormaps();
}

static void V_GammaChanged(CVar *cvar) {
    if (!(cvar->value > 0)) {
        C_StoreCVar(cvar, "1");  // stores again and comes back here with 1
        return;
    }
    V_SetGamma(cvar->value);
}

//
// Light tables.
//

// The inverse grey map entry: a colour's brightness turned upside down.
static int V_InverseGrey(uint32_t c) {
    return (int)((1.0 - (0.299 * V_RedPart(c) + 0.587 * V_GreenPart(c) + 0.144 * V_BluePart(c)) / 256.0) *
                 255.0);
}

// 32 tables of palette indices: colours faded toward fade by 8n/256, then lit by light.
static void V_FillIndexTables(byte *maps, const Palette *pal, uint32_t light, uint32_t fade) {
    int lr = V_RedPart(light), lg = V_GreenPart(light), lb = V_BluePart(light);
    ColourSearch search;
    V_PrepareSearch(&search, pal->colours, pal->count);
    uint32_t faded[256];
    for (int n = 0; n < NUMCOLORMAPS; n++) {
        V_BlendList(faded, pal->colours, pal->count, fade, n * 8);
        byte *table = maps + n * 256;
        for (int i = 0; i < pal->count; i++) {
            uint32_t c = faded[i];
            table[i] = (byte)V_SearchNearest(&search, V_RedPart(c) * lr / 255, V_GreenPart(c) * lg / 255,
                                             V_BluePart(c) * lb / 255);
        }
    }
}

// The 32-bit form: the corrected colours faded toward the corrected fade colour.
static void V_FillTrueColorTables(uint32_t *maps, const Palette *pal, uint32_t light, uint32_t fade) {
    int lr = V_RedPart(light), lg = V_GreenPart(light), lb = V_BluePart(light);
    uint32_t target = V_CorrectColour(fade);
    for (int n = 0; n < NUMCOLORMAPS; n++) {
        uint32_t *table = maps + n * 256;
        V_BlendList(table, pal->corrected, pal->count, target, n * 8);
        for (int i = 0; i < pal->count; i++)
            table[i] = V_MakeRGB(V_RedPart(table[i]) * lr / 255, V_GreenPart(table[i]) * lg / 255,
                                 V_BluePart(table[i]) * lb / 255);
    }
}

// The display's tables on a 32-bit display: colours in a block of their own.
static uint32_t *V_TrueColorTables(Palette *pal) {
    pal->colormaps = V_AlignTo256(pal->colormapblock);
    return (uint32_t *)pal->colormaps;
}

// The 8-bit tables the 3D view reads are built on every display: the view is drawn in 8 bits
// and converted afterwards. A 32-bit display also gets its colour tables, in a block of their own.
static void V_BuildPaletteTables(Palette *pal, uint32_t light) {
    if (!(pal->flags & PALETTE_LIGHTTABLES)) return;
    V_FillIndexTables(pal->lighttables, pal, light, FadeColor);
    byte *inverse = pal->lighttables + INVERSECOLORMAP * 256;
    for (int i = 0; i < pal->count; i++) {
        int e = V_InverseGrey(pal->colours[i]);
        inverse[i] = (byte)V_NearestColor(pal->colours, e, e, e, pal->count);
    }
    if (V_DisplayBits == 8) {
        pal->colormaps = pal->lighttables;
        return;
    }
    uint32_t *maps = V_TrueColorTables(pal);
    V_FillTrueColorTables(maps, pal, light, FadeColor);
    for (int i = 0; i < pal->count; i++) {
        int e = V_ClampByte(V_InverseGrey(pal->corrected[i]));
        maps[INVERSECOLORMAP * 256 + i] = V_MakeRGB(e, e, e);
    }
}

void V_BuildColormaps() {
    for (Palette *pal = palettes; pal; pal = pal->next) V_BuildPaletteTables(pal, 0xffffff);
    if (!GamePalette) return;
    DefaultColormap.maps = GamePalette->lighttables;
    DefaultColormap.color = 0xffffff;
    DefaultColormap.fade = FadeColor;
}

// The inverse table (channel level k is k * 8 + k / 4), cell by cell: the grid splits into
// 8 x 8 x 8 cells of 4 x 4 x 4 points. A colour can be the nearest to a point of a cell only
// when its least distance to the cell's box is no more than the smallest greatest distance of
// any colour to it, so each point measures only those colours, in index order: ties go to the
// lowest index, as in every nearest-colour search here.
static void V_BuildRgb15Inverse(const uint32_t *colours, int count) {
    if (count <= 0) {
        memset(Rgb15Inverse, 0, sizeof Rgb15Inverse);
        return;
    }
    auto level = [](int k) { return k * 8 + k / 4; };
    int candidates[256];
    for (int cell = 0; cell < 512; cell++) {
        const int base[3] = {(cell >> 6) * 4, (cell >> 3 & 7) * 4, (cell & 7) * 4};
        int least[256], bound = 0x40000;
        for (int i = 0; i < count; i++) {
            const int c[3] = {V_RedPart(colours[i]), V_GreenPart(colours[i]), V_BluePart(colours[i])};
            int nearest = 0, farthest = 0;
            for (int k = 0; k < 3; k++) {
                int lo = level(base[k]), hi = level(base[k] + 3);
                int n = c[k] < lo ? lo - c[k] : c[k] > hi ? c[k] - hi : 0;
                int f = std::max(c[k] - lo, hi - c[k]);
                nearest += n * n;
                farthest += f * f;
            }
            least[i] = nearest;
            bound = std::min(bound, farthest);
        }
        int n = 0;
        for (int i = 0; i < count; i++)
            if (least[i] <= bound) candidates[n++] = i;
        for (int p = 0; p < 64; p++) {
            const int r = base[0] + (p >> 4), g = base[1] + (p >> 2 & 3), b = base[2] + (p & 3);
            const int tr = level(r), tg = level(g), tb = level(b);
            int best = 0, bestdist = 0x40000;
            for (int k = 0; k < n; k++) {
                const uint32_t c = colours[candidates[k]];
                int dr = tr - V_RedPart(c), dg = tg - V_GreenPart(c), db = tb - V_BluePart(c);
                int dist = dr * dr + dg * dg + db * db;
                if (dist < bestdist) {
                    bestdist = dist;
                    best = candidates[k];
                }
            }
            Rgb15Inverse[r << 10 | g << 5 | b] = (byte)best;
        }
    }
}

void V_BuildBlendTables() {
    if (!GamePalette) return;
    const uint32_t *colours = GamePalette->colours;
    V_BuildRgb15Inverse(colours, GamePalette->count);
    for (int level = 0; level <= 64; level++) {
        for (int c = 0; c < 256; c++) {
            uint32_t col = colours[c];
            BlendLevels[level][c] = (uint32_t)((V_RedPart(col) * level) >> 4) << 20 |
                                    (uint32_t)((V_BluePart(col) * level) >> 4) << 10 |
                                    (uint32_t)((V_GreenPart(col) * level) >> 4);
        }
    }
    V_Palette32 = GamePalette->corrected;
}

//
// Sector light tables. Every level entry's block is owned by DefaultColormap.next,
// so freeing the level's blocks clears that link and no entry is left reachable.
//
SectorColormap *V_GetSectorColormap(int lightr, int lightg, int lightb, int fader, int fadeg, int fadeb) {
    uint32_t light = V_MakeRGB(V_ClampByte(lightr), V_ClampByte(lightg), V_ClampByte(lightb));
    uint32_t fade = V_MakeRGB(V_ClampByte(fader), V_ClampByte(fadeg), V_ClampByte(fadeb));
    for (SectorColormap *cm = &DefaultColormap; cm; cm = cm->next)
        if (cm->color == light && cm->fade == fade && cm->maps) return cm;
    if (!GamePalette) return &DefaultColormap;

    // Palette indices on every display: only the 3D view reads these tables.
    size_t tables = (size_t)NUMCOLORMAPS * 256;
    SectorColormap *oldnext = DefaultColormap.next;
    byte *block =
        (byte *)Z_Malloc(sizeof(SectorColormap) + 255 + tables, PU_LEVEL, (void **)&DefaultColormap.next);
    SectorColormap *cm = (SectorColormap *)block;
    cm->maps = V_AlignTo256(block + sizeof(SectorColormap));
    cm->color = light;
    cm->fade = fade;
    cm->next = oldnext;
    V_FillIndexTables(cm->maps, GamePalette, light, fade);
    return cm;
}

//
// Colour translations.
//
static void V_InitTranslations() {
    static void *block;
    if (!block) block = M_Alloc(NUMTRANSLATIONS * 256 + 255);
    ColorTranslations = V_AlignTo256(block);
    for (int t = 0; t < NUMTRANSLATIONS; t++)
        for (int i = 0; i < 256; i++) V_Translation(t)[i] = (byte)i;
    static const byte ramps[3] = {0x60, 0x40, 0x20};
    for (int k = 0; k < 3; k++)
        for (int i = 112; i < 128; i++)
            V_Translation(TRANSLATION_FIXED0 + k)[i] = (byte)((i & 15) | ramps[k]);
}

static void V_RGBtoHSV(double r, double g, double b, double *h, double *s, double *v) {
    double max = fmax(r, fmax(g, b)), min = fmin(r, fmin(g, b));
    double delta = max - min;
    *v = max;
    if (max <= 0 || delta <= 0) {
        *h = 0;
        *s = 0;
        return;
    }
    *s = delta / max;
    if (r == max) *h = (g - b) / delta;
    else if (g == max) *h = 2 + (b - r) / delta;
    else *h = 4 + (r - g) / delta;
    *h *= 60;
    if (*h < 0) *h += 360;
}

static void V_HSVtoRGB(double h, double s, double v, double *r, double *g, double *b) {
    if (s <= 0) {
        *r = *g = *b = v;
        return;
    }
    h /= 60;
    int i = (int)floor(h);
    double f = h - i;
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (((i % 6) + 6) % 6) {
    case 0: *r = v, *g = t, *b = p; break;
    case 1: *r = q, *g = v, *b = p; break;
    case 2: *r = p, *g = v, *b = t; break;
    case 3: *r = p, *g = q, *b = v; break;
    case 4: *r = t, *g = p, *b = v; break;
    default: *r = v, *g = p, *b = q; break;
    }
}

void V_MakePlayerColors(int player, uint32_t colour) {
    if (player < 0 || player >= MAXPLAYERS || !GamePalette) return;
    double h, s, v;
    V_RGBtoHSV(V_RedPart(colour) / 255.0, V_GreenPart(colour) / 255.0, V_BluePart(colour) / 255.0, &h, &s,
               &v);
    s = fmax(s - 0.23, 0.0);
    v = fmin(v + 0.1, 1.0);
    byte *table = V_Translation(TRANSLATION_PLAYER0 + player);
    for (int i = 112; i < 128; i++) {
        double r, g, b;
        V_HSVtoRGB(h, s, v, &r, &g, &b);
        table[i] = (byte)V_NearestColor(GamePalette->colours, (int)(r * 255), (int)(g * 255), (int)(b * 255),
                                        GamePalette->count);
        s = fmin(s + 0.014375, 1.0);
        v = fmax(v - 0.05882, 0.0);
    }
}

//
// Pictures drawn in another palette.
//
static int V_ColourCount(int bytes) { return bytes < 3 ? 0 : bytes >= 768 ? 256 : bytes / 3; }

static void V_ReadColours(uint32_t *out, const byte *rgb, int count) {
    for (int i = 0; i < count; i++) out[i] = V_MakeRGB(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
}

bool V_MakePictureMaps(const byte *own, int ownlen, const byte *game, int gamelen, byte maps[512]) {
    int owncount = V_ColourCount(ownlen), gamecount = V_ColourCount(gamelen);
    if (!owncount || !gamecount) return false;
    if (owncount <= gamecount && !memcmp(own, game, (size_t)owncount * 3)) return false;
    uint32_t owncolours[256], gamecolours[256];
    V_ReadColours(owncolours, own, owncount);
    V_ReadColours(gamecolours, game, gamecount);
    ColourSearch search;
    V_PrepareSearch(&search, gamecolours, gamecount);
    for (int i = 0; i < 256; i++) {
        uint32_t c = owncolours[i < owncount ? i : 0];
        maps[i] = i < owncount ? (byte)V_SearchNearest(&search, V_RedPart(c), V_GreenPart(c), V_BluePart(c))
                               : (byte)i;
    }
    V_PrepareSearch(&search, owncolours, owncount);
    for (int i = 0; i < 256; i++) {
        uint32_t c = gamecolours[i < gamecount ? i : 0];
        maps[256 + i] = (byte)V_SearchNearest(&search, V_RedPart(c), V_GreenPart(c), V_BluePart(c));
    }
    return true;
}

// The posts of every column: the byte before the pixels, the pixels and the byte after them (the
// drawers read both neighbours); several columns may share posts, so a byte is translated once.
static void V_TranslatePosts(byte *data, size_t len, const byte *map) {
    if (len < 8) return;
    int width = data[0] | data[1] << 8;
    byte *done = (byte *)M_Calloc(len, 1);
    for (size_t c = 0; c < (size_t)width && 12 + 4 * c <= len; c++) {
        const byte *o = data + 8 + 4 * c;
        size_t p = (uint32_t)o[0] | (uint32_t)o[1] << 8 | (uint32_t)o[2] << 16 | (uint32_t)o[3] << 24;
        while (p + 1 < len && data[p] != 0xFF) {
            size_t end = std::min(len, p + 4 + data[p + 1]);
            for (size_t k = p + 2; k < end; k++)
                if (!done[k]) {
                    data[k] = map[data[k]];
                    done[k] = 1;
                }
            p = end;
        }
    }
    free(done);
}

void V_TranslatePicture(byte *data, size_t len, int form, const byte maps[512]) {
    switch (form) {
    case PIC_RAW:
        for (size_t i = 0; i < len; i++) data[i] = maps[data[i]];
        break;
    case PIC_PATCH: V_TranslatePosts(data, len, maps); break;
    default:
        // A table gives, for an own colour, an own colour: it now takes a game colour to the game
        // colour nearest to what it gave for the own colour nearest to that.
        for (size_t t = 0; t + 256 <= len; t += 256) {
            byte table[256];
            memcpy(table, data + t, 256);
            for (int c = 0; c < 256; c++) data[t + c] = maps[table[maps[256 + c]]];
        }
        break;
    }
}

//
// Colour text.
//
static int V_HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static inline bool V_IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

uint32_t V_ParseColor(const Palette *palette, const char *text) {
    int channel[3] = {0, 0, 0};
    const char *p = text ? text : "";
    for (int t = 0; t < 3; t++) {
        while (V_IsBlank(*p)) p++;
        if (!*p) break;
        const char *start = p;
        while (*p && !V_IsBlank(*p)) p++;
        int len = (int)(p - start);
        // The first four characters, a shorter token repeated to four; hex digits
        // up to the first that is none.
        int value = 0;
        for (int k = 0; k < 4; k++) {
            int d = V_HexDigit(start[k % len]);
            if (d < 0) break;
            value = value * 16 + d;
        }
        channel[t] = value >> 8;
    }
    if (palette)
        return (uint32_t)V_NearestColor(palette->colours, channel[0], channel[1], channel[2], palette->count);
    return V_MakeRGB(channel[0], channel[1], channel[2]);
}

// Reads a decimal number (saturating at 255) at *p; false when there is no digit.
static bool V_ReadComponent(const char **p, const char *end, int *value) {
    while (*p < end && (**p == ' ' || **p == '\t')) (*p)++;
    if (*p >= end || **p < '0' || **p > '9') return false;
    int v = 0;
    while (*p < end && **p >= '0' && **p <= '9') {
        v = v * 10 + (**p - '0');
        if (v > 255) v = 255;
        (*p)++;
    }
    *value = v;
    return true;
}

bool V_FindColorName(const char *text, size_t length, const char *name, int rgb[3]) {
    const char *end = text + length;
    const char *line = (const char *)memchr(text, '\n', length);  // the first line is a header
    size_t namelen = strlen(name);
    while (line && line < end) {
        const char *p = line + 1;
        const char *eol = (const char *)memchr(p, '\n', (size_t)(end - p));
        if (!eol) eol = end;
        line = eol < end ? eol : nullptr;
        int c[3];
        if (!V_ReadComponent(&p, eol, &c[0]) || !V_ReadComponent(&p, eol, &c[1]) ||
            !V_ReadComponent(&p, eol, &c[2]))
            continue;
        while (p < eol && (*p == ' ' || *p == '\t')) p++;
        const char *last = eol;
        while (last > p && V_IsBlank(last[-1])) last--;
        if ((size_t)(last - p) == namelen && namelen && !strncasecmp(p, name, namelen)) {
            memcpy(rgb, c, sizeof(c));
            return true;
        }
    }
    return false;
}

char *V_ColorNameToString(const char *name) {
    int lump = W_CheckNumForName("X11R6RGB");
    if (lump < 0) {
        C_Print(PRINT_HIGH, "X11R6RGB lump not found\n");
        return nullptr;
    }
    const char *text = (const char *)W_CacheLumpNum(lump, PU_CACHE);
    int rgb[3];
    if (!V_FindColorName(text, (size_t)W_LumpLength(lump), name, rgb)) return nullptr;
    char *out = (char *)M_Alloc(16);
    snprintf(out, 16, "%04x %04x %04x", rgb[0] * 257, rgb[1] * 257, rgb[2] * 257);
    return out;
}

uint32_t V_ParseColorOrName(const char *text) {
    char *named = V_ColorNameToString(text);
    uint32_t colour = V_ParseColor(nullptr, named ? named : text);
    free(named);
    return colour;
}

//
// Screen blend.
//
void V_ApplyScreenBlend(int r, int g, int b, int amount) {
    r = V_ClampByte(r);
    g = V_ClampByte(g);
    b = V_ClampByte(b);
    amount = amount < 0 ? 0 : amount > 256 ? 256 : amount;
    if (r == blend[0] && g == blend[1] && b == blend[2] && amount == blend[3]) return;
    if (amount == 0 && blend[3] == 0) return;
    blend[0] = r;
    blend[1] = g;
    blend[2] = b;
    blend[3] = amount;
    if (V_DisplayBits == 8) V_SendScreenPalette();
    else V_BuildColormaps();
}

//
// Console commands.
//
static void V_CmdTestBlend(Player *, int argc, char **argv) {
    if (argc < 3) {
        C_Print(PRINT_HIGH, "testblend <color> <amount>\n");
        return;
    }
    uint32_t colour = V_ParseColorOrName(argv[1]);
    double amount = atof(argv[2]);
    amount = amount > 1 ? 1 : amount > 0 ? amount : 0;
    ViewBlend[0] = V_RedPart(colour) / 255.0f;
    ViewBlend[1] = V_GreenPart(colour) / 255.0f;
    ViewBlend[2] = V_BluePart(colour) / 255.0f;
    ViewBlend[3] = (float)amount;
}

static void V_CmdTestFade(Player *, int argc, char **argv) {
    if (argc < 2) {
        C_Print(PRINT_HIGH, "testfade <color>\n");
        return;
    }
    FadeColor = V_ParseColorOrName(argv[1]);
    V_BuildColormaps();
}

static void V_CmdTestColor(Player *, int argc, char **argv) {
    if (argc < 2) {
        C_Print(PRINT_HIGH, "testcolor <color>\n");
        return;
    }
    uint32_t colour = V_ParseColorOrName(argv[1]);
    if (!GamePalette) return;
    V_FillIndexTables(GamePalette->lighttables, GamePalette, colour, FadeColor);
    if (V_DisplayBits != 8)
        V_FillTrueColorTables(V_TrueColorTables(GamePalette), GamePalette, colour, FadeColor);
}

// The colour text is stored into the cvar as "set" would, never run as command text.
static void V_CmdSetColor(Player *, int argc, char **argv) {
    if (argc < 3) {
        C_Print(PRINT_HIGH, "Usage: setcolor <cvar> <color>\n");
        return;
    }
    size_t len = 1;
    for (int i = 2; i < argc; i++) len += strlen(argv[i]) + 1;
    char *name = (char *)M_Alloc(len);
    name[0] = 0;
    for (int i = 2; i < argc; i++) {
        if (i > 2) strcat(name, " ");
        strcat(name, argv[i]);
    }
    char *colour = V_ColorNameToString(name);
    free(name);
    if (!colour) return;
    if (!C_AssignCVar(argv[1], colour) && !C_LookupCVar(argv[1])) C_CreateCVar(argv[1], colour, CVAR_AUTO);
    free(colour);
}

static const CommandDef palettecommands[] = {
    {"testblend", V_CmdTestBlend}, {"testfade", V_CmdTestFade}, {"testcolor", V_CmdTestColor},
    {"setcolor", V_CmdSetColor},   {nullptr, nullptr},
};

//
// The game palette.
//
Palette *V_LoadGamePalette(const char *lumpname) {
    if (!registered) {
        registered = true;
        C_RegisterCommandTable(palettecommands);
        CVar *gamma = C_CreateCVar("gamma", "1", CVAR_ARCHIVE | CVAR_CALLBACK);
        gamma->callback = V_GammaChanged;
        if (!(gamma->value > 0)) C_StoreCVar(gamma, "1");  // set before its handler existed
        appliedgamma = gamma->value;
        C_CreateCVar("dimamount", "0.2", CVAR_ARCHIVE);
        C_CreateCVar("dimcolor", "ff d7 00", CVAR_ARCHIVE);
    }
    int lump = W_CheckNumForName(lumpname);
    if (lump < 0 || W_LumpLength(lump) < 3) return nullptr;

    if (!GamePalette) {
        Palette *pal = (Palette *)M_Calloc(1, sizeof(Palette));
        pal->colours = (uint32_t *)M_Calloc(256, sizeof(uint32_t));
        pal->corrected = (uint32_t *)M_Calloc(256, sizeof(uint32_t));
        pal->lighttableblock = M_Alloc((size_t)LIGHTTABLES_SIZE + 255);
        pal->lighttables = V_AlignTo256(pal->lighttableblock);
        pal->colormapblock = M_Alloc((size_t)LIGHTTABLES_SIZE * 4 + 255);
        pal->colormaps = pal->lighttables;
        pal->flags = PALETTE_LIGHTTABLES | PALETTE_PERMANENT;
        pal->refcount = 1;
        pal->prevlink = &palettes;
        pal->next = palettes;
        if (palettes) palettes->prevlink = &pal->next;
        palettes = pal;
        GamePalette = pal;
    }
    Palette *pal = GamePalette;
    W_UpperName(pal->name, lumpname);
    // Drawing indexes the palette with any byte, so a short lump leaves the rest black.
    const byte *data = (const byte *)W_CacheLumpNum(lump, PU_CACHE);
    int have = W_LumpLength(lump) / 3;
    if (have < 256) C_DevPrint("V_LoadGamePalette: %s has only %d colours\n", lumpname, have);
    for (int i = 0; i < 256; i++)
        pal->colours[i] = i < have ? V_MakeRGB(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]) : 0;
    pal->count = 256;
    pal->shift = 8;

    V_BuildGammaRamp(appliedgamma);
    V_CorrectPalette(pal);
    V_Palette32 = pal->corrected;
    V_InitTranslations();
    V_BuildColormaps();
    if (V_DisplayBits == 8) V_SendScreenPalette();
    return pal;
}

void V_ResetPalette() {
    while (Palette *pal = palettes) {
        palettes = pal->next;
        free(pal->colours);
        free(pal->corrected);
        free(pal->colormapblock);
        free(pal->lighttableblock);
        free(pal);
    }
    GamePalette = nullptr;
    V_Palette32 = nullptr;
    memset(GammaRamp, 0, sizeof(GammaRamp));
    FadeColor = 0;
    V_DisplayBits = 8;
    DefaultColormap = {nullptr, 0xffffff, 0,
                       nullptr};  // the level's tables were in the zone, which is gone or going
    memset(ViewBlend, 0, sizeof(ViewBlend));
    appliedgamma = 1.0;
    memset(blend, 0, sizeof(blend));
    memset(screenpal, 0, sizeof(screenpal));
    registered = false;
}
