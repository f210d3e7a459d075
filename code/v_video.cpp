// v_video: drawing surfaces (canvases), picture checking and drawing, rectangles, fills, dimming and the view border.
#include "v_video.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "c_cvars.h"
#include "d_iwad.h"
#include "i_system.h"
#include "i_video.h"
#include "m_alloc.h"
#include "m_argv.h"
#include "v_text.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

// Draws palette-index pictures, flats and rectangles onto 8-bit or 32-bit canvases, and sets up
// the display canvas behind them. A picture lump goes through V_CachePatch, which checks its
// column data once, so the column drawers can walk it without bounds checks of their own. Drawing
// needs a locked canvas, because the pixel pointer exists only between V_LockCanvas and
// V_UnlockCanvas. V_PickDrawer turns a mode and pixel depth into a column drawer, and the scaled
// and unscaled routines place the picture and run that drawer on each post. V_ChangeMode replaces
// the shared Screen canvas and the UI scale that the centred and factor routines read.
static_assert(std::endian::native == std::endian::little, "pictures are read in place as little-endian");

Canvas Screen;
// Whole-number magnification and the layout size that results from it. V_ChangeMode sets all four
// together and V_ResetCanvases puts them back to these values.
int UiScaleX = 1, UiScaleY = 1, UiWidth = 320, UiHeight = 200;
// Must be set before drawing in a translated mode. While it is null, V_PickDrawer picks an
// untranslated drawer instead.
const byte *TextColorTable;
// Read by the fill modes: a palette index on an 8-bit canvas, a whole pixel value on a 32-bit one.
uint32_t V_FillColor;

// Canvases that own a surface, newest first, linked through their next fields. The list does not
// own the Canvas structs themselves.
static Canvas *canvaslist;

//
// Picture checking.
//

bool V_CheckPatch(const void *data, size_t length) {
    if (!data || length < 8) return false;
    const Patch *p = (const Patch *)data;
    int width = p->width, height = p->height;
    if (width <= 0 || height <= 0 || width > PATCH_MAXSIZE || height > PATCH_MAXSIZE) return false;
    // The column offsets follow the 8-byte header at 4 bytes each, so a picture 320 wide needs at
    // least 1288 bytes before columnofs may be read.
    if (length < 8 + 4 * (size_t)width) return false;
    const byte *base = (const byte *)data;
    for (int c = 0; c < width; c++) {
        // Read as unsigned, a negative offset becomes a huge one and fails the length test below.
        size_t pos = (uint32_t)p->columnofs[c];
        for (;;) {
            if (pos >= length) return false;  // no terminator inside the lump
            int top = base[pos];
            if (top == 255) break;
            if (pos + 1 >= length) return false;
            int len = base[pos + 1];
            // The drawers test only the picture's whole box against the canvas, so a post reaching
            // below the picture's height could write outside it.
            if (top + len > height) return false;
            // A post of 10 pixels at 100 leads on to 114. The pixels need no test here: the next
            // pass demands that the following post start inside the lump, which puts these before
            // its end. The position grows by at least 4, so the loop ends.
            pos += 4 + (size_t)len;  // top, length, pad, pixels, pad
        }
    }
    return true;
}

// Check results per lump: 0 unchecked, 1 good, 2 bad. Reset when the directory changes.
static byte *patchstatus;
// Together with patchstatusdir this records which lump directory the results belong to.
static int patchstatuscount;
static const LumpInfo *patchstatusdir;

const Patch *V_CachePatch(int lump, int tag) {
    // An out-of-range number gives null rather than an error, so V_CachePatchName can hand on a
    // failed name lookup and the drawers then skip the null picture.
    if (lump < 0 || lump >= numlumps) return nullptr;
    // Results are indexed by lump number, so they mean nothing once the directory moves or changes
    // size. The zeroed array marks every lump unchecked again.
    if (patchstatusdir != lumpinfo || patchstatuscount != numlumps) {
        free(patchstatus);
        patchstatus = (byte *)M_Calloc((size_t)numlumps, 1);
        patchstatuscount = numlumps;
        patchstatusdir = lumpinfo;
    }
    if (patchstatus[lump] == 2) return nullptr;
    // Has to be read before W_CachePicture, which may load the lump itself.
    bool wascached = lumpcache[lump] != nullptr;
    void *data = W_CachePicture(lump, tag, PIC_PATCH);
    if (patchstatus[lump] == 0) {
        bool good = V_CheckPatch(data, (size_t)W_LumpLength(lump));
        patchstatus[lump] = good ? 1 : 2;
        if (!good) {
            char name[9];
            W_CopyLumpName(name, lump);
            C_DevPrint("V_CachePatch: %s is not a valid picture\n", name);
            // A bad picture loaded just now is made purgeable, so the caller's tag does not keep
            // it in memory. One that was cached before may have another user and is not retagged
            // here.
            if (!wascached) Z_ChangeTag(data, PU_CACHE);
            return nullptr;
        }
    }
    return (const Patch *)data;
}

const Patch *V_CachePatchName(const char *name, int tag) {
    return V_CachePatch(W_CheckNumForName(name), tag);
}

//
// Canvases.
//

