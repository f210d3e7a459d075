// r_bsp: the front-to-back BSP walk, the clip ranges of solid walls, subsectors and the seg test.
#pragma once
#include "m_types.h"

struct Seg;
struct Sector;

// The seg being drawn and its sectors as the viewer sees them (height transfers applied).
extern Seg *CurSeg;
extern Sector *FrontSector, *BackSector;
extern bool BackClosed;    // the back sector closes the opening
extern Angle SegAngle1;    // angle from the view to the seg's first vertex
extern int ViewHeightSec;  // the control sector of the viewer's sector, -1 none
// The planes of the current subsector (null when not visible).
struct VisiblePlane;
extern VisiblePlane *FloorPlane, *CeilingPlane;

void R_SizeClipRanges(int width);
void R_ClearClipRanges();
// Walks the tree from a node (or a subsector number with NF_SUBSECTOR, -1 meaning 0).
void R_WalkBsp(int node);
void R_Subsector(int number);
void R_ClipOpaqueWall(int first, int last);
void R_ClipSeeThroughWall(int first, int last);
// True when the box (top, bottom, left, right) may be seen.
bool R_CheckBox(const Fixed *box);
// Number of clip ranges in the list (sentinels included).
int R_ClipRangeCount();
