// r_data: wall textures, flats, sprite frames and colormaps: loading, name lookup, composite columns.
#include "r_data.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "c_console.h"
#include "i_system.h"
#include "m_alloc.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

// Turns the graphics lumps into tables the renderer can index by number. R_TryLoadGraphics frees
// the previous set, then builds textures, flats, the sprite lump run and colormaps; sprite
// definitions are loaded separately afterwards, since they need that run. While drawing,
// R_TextureColumn serves a column from a padded patch copy or from a composite built on first use,
// both of which the zone may purge and this code rebuilds. Load errors go through R_Fail into one
// message buffer, which the R_Try functions return and their plain counterparts pass to
// I_DieWithError.
int NumTextures;
WallTexture **Textures;
// By texture and column: the lump of the one patch that covers the column, or -1 when the
// composite serves it.
int32_t **TextureColumnLump;
// Offsets point at the pixels of the first post, 3 bytes past its start, in the patch copy or in
// the composite. For composite columns they hold good only once R_BuildComposite has run.
int32_t **TextureColumnOffset;
// Null until the composite is first needed. The entry is the zone block's owner pointer, so a
// purge makes it null again.
byte **TextureComposite;
int32_t *TextureWidthMask;
Fixed *TextureHeight;
byte *TextureHeightMask;
int32_t *TextureTranslation;
// Belongs to the texture last asked for through R_TextureColumn, so it must be used before the
// next request.
int DrawHeightMask;

int FirstFlat, NumFlats;
int32_t *FlatTranslation;

int FirstSpriteLump, NumSpriteLumps;
int NumSprites;
SpriteDef *Sprites;

int ColormapCount;
// Slots of COLORMAP_SIZE bytes, starting on a 256-byte boundary; slot 0 is the base colormap.
byte *Colormaps;
ColormapRecord *ColormapRecords;

int Sky1Texture, Sky2Texture;

// The loaders that report instead of ending the program keep their first fatal message here.
static char failure[256];

// Returns false so that a caller can fail and set the message in one return statement. Text beyond
// 255 characters is cut.
PRINTF_LIKE(1, 2) static bool R_Fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(failure, sizeof(failure), format, args);
    va_end(args);
    return false;
}