bool V_AllocCanvas(Canvas *canvas, int width, int height, int bits) {
    // Releasing the old surface also unlinks the canvas. Without this the surface would leak and
    // the canvas would be put on the list twice.
    if (canvas->surface) V_FreeCanvas(canvas);
    canvas->width = width;
    canvas->height = height;
    // Any depth other than 8 gives a 32-bit canvas.
    canvas->is8bit = bits == 8;
    canvas->lockcount = 0;
    canvas->buffer = nullptr;
    canvas->bytesperpixel = canvas->is8bit ? 1 : 4;
    canvas->surface = I_AllocSurface(width, height, canvas->is8bit ? 8 : 32);
    // On failure the canvas stays off the list with a null surface, though width and height
    // already hold the requested size.
    if (!canvas->surface) return false;
    canvas->pitch = canvas->surface->pitch;
    canvas->next = canvaslist;
    canvaslist = canvas;
    if (DeveloperMode) {
        C_Print(PRINT_HIGH, "Allocated new surface. (%dx%dx%d)\n", width, height, bits);
        C_Print(PRINT_HIGH, "Orientation: %d\nLayout: %d\nAdvance: %d\nPitch: %d\nFormat: %s\n\n", 0, 0,
                canvas->bytesperpixel, canvas->pitch, I_FormatName(canvas->is8bit ? PF_INDEX8 : PF_ARGB8888));
    }
    return true;
}

// Frees the surface but not the Canvas, which stays with its owner. Locks still held are dropped,
// and a canvas without a surface is left alone, so a second call does nothing.
void V_FreeCanvas(Canvas *canvas) {
    if (!canvas->surface) return;
    canvas->lockcount = 0;
    canvas->buffer = nullptr;
    I_FreeSurface(canvas->surface);
    canvas->surface = nullptr;
    // Walking the links rather than the nodes lets the first entry be removed in the same way as a
    // later one.
    for (Canvas **link = &canvaslist; *link; link = &(*link)->next) {
        if (*link == canvas) {
            *link = canvas->next;
            break;
        }
    }
    canvas->next = nullptr;
}

// Locks nest: the outermost one fetches the pixel pointer and pitch, and further ones just raise
// the count. Each needs its own V_UnlockCanvas.
void V_LockCanvas(Canvas *canvas) {
    if (canvas->lockcount++ > 0) return;
    if (!canvas->surface) I_DieWithError("Could not lock surface");
    canvas->buffer = canvas->surface->pixels;
    canvas->pitch = canvas->surface->pitch;
}

// The last unlock clears the buffer, which the drawers and fills take as a sign to draw nothing.
// Surplus unlocks are ignored, so the count cannot go below zero.
void V_UnlockCanvas(Canvas *canvas) {
    if (canvas->lockcount <= 0) return;
    if (--canvas->lockcount == 0) canvas->buffer = nullptr;
}

//
// Pixel operations of the six drawing modes.
//

// 50% blend of two palette indices through the 10-bit-channel tables.
static inline byte V_Blend8(byte a, byte b) {
    // 32 is half of the 64 blend steps, so the two weights add up to a whole, as level and 64 -
    // level do in V_DimCanvas.
    return V_BlendedIndex(BlendLevels[32][a] + BlendLevels[32][b]);
}

// Each channel halved, then added.
static inline uint32_t V_Average32(uint32_t a, uint32_t b) {
    // The mask drops the bit each channel shifts into the one below, and clears the top byte. The
    // halves are truncated: 255 with 255 gives 127 + 127 = 254.
    return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F);
}

// The mode is a template argument, so no test runs per pixel. The fill modes ignore the source
// value and use the picture only as a stencil. The final else is the translucent fill.
template <int MODE>
static inline void V_Put(byte *d, byte s) {
    if constexpr (MODE == DM_NORMAL) *d = s;
    else if constexpr (MODE == DM_TRANSLUCENT) *d = V_Blend8(s, *d);
    else if constexpr (MODE == DM_TRANSLATED) *d = TextColorTable[s];
    else if constexpr (MODE == DM_TRANSTRANSLUCENT) *d = V_Blend8(TextColorTable[s], *d);
    else if constexpr (MODE == DM_FILL) *d = (byte)V_FillColor;
    else *d = V_Blend8((byte)V_FillColor, *d);
}

// The 32-bit form looks colours up in V_Palette32 as it draws, which is why V_PickDrawer refuses
// such a canvas while that table is null.
template <int MODE>
static inline void V_Put(uint32_t *d, byte s) {
    if constexpr (MODE == DM_NORMAL) *d = V_Palette32[s];
    else if constexpr (MODE == DM_TRANSLUCENT) *d = V_Average32(V_Palette32[s], *d);
    else if constexpr (MODE == DM_TRANSLATED) *d = V_Palette32[TextColorTable[s]];
    else if constexpr (MODE == DM_TRANSTRANSLUCENT) *d = V_Average32(V_Palette32[TextColorTable[s]], *d);
    else if constexpr (MODE == DM_FILL) *d = V_FillColor;
    else *d = V_Average32(V_FillColor, *d);
}

// Column drawers: count pixels downward from dest, one source byte per row (unscaled)
// or stepping through the source by step (16.16) per row (scaled).
typedef void (*ColumnDrawer)(byte *dest, int pitch, const byte *src, int count, Fixed step);

// The unused step parameter gives both kinds of drawer the same signature, so they can share one
// table.
template <typename P, int MODE>
static void V_DrawColumn(byte *dest, int pitch, const byte *src, int count, Fixed) {
    for (; count > 0; count--, dest += pitch, src++) V_Put<MODE>((P *)dest, *src);
}

