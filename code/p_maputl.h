// p_maputl: point location in the BSP tree, geometry on lines and boxes, line openings, the
// blockmap iterators, and the links of objects into sector and block chains with their lists of
// touched sectors.
#pragma once
#include "p_info.h"
#include "p_mobj.h"

// Added around a box when looking for objects: an object is linked only in the block of its centre.
#define BLOCKMARGIN (32 * FRACUNIT)

// One link between an object and a sector it overlaps; it sits in two lists, the object's
// (touching) and the sector's (touching_thinglist).
struct SectorNode {
    Sector *sector;
    Actor *actor;               // null while a rebuild has not found the sector again
    SectorNode *tprev, *tnext;  // the object's list
    SectorNode *sprev, *snext;  // the sector's list
    bool visited;               // used by P_SectorHeightChanged
};

// 0 front, 1 back of the line through (lx, ly) with direction (ldx, ldy), or of a node's
// partition line. Exact: the cross product is taken at full precision.
int P_SideOfLine(Fixed x, Fixed y, Fixed lx, Fixed ly, int64_t ldx, int64_t ldy);
int P_SideOfNode(Fixed x, Fixed y, const Node *node);
// The subsector containing a point, through the BSP tree.
Subsector *P_SubsectorAt(Fixed x, Fixed y);

// |dx| + |dy| - min(|dx|, |dy|) / 2.
Fixed P_ApproxDist(Fixed dx, Fixed dy);
// 0 front, 1 back.
int P_LineSide(Fixed x, Fixed y, const Line *line);
// 0 or 1 when the box (BOXTOP..BOXRIGHT) lies wholly on that side, -1 when it straddles the line.
int P_BoxSideOfLine(const Fixed *box, const Line *line);
// True when the two boxes overlap (edges touching do not count).
bool P_BoxesOverlap(const Fixed *a, const Fixed *b);

// The opening of a two-sided line; all zero for a one-sided line.
struct LineGap {
    Fixed top;       // the lower ceiling
    Fixed bottom;    // the higher floor
    Fixed height;    // top - bottom
    Fixed lowfloor;  // the lower floor
};
LineGap P_LineGap(const Line *line);

// Raised by 1 at the start of every check or traversal; a line or object whose visitstamp equals
// it has been handled in the current one.
extern int TraversalCount;

// Block index of a coordinate (may lie outside the grid).
int P_BlockX(Fixed x);
int P_BlockY(Fixed y);
// The blocks covering a box, clamped to the grid; false when the box misses the grid.
struct BlockRange {
    int xl, xh, yl, yh;
};
bool P_BlocksOfBox(const Fixed *box, Fixed margin, BlockRange &range);

// Call func for every line of the block (each line once per traversal) or every object linked in
// it, in chain order. Outside the grid they return true; they stop and return false as soon as
// func does.
bool P_ForBlockLines(int bx, int by, bool (*func)(Line *));
bool P_ForBlockThings(int bx, int by, bool (*func)(Actor *));
// The same over every block of a box widened by margin. Blocks are taken row by row from the
// bottom, each row from the left; this one order decides which object blocks a move, what is
// picked up first and the order of random draws.
bool P_ForBoxLines(const Fixed *box, Fixed margin, bool (*func)(Line *));
bool P_ForBoxThings(const Fixed *box, Fixed margin, bool (*func)(Actor *));

// Links the object into its sector's chain (with its list of touched sectors) and into the
// chain of the block holding its centre, after NOSECTOR and NOBLOCKMAP.
void P_LinkActor(Actor *actor);
// Undoes whatever P_LinkActor did; the touched-sector list stays with the object for reuse.
void P_UnlinkActor(Actor *actor);
// Rebuilds the object's list of sectors its box at (x, y) overlaps.
void P_BuildTouchList(Actor *actor, Fixed x, Fixed y);
// Frees the object's list of touched sectors (a removed object).
void P_DelSectorTouchList(Actor *actor);
// Rises whenever a node joins or leaves a list, so a walk can tell that lists changed under it.
extern unsigned TouchListChanges;
// Forgets the free nodes; level memory is about to be freed.
void P_ClearSectorNodes();
