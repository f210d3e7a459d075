// p_maputl: point location in the BSP tree, geometry on lines and boxes, line openings, the
// blockmap iterators, and the links of objects into sector and block chains with their lists of
// touched sectors.
#include "p_maputl.h"

#include "m_fixed.h"
#include "p_poly.h"
#include "z_zone.h"

// Raising this makes the stamps of all earlier walks stale at once, so no pass over the lines is
// needed to clear them. Code that starts its own line walk must raise it first, as
// P_BuildTouchList does, or lines stamped by the walk before would be passed over.
int TraversalCount;

// Compares the two halves of a cross product. With a line from (0, 0) in direction (1, 1), the
// point (0, 1) gives left 0 and right 1, so 1 (back); the point (1, 0) gives left 1 and right 0,
// so 0 (front). On a sloped line the two are equal and the point counts as back.
int P_SideOfLine(Fixed x, Fixed y, Fixed lx, Fixed ly, int64_t ldx, int64_t ldy) {
    // For vertical and horizontal lines a point exactly on the line goes with the points to its
    // left or below it, whichever way the line runs.
    if (!ldx) return x <= lx ? ldy > 0 : ldy < 0;
    if (!ldy) return y <= ly ? ldx < 0 : ldx > 0;
    // The differences need 33 bits and the direction may be 64 bits wide, so the products can
    // outgrow 64 bits.
    __int128 left = (__int128)((int64_t)x - lx) * ldy;
    __int128 right = (__int128)((int64_t)y - ly) * ldx;
    return right >= left;
}

int P_SideOfNode(Fixed x, Fixed y, const Node *node) {
    return P_SideOfLine(x, y, node->x, node->y, node->dx, node->dy);
}

Subsector *P_SubsectorAt(Fixed x, Fixed y) {
    // Without nodes there is no tree to descend, and the first subsector answers for every point.
    if (!numnodes) return subsectors;
    // The root is the last node. A child number with NF_SUBSECTOR set is a leaf, and the remaining
    // bits are its subsector index.
    int n = numnodes - 1;
    while (!(n & NF_SUBSECTOR)) n = nodes[n].children[P_SideOfNode(x, y, &nodes[n])];
    return &subsectors[n & ~NF_SUBSECTOR];
}

// The estimate runs a little long off the axes: for 3 and 4 units it gives 7 - 1.5 = 5.5, where
// the true distance is 5.
Fixed P_ApproxDist(Fixed dx, Fixed dy) {
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart.
    int64_t ax = dx < 0 ? -(int64_t)dx : dx;
    int64_t ay = dy < 0 ? -(int64_t)dy : dy;
    return (Fixed)(ax + ay - (ax < ay ? ax : ay) / 2);
}

int P_LineSide(Fixed x, Fixed y, const Line *line) {
    Fixed x1 = line->v1->x, y1 = line->v1->y;
    if (!line->dx) return x <= x1 ? line->dy > 0 : line->dy < 0;
    if (!line->dy) return y <= y1 ? line->dx < 0 : line->dx > 0;
    // Unlike P_SideOfLine, this drops the fraction of the line's direction, so the two can
    // disagree for points close to a line. The coordinate differences are taken unsigned so that
    // they wrap instead of overflowing.
    Fixed left = MulFixed(line->dy >> FRACBITS, (Fixed)((uint32_t)x - (uint32_t)x1));
    Fixed right = MulFixed((Fixed)((uint32_t)y - (uint32_t)y1), line->dx >> FRACBITS);
    return right >= left;
}

// Two opposite corners are enough: the slope type picks the pair that lies farthest apart across
// the line, and if both are on one side the whole box is.
int P_BoxSideOfLine(const Fixed *box, const Line *line) {
    int p1, p2;
    switch (line->slopetype) {
    case ST_HORIZONTAL:
        // For a line at y = 0 running right, a box from 10 to 20 gives 1 and 1 (back), and one
        // from -5 to 5 gives 1 and 0, hence -1. A line running left swaps front and back, so both
        // bits are flipped.
        p1 = box[BOXTOP] > line->v1->y;
        p2 = box[BOXBOTTOM] > line->v1->y;
        if (line->dx < 0) p1 ^= 1, p2 ^= 1;
        break;
    case ST_VERTICAL:
        p1 = box[BOXRIGHT] < line->v1->x;
        p2 = box[BOXLEFT] < line->v1->x;
        if (line->dy < 0) p1 ^= 1, p2 ^= 1;
        break;
    case ST_POSITIVE:
        p1 = P_LineSide(box[BOXLEFT], box[BOXTOP], line);
        p2 = P_LineSide(box[BOXRIGHT], box[BOXBOTTOM], line);
        break;
    default:
        p1 = P_LineSide(box[BOXRIGHT], box[BOXTOP], line);
        p2 = P_LineSide(box[BOXLEFT], box[BOXBOTTOM], line);
        break;
    }
    return p1 == p2 ? p1 : -1;
}