// Starts at the post's first pixel. A step of 0x8000 shows each source pixel twice. The count is
// not checked against the post here; V_DrawScaledColumns limits it.
template <typename P, int MODE>
static void V_DrawScaledColumn(byte *dest, int pitch, const byte *src, int count, Fixed step) {
    uint32_t frac = 0;
    for (; count > 0; count--, dest += pitch, frac += (uint32_t)step) V_Put<MODE>((P *)dest, src[frac >> 16]);
}

// The position in each row is the MODE value, so the numbers 0 to 5 must stay in step with the DM_
// constants.
#define DRAWERS(fn, P) \
    { fn<P, 0>, fn<P, 1>, fn<P, 2>, fn<P, 3>, fn<P, 4>, fn<P, 5> }
// [scaled][32-bit][mode]
static const ColumnDrawer columndrawers[2][2][NUM_DRAWMODES] = {
    {DRAWERS(V_DrawColumn, byte), DRAWERS(V_DrawColumn, uint32_t)},
    {DRAWERS(V_DrawScaledColumn, byte), DRAWERS(V_DrawScaledColumn, uint32_t)},
};
#undef DRAWERS

// The drawer for a canvas and mode, or null when nothing can be drawn.
static ColumnDrawer V_PickDrawer(int mode, const Canvas *canvas, const Patch *patch, bool scaled) {
    // An unlocked canvas has no buffer and ends here. The null picture test also covers callers
    // that pass on a failed V_CachePatchName.
    if (!patch || !canvas->buffer || mode < 0 || mode >= NUM_DRAWMODES) return nullptr;
    if (!canvas->is8bit && !V_Palette32) return nullptr;  // no colours for a 32-bit canvas yet
    // Translating through a null table would crash, so the mode moves down two places. This
    // depends on the order of the DM_ values.
    if ((mode == DM_TRANSLATED || mode == DM_TRANSTRANSLUCENT) && !TextColorTable) mode -= 2;
    return columndrawers[scaled][!canvas->is8bit][mode];
}

static inline const byte *V_ColumnData(const Patch *patch, int column) {
    return (const byte *)patch + (uint32_t)patch->columnofs[column];
}

// Works in 64 bits so that the sums cannot overflow for int coordinates. A right or bottom edge
// equal to the canvas size still fits.
static bool V_Fits(const Canvas *canvas, int64_t x, int64_t y, int64_t width, int64_t height) {
    return x >= 0 && y >= 0 && x + width <= canvas->width && y + height <= canvas->height;
}

//
// Picture drawing.
//

void V_DrawWrapper(int mode, int x, int y, Canvas *canvas, const Patch *patch) {
    ColumnDrawer draw = V_PickDrawer(mode, canvas, patch, false);
    if (!draw) return;
    // The offsets move the picture up and left: x = 100 with a left offset of 8 puts column 0 at
    // 92.
    int64_t px = (int64_t)x - patch->leftoffset, py = (int64_t)y - patch->topoffset;
    // There is no clipping: a picture reaching even one pixel outside the canvas is not drawn at
    // all.
    if (!V_Fits(canvas, px, py, patch->width, patch->height)) {
        C_DevPrint("V_DrawWrapper: bad patch (ignored)\n");
        return;
    }
    int bpp = canvas->bytesperpixel;
    byte *origin = canvas->buffer + py * canvas->pitch + px * bpp;
    for (int c = 0; c < patch->width; c++) {
        for (const byte *post = V_ColumnData(patch, c); post[0] != 255; post += post[1] + 4)
            draw(origin + post[0] * canvas->pitch + c * bpp, canvas->pitch, post + 3, post[1], 0);
    }
}

// A 320x200 picture over a whole canvas: every destination pixel maps to one source
// pixel, so no row is left out between posts.
static void V_DrawFullScreenPatch(Canvas *canvas, const Patch *patch) {
    int width = canvas->width, height = canvas->height, bpp = canvas->bytesperpixel;
    // Source pixels per canvas pixel in 16.16, rounded down, so the last canvas pixel still maps
    // inside the picture. On a 640 wide canvas 320 columns give 0x8000.
    int64_t xstep = ((int64_t)patch->width << 16) / width, ystep = ((int64_t)patch->height << 16) / height;
    byte pixels[PATCH_MAXSIZE], opaque[PATCH_MAXSIZE];
    int lastcolumn = -1;
    for (int dx = 0; dx < width; dx++) {
        int column = (int)((dx * xstep) >> 16);
        // When enlarging, neighbouring canvas columns share a source column, so it is unpacked
        // once and reused. Only the opaque flags need clearing, since pixels is read only where a
        // flag is set.
        if (column != lastcolumn) {
            memset(opaque, 0, (size_t)patch->height);
            for (const byte *post = V_ColumnData(patch, column); post[0] != 255; post += post[1] + 4) {
                memcpy(pixels + post[0], post + 3, post[1]);
                memset(opaque + post[0], 1, post[1]);
            }
            lastcolumn = column;
        }
        byte *dest = canvas->buffer + dx * bpp;
        for (int dy = 0; dy < height; dy++, dest += canvas->pitch) {
            int row = (int)((dy * ystep) >> 16);
            if (!opaque[row]) continue;
            if (canvas->is8bit) *dest = pixels[row];
            else *(uint32_t *)dest = V_Palette32[pixels[row]];
        }
    }
}

