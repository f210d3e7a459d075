// r_plane: visible planes with their hash, the per-column clips, spans and R_MapPlane, and the sky.
#pragma once
#include "m_types.h"

struct VisiblePlane {
    VisiblePlane *next;  // in its hash bucket or the free list
    Fixed height;
    int picture;  // flat, sky flat, SKY2_PICTURE, or 0x80000000 | line number (from 1)
    int lightlevel;
    Fixed xoffs, yoffs;
    int minx, maxx;
    const byte *lighttables;
    int flatcolor;
    bool fog;       // lit without the extra light
    uint16_t *top;  // per screen column, 0xffff unused; one padding entry each side
    uint16_t *bottom;
};
#define PLANE_UNUSED 0xffff
#define SKY2_PICTURE ((int)0x80000000)

// Per-column clips of the view: the last row covered from above and the first from below.
extern int16_t *FloorClip, *CeilingClip;

// The plane light tables of the current subsector (set before R_LookupPlane).
extern const byte *PlaneLightTables;

// Sky state.
extern Fixed SkyPos1, SkyPos2;  // scroll positions (the level ticker advances them)
extern Fixed SkyTextureMid;
extern bool SkyStretch;
extern Fixed SkyIScale, SkyScale;

void R_SizePlaneBuffers(int width, int height);
void R_ResetPlanes();
VisiblePlane *R_LookupPlane(Fixed height, int picture, int light, Fixed xoffs, Fixed yoffs);
VisiblePlane *R_ExtendPlane(VisiblePlane *plane, int start, int stop);
void R_MapPlane(int y, int x1, int x2);
void R_RenderPlaneList();
// After a level starts (the view set-up notices new sky textures or level flags) and
// whenever r_stretchsky or the view size changes.
void R_SetupSky();
// Runs R_SetupSky when the level's skies or flags differ from the last set-up.
void R_CheckSky();
// Rows Dc.yl..Dc.yh of a sky column as the drawers step them from Dc.texturemid by Dc.iscale,
// wrapped at the texture's height, into a 256-entry ring indexed by texel row AND 255; texels of
// 0 in column show the texel of behind (sky 2) when there is one.
void R_WrapSkyRows(byte *wrapped, const byte *column, const byte *behind, int height);
void R_ResetSky();  // no sky set up: the next R_CheckSky sets it up
// Number of planes in use this frame (the plane list is unbounded).
int R_CountPlanes();