bool P_BoxesOverlap(const Fixed *a, const Fixed *b) {
    return a[BOXRIGHT] > b[BOXLEFT] && a[BOXLEFT] < b[BOXRIGHT] && a[BOXTOP] > b[BOXBOTTOM] &&
           a[BOXBOTTOM] < b[BOXTOP];
}

LineGap P_LineGap(const Line *line) {
    LineGap gap = {0, 0, 0, 0};
    if (line->sidenum[1] == -1 || !line->backsector || !line->frontsector) return gap;
    const Sector *front = line->frontsector, *back = line->backsector;
    gap.top = front->ceilingheight < back->ceilingheight ? front->ceilingheight : back->ceilingheight;
    if (front->floorheight > back->floorheight) {
        gap.bottom = front->floorheight;
        gap.lowfloor = back->floorheight;
    } else {
        gap.bottom = back->floorheight;
        gap.lowfloor = front->floorheight;
    }
    // Negative when one sector's ceiling is below the other's floor: a top of 64 and a bottom of
    // 128 give -64. A closed line is therefore one with a height of zero or less.
    gap.height = (Fixed)((int64_t)gap.top - gap.bottom);
    return gap;
}

//
// Blockmap.
//
int P_BlockX(Fixed x) { return (int)(((int64_t)x - bmaporgx) >> MAPBLOCKSHIFT); }
// The 64-bit difference cannot wrap, and the shift rounds down, so a point just below the origin
// lands in block -1 and not in block 0.
int P_BlockY(Fixed y) { return (int)(((int64_t)y - bmaporgy) >> MAPBLOCKSHIFT); }

bool P_BlocksOfBox(const Fixed *box, Fixed margin, BlockRange &r) {
    r.xl = (int)(((int64_t)box[BOXLEFT] - margin - bmaporgx) >> MAPBLOCKSHIFT);
    r.xh = (int)(((int64_t)box[BOXRIGHT] + margin - bmaporgx) >> MAPBLOCKSHIFT);
    r.yl = (int)(((int64_t)box[BOXBOTTOM] - margin - bmaporgy) >> MAPBLOCKSHIFT);
    r.yh = (int)(((int64_t)box[BOXTOP] + margin - bmaporgy) >> MAPBLOCKSHIFT);
    // Clamping leaves low above high when the box misses the grid. A box whose columns run from -5
    // to -3 becomes 0 to -3, and the final test then fails.
    if (r.xl < 0) r.xl = 0;
    if (r.yl < 0) r.yl = 0;
    if (r.xh >= bmapwidth) r.xh = bmapwidth - 1;
    if (r.yh >= bmapheight) r.yh = bmapheight - 1;
    return r.xl <= r.xh && r.yl <= r.yh;
}

// Every entry of a block list is taken as a line, the first one too: built lists begin with line
// 0 whether or not it touches the block, and every caller tests the geometry anyway, so a list
// that does not begin with such an entry loses nothing.
bool P_ForBlockLines(int bx, int by, bool (*func)(Line *)) {
    // Outside the grid there is nothing to visit, which must not look like a stop by func, so the
    // answer is true.
    if (bx < 0 || by < 0 || bx >= bmapwidth || by >= bmapheight) return true;
    // The lines of polyobjects linked in the block come first, then the block list's map lines.
    if (PolyBlockMap) {
        for (const PolyLink *link = PolyBlockMap[by * bmapwidth + bx]; link; link = link->next) {
            const Polyobj *po = link->polyobj;
            // Every seg of the polyobject is offered, wherever it lies, so func has to test the
            // geometry itself. Segs that share a line lead to one call, thanks to the stamp.
            for (int i = 0; po && i < po->numsegs; i++) {
                Line *line = po->segs[i]->linedef;
                if (line->visitstamp == TraversalCount) continue;
                line->visitstamp = TraversalCount;
                if (!func(line)) return false;
            }
        }
    }
    // The blockmap holds offsets into the lump, where each list runs up to a -1.
    for (const int32_t *list = blockmaplump + blockmap[by * bmapwidth + bx]; *list != -1; list++) {
        if (*list < 0 || *list >= numlines) continue;
        Line *line = &lines[*list];
        if (line->visitstamp == TraversalCount) continue;
        line->visitstamp = TraversalCount;
        if (!func(line)) return false;
    }
    return true;
}