// The steps and top-left corner of a picture drawn at destwidth x destheight. Rows scale by the
// factor rounded up, so the last row of a post is not lost to rounding.
struct ScaledPlace {
    // All but x and y are 16.16 ratios: xstep and ystep are source pixels per canvas pixel,
    // rowscale is canvas rows per source row. Doubling a height of 200 gives ystep 0x8000 and
    // rowscale 0x20000.
    int64_t xstep, ystep, rowscale, x, y;
    int width, height;
};

static bool V_PlaceScaled(const char *who, const Canvas *canvas, const Patch *patch, int64_t x, int64_t y,
                          int destwidth, int destheight, ScaledPlace *place) {
    place->xstep = ((int64_t)patch->width << 16) / destwidth;
    place->ystep = ((int64_t)patch->height << 16) / destheight;
    // For 200 rows drawn 480 high this gives 157287. Rounded down to 157286, a full-height post
    // would come out as 479 rows and leave the bottom one unpainted.
    place->rowscale = (((int64_t)destheight << 16) + patch->height - 1) / patch->height;
    int64_t colscale = ((int64_t)destwidth << 16) / patch->width;
    // The offsets are magnified with the picture, so its anchor point stays at the given x and y.
    place->x = x - ((colscale * patch->leftoffset) >> 16);
    place->y = y - ((place->rowscale * patch->topoffset) >> 16);
    place->width = destwidth;
    place->height = destheight;
    if (V_Fits(canvas, place->x, place->y, destwidth, destheight)) return true;
    C_DevPrint("%s: bad patch (ignored)\n", who);
    return false;
}

// Draws the columns of a placed picture, mirrored when flipped.
static void V_DrawScaledColumns(ColumnDrawer draw, Canvas *canvas, const Patch *patch,
                                const ScaledPlace &place, bool flipped) {
    int bpp = canvas->bytesperpixel;
    byte *origin = canvas->buffer + place.y * canvas->pitch + place.x * bpp;
    int64_t step = flipped ? -place.xstep : place.xstep;
    // A mirrored picture starts from the source position of its last canvas column and steps back
    // to 0. For 4 columns drawn 8 wide, t starts at 3.5, which reads column 3, and falls by 0.5
    // each time.
    int64_t t = flipped ? place.xstep * (place.width - 1) : 0;
    for (int dx = 0; dx < place.width; dx++, t += step) {
        for (const byte *post = V_ColumnData(patch, (int)(t >> 16)); post[0] != 255; post += post[1] + 4) {
            // Top and length are scaled and cut to whole rows separately. At 200 to 480 rows, a
            // post at 10 of length 5 starts at row 24 and covers 12 rows. The cut can leave a
            // one-row gap between touching posts but cannot push a post past the placed height.
            int64_t row = (place.rowscale * post[0]) >> 16;
            int64_t count = (place.rowscale * post[1]) >> 16;
            // Never step past the post's last pixel.
            int64_t most = post[1] ? (((int64_t)post[1] << 16) - 1) / place.ystep + 1 : 0;
            draw(origin + row * canvas->pitch + dx * bpp, canvas->pitch, post + 3, (int)std::min(count, most),
                 (Fixed)place.ystep);
        }
    }
}

void V_DrawSWrapper(int mode, int x, int y, Canvas *canvas, const Patch *patch, int destwidth,
                    int destheight) {
    if (!patch || destwidth <= 0 || destheight <= 0) return;
    // At its natural size a picture needs no stepping, so the plain drawer does the same job.
    if (destwidth == patch->width && destheight == patch->height) {
        V_DrawWrapper(mode, x, y, canvas, patch);
        return;
    }
    ColumnDrawer draw = V_PickDrawer(mode, canvas, patch, true);
    ScaledPlace place;
    if (!draw || !V_PlaceScaled("V_DrawSWrapper", canvas, patch, x, y, destwidth, destheight, &place)) return;
    // The full-screen drawer takes no position. It needs none: a picture as large as the canvas
    // passes V_PlaceScaled only when its corner lands exactly on 0, 0.
    if (mode == DM_NORMAL && patch->width == 320 && patch->height == 200 && destwidth == canvas->width &&
        destheight == canvas->height) {
        V_DrawFullScreenPatch(canvas, patch);
        return;
    }
    V_DrawScaledColumns(draw, canvas, patch, place, false);
}

void V_DrawPatchVirtual(int mode, int x, int y, Canvas *canvas, const Patch *patch) {
    if (!patch) return;
    if (canvas->width == 320 && canvas->height == 200) {
        V_DrawWrapper(mode, x, y, canvas, patch);
        return;
    }
    // Position and size are both stretched from 320x200 to the canvas and rounded down. At
    // 640x480, y = 100 becomes 240 and a height of 16 becomes 38.
    V_DrawSWrapper(mode, x * canvas->width / 320, y * canvas->height / 200, canvas, patch,
                   patch->width * canvas->width / 320, patch->height * canvas->height / 200);
}

void V_DrawPatchCentered(int mode, int x, int y, Canvas *canvas, const Patch *patch) {
    if (!patch) return;
    if (UiScaleX == 1 && UiScaleY == 1) {
        V_DrawWrapper(mode, canvas->width / 2 + x - 160, canvas->height / 2 + y - 100, canvas, patch);
        return;
    }
    // Measures from the middle of the 320x200 layout, so leftover space is split between both
    // sides. On an 800x600 canvas with scales 2 and 3, layout point 0, 0 lands at 80, 0.
    V_DrawSWrapper(mode, UiScaleX * (x - 160) + canvas->width / 2, UiScaleY * (y - 100) + canvas->height / 2,
                   canvas, patch, UiScaleX * patch->width, UiScaleY * patch->height);
}

