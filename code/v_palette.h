// v_palette: the game palette, gamma, screen blends, light tables, colour translations and colour parsing.
#pragma once
#include <cstddef>

#include "m_types.h"

#define NUMCOLORMAPS 32     // light tables from full light (0) to the fade colour (31)
#define INVERSECOLORMAP 32  // the inverse grey map after them
#define LIGHTTABLES_SIZE ((NUMCOLORMAPS + 1) * 256)

enum {
    PALETTE_LIGHTTABLES = 0x1,       // build light tables for this palette
    PALETTE_PERMANENT = 0x40000000,  // never freed
};

struct Palette {
    Palette *next;          // further palettes (none are made)
    Palette **prevlink;     // where this palette is linked from
    byte *colormaps;        // 256-aligned light tables of the display: lighttables on 8-bit displays,
                            // uint32_t colours in colormapblock on 32-bit ones
    void *colormapblock;    // the allocation of the 32-bit tables
    byte *lighttables;      // 256-aligned 8-bit light tables, on every display: the 3D view's
    void *lighttableblock;  // the allocation that holds them
    char name[8];
    uint32_t *corrected;  // count colours 0x00RRGGBB after gamma correction
    uint32_t *colours;    // count colours as read from the lump
    int count;            // at most 256
    uint32_t flags;
    int shift;  // light table n starts at n << shift
    int refcount;
};

extern Palette *GamePalette;  // null until V_LoadGamePalette succeeds
extern byte GammaRamp[256];
extern uint32_t *V_Palette32;  // the game palette's corrected colours
extern uint32_t FadeColor;     // 0x00RRGGBB the light tables fade toward
extern int V_DisplayBits;      // 8 or 32: the display output sets it when it changes mode

// Translucency: BlendLevels[level][colour] packs a colour scaled by level/64 in 10-bit
// channels (r << 20 | b << 10 | g). Two entries whose levels add to 64 sum without carry;
// V_BlendedIndex turns such a sum back into a palette index.
extern byte Rgb15Inverse[32768];
extern uint32_t BlendLevels[65][256];
inline byte V_BlendedIndex(uint32_t sum) {
    sum |= 0x01F07C1F;
    return Rgb15Inverse[(sum >> 15) & sum];
}

// Colour translations: 22 tables of 256 bytes, 256-aligned.
enum {
    TRANSLATION_PLAYER0 = 0,  // ... 7: per-player colours
    TRANSLATION_FIXED0 = 8,   // 8, 9, 10: map objects' fixed green remappings
    TRANSLATION_TEXT0 = 11,   // 11 .. 21: text colours (the text drawer fills them)
    NUMTRANSLATIONS = 22,
};
extern byte *ColorTranslations;
inline byte *V_Translation(int n) { return ColorTranslations + n * 256; }

// Light tables of coloured sectors. The first entry is the game palette's own
// tables (white light, current fade); level entries follow it in the zone with the
// level tag, and freeing the level cuts the list behind the first entry.
struct SectorColormap {
    byte *maps;      // 32 8-bit light tables of 256 (the first entry also has the inverse map)
    uint32_t color;  // light colour 0x00RRGGBB
    uint32_t fade;   // fade colour 0x00RRGGBB
    SectorColormap *next;
};
extern SectorColormap DefaultColormap;

// The view blend washed over the 3D view (underwater colour, "testblend"):
// r, g, b and amount, each 0..1. The status display composes it into the screen blend.
extern float ViewBlend[4];

// Loads the palette from a lump (only the first 256 colours count) with light
// tables; the first call also registers testblend, testfade, testcolor and setcolor.
// Returns null when the lump is missing or empty.
Palette *V_LoadGamePalette(const char *lumpname);
// Rebuilds the light tables of every palette and points DefaultColormap at the game palette's
// 8-bit tables.
void V_BuildColormaps();
// Rgb15Inverse and BlendLevels from the game palette (display start-up, after the first mode).
void V_BuildBlendTables();

// Index of the colour nearest to (r, g, b); the lowest index wins a tie.
int V_NearestColor(const uint32_t *colours, int r, int g, int b, int count);
// "rrrr gggg bbbb" hexadecimal channels (short tokens repeat to four digits, missing
// ones read 0): with a palette, the nearest index; without, 0x00RRGGBB.
uint32_t V_ParseColor(const Palette *palette, const char *text);
// Looks a name up in the X11R6RGB lump; a new text "%04x %04x %04x" (free() it) or null.
char *V_ColorNameToString(const char *name);
// The colour database parser behind it: finds name (ignoring case) in text of that length.
bool V_FindColorName(const char *text, size_t length, const char *name, int rgb[3]);
// A colour given by X11 name or hexadecimal triple, as 0x00RRGGBB.
uint32_t V_ParseColorOrName(const char *text);

// Pictures of a data file drawn in another palette (the WAD system's W_CachePicture). own and
// game are RGB triples of ownlen and gamelen bytes (at most 256 colours count). maps[0..255] takes
// an own index to the nearest game colour (indices own does not give stay as they are),
// maps[256..511] a game index to the nearest own colour. False, maps untouched, when game has every
// colour of own at the same index or either palette is empty.
bool V_MakePictureMaps(const byte *own, int ownlen, const byte *game, int gamelen, byte maps[512]);
// Translates a picture of that form (PictureForm of w_wad.h) in place through maps. Only bytes
// inside len are read or written, each at most once, whatever the data says.
void V_TranslatePicture(byte *data, size_t len, int form, const byte maps[512]);

// Applies gamma (values of 0 or less, or not numbers, mean 1).
void V_SetGamma(double gamma);
// The screen blend: amount 0..256 toward (r, g, b), given to the display on 8-bit outputs.
void V_ApplyScreenBlend(int r, int g, int b, int amount);
// The 256 colours last handed to the display (corrected and blended).
const uint32_t *V_ScreenPalette();

// Fills player's (0..7) translation for indices 112..127 from a colour 0x00RRGGBB.
void V_MakePlayerColors(int player, uint32_t colour);
// The sector light tables for a light and fade colour, made when not yet known.
SectorColormap *V_GetSectorColormap(int lightr, int lightg, int lightb, int fader, int fadeg, int fadeb);

// Back to the state before the first V_LoadGamePalette: no palette, no tables, nothing registered.
void V_ResetPalette();
