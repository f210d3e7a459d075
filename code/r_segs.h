// r_segs: wall segments: scale and texture mapping, the column loop, plane marking, drawn-wall records and masked walls.
#pragma once
#include "m_types.h"

struct Seg;

// One stored wall range. The clip rows are offsets (growing the pool moves it), read
// through R_ClipRow.
enum { SIL_NONE = 0, SIL_BOTTOM = 1, SIL_TOP = 2, SIL_BOTH = 3 };
enum { CLIP_NONE = -1, CLIP_VIEWHEIGHT = -2, CLIP_NEGONE = -3 };
struct DrawnWall {
    Seg *seg;
    int x1, x2;
    Fixed scale1, scale2, scalestep;
    int silhouette;
    Fixed bsilheight;  // sprites below this are clipped by the bottom silhouette
    Fixed tsilheight;  // sprites above this are clipped by the top silhouette
    int sprtopclip;    // offset in Openings of the entry for x1, or a CLIP_ code
    int sprbottomclip;
    int maskedtexturecol;  // CLIP_NONE or an offset; entries 0x7fff once drawn
};

extern DrawnWall *DrawnWalls;
extern int NumDrawnWalls, MaxDrawnWalls;

// The openings pool of the frame.
extern int16_t *Openings;
extern int NumOpenings, MaxOpenings;

// The two constant clip rows: every entry the view height, and every entry -1.
extern int16_t *ViewHeightRow, *NegOneRow;

// A record's clip row, indexable by screen column x1 .. x2; null for CLIP_NONE.
int16_t *R_ClipRow(int offset, int x1);

void R_ClearDrawnWalls();
// Draws and records the current seg (set by the BSP walk) for columns x1 .. x2.
void R_StoreWallRange(int x1, int x2);
Fixed R_WallScaleAt(Angle angle);
// Draws the masked middle texture of a record between x1 and x2 (the masked pass).
void R_DrawMaskedWallRange(DrawnWall *wall, int x1, int x2);
// Draws every record's masked middle texture, from the last stored to the first.
void R_DrawMaskedWalls();
// Sizes the constant rows for a screen width.
void R_SizeWallBuffers(int width);