void V_DrawPatchFactor(int mode, int x, int y, Canvas *canvas, const Patch *patch) {
    if (!patch) return;
    // Only the size is magnified; x and y are already canvas pixels.
    V_DrawSWrapper(mode, x, y, canvas, patch, UiScaleX * patch->width, UiScaleY * patch->height);
}

// Mirrors within the same box the unflipped picture would fill, as the left offset is not
// mirrored. It uses the scaled drawer even on a 320x200 canvas, because only V_DrawScaledColumns
// can run backwards.
void V_DrawPatchFlipped(int x, int y, Canvas *canvas, const Patch *patch) {
    ColumnDrawer draw = V_PickDrawer(DM_NORMAL, canvas, patch, true);
    if (!draw) return;
    int destwidth = patch->width * canvas->width / 320, destheight = patch->height * canvas->height / 200;
    ScaledPlace place;
    if (destwidth <= 0 || destheight <= 0 ||
        !V_PlaceScaled("V_DrawPatchFlipped", canvas, patch, (int64_t)x * canvas->width / 320,
                       (int64_t)y * canvas->height / 200, destwidth, destheight, &place))
        return;
    V_DrawScaledColumns(draw, canvas, patch, place, true);
}

//
// Rectangles and blocks.
//

static bool V_RectInside(const Canvas *canvas, int x, int y, int width, int height) {
    // V_Fits alone would accept a negative size, so that is ruled out first.
    return width >= 0 && height >= 0 && V_Fits(canvas, x, y, width, height);
}

// Both rectangles must lie wholly inside their canvases; a bad one ends the program instead of
// being clipped. The result of V_Blit is ignored, so an empty rectangle simply copies nothing.
void V_CopyRect(int srcx, int srcy, Canvas *src, int width, int height, int destx, int desty, Canvas *dest) {
    if (!V_RectInside(src, srcx, srcy, width, height) || !V_RectInside(dest, destx, desty, width, height))
        I_DieWithError("Bad V_CopyRect");
    V_Blit(src, srcx, srcy, width, height, dest, destx, desty, width, height);
}

bool V_Blit(Canvas *src, int srcx, int srcy, int srcwidth, int srcheight, Canvas *dest, int destx, int desty,
            int destwidth, int destheight) {
    // Stretches a source rectangle onto a destination rectangle and converts 8-bit to 32-bit
    // through V_Palette32 on the way. It returns false when there is nothing it can copy, but
    // treats the opposite conversion as fatal.
    if (!src->surface || !dest->surface) return false;
    if (!src->is8bit && dest->is8bit)
        I_DieWithError("Can't I_Blit() an ARGB8888 source to\nan INDEX8 destination");
    if (src->is8bit && !dest->is8bit && !V_Palette32) return false;
    if (srcwidth <= 0 || srcheight <= 0 || destwidth <= 0 || destheight <= 0) return false;
    if (!V_RectInside(src, srcx, srcy, srcwidth, srcheight)) return false;
    // Locks only what the caller left unlocked and releases exactly that at the end. A canvas
    // copied onto itself is locked once.
    bool locksrc = src->lockcount == 0, lockdest = dest->lockcount == 0;
    if (locksrc) V_LockCanvas(src);
    if (lockdest && dest != src) V_LockCanvas(dest);

    int64_t xstep = ((int64_t)srcwidth << 16) / destwidth, ystep = ((int64_t)srcheight << 16) / destheight;
    // The destination is clipped to its canvas; the source follows it.
    int x0 = destx < 0 ? 0 : destx, y0 = desty < 0 ? 0 : desty;
    int64_t x1 = (int64_t)destx + destwidth, y1 = (int64_t)desty + destheight;
    if (x1 > dest->width) x1 = dest->width;
    if (y1 > dest->height) y1 = dest->height;
    bool same = src->is8bit == dest->is8bit;
    int bpp = dest->bytesperpixel;
    for (int dy = y0; dy < y1; dy++) {
        // Counts from the unclipped destination, so clipping cuts the image off instead of
        // shifting or squeezing it. At natural size with desty = -10, the first visible row is
        // source row srcy + 10.
        int sy = srcy + (int)(((dy - desty) * ystep) >> 16);
        const byte *srow = src->buffer + (size_t)sy * src->pitch;
        byte *drow = dest->buffer + (size_t)dy * dest->pitch;
        if (same && srcwidth == destwidth) {
            // memmove allows the two spans to overlap when a row is copied within one canvas.
            memmove(drow + x0 * bpp, srow + (size_t)(srcx + x0 - destx) * bpp, (size_t)(x1 - x0) * bpp);
            continue;
        }
        for (int dx = x0; dx < x1; dx++) {
            int sx = srcx + (int)(((dx - destx) * xstep) >> 16);
            if (!same) ((uint32_t *)drow)[dx] = V_Palette32[srow[sx]];
            else if (bpp == 1) drow[dx] = srow[sx];
            else ((uint32_t *)drow)[dx] = ((const uint32_t *)srow)[sx];
        }
    }
    if (locksrc) V_UnlockCanvas(src);
    if (lockdest && dest != src) V_UnlockCanvas(dest);
    return true;
}