// Reads byte by byte, so data may be unaligned and the host's byte order does not matter. The cast
// keeps the sign: FF FF gives -1.
static int R_LE16(const byte *p) { return (int16_t)(p[0] | p[1] << 8); }
static int32_t R_LE32(const byte *p) {
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// Zone memory that starts out zeroed.
static void *R_ZoneCalloc(size_t count, size_t size) {
    size_t bytes = count * size;
    // A count of zero still yields a valid block, so a table without entries is not null.
    if (!bytes) bytes = 1;
    void *p = Z_Malloc(bytes, PU_STATIC, nullptr);
    memset(p, 0, bytes);
    return p;
}

// R_FreeGraphics also runs before the first load and after a failed one, when pointers can still
// be null.
static void R_ZoneFree(void *p) {
    if (p) Z_Free(p);
}

//
// Patches of textures. Textures read their patches from private copies padded with
// 0xFF, so a drawer that reads a column past the end of its posts, or a walk over the
// posts of a damaged lump, stays inside the copy.
//
static byte **patchcopies;  // per lump, purgeable
// The length patchcopies was allocated with. Freeing goes by this and not by numlumps, which may
// have changed by then.
static int numpatchcopies;

// Returns the padded copy of a lump, making it when it is absent. The copy is purgeable, so a
// caller that allocates zone memory while using it must pin it first, as R_BuildComposite does.
static const byte *R_PatchData(int lump) {
    if (!patchcopies[lump]) {
        // Read first, so that a failed read leaves no half-filled copy behind.
        const byte *data = (const byte *)W_CachePicture(lump, PU_STATIC, PIC_PATCH);
        int len = W_LumpLength(lump);
        // This allocation may purge cached blocks, which is why data stays PU_STATIC until it has
        // been copied. Passing the table entry as owner lets a purge clear it.
        byte *p = (byte *)Z_Malloc((size_t)len + COLUMN_PADDING, PU_CACHE, (void **)&patchcopies[lump]);
        memcpy(p, data, (size_t)len);
        memset(p + len, 0xFF, COLUMN_PADDING);
        Z_ChangeTag(data, PU_CACHE);
    }
    return patchcopies[lump];
}

// Pins the copies of a texture's patches (reading those not in memory), or lets them go.
static void R_PinPatches(const WallTexture *tex, int tag) {
    for (int i = 0; i < tex->patchcount; i++) {
        int lump = tex->patches[i].lump;
        if (lump < 0) continue;
        // Makes sure the copy exists before its tag changes. When letting go, the copies must
        // still be pinned from an earlier call.
        if (tag == PU_STATIC) R_PatchData(lump);
        Z_ChangeTag(patchcopies[lump], tag);
    }
}

// The width of a patch whose header and column offsets lie inside the lump (len bytes, of which
// data holds the first have), else -1.
static int R_PatchWidth(const byte *data, int have, int len) {
    if (have < 8) return -1;
    int width = R_LE16(data);
    // A width of 64 needs 8 + 256 = 264 bytes for the header and the offsets.
    if (width < 0 || 8 + 4 * width > have) return -1;
    for (int c = 0; c < width; c++) {
        int32_t ofs = R_LE32(data + 8 + 4 * c);
        // Tests just where a column starts. Its posts may still run past the lump, which the
        // padding catches.
        if (ofs < 0 || ofs >= len) return -1;
    }
    return width;
}

// Needs a column inside a patch that R_PatchWidth has accepted; nothing is checked here.
static int R_PatchColumnOffset(const byte *data, int column) { return R_LE32(data + 8 + 4 * column); }

// The header and column offsets of a patch, read without the rest of it (M_Alloc'd, free() it),
// or null when they do not lie inside the lump.
static byte *R_ReadPatchHeader(int lump) {
    byte header[8];
    int len = W_LumpLength(lump);
    if (!W_ReadLumpPart(lump, 0, 8, header)) return nullptr;
    int width = R_LE16(header);
    // The width is tested against the lump length before it sizes the allocation and the second
    // read.
    if (width < 0 || 8 + 4 * width > len) return nullptr;
    byte *data = (byte *)M_Alloc((size_t)(8 + 4 * width));
    memcpy(data, header, 8);
    W_ReadLumpPart(lump, 8, 4 * width, data + 8);
    if (R_PatchWidth(data, 8 + 4 * width, len) < 0) {
        free(data);
        return nullptr;
    }
    return data;
}

// Posts of one patch column; the padding ends any walk that leaves the lump.
static int R_CountPosts(const byte *data, int len, int ofs) {
    int count = 0;
    // A post is its top row, its length, a spare byte, the pixels and another spare byte, hence
    // length + 4: a post of 10 rows takes 14 bytes. A top of 0xFF ends the column.
    for (int p = ofs; p < len && data[p] != 0xFF; p += data[p + 1] + 4) count++;
    return count;
}

//
// Textures.
//
static void R_TerminatedName(char out[9], const char *name) {
    // Copies 8 bytes whatever they hold, so the source must have that many; directory names need
    // not end in a zero.
    memcpy(out, name, 8);
    out[8] = 0;
}

// Columns: which patch covers each. Only the patches' headers are read; the composite columns
// are laid out when the composite is built.
static int R_GenerateLookup(int texnum) {
    WallTexture *tex = Textures[texnum];
    int width = tex->width;
    int32_t *collump = TextureColumnLump[texnum];
    int32_t *colofs = TextureColumnOffset[texnum];
    // Counts the patches over each column, which decides below between direct use and the
    // composite.
    int *patches = (int *)M_Calloc((size_t)width, sizeof(int));

    for (int i = 0; i < tex->patchcount; i++) {
        const TexturePatch &tp = tex->patches[i];
        if (tp.lump < 0) continue;
        byte *header = R_ReadPatchHeader(tp.lump);
        if (!header) {
            char name[9];
            W_CopyLumpName(name, tp.lump);
            C_Print(PRINT_HIGH, "R_GenerateLookup: patch %s of texture %.8s is damaged\n", name, tex->name);
            continue;
        }
        int pw = R_LE16(header);
        int x = tp.originx < 0 ? 0 : tp.originx;
        // Cuts the patch to the texture. At origin -8, a 64-wide patch in a 128-wide texture
        // covers columns 0 to 55 with its own columns 8 to 63.
        int x2 = tp.originx + pw < width ? tp.originx + pw : width;
        for (; x < x2; x++) {
            patches[x]++;
            // A later patch overwrites the entry of an earlier one. That does no harm, because a
            // column with two or more patches is set to -1 below.
            collump[x] = tp.lump;
            colofs[x] = R_PatchColumnOffset(header, x - tp.originx) + 3;
        }
        free(header);
    }

    int errors = 0;
    for (int x = width - 1; x >= 0; x--) {
        // An uncovered column counts as an error and makes the load fail; this is also how a
        // skipped damaged patch can end it. A texture with no patches passes.
        if (!patches[x] && tex->patchcount) {
            C_Print(PRINT_HIGH, "\nR_GenerateLookup: Column %d is without a patch in texture %.8s", x,
                    tex->name);
            errors++;
        }
        if (patches[x] != 1) collump[x] = -1;  // composite; a texture without patches is empty
    }
    free(patches);
    return errors;
}

// Rewrites the opaque runs of one column as posts. A post starts at row 254 at the latest
// and holds at most 255 rows; its unused bytes repeat the neighbouring pixels, so the 256
// rows a drawer reads from a fully opaque tall column are contiguous.
static void R_WritePosts(byte *out, const byte *pixels, const byte *opaque, int height) {
    int y = 0;
    // Row 255 cannot start a post, because 0xFF marks the end of a column. With 300 opaque rows,
    // one post holds rows 0 to 254, its last spare byte holds row 255, and the loop ends.
    while (y < height && y < 255) {
        if (!opaque[y]) {
            y++;
            continue;
        }
        // The length has to fit a byte. Rows 0 to 9 and 20 to 29 become two posts of 14 bytes
        // each, 29 bytes with the end marker.
        int len = 0;
        while (y + len < height && opaque[y + len] && len < 255) len++;
        *out++ = (byte)y;
        *out++ = (byte)len;
        *out++ = pixels[y > 0 ? y - 1 : y];
        memcpy(out, pixels + y, (size_t)len);
        out += len;
        *out++ = pixels[y + len < height ? y + len : y + len - 1];
        y += len;
    }
    *out = 0xFF;
}

// Works in two passes: the first reserves room for the composite columns and sets their offsets,
// the second draws the patches into a scratch column and rewrites it as posts. Both passes must
// skip the same columns and patches, or the data would not fit the layout.
static void R_BuildComposite(int texnum) {
    WallTexture *tex = Textures[texnum];
    int width = tex->width, height = tex->height;
    // Every read happens before the buffer exists, so none can leave it half-built.
    R_PinPatches(tex, PU_STATIC);
    int *patchwidth = (int *)M_Alloc(sizeof(int) * (size_t)(tex->patchcount ? tex->patchcount : 1));
    for (int i = 0; i < tex->patchcount; i++) {
        int lump = tex->patches[i].lump;
        // The whole lump is in memory here, so both lengths are the same. A -1 makes both passes
        // skip the patch.
        patchwidth[i] =
            lump < 0 ? -1 : R_PatchWidth(R_PatchData(lump), W_LumpLength(lump), W_LumpLength(lump));
    }
    // The layout: each composite column has room for the posts its patches' columns give.
    int32_t *colofs = TextureColumnOffset[texnum];
    size_t size = 0;
    for (int x = width - 1; x >= 0; x--) {
        // A column with a single patch is read straight from the patch copy and takes no room
        // here.
        if (TextureColumnLump[texnum][x] >= 0) continue;
        size_t posts = 0;
        for (int i = 0; i < tex->patchcount; i++) {
            const TexturePatch &tp = tex->patches[i];
            int px = x - tp.originx;
            if (patchwidth[i] < 0 || px < 0 || px >= patchwidth[i]) continue;
            const byte *data = R_PatchData(tp.lump);
            posts += (size_t)R_CountPosts(data, W_LumpLength(tp.lump), R_PatchColumnOffset(data, px));
        }
        // The rewritten posts are runs that start in the first 255 rows with gaps between them,
        // so no more than half of those rows, however many posts the patches have.
        posts = std::min(posts, (size_t)(std::min(height, 255) + 1) / 2);
        colofs[x] = (int32_t)size + 3;
        // Four bytes per post, the end marker, and at most height pixels. A 128-high column with
        // two posts reserves 8 + 1 + 128 = 137 bytes.
        size += 4 * posts + 1 + (size_t)height;
    }
    size += COLUMN_PADDING;
    // Static while it is being filled, since a purge in between would free the block under the
    // loop.
    byte *block = (byte *)Z_Malloc(size, PU_STATIC, (void **)&TextureComposite[texnum]);
    // Bytes the posts leave unused then read as end markers.
    memset(block, 0xFF, size);

    byte *pixels = (byte *)M_Alloc((size_t)height);
    byte *opaque = (byte *)M_Alloc((size_t)height);
    for (int x = 0; x < width; x++) {
        if (TextureColumnLump[texnum][x] >= 0) continue;
        // The scratch buffers are shared by the columns, so the previous column's pixels must go.
        memset(pixels, 0, (size_t)height);
        memset(opaque, 0, (size_t)height);
        for (int i = 0; i < tex->patchcount; i++) {
            const TexturePatch &tp = tex->patches[i];
            int px = x - tp.originx;
            if (patchwidth[i] < 0 || px < 0 || px >= patchwidth[i]) continue;
            const byte *data = R_PatchData(tp.lump);
            int len = W_LumpLength(tp.lump);
            for (int p = R_PatchColumnOffset(data, px); p < len && data[p] != 0xFF; p += data[p + 1] + 4) {
                // Post tops are relative to the patch, so the origin moves them into texture rows;
                // it may be negative.
                int top = tp.originy + data[p], count = data[p + 1];
                const byte *src = data + p + 3;
                for (int k = 0; k < count; k++) {
                    int row = top + k;
                    // Drops rows outside the texture. With origin -5, a post starting at 0 loses
                    // its first five rows.
                    if (row < 0 || row >= height) continue;
                    // Patches are drawn in list order, so where two overlap the later one shows.
                    pixels[row] = src[k];
                    opaque[row] = 1;
                }
            }
        }
        // The stored offset points at pixels; 3 less is where the first post starts.
        R_WritePosts(block + colofs[x] - 3, pixels, opaque, height);
    }
    free(patchwidth);
    free(pixels);
    free(opaque);
    // Purgeable from here on. If the block goes, R_TextureColumn finds a null entry and builds it
    // again.
    Z_ChangeTag(block, PU_CACHE);
    R_PinPatches(tex, PU_CACHE);
}

// Returns the pixels of a column's first post; the post's header lies just before them. The memory
// is purgeable, so the pointer should not be kept across zone allocations. A texture number out of
// range becomes 0.
const byte *R_TextureColumn(int texture, int column) {
    if ((unsigned)texture >= (unsigned)NumTextures) texture = 0;
    // Wraps the column, negative ones too: with a mask of 63, column 64 gives 0 and -1 gives 63.
    column &= TextureWidthMask[texture];
    DrawHeightMask = TextureHeightMask[texture];
    int lump = TextureColumnLump[texture][column];
    if (lump >= 0) return R_PatchData(lump) + TextureColumnOffset[texture][column];
    if (!TextureComposite[texture]) R_BuildComposite(texture);  // lays out the composite columns
    // Must come after the build, which writes this offset.
    return TextureComposite[texture] + TextureColumnOffset[texture][column];
}

// Brings the patches into memory ahead of use. The composite is still built on the first request
// for one of its columns.
void R_CacheTexture(int texture) {
    if ((unsigned)texture >= (unsigned)NumTextures) return;
    const WallTexture *tex = Textures[texture];
    for (int i = 0; i < tex->patchcount; i++)
        if (tex->patches[i].lump >= 0) R_PatchData(tex->patches[i].lump);
}

// The record count of a directory lump (PNAMES, TEXTUREn), cut to what the lump holds.
static int R_DirectoryCount(const byte *data, int len, int entrysize, const char *what) {
    // An 84-byte PNAMES has room for (84 - 4) / 8 = 10 names. A larger count is reported and cut
    // to that, a negative one becomes 0, and a lump too short for the count gives 0.
    int32_t count = len >= 4 ? R_LE32(data) : 0;
    int room = len >= 4 ? (len - 4) / entrysize : 0;
    if (count < 0 || count > room) {
        C_Print(PRINT_HIGH, "R_InitTextures: %s lists %d entries but has room for %d\n", what, (int)count,
                room);
        count = count < 0 ? 0 : room;
    }
    return count;
}

// Builds one texture from its record; returns the number of missing patches.
static int R_ReadTexture(int texnum, const byte *record, int room, const int *patchlookup, int numpatches) {
    char name[9];
    R_TerminatedName(name, (const char *)record);
    int width = R_LE16(record + 12), height = R_LE16(record + 14);
    int count = R_LE16(record + 20);
    // room is what is left of the lump from this record on. Patch entries start at byte 22 and
    // take 10 bytes, so a room of 62 allows 4.
    if (count < 0 || count > (room - 22) / 10) {
        C_Print(PRINT_HIGH, "R_InitTextures: texture %s lists %d patches but has room for %d\n", name, count,
                (room - 22) / 10);
        count = count < 0 ? 0 : (room - 22) / 10;
    }
    if (width <= 0 || height <= 0) {
        C_Print(PRINT_HIGH, "R_InitTextures: texture %s is %dx%d; it stays empty\n", name, width, height);
        // A 1x1 texture without patches keeps the numbering of the later ones intact and adds no
        // error.
        width = height = 1;
        count = 0;
    }
    // The struct itself already has one patch entry, so just the others are added.
    WallTexture *tex = (WallTexture *)Z_Malloc(
        sizeof(WallTexture) + sizeof(TexturePatch) * (size_t)(count > 1 ? count - 1 : 0), PU_STATIC, nullptr);
    Textures[texnum] = tex;
    W_UpperName(tex->name, name);
    tex->width = (int16_t)width;
    tex->height = (int16_t)height;
    tex->hashhead = tex->hashnext = -1;
    tex->patchcount = (int16_t)count;
    int errors = 0;
    for (int i = 0; i < count; i++) {
        const byte *p = record + 22 + 10 * i;
        TexturePatch &tp = tex->patches[i];
        tp.originx = R_LE16(p);
        tp.originy = R_LE16(p + 2);
        int index = R_LE16(p + 4);
        // A number outside PNAMES or a name without a lump both give -1. The error is counted
        // instead of returned, so the remaining missing patches are reported before the load
        // fails.
        tp.lump = index >= 0 && index < numpatches ? patchlookup[index] : -1;
        if (tp.lump < 0) {
            C_Print(PRINT_HIGH, "R_InitTextures: Missing patch in texture %s\n", name);
            errors++;
        }
    }
    TextureColumnLump[texnum] = (int32_t *)R_ZoneCalloc((size_t)width, sizeof(int32_t));
    TextureColumnOffset[texnum] = (int32_t *)R_ZoneCalloc((size_t)width, sizeof(int32_t));
    int j = 1;
    while (j * 2 <= width) j <<= 1;
    // Widths round down to a power of two: a width of 96 gives j = 64 and a mask of 63, so
    // R_TextureColumn does not reach columns 64 to 95.
    TextureWidthMask[texnum] = j - 1;
    TextureHeight[texnum] = height << FRACBITS;
    j = 1;
    while (j < height) j <<= 1;
    // Heights round up instead: 96 gives 127. The mask is a byte, so anything above 256 ends up as
    // 255.
    TextureHeightMask[texnum] = (byte)(j - 1);
    return errors;
}

// The PNAMES a texture lump's patch numbers refer to: its own file's, else the nearest one before
// it, else the last one.
static int R_PatchNamesFor(int texlump) {
    int lump = W_FindLumpInFile("PNAMES", W_LumpFile(texlump));
    for (int i = texlump - 1; lump < 0 && i >= 0; i--)
        if (lumpinfo[i].nspace == ns_global && W_LumpNameIs(i, "PNAMES")) lump = i;
    return lump >= 0 ? lump : W_CheckNumForName("PNAMES");
}

// The patch names of a PNAMES lump as lump numbers (M_Alloc'd, free() it): ordinary lumps first,
// then sprites.
static int *R_PatchLookup(int pnameslump, int *count) {
    const byte *pnames = (const byte *)W_CacheLumpNum(pnameslump, PU_STATIC);
    *count = R_DirectoryCount(pnames, W_LumpLength(pnameslump), 8, "PNAMES");
    int *lookup = (int *)M_Alloc(sizeof(int) * (size_t)(*count ? *count : 1));
    for (int i = 0; i < *count; i++) {
        char name[9];
        R_TerminatedName(name, (const char *)pnames + 4 + 8 * i);
        lookup[i] = W_LookupLump(name, ns_global);
        // A name found in neither place stays -1, which is reported just for textures that use it.
        if (lookup[i] < 0) lookup[i] = W_LookupLump(name, ns_sprites);
    }
    Z_ChangeTag(pnames, PU_CACHE);
    return lookup;
}

static bool R_BuildTextures() {
    // With this test passed, R_PatchNamesFor has a lump to fall back on.
    if (W_CheckNumForName("PNAMES") < 0) return R_Fail("R_InitTextures: no PNAMES lump");
    int texlumps[2] = {W_CheckNumForName("TEXTURE1"), W_CheckNumForName("TEXTURE2")};
    if (texlumps[0] < 0) return R_Fail("R_InitTextures: no TEXTURE1 lump");

    // Each TEXTUREn lump numbers the patches of its own PNAMES.
    int *patchlookup[2] = {}, numpatches[2] = {};
    const byte *texdata[2] = {};
    int texlen[2] = {}, texcount[2] = {};
    for (int t = 0; t < 2; t++) {
        // TEXTURE2 is optional; its count stays 0 and the loops below pass over it.
        if (texlumps[t] < 0) continue;
        patchlookup[t] = R_PatchLookup(R_PatchNamesFor(texlumps[t]), &numpatches[t]);
        texdata[t] = (const byte *)W_CacheLumpNum(texlumps[t], PU_STATIC);
        texlen[t] = W_LumpLength(texlumps[t]);
        texcount[t] = R_DirectoryCount(texdata[t], texlen[t], 4, t ? "TEXTURE2" : "TEXTURE1");
    }
    NumTextures = texcount[0] + texcount[1];
    bool ok = NumTextures > 0 || R_Fail("R_InitTextures: no textures");
    if (ok) {
        Textures = (WallTexture **)R_ZoneCalloc((size_t)NumTextures, sizeof(WallTexture *));
        TextureColumnLump = (int32_t **)R_ZoneCalloc((size_t)NumTextures, sizeof(int32_t *));
        TextureColumnOffset = (int32_t **)R_ZoneCalloc((size_t)NumTextures, sizeof(int32_t *));
        TextureComposite = (byte **)R_ZoneCalloc((size_t)NumTextures, sizeof(byte *));
        TextureWidthMask = (int32_t *)R_ZoneCalloc((size_t)NumTextures, sizeof(int32_t));
        TextureHeight = (Fixed *)R_ZoneCalloc((size_t)NumTextures, sizeof(Fixed));
        TextureHeightMask = (byte *)R_ZoneCalloc((size_t)NumTextures, 1);
        TextureTranslation = (int32_t *)R_ZoneCalloc((size_t)NumTextures + 1, sizeof(int32_t));
    }
    int errors = 0, texnum = 0;
    for (int t = 0; t < 2 && ok; t++) {
        for (int i = 0; i < texcount[t]; i++, texnum++) {
            int32_t ofs = R_LE32(texdata[t] + 4 + 4 * i);
            // A record needs at least the 22 bytes before its patch list. The break leaves the
            // inner loop, and ok ends the outer one.
            if (ofs < 0 || ofs > texlen[t] - 22) {
                ok = R_Fail("R_InitTextures: bad texture directory");
                break;
            }
            errors += R_ReadTexture(texnum, texdata[t] + ofs, texlen[t] - ofs, patchlookup[t], numpatches[t]);
        }
    }
    // Runs after a failure too, so the directory lumps do not stay pinned and the lookups are
    // freed. Textures built so far are left for R_FreeGraphics.
    for (int t = 0; t < 2; t++) {
        if (texdata[t]) Z_ChangeTag(texdata[t], PU_CACHE);
        free(patchlookup[t]);
    }
    if (!ok) return false;
    if (errors) return R_Fail("%d errors in R_InitTextures.", errors);

    // Hash chains list textures in ascending number, so the first definition of a name wins.
    for (int i = NumTextures - 1; i >= 0; i--) {
        unsigned bucket = W_NameHash(Textures[i]->name) % (unsigned)NumTextures;
        // A texture entry doubles as the head of the bucket with its number, so the chains can be
        // built only once the textures exist.
        Textures[i]->hashnext = Textures[bucket]->hashhead;
        Textures[bucket]->hashhead = i;
    }
    for (int i = 0; i < NumTextures; i++) errors += R_GenerateLookup(i);
    if (errors) return R_Fail("%d errors encountered during texture generation.", errors);
    for (int i = 0; i <= NumTextures; i++) TextureTranslation[i] = i;
    return true;
}

void R_InitTextures() {
    if (!R_BuildTextures()) I_DieWithError("%s", failure);
}

// Returns -1 for an unknown name. A name starting with '-' gives 0, which is also the number of
// the first texture.
int R_FindTexture(const char *name) {
    if (name[0] == '-') return 0;
    // Also keeps the modulo below from dividing by zero.
    if (!NumTextures) return -1;
    char key[8];
    W_UpperName(key, name);
    unsigned bucket = W_NameHash(key) % (unsigned)NumTextures;
    for (int i = Textures[bucket]->hashhead; i != -1; i = Textures[i]->hashnext)
        if (!memcmp(Textures[i]->name, key, 8)) return i;
    return -1;
}

int R_TextureOrDefault(const char *name) {
    int texture = R_FindTexture(name);
    if (texture >= 0) return texture;
    C_Print(PRINT_HIGH, "Texture %s not found\n", name);
    return 0;
}

//
// Flats and sprite lumps: the runs between their markers.
//
static void R_FindRun(const char *start, const char *end, int *first, int *count) {
    // The markers themselves are left out: markers at lumps 100 and 110 give first 101 and count
    // 9. If one is missing or they are out of order, the count is 0.
    int s = W_CheckNumForName(start), e = W_CheckNumForName(end);
    *first = s + 1;
    *count = s >= 0 && e > s ? e - s - 1 : 0;
}

static void R_InitFlats() {
    int count;
    R_FindRun("F_START", "F_END", &FirstFlat, &count);
    NumFlats = count;
    FlatTranslation = (int32_t *)R_ZoneCalloc((size_t)NumFlats + 1, sizeof(int32_t));
    for (int i = 0; i <= NumFlats; i++) FlatTranslation[i] = i;
}

// The result is relative to FirstFlat, not a lump number. An unknown name falls back to one
// substitute flat, and the program ends when that is missing as well.
int R_FlatNumForName(const char *name) {
    int lump = W_LookupLump(name, ns_flats);
    if (lump < 0) lump = W_LookupLump("-NOFLAT-", ns_flats);
    if (lump < 0) I_DieWithError("R_FlatNumForName: %.8s not found", name);
    return lump - FirstFlat;
}

//
// Colormaps.
//
static int colormapstart;  // index of C_START, -1 without colormap lumps

static uint32_t R_PaletteColor(int index) {
    // Without a palette, or past its end, the colour is black.
    return GamePalette && index < GamePalette->count ? GamePalette->colours[index] & 0xFFFFFF : 0;
}

// Averages the palette colours of a light table's entries; later entries weigh more.
static uint32_t R_AverageColor(const byte *table) {
    uint32_t c = R_PaletteColor(table[0]);
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    for (int k = 1; k < 256; k++) {
        c = R_PaletteColor(table[k]);
        // Halving at each step gives the last entry half the weight, the one before it a quarter,
        // and so on. Just the first 256 bytes of the slot are read.
        r = (r + (c >> 16 & 255)) >> 1;
        g = (g + (c >> 8 & 255)) >> 1;
        b = (b + (c & 255)) >> 1;
    }
    return r << 16 | g << 8 | b;
}

static void R_IdentityLightTables(byte *slot) {
    // The cast wraps every 256 bytes, so each table in the slot maps a colour to itself.
    for (int i = 0; i < COLORMAP_SIZE; i++) slot[i] = (byte)i;
}

// Reads a colormap lump into a slot; false when it is too short.
static bool R_ReadColormap(int lump, byte *slot) {
    int len = W_LumpLength(lump);
    // A longer lump is accepted, and its first COLORMAP_SIZE bytes are used.
    if (len < COLORMAP_SIZE) return false;
    const byte *data = (const byte *)W_CacheLumpNum(lump, PU_CACHE);
    memcpy(slot, data, COLORMAP_SIZE);
    return true;
}

// The block as allocated. This is the pointer to free, since Colormaps may point some way into it.
static byte *colormapblock;

static void R_InitColormaps() {
    int count;
    R_FindRun("C_START", "C_END", &colormapstart, &count);
    // Steps back to the marker, so slot n is lump colormapstart + n and slot 0 stays free for
    // COLORMAP.
    colormapstart = count ? colormapstart - 1 : -1;
    ColormapCount = count + 1;
    colormapblock = (byte *)Z_Malloc((size_t)ColormapCount * COLORMAP_SIZE + 255, PU_STATIC, nullptr);
    // Rounds up to the next multiple of 256 within the 255 spare bytes: 0x1010 becomes 0x1100.
    Colormaps = (byte *)(((uintptr_t)colormapblock + 255) & ~(uintptr_t)255);
    ColormapRecords = (ColormapRecord *)R_ZoneCalloc((size_t)ColormapCount, sizeof(ColormapRecord));

    memcpy(ColormapRecords[0].name, "COLORMAP", 8);
    int lump = W_CheckNumForName("COLORMAP");
    if (lump < 0 || !R_ReadColormap(lump, Colormaps)) {
        C_Print(PRINT_HIGH, "R_InitColormaps: COLORMAP is %s; using plain light tables\n",
                lump < 0 ? "missing" : "too short");
        R_IdentityLightTables(Colormaps);
    }
    for (int n = 1; n < ColormapCount; n++) {
        byte *slot = Colormaps + (size_t)n * COLORMAP_SIZE;
        ColormapRecord &rec = ColormapRecords[n];
        if (!R_ReadColormap(colormapstart + n, slot)) {
            // The record's name stays zeroed, which R_FindColormap takes as a sign not to return
            // this slot.
            R_IdentityLightTables(slot);  // an empty slot
            continue;
        }
        memcpy(rec.name, lumpinfo[colormapstart + n].name, 8);
        // The average reads GamePalette, so the palette has to be loaded first or the colour comes
        // out black. The top byte keeps the value above 0xFFFFFF.
        rec.color = 0xFF000000u | R_AverageColor(slot);
    }
}

// Returns a slot number, or a packed colour above 0xFFFFFF for WATERMAP when no such lump exists.
// The base colormap and unknown names both give 0.
uint32_t R_FindColormap(const char *name) {
    char key[8];
    W_UpperName(key, name);
    if (!memcmp(key, "COLORMAP", 8)) return 0;
    int lump = W_LookupLump(name, ns_colormaps);
    if (lump >= 0) {
        int n = colormapstart >= 0 ? lump - colormapstart : 0;
        // Rejects a lump outside the marker run and a slot that could not be read.
        return n > 0 && n < ColormapCount && ColormapRecords[n].name[0] ? (uint32_t)n : 0;
    }
    if (!memcmp(key, "WATERMAP", 8)) return 0x80004FA5u;
    return 0;
}

uint32_t R_ColormapColor(uint32_t number) {
    // Not a slot number but already a colour, as R_FindColormap can return.
    if (number > 0xFFFFFF) return number;
    if (number >= (uint32_t)ColormapCount) return 0;
    return ColormapRecords[number].color;
}

// Replaces slot 0 in place, so pointers to Colormaps stay good. If the lump is missing or too
// short, the old tables and their name remain.
void R_LoadBaseColormap(const char *name) {
    if (!ColormapRecords) return;  // no graphics loaded: nothing draws
    char key[8];
    W_UpperName(key, name);
    if (!memcmp(key, ColormapRecords[0].name, 8)) return;
    int lump = W_LookupLump(name, ns_colormaps);
    if (lump < 0) lump = W_CheckNumForName(name);
    if (lump < 0 || !R_ReadColormap(lump, Colormaps)) {
        C_Print(PRINT_HIGH, "R_LoadBaseColormap: %.8s is %s\n", name, lump < 0 ? "not found" : "too short");
        return;
    }
    // Recorded after the copy has succeeded, since the early return above and R_LevelFadeTables
    // both go by this name.
    memcpy(ColormapRecords[0].name, key, 8);
}

// Returns the base tables when a lump other than COLORMAP has been loaded into slot 0, else null.
const byte *R_LevelFadeTables() {
    return Colormaps && ColormapRecords && memcmp(ColormapRecords[0].name, "COLORMAP", 8) ? Colormaps
                                                                                          : nullptr;
}

//
// Sprites.
//
static SpriteFrame frames[MAXSPRITEFRAMES];  // the scratch table of the sprite being installed
// Highest frame number added since the last clear, -1 when there is none.
static int maxframe;
static char (*spritenames)[5];

void R_ClearSpriteFrames() {
    // Filling with 0xFF sets the lumps and rotate to -1, the value that the functions below read
    // as unset.
    memset(frames, 0xFF, sizeof(frames));
    maxframe = -1;
}

static bool R_AddSpriteLump(int lump, unsigned frame, unsigned rotation, bool flipped) {
    // The arguments are unsigned, so a character below 'A' or '0' wraps to a huge number and fails
    // this test as well.
    if (frame >= MAXSPRITEFRAMES || rotation > 8)
        return R_Fail("R_InstallSpriteLump: Bad frame characters in lump %i", lump);
    if ((int)frame > maxframe) maxframe = (int)frame;
    SpriteFrame &f = frames[frame];
    for (int r = 0; r < 8; r++) {
        // Rotation 0 stands for the eight angles together, 1 to 8 for a single one. An angle that
        // has a lump keeps it, so the first lump added wins.
        if ((rotation && r != (int)rotation - 1) || f.lump[r] != -1) continue;
        f.lump[r] = lump;
        f.flip[r] = flipped;
        // Marks the size as not yet read; R_CacheSpriteFrames fills it in.
        f.width[r] = SPRITEWIDTH_UNCACHED;
    }
    // A frame keeps its rotations when a one-angle picture fills the gaps.
    if (rotation) f.rotate = 1;
    else if (f.rotate == -1) f.rotate = 0;
    return true;
}

static bool R_FinishSprite(const char *name, int sprite) {
    snprintf(spritenames[sprite], sizeof(spritenames[sprite]), "%.4s", name);
    SpriteDef &def = Sprites[sprite];
    def.numframes = 0;
    def.frames = nullptr;
    // A sprite without lumps is accepted and has no frames.
    if (maxframe < 0) return true;
    for (int f = 0; f <= maxframe; f++) {
        if (frames[f].rotate == -1)
            return R_Fail("R_InstallSprite: No patches found for %.4s frame %c", name, 'A' + f);
        // Frames with rotate 0 need no check, because a one-angle picture has filled the eight
        // entries.
        for (int r = 0; r < 8 && frames[f].rotate == 1; r++)
            if (frames[f].lump[r] == -1)
                return R_Fail("R_InstallSprite: Sprite %.4s frame %c is missing rotations", name, 'A' + f);
    }
    def.numframes = maxframe + 1;
    def.frames = (SpriteFrame *)Z_Malloc(sizeof(SpriteFrame) * (size_t)def.numframes, PU_STATIC, nullptr);
    // The scratch table is reused for the next sprite, so the definition gets its own copy.
    memcpy(def.frames, frames, sizeof(SpriteFrame) * (size_t)def.numframes);
    return true;
}

// For installing a sprite by hand: call R_ClearSpriteFrames, then this for its lumps, then
// R_InstallSprite to check and store the result.
void R_InstallSpriteLump(int lump, unsigned frame, unsigned rotation, bool flipped) {
    if (!R_AddSpriteLump(lump, frame, rotation, flipped)) I_DieWithError("%s", failure);
}

void R_InstallSprite(const char *name, int sprite) {
    if ((unsigned)sprite >= (unsigned)NumSprites)
        I_DieWithError("R_InstallSprite: sprite %d >= %d", sprite, NumSprites);
    if (!R_FinishSprite(name, sprite)) I_DieWithError("%s", failure);
}

static void R_FreeSprites() {
    // The frame tables go first, while Sprites can still be read.
    for (int i = 0; i < NumSprites; i++) R_ZoneFree(Sprites[i].frames);
    R_ZoneFree(Sprites);
    free(spritenames);
    Sprites = nullptr;
    spritenames = nullptr;
    NumSprites = 0;
}

const char *R_TryLoadSpriteDefs(const char *const *names, int skincount) {
    R_FreeSprites();
    int count = 0;
    while (names[count]) count++;
    // The first skin needs no extra slot, so a skincount of 3 adds two. The extra slots stay empty
    // here and can be filled with R_InstallSprite.
    NumSprites = count + (skincount > 1 ? skincount - 1 : 0);
    Sprites = (SpriteDef *)R_ZoneCalloc((size_t)NumSprites, sizeof(SpriteDef));
    spritenames = (char(*)[5])M_Calloc((size_t)(NumSprites ? NumSprites : 1), 5);
    // Lumps are scanned from the end of the directory, so later files win.
    for (int s = 0; s < count; s++) {
        R_ClearSpriteFrames();
        for (int l = FirstSpriteLump + NumSpriteLumps - 1; l >= FirstSpriteLump; l--) {
            const char *n = lumpinfo[l].name;
            if (lumpinfo[l].nspace != ns_sprites || strncmp(n, names[s], 4)) continue;
            // After the four-letter name come a frame letter and a rotation digit: A1 is frame 0,
            // rotation 1.
            if (!R_AddSpriteLump(l, (unsigned)(n[4] - 'A'), (unsigned)(n[5] - '0'), false)) return failure;
            // A second pair uses the same picture mirrored: A2A8 serves rotation 2 as it is and
            // rotation 8 flipped.
            if (n[6] && !R_AddSpriteLump(l, (unsigned)(n[6] - 'A'), (unsigned)(n[7] - '0'), true))
                return failure;
        }
        if (!R_FinishSprite(names[s], s)) return failure;
    }
    return nullptr;
}

void R_LoadSpriteDefs(const char *const *names, int skincount) {
    if (const char *error = R_TryLoadSpriteDefs(names, skincount)) I_DieWithError("%s", error);
}

void R_CacheSpriteFrames(int sprite) {
    if ((unsigned)sprite >= (unsigned)NumSprites) return;
    SpriteDef &def = Sprites[sprite];
    bool announced = false;
    for (int f = 0; f < def.numframes; f++) {
        SpriteFrame &fr = def.frames[f];
        for (int r = 0; r < 8; r++) {
            // Angles measured earlier are skipped, so calling this again for a sprite reads no
            // lumps.
            if (fr.width[r] != SPRITEWIDTH_UNCACHED) continue;
            if (!announced) C_DevPrint("cache sprite %s\n", spritenames[sprite]);
            announced = true;
            if (fr.lump[r] < 0) I_DieWithError("Sprite %d, rotation %d has no lump", f, r);
            const byte *data = (const byte *)W_CacheLumpNum(fr.lump[r], PU_CACHE);
            if (W_LumpLength(fr.lump[r]) < 8) {
                C_DevPrint("R_CacheSpriteFrames: lump %d is too short\n", fr.lump[r]);
                // A zero width replaces the marker, so the short lump is not tried again.
                fr.width[r] = fr.leftoffset[r] = fr.topoffset[r] = 0;
                continue;
            }
            // Width and offsets come from bytes 0, 4 and 6 of the picture header and are kept in
            // fixed point.
            fr.width[r] = R_LE16(data) << FRACBITS;
            fr.leftoffset[r] = R_LE16(data + 4) << FRACBITS;
            fr.topoffset[r] = R_LE16(data + 6) << FRACBITS;
        }
    }
}

//
// Start-up.
//
const char *R_TryLoadGraphics() {
    // Makes a second load possible. It also clears what a failed attempt left behind.
    R_FreeGraphics();
    failure[0] = 0;
    numpatchcopies = numlumps;
    patchcopies = (byte **)M_Calloc((size_t)(numlumps ? numlumps : 1), sizeof(byte *));
    if (!R_BuildTextures()) return failure;
    R_InitFlats();
    // R_TryLoadSpriteDefs scans this run, so it must be called after this function.
    R_FindRun("S_START", "S_END", &FirstSpriteLump, &NumSpriteLumps);
    R_InitColormaps();
    return nullptr;
}

void R_LoadGraphics() {
    if (const char *error = R_TryLoadGraphics()) I_DieWithError("%s", error);
}

void R_FreeGraphics() {
    // The blocks of the single textures go before the tables that point to them. Entries can be
    // null after a load that stopped halfway.
    for (int i = 0; i < NumTextures && Textures; i++) {
        if (TextureComposite) R_ZoneFree(TextureComposite[i]);
        if (TextureColumnLump) R_ZoneFree(TextureColumnLump[i]);
        if (TextureColumnOffset) R_ZoneFree(TextureColumnOffset[i]);
        R_ZoneFree(Textures[i]);
    }
    void **tables[] = {
        (void **)&Textures,          (void **)&TextureColumnLump,  (void **)&TextureColumnOffset,
        (void **)&TextureComposite,  (void **)&TextureWidthMask,   (void **)&TextureHeight,
        (void **)&TextureHeightMask, (void **)&TextureTranslation, (void **)&FlatTranslation,
        (void **)&colormapblock,     (void **)&ColormapRecords};
    for (void **t : tables) {
        // Clearing the pointers makes a second call harmless.
        R_ZoneFree(*t);
        *t = nullptr;
    }
    NumTextures = NumFlats = NumSpriteLumps = ColormapCount = 0;
    // Pointed into colormapblock, which the loop above has just freed.
    Colormaps = nullptr;
    for (int i = 0; i < numpatchcopies; i++) R_ZoneFree(patchcopies[i]);
    free(patchcopies);
    patchcopies = nullptr;
    numpatchcopies = 0;
    R_FreeSprites();
}