// Objects need no stamp, since each is linked in one block at most. The walk goes on through
// blocknext, so a func that relinks its object into another block would carry the walk over to
// that chain.
bool P_ForBlockThings(int bx, int by, bool (*func)(Actor *)) {
    if (bx < 0 || by < 0 || bx >= bmapwidth || by >= bmapheight) return true;
    // The successor is read after the call: an object unlinked by func keeps its link.
    for (Actor *a = blocklinks[by * bmapwidth + bx]; a; a = a->blocknext)
        if (!func(a)) return false;
    return true;
}

// Walks the blocks a box covers, row by row, with the walk of one block; false once func stops it.
template <typename Item>
static bool P_ForBoxBlocks(const Fixed *box, Fixed margin, bool (*walk)(int, int, bool (*)(Item *)),
                           bool (*func)(Item *)) {
    BlockRange r;
    if (!P_BlocksOfBox(box, margin, r)) return true;
    for (int by = r.yl; by <= r.yh; by++)
        for (int bx = r.xl; bx <= r.xh; bx++)
            if (!walk(bx, by, func)) return false;
    return true;
}

bool P_ForBoxLines(const Fixed *box, Fixed margin, bool (*func)(Line *)) {
    return P_ForBoxBlocks(box, margin, P_ForBlockLines, func);
}

bool P_ForBoxThings(const Fixed *box, Fixed margin, bool (*func)(Actor *)) {
    return P_ForBoxBlocks(box, margin, P_ForBlockThings, func);
}

//
// Sector and block chains.
//
void P_LinkActor(Actor *actor) {
    // The object must not be linked already, as nothing here undoes an older link. The subsector
    // is set even for objects kept out of the chains, because the motion code reads floor, ceiling
    // and gravity through it.
    Subsector *ss = P_SubsectorAt(actor->x, actor->y);
    actor->subsector = ss;
    if (!(actor->flags & MF_NOSECTOR)) {
        Sector *sec = ss->sector;
        // sectorprev holds the address of the pointer that leads to this object, be it the chain
        // head or the sectornext of the object before. Unlinking thus needs no special case for
        // the head; blockprev works the same way.
        actor->sectorprev = &sec->thinglist;
        actor->sectornext = sec->thinglist;
        if (sec->thinglist) sec->thinglist->sectorprev = &actor->sectornext;
        sec->thinglist = actor;
        P_BuildTouchList(actor, actor->x, actor->y);
    } else {
        // P_UnlinkActor leaves the touched-sector list in place, so an object that has since
        // gained MF_NOSECTOR would otherwise keep its old nodes.
        P_DelSectorTouchList(actor);
    }
    if (!(actor->flags & MF_NOBLOCKMAP)) {
        int bx = P_BlockX(actor->x), by = P_BlockY(actor->y);
        if (bx >= 0 && by >= 0 && bx < bmapwidth && by < bmapheight) {
            Actor **link = &blocklinks[by * bmapwidth + bx];
            actor->blockprev = link;
            actor->blocknext = *link;
            if (*link) (*link)->blockprev = &actor->blocknext;
            *link = actor;
        } else {
            actor->blocknext = nullptr;
            // A null blockprev is how P_UnlinkActor knows that the object is in no block chain.
            actor->blockprev = nullptr;
        }
    }
}

// The chains are undone by what is linked, not by the flags, so a flag changed while the
// object was linked cannot leave it dangling in a chain.
void P_UnlinkActor(Actor *actor) {
    if (actor->sectorprev) {
        *actor->sectorprev = actor->sectornext;
        if (actor->sectornext) actor->sectornext->sectorprev = actor->sectorprev;
        // Cleared so that a second unlink finds nothing to do.
        actor->sectorprev = nullptr;
    }
    if (actor->blockprev) {
        *actor->blockprev = actor->blocknext;
        if (actor->blocknext) actor->blocknext->blockprev = actor->blockprev;
        actor->blockprev = nullptr;
    }
}