// The source holds tightly packed rows in the canvas's own pixel format, without its pitch
// padding. The canvas must be locked, and the block is not clipped.
void V_DrawBlock(int x, int y, Canvas *canvas, int width, int height, const byte *src) {
    if (!V_RectInside(canvas, x, y, width, height) || !canvas->buffer) I_DieWithError("Bad V_DrawBlock");
    size_t row = (size_t)width * canvas->bytesperpixel;
    byte *dest = canvas->buffer + (size_t)y * canvas->pitch + (size_t)x * canvas->bytesperpixel;
    for (int r = 0; r < height; r++, dest += canvas->pitch, src += row) memcpy(dest, src, row);
}

// The reverse of V_DrawBlock. The caller provides width * height * bytesperpixel bytes, and the
// result can go back only to a canvas of the same depth.
void V_GetBlock(int x, int y, Canvas *canvas, int width, int height, byte *dest) {
    if (!V_RectInside(canvas, x, y, width, height) || !canvas->buffer) I_DieWithError("Bad V_GetBlock");
    size_t row = (size_t)width * canvas->bytesperpixel;
    const byte *src = canvas->buffer + (size_t)y * canvas->pitch + (size_t)x * canvas->bytesperpixel;
    for (int r = 0; r < height; r++, src += canvas->pitch, dest += row) memcpy(dest, src, row);
}

// Clips [left, right) x [top, bottom) to the canvas; false when nothing is left.
static bool V_ClipRect(const Canvas *canvas, int *left, int *top, int *right, int *bottom) {
    // Makes fills and flats quietly skip an unlocked canvas, whereas the block copies treat one as
    // an error.
    if (!canvas->buffer) return false;
    if (*left < 0) *left = 0;
    if (*top < 0) *top = 0;
    if (*right > canvas->width) *right = canvas->width;
    if (*bottom > canvas->height) *bottom = canvas->height;
    return *left < *right && *top < *bottom;
}

// The colour must suit the canvas depth: an index for 8 bits, a whole pixel for 32. V_ScreenPixel
// yields the right form for Screen.
void V_FillArea(int left, int top, int right, int bottom, Canvas *canvas, uint32_t colour) {
    if (!V_ClipRect(canvas, &left, &top, &right, &bottom)) return;
    for (int y = top; y < bottom; y++) {
        byte *row = canvas->buffer + (size_t)y * canvas->pitch;
        if (canvas->is8bit) memset(row + left, (byte)colour, (size_t)(right - left));
        else std::fill((uint32_t *)row + left, (uint32_t *)row + right, colour);
    }
}

// Tiles a flat whose column 0 falls at x = originx (and every 64 pixels from there).
static void V_TileFlatFrom(int originx, int left, int top, int right, int bottom, Canvas *canvas,
                           const byte *flat) {
    if (!flat || (!canvas->is8bit && !V_Palette32) || !V_ClipRect(canvas, &left, &top, &right, &bottom))
        return;
    for (int y = top; y < bottom; y++) {
        // Rows are anchored to the top of the canvas, not of the area, so only the column origin
        // can be chosen.
        const byte *src = flat + ((y & 63) << 6);
        byte *row = canvas->buffer + (size_t)y * canvas->pitch;
        for (int x = left; x < right; x++) {
            // originx is not clipped, so an area starting at -10 with that origin shows flat
            // column 10 at the canvas edge, not column 0.
            byte p = src[(x - originx) & 63];
            if (canvas->is8bit) row[x] = p;
            else ((uint32_t *)row)[x] = V_Palette32[p];
        }
    }
}

void V_TileFlat(int left, int top, int right, int bottom, Canvas *canvas, const byte *flat) {
    V_TileFlatFrom(left, left, top, right, bottom, canvas, flat);
}

void V_DimCanvas(Canvas *canvas) {
    if (!canvas->buffer || !GamePalette) return;
    CVar *amountvar = C_CreateCVar("dimamount", "0.2", CVAR_ARCHIVE);
    float amount = amountvar->value;
    // The level indexes BlendLevels, so the setting has to stay within 0 and 1. The corrected
    // value is also written back to the variable.
    if (amount < 0.f || amount > 1.f) {
        amount = amount < 0.f ? 0.f : 1.f;
        C_AssignCVarNumber(amountvar, amount);
    }
    if (amount == 0.f) return;
    uint32_t dim = V_ParseColor(nullptr, C_CreateCVar("dimcolor", "ff d7 00", CVAR_ARCHIVE)->text);
    if (canvas->is8bit) {
        // The default 0.2 gives level 12, leaving weight 52 for the picture below.
        int level = (int)(amount * 64.f);
        int c = V_NearestColor(GamePalette->colours, (dim >> 16) & 255, (dim >> 8) & 255, dim & 255, 256);
        const uint32_t *fg = BlendLevels[level], *bg = BlendLevels[64 - level];
        // The tint's share is the same for the whole canvas, so each pixel costs one addition and
        // a lookup.
        uint32_t dimpart = fg[c];
        for (int y = 0; y < canvas->height; y++) {
            byte *p = canvas->buffer + (size_t)y * canvas->pitch;
            for (int x = 0; x < canvas->width; x++) p[x] = V_BlendedIndex(dimpart + bg[p[x]]);
        }
    } else if (amount == 1.f) {
        uint32_t quarter = (dim >> 2) & 0x3F3F3F;
        for (int y = 0; y < canvas->height; y++) {
            uint32_t *p = (uint32_t *)(canvas->buffer + (size_t)y * canvas->pitch);
            for (int x = 0; x < canvas->width; x++) p[x] = p[x] - ((p[x] >> 2) & 0x3F3F3F) + quarter;
        }
    }
}

