// r_data: wall textures, flats, sprite frames and colormaps: loading, name lookup, composite columns.
#pragma once
#include "m_types.h"

//
// Wall textures, composed of patches (PNAMES, TEXTURE1, TEXTURE2).
//
struct TexturePatch {
    int32_t originx, originy;
    int32_t lump;  // -1 when PNAMES names a lump that does not exist
};

struct WallTexture {
    char name[8];  // upper case, zero-padded
    int16_t width, height;
    int32_t hashhead;  // first texture of the chain whose bucket is this texture's number
    int32_t hashnext;
    int16_t patchcount;
    TexturePatch patches[1];  // patchcount entries
};

extern int NumTextures;
extern WallTexture **Textures;
// Per texture, per column: the patch lump when one patch covers the column, -1 when the
// column is composite; the offset of the column's post data in that lump or in the
// composite buffer.
extern int32_t **TextureColumnLump;
extern int32_t **TextureColumnOffset;
extern byte **TextureComposite;    // purgeable; nullptr until built
extern int32_t *TextureWidthMask;  // largest power of two not above the width, minus 1
extern Fixed *TextureHeight;
extern byte *TextureHeightMask;      // smallest power of two not below the height, minus 1 (8 bits)
extern int32_t *TextureTranslation;  // animations change it

// The height mask of the column R_TextureColumn returned last; the column drawers read it.
extern int DrawHeightMask;

// Post data handed to the drawers may be read up to this many bytes past any pointer
// into it; the buffers behind texture columns are padded with 0xFF (the post end
// marker) so neither a wall drawer nor a walk over the posts leaves them.
#define COLUMN_PADDING 264

void R_InitTextures();
// Texture number of a name, -1 when none; a name beginning with '-' is texture 0.
int R_FindTexture(const char *name);
// R_FindTexture, or 0 after printing that the texture was not found.
int R_TextureOrDefault(const char *name);
// Post data of a column (column AND the width mask); builds the composite when needed.
const byte *R_TextureColumn(int texture, int column);
// Loads every patch a texture uses into the cache.
void R_CacheTexture(int texture);

//
// Flats: the 64 x 64 pictures between F_START and F_END.
//
#define FLATSIZE 4096
extern int FirstFlat, NumFlats;
extern int32_t *FlatTranslation;  // NumFlats + 1 entries
int R_FlatNumForName(const char *name);

//
// Sprites.
//
extern int FirstSpriteLump, NumSpriteLumps;

#define MAXSPRITEFRAMES 29  // 'A' .. ']'
#define SPRITEWIDTH_UNCACHED 0x7fffffff

struct SpriteFrame {
    int32_t rotate;   // -1 none found, 0 one picture for all angles, 1 eight rotations
    int32_t lump[8];  // lump per rotation 1 .. 8
    byte flip[8];     // drawn mirrored
    Fixed width[8];   // SPRITEWIDTH_UNCACHED until R_CacheSpriteFrames
    Fixed topoffset[8];
    Fixed leftoffset[8];
};

struct SpriteDef {
    int32_t numframes;
    SpriteFrame *frames;
};

extern int NumSprites;
extern SpriteDef *Sprites;

// Builds the sprite table from a null-terminated list of four-character names, with one
// more slot for every skin after the first (skincount counts the built-in skin too).
void R_LoadSpriteDefs(const char *const *names, int skincount);
// As R_LoadSpriteDefs, but returns the fatal message instead (nullptr on success).
const char *R_TryLoadSpriteDefs(const char *const *names, int skincount);
// Sprite frames are gathered in a scratch table and installed as one sprite; the skin
// code uses the same three steps for its own sprites.
void R_ClearSpriteFrames();
void R_InstallSpriteLump(int lump, unsigned frame, unsigned rotation, bool flipped);
void R_InstallSprite(const char *name, int sprite);
void R_CacheSpriteFrames(int sprite);

//
// Colormaps: COLORMAP and the lumps between C_START and C_END.
//
#define COLORMAP_SIZE 8448  // 33 light tables of 256

struct ColormapRecord {
    char name[8];
    uint32_t color;  // 0xFF000000 | average colour; 0 for record 0 and empty slots
};

extern int ColormapCount;
extern byte *Colormaps;  // 256-aligned, ColormapCount * COLORMAP_SIZE
extern ColormapRecord *ColormapRecords;

// The colormap number of a sidedef's colormap name.
uint32_t R_FindColormap(const char *name);
// The colour of a colormap number; numbers above 0xFFFFFF are direct colours.
uint32_t R_ColormapColor(uint32_t number);
// Makes the named light tables the default ones (slot 0) unless they already are.
void R_LoadBaseColormap(const char *name);
// Slot 0 when a level's fade table replaced COLORMAP there (R_LoadBaseColormap), else null:
// the renderer then uses the game palette's light tables.
const byte *R_LevelFadeTables();

//
// Start-up and levels.
//
// Textures, flats, sprite lumps and colormaps, in that order; a failure ends the program.
void R_LoadGraphics();
// As R_LoadGraphics, but returns the fatal message instead (nullptr on success).
const char *R_TryLoadGraphics();
// Frees everything R_TryLoadGraphics and R_LoadSpriteDefs built (tests and fuzzing).
void R_FreeGraphics();

// Sky textures of the current level (the level set-up sets them).
extern int Sky1Texture, Sky2Texture;
// Caches the flats, textures and sprites the loaded level uses (nothing during demo
// playback). The level loader calls it after loading.
void R_PrecacheMap();