//
// Touched sectors.
//
static SectorNode *freenodes;
unsigned TouchListChanges;

void P_ClearSectorNodes() { freenodes = nullptr; }

static SectorNode *P_NewNode() {
    // The hook stays registered across levels, so it is added only on the first call.
    static bool swept;
    if (!swept) {
        P_AddLevelSweepHook(P_ClearSectorNodes);  // the nodes go with the level memory
        swept = true;
    }
    SectorNode *node = freenodes;
    if (node) {
        // A reused node still carries its old contents; P_AddTouchedSector fills in every field.
        freenodes = node->tnext;
        return node;
    }
    return (SectorNode *)Z_Malloc(sizeof(SectorNode), PU_LEVEL, nullptr);
}

// Takes the node out of both lists and onto the free list.
static void P_FreeNode(Actor *owner, SectorNode *node) {
    TouchListChanges++;
    // A null tprev means the node is the head of the object's list, so the head moves on instead.
    // The sector's list below follows the same rule.
    if (node->tprev) node->tprev->tnext = node->tnext;
    else owner->touching = node->tnext;
    if (node->tnext) node->tnext->tprev = node->tprev;
    if (node->sprev) node->sprev->snext = node->snext;
    else node->sector->touching_thinglist = node->snext;
    if (node->snext) node->snext->sprev = node->sprev;
    node->tnext = freenodes;
    freenodes = node;
}

// The line callback takes no context argument, so the object and box of the current rebuild reach
// P_TouchLine through these.
static Actor *touchactor;
static Fixed touchbox[4];

static void P_AddTouchedSector(Sector *sec) {
    for (SectorNode *node = touchactor->touching; node; node = node->tnext) {
        if (node->sector == sec) {
            // Found again: this takes back the null mark set by P_BuildTouchList, so the node
            // survives its final pass.
            node->actor = touchactor;
            return;
        }
    }
    SectorNode *node = P_NewNode();
    TouchListChanges++;
    node->sector = sec;
    node->actor = touchactor;
    node->visited = false;
    node->tprev = nullptr;
    node->tnext = touchactor->touching;
    if (node->tnext) node->tnext->tprev = node;
    touchactor->touching = node;
    node->sprev = nullptr;
    node->snext = sec->touching_thinglist;
    if (node->snext) node->snext->sprev = node;
    sec->touching_thinglist = node;
}

static bool P_TouchLine(Line *line) {
    // The cheap box test comes first. A line that cuts the box has part of the box on each side,
    // so both its sectors are touched.
    if (!P_BoxesOverlap(touchbox, line->bbox) || P_BoxSideOfLine(touchbox, line) != -1) return true;
    if (line->frontsector) P_AddTouchedSector(line->frontsector);
    if (line->backsector) P_AddTouchedSector(line->backsector);
    return true;
}

void P_BuildTouchList(Actor *actor, Fixed x, Fixed y) {
    // Marks every node as not found; those still unmarked by an owner at the end are freed. An
    // object going from sectors A and B to B and C keeps its node for B, gains one for C and loses
    // the one for A.
    for (SectorNode *node = actor->touching; node; node = node->tnext) node->actor = nullptr;
    // Saved and restored so that a rebuild started inside another leaves the outer one's object
    // and box intact.
    Actor *savedActor = touchactor;
    Fixed savedBox[4] = {touchbox[0], touchbox[1], touchbox[2], touchbox[3]};
    touchactor = actor;
    touchbox[BOXTOP] = y + actor->radius;
    touchbox[BOXBOTTOM] = y - actor->radius;
    touchbox[BOXRIGHT] = x + actor->radius;
    touchbox[BOXLEFT] = x - actor->radius;
    TraversalCount++;
    P_ForBoxLines(touchbox, 0, P_TouchLine);
    // A box that crosses no line yields nothing above, so the sector under the centre is added on
    // its own.
    P_AddTouchedSector(P_SubsectorAt(x, y)->sector);
    for (SectorNode *node = actor->touching; node;) {
        // Read before the node is freed, because P_FreeNode reuses tnext for the free list.
        SectorNode *next = node->tnext;
        if (!node->actor) P_FreeNode(actor, node);
        node = next;
    }
    touchactor = savedActor;
    for (int i = 0; i < 4; i++) touchbox[i] = savedBox[i];
}

void P_DelSectorTouchList(Actor *actor) {
    while (actor->touching) P_FreeNode(actor, actor->touching);
}