//
// The view border.
//

static const byte *V_BorderFlat(const char *flatname) {
    if (!flatname) return nullptr;
    int lump = W_LookupLump(flatname, ns_flats);
    // A name not found among the flats is looked up as an ordinary lump. Anything under 4096 bytes
    // is refused, since tiling reads a full 64x64 block.
    if (lump < 0) lump = W_CheckNumForName(flatname);
    if (lump < 0 || W_LumpLength(lump) < 64 * 64) return nullptr;
    return (const byte *)W_CachePicture(lump, PU_CACHE, PIC_RAW);
}

// Converts an RGB value to the form Screen stores: unchanged at 32 bits, the nearest palette index
// at 8 bits, or index 0 before a palette is loaded.
uint32_t V_ScreenPixel(uint32_t rgb) {
    if (!Screen.is8bit) return rgb;
    if (!GamePalette) return 0;
    return uint32_t(V_NearestColor(GamePalette->colours, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255,
                                   GamePalette->count));
}

void V_DrawViewBorder(int areaheight, int viewx, int viewy, int viewwidth, int viewheight) {
    const byte *flat = V_BorderFlat(GameInfo.borderflat);
    int right = viewx + viewwidth, bottom = viewy + viewheight;
    // Four strips surround the view: full width above and below, then the two sides between them.
    // All use origin 0, so the pattern runs on without seams.
    V_TileFlatFrom(0, 0, 0, Screen.width, viewy, &Screen, flat);
    V_TileFlatFrom(0, 0, bottom, Screen.width, areaheight, &Screen, flat);
    V_TileFlatFrom(0, 0, viewy, viewx, bottom, &Screen, flat);
    V_TileFlatFrom(0, right, viewy, Screen.width, bottom, &Screen, flat);
    const ViewBorder *border = GameInfo.border;
    if (!border || border->size <= 0) return;
    int off = border->offset;
    const Patch *top = V_CachePatchName(border->t, PU_CACHE), *bot = V_CachePatchName(border->b, PU_CACHE);
    // The last piece can run past the view's edge when the width is not a multiple of the piece
    // size.
    for (int x = viewx; x < right; x += border->size) {
        V_DrawWrapper(DM_NORMAL, x, viewy - off, &Screen, top);
        V_DrawWrapper(DM_NORMAL, x, bottom, &Screen, bot);
    }
    const Patch *left = V_CachePatchName(border->l, PU_CACHE), *rgt = V_CachePatchName(border->r, PU_CACHE);
    for (int y = viewy; y < bottom; y += border->size) {
        V_DrawWrapper(DM_NORMAL, viewx - off, y, &Screen, left);
        V_DrawWrapper(DM_NORMAL, right, y, &Screen, rgt);
    }
    // The corners go last so that they cover the ends of the edge pieces.
    V_DrawWrapper(DM_NORMAL, viewx - off, viewy - off, &Screen, V_CachePatchName(border->tl, PU_CACHE));
    V_DrawWrapper(DM_NORMAL, right, viewy - off, &Screen, V_CachePatchName(border->tr, PU_CACHE));
    V_DrawWrapper(DM_NORMAL, viewx - off, bottom, &Screen, V_CachePatchName(border->bl, PU_CACHE));
    V_DrawWrapper(DM_NORMAL, right, bottom, &Screen, V_CachePatchName(border->br, PU_CACHE));
}

// Uses the same 0, 0 origin as V_DrawViewBorder, so a partial repaint lines up with the flat
// already there.
void V_TileBorderFlat(int left, int top, int right, int bottom) {
    V_TileFlatFrom(0, left, top, right, bottom, &Screen, V_BorderFlat(GameInfo.borderflat));
}

// Repaints just the top 34 rows, then the frame's top edge and the side pieces starting within
// them. Piece names and the 8-pixel spacing are fixed here and do not come from GameInfo.border.
void V_DrawTopBorder(int viewx, int viewy, int viewwidth) {
    V_TileFlatFrom(0, 0, 0, Screen.width, 34, &Screen, V_BorderFlat(GameInfo.borderflat));
    if (viewy >= 34) return;
    const Patch *top = V_CachePatchName("brdr_t", PU_CACHE), *left = V_CachePatchName("brdr_l", PU_CACHE);
    const Patch *right = V_CachePatchName("brdr_r", PU_CACHE);
    int end = viewx + viewwidth;
    for (int x = viewx; x < end; x += 8) V_DrawWrapper(DM_NORMAL, x, viewy - 8, &Screen, top);
    for (int y = viewy; y < 34; y += 8) {
        V_DrawWrapper(DM_NORMAL, viewx - 8, y, &Screen, left);
        V_DrawWrapper(DM_NORMAL, end, y, &Screen, right);
    }
    V_DrawWrapper(DM_NORMAL, viewx - 8, viewy - 8, &Screen, V_CachePatchName("brdr_tl", PU_CACHE));
    V_DrawWrapper(DM_NORMAL, end, viewy - 8, &Screen, V_CachePatchName("brdr_tr", PU_CACHE));
}

//
// Display start-up and mode changes.
//

