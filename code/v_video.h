// v_video: drawing surfaces (canvases), picture checking and drawing, rectangles, fills, dimming and the view border.
#pragma once
#include <cstddef>

#include "m_types.h"

struct Surface;  // the display layer's pixel store (i_video.h)

struct Canvas {
    Surface *surface;   // null when not allocated
    int bytesperpixel;  // of the display format (informational)
    byte *buffer;       // first pixel; valid only while locked
    int width;
    int height;
    int pitch;   // bytes from one row to the next; refreshed at every lock
    int is8bit;  // 1 for 8-bit paletted, 0 for 32-bit 0x00RRGGBB
    int lockcount;
    Canvas *next;  // list of allocated canvases
};

extern Canvas Screen;  // the main screen

// Screen size over 320 and 200 (at least 1), and the screen in those units.
extern int UiScaleX, UiScaleY, UiWidth, UiHeight;

// A picture lump: columns of posts (top row, length, pad, pixels, pad; top row 255 ends a column).
struct Patch {
    int16_t width;
    int16_t height;
    int16_t leftoffset;    // pixels left of the hot spot
    int16_t topoffset;     // pixels above the hot spot
    int32_t columnofs[1];  // width entries, offsets from the start of the lump
};

#define PATCH_MAXSIZE 4096  // largest width or height a picture may claim

// True when data of that length is a whole, sound picture: size within bounds, the column
// table and every post inside the data, every column terminated, every post inside the height.
bool V_CheckPatch(const void *data, size_t length);
// The picture of a lump, checked once when first used; null when missing or bad
// (a bad one is reported at developer level).
const Patch *V_CachePatch(int lump, int tag);
const Patch *V_CachePatchName(const char *name, int tag);

// Canvas management.
bool V_AllocCanvas(Canvas *canvas, int width, int height, int bits);
void V_FreeCanvas(Canvas *canvas);
// The screen freed, no picture checked, the user interface at 320x200 with no text colours.
void V_ResetCanvases();
void V_LockCanvas(Canvas *canvas);
void V_UnlockCanvas(Canvas *canvas);

// Drawing modes.
enum {
    DM_NORMAL = 0,
    DM_TRANSLUCENT = 1,  // 50% blend with the destination
    DM_TRANSLATED = 2,   // through TextColorTable
    DM_TRANSTRANSLUCENT = 3,
    DM_FILL = 4,    // every covered pixel becomes V_FillColor
    DM_SHADED = 5,  // 50% blend of V_FillColor and the destination
    NUM_DRAWMODES
};
extern const byte *TextColorTable;  // read by the translated modes
extern uint32_t V_FillColor;        // palette index on 8-bit canvases, 0x00RRGGBB on 32-bit

// Picture drawing; a null patch draws nothing. A picture that does not fit its canvas
// entirely is skipped (developer message).
void V_DrawWrapper(int mode, int x, int y, Canvas *canvas, const Patch *patch);
void V_DrawSWrapper(int mode, int x, int y, Canvas *canvas, const Patch *patch, int destwidth,
                    int destheight);
void V_DrawPatchVirtual(int mode, int x, int y, Canvas *canvas, const Patch *patch);   // 320x200 stretched
void V_DrawPatchCentered(int mode, int x, int y, Canvas *canvas, const Patch *patch);  // 320x200 centred
void V_DrawPatchFactor(int mode, int x, int y, Canvas *canvas, const Patch *patch);    // magnified in place
void V_DrawPatchFlipped(int x, int y, Canvas *canvas, const Patch *patch);             // mirrored, virtual

// A colour 0x00RRGGBB as a pixel of the main screen: the nearest palette index on an 8-bit screen
// (0 before the palette exists), else the colour itself.
uint32_t V_ScreenPixel(uint32_t rgb);

// Rectangles and blocks. Out-of-bounds V_CopyRect, V_DrawBlock and V_GetBlock are fatal.
void V_CopyRect(int srcx, int srcy, Canvas *src, int width, int height, int destx, int desty, Canvas *dest);
bool V_Blit(Canvas *src, int srcx, int srcy, int srcwidth, int srcheight, Canvas *dest, int destx, int desty,
            int destwidth, int destheight);
void V_DrawBlock(int x, int y, Canvas *canvas, int width, int height, const byte *src);
void V_GetBlock(int x, int y, Canvas *canvas, int width, int height, byte *dest);
// [left, right) x [top, bottom), clipped to the canvas.
void V_FillArea(int left, int top, int right, int bottom, Canvas *canvas, uint32_t colour);
// Tiles a 64x64 flat; each row starts at flat column 0 at x = left.
void V_TileFlat(int left, int top, int right, int bottom, Canvas *canvas, const byte *flat);
void V_DimCanvas(Canvas *canvas);

// The view border of the game (flat and frame pictures from GameInfo): fills the screen above
// areaheight outside the view window and frames the window.
void V_DrawViewBorder(int areaheight, int viewx, int viewy, int viewwidth, int viewheight);
// The border flat alone over [left, right) x [top, bottom) of the screen, lined up with the
// tiles of the border (beside a narrow status bar, under the view).
void V_TileBorderFlat(int left, int top, int right, int bottom);
// The fixed variant for the top 34 rows (the console covers the rest).
void V_DrawTopBorder(int viewx, int viewy, int viewwidth);

// Display start-up and mode changes.
void V_InitDisplay();
// Sets the scale factors, reallocates the main canvas and configures the output.
bool V_ChangeMode(int width, int height, int format);
// The requested mode, else the current one, else 320x200, else 640x480.
bool V_ChangeModeWithFallback(int width, int height, int format);
// Performs a mode change requested since the last frame; true when one was made.
bool V_ApplyModeRequest();
// The first mode from -width, -height and -mode, else vid_defwidth, vid_defheight and vid_defid.
void V_ReadModeArgs(int *width, int *height, int *format);
