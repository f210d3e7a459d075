// r_main: the renderer's start-up, view window and per-frame view, the BSP walk, and the
// angle and distance queries from the view origin.
#pragma once
#include "m_fixed.h"
#include "p_setup.h"

struct Canvas;
struct Player;

// 0 front, 1 back of a seg's line, exactly (P_SideOfLine).
int R_SideOfSeg(Fixed x, Fixed y, const Seg *seg);
int R_SideOfNode(Fixed x, Fixed y, const Node *node);  // the same for a node's partition
// The subsector holding a point, as P_SubsectorAt finds it.
Subsector *R_SubsectorAt(Fixed x, Fixed y);

//
// The view of the frame.
//
extern Fixed ViewX, ViewY, ViewZ;  // the view origin
// From the view origin; the differences wrap in 32 bits, as the map coordinates do.
Angle R_AngleToPoint(Fixed x, Fixed y);
Fixed R_DistanceToPoint(Fixed x, Fixed y);  // 0 at the origin
extern Angle ViewAngle;
extern Angle ViewAngleOffset;  // added to the camera's angle
extern Fixed ViewSin, ViewCos;
extern int ExtraLight;               // the player's, when the camera is his body
extern const byte *FixedColormap;    // one light table for everything, or null
extern int FixedLightLevel;          // offset of a light table within the base tables, or -1
extern const byte *BaseLightTables;  // the frame's tables (underwater colormaps replace the default)
extern bool FogFlag;                 // the frame or the current sector has a fade colour
extern int FrameCount, ValidCount;
extern Actor *ViewCamera;
extern Player *ViewPlayer;

//
// The view window.
//
extern int ScreenBlocks;                   // 3..12
extern bool FullScreenHud;                 // screenblocks 11
extern int ViewWidth, ViewHeight;          // drawn pixels
extern int RealViewWidth, RealViewHeight;  // screen pixels
extern int ViewWindowX, ViewWindowY;
extern int CenterX, CenterY;
extern Fixed CenterXFrac, CenterYFrac;
extern Fixed Projection, VerticalProjection;
extern int DetailXShift, DetailYShift;
extern int FullDrawnHeight;
extern int CenterOffset;
extern Angle *XToAngle;               // ViewWidth + 1 entries
extern int AngleToX[FINEANGLES / 2];  // by fine angle of the half turn
extern Angle ClipAngle;
extern Fixed *DistScale;   // per column
extern Fixed *SlopeTable;  // 2.5 x the full drawn height
extern Fixed *PlaneSlope;  // SlopeTable shifted by the frame's free look: row y is PlaneSlope[y]
// The scale of the nearest walls: 64 up to 1024 drawn rows, and in proportion to the rows beyond,
// so that a wall is drawn true down to the same distance at every size.
extern Fixed MaxWallScale;

#define LIGHTLEVELS 16
#define LIGHTSEGSHIFT 4
#define MAXLIGHTSCALE 48
#define MAXLIGHTZ 128
// Offsets of light tables within a set of base tables, by light band and scale or distance.
extern int ScaleLight[LIGHTLEVELS][MAXLIGHTSCALE];
extern int ZLight[LIGHTLEVELS][MAXLIGHTZ];
extern int PlaneLightMul;  // scale to light index multiplier
// The weapon sprites' scales.
extern Fixed WeaponXScale, WeaponInvXScale, WeaponYScale;

// Set by what draws over the top of a reduced view (the chat line, the status messages); the
// border, drawn whole with every view, answers it.
extern bool BorderTopDirty;
// What covered the screen around the view went away: the border and the rows under the view
// are renewed with the next view.
void R_RedrawBorder();
bool R_ViewReduced();  // the view leaves part of the screen to a border or the status bar

// Start-up: cvar handlers, graphics, view size, light tables.
void R_StartRenderer();
// Back to the state before R_StartRenderer: the view, its layout and the drawers' state as at start-up.
void R_ResetRenderer();
// Records a view size for the next frame.
void R_RequestViewSize(int blocks);
// Recomputes the view window; done when requested and after every display mode change.
void R_ApplyViewSize();
// Sets the view from a player's camera.
void R_PrepareView(Player *player);
// Sets the view from a bare viewpoint (no player: no extra light, no fixed colormap).
void R_PrepareViewPoint(Fixed x, Fixed y, Fixed z, Angle angle, Fixed pitch);
// Renders the prepared view into the locked main screen.
void R_RenderView();
// R_PrepareView, then R_RenderView.
void R_DrawPlayerView(Player *player);

// The sector as the viewer sees it through height transfers: the sector itself, or a
// copy in scratch storage (valid until the next call with the same scratch).
// floorlight and ceilinglight receive the plane lights (may be null).
Sector *R_ViewSector(Sector *sector, Sector *scratch, int *floorlight, int *ceilinglight);

// The light tables of a sector colormap entry (the frame's base tables for the default one).
struct SectorColormap;
const byte *R_SectorTables(const SectorColormap *colormap);
// Light table offsets of a wall of the front sector by scale index (null with a fixed
// light), with the axis-aligned walls one step darker or brighter.
const int *R_WallLights(const Sector *front, const Seg *seg);
// The light table of a scale under the wall lights.
const byte *R_ScaledLight(const byte *tables, const int *lights, Fixed scale);

// r_stretchsky and r_drawflat.
bool R_StretchSkyAllowed();
bool R_DrawFlatColors();

// The canvas the view is drawn into: the screen, or on 32-bit screens an 8-bit canvas
// of the same size whose view window is converted onto the screen after each frame.
extern Canvas *ViewCanvas;

// Called when the display mode changed (sizes every screen buffer).
void R_SizeScreenBuffers();