void V_ReadModeArgs(int *width, int *height, int *format) {
    int w = 0, h = 0;
    int p = M_FindArg("-width");
    if (p && p + 1 < ArgCount) w = atoi(ArgList[p + 1]);
    p = M_FindArg("-height");
    if (p && p + 1 < ArgCount) h = atoi(ArgList[p + 1]);
    // Zero stands for a size not given, which includes an argument that is not a number. The saved
    // defaults apply only when both are missing. A single one fills in the other at 4:3, so a
    // width of 640 gives 480.
    if (!w && !h) {
        w = (int)C_CreateCVar("vid_defwidth", "320", CVAR_ARCHIVE)->value;
        h = (int)C_CreateCVar("vid_defheight", "200", CVAR_ARCHIVE)->value;
    } else if (!w) {
        w = (int)((int64_t)h * 8 / 6);
    } else if (!h) {
        h = (int)((int64_t)w * 6 / 8);
    }
    p = M_FindArg("-mode");
    const char *name =
        p && p + 1 < ArgCount ? ArgList[p + 1] : C_CreateCVar("vid_defid", "INDEX8", CVAR_ARCHIVE)->text;
    int f = I_FormatByName(name);
    *width = w;
    *height = h;
    *format = f < 0 ? PF_INDEX8 : f;
}

// Refusals come before any change, so after a false return the old screen is still usable and
// V_ChangeModeWithFallback can try another mode.
bool V_ChangeMode(int width, int height, int format) {
    if (!I_SizeSupported(width, height) || !I_FormatBits(format)) return false;
    // Whole factors only, each axis on its own: 800x600 gives scales 2 and 3 and a 400x200 layout.
    // The divisions below need at least 320x200.
    UiScaleX = width / 320;
    UiScaleY = height / 200;
    UiWidth = width / UiScaleX;
    UiHeight = height / UiScaleY;
    // Frees the surface along with any lock held on it, so pointers into the old Screen buffer
    // must not be kept across a mode change.
    V_FreeCanvas(&Screen);
    I_ConfigureOutput(width, height, format, DeveloperMode);
    int bits = format == PF_INDEX8 ? 8 : 32;
    if (!V_AllocCanvas(&Screen, width, height, bits))
        I_DieWithError("V_ChangeMode: no memory for a %dx%d screen", width, height);
    // The light tables follow the palette; only a change of depth calls for the other form
    // (the palette's loading built the 8-bit one).
    const bool newdepth = bits != V_DisplayBits;
    V_DisplayBits = bits;
    V_ApplyScreenBlend(0, 0, 0, 0);
    if (GamePalette && newdepth) V_BuildColormaps();
    return true;
}

// Tries the request, then the current mode, then two plain 8-bit modes. True means that some mode
// was set, not necessarily the requested one. A null Screen surface means there is no earlier mode
// to return to.
bool V_ChangeModeWithFallback(int width, int height, int format) {
    if (I_ModeAvailable(width, height, format) && V_ChangeMode(width, height, format)) return true;
    if (Screen.surface && V_ChangeMode(DisplayWidth, DisplayHeight, DisplayFormat)) return true;
    if (V_ChangeMode(320, 200, PF_INDEX8)) return true;
    return V_ChangeMode(640, 480, PF_INDEX8);
}

bool V_ApplyModeRequest() {
    if (!VideoModeRequest.pending) return false;
    // Cleared before the attempt, so one request is tried only once. The function returns true
    // even if a fallback mode was used.
    VideoModeRequest.pending = false;
    if (!V_ChangeModeWithFallback(VideoModeRequest.width, VideoModeRequest.height, VideoModeRequest.format) &&
        !V_ChangeModeWithFallback(DisplayWidth, DisplayHeight, DisplayFormat))
        I_DieWithError("Could not change screen mode");
    return true;
}

void V_InitDisplay() {
    // The palette comes before the mode, because V_ChangeMode builds the light tables from it when
    // the depth changes.
    if (!V_LoadGamePalette("PLAYPAL")) I_DieWithError("Could not initialize palette");
    int width, height, format;
    V_ReadModeArgs(&width, &height, &format);
    // A size the display cannot take asks for the listed one nearest to it.
    int nearwidth, nearheight;
    if (!I_ModeAvailable(width, height, format) &&
        I_NearestMode(width, height, format, &nearwidth, &nearheight)) {
        C_Print(PRINT_HIGH, "%d x %d (%s) is not a listed mode; trying %d x %d\n", width, height,
                I_FormatName(format), nearwidth, nearheight);
        width = nearwidth;
        height = nearheight;
    }
    if (!V_ChangeModeWithFallback(width, height, format))
        I_DieWithError("Could not set resolution to %d x %d (%s)", width, height, I_FormatName(format));
    // Reports the display's own values, as the fallback may have settled on a different mode.
    C_Print(PRINT_HIGH, "Resolution: %d x %d (%s)\n", DisplayWidth, DisplayHeight,
            I_FormatName(DisplayFormat));
    I_QueuePalette(GamePalette->corrected);
    V_BuildBlendTables();
    V_InitTextColors();
    V_InitConsoleFont(247);
}

// Puts the canvas, scale, colour and picture-check state back to its starting values. Screen has
// to be freed before it is cleared: wiping it first would lose its surface and the link to the
// rest of the canvas list. Other canvases are left to their owners.
void V_ResetCanvases() {
    V_FreeCanvas(&Screen);
    Screen = {};
    UiScaleX = UiScaleY = 1;
    UiWidth = 320;
    UiHeight = 200;
    TextColorTable = nullptr;
    V_FillColor = 0;
    free(patchstatus);
    patchstatus = nullptr;
    patchstatuscount = 0;
    patchstatusdir = nullptr;
}
