// p_poly: polyobjects, groups of lines that move and rotate as one: their spawning and placing, the
// polyobject blockmap, moves and rotations with blocking and crushing, and the three movers.
#include "p_poly.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "c_console.h"
#include "i_system.h"
#include "m_fixed.h"
#include "p_floor.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "s_sndseq.h"
#include "z_zone.h"

// PO_Init turns the level's spawn spots into the PolyObjects array, gathers the segs of each,
// carries them from their anchor to their start spot and links them into PolyBlockMap. The EV_
// starts then attach a mover to specialdata, and its think function steps the polyobject each tic
// through PO_MovePolyobj or PO_RotatePolyobj. A step unlinks the polyobject, changes its vertices
// and lines, tests every seg against nearby things, undoes the change when one is in the way, and
// links it again. The unlinking has to come first, because it finds the old links through the
// block box that the linking overwrites.
Polyobj *PolyObjects;
int NumPolyObjects;
PolyLink **PolyBlockMap;

void PO_ResetPolyobjs() {
    PolyObjects = nullptr;  // level memory
    NumPolyObjects = 0;
    PolyBlockMap = nullptr;
}

Polyobj *PO_Find(int number) {
    // With duplicate numbers the first entry in spawn order wins. Movers hold the number, not a
    // pointer, and come through here every tic.
    for (int i = 0; i < NumPolyObjects; i++)
        if (PolyObjects[i].tag == number) return &PolyObjects[i];
    return nullptr;
}

bool PO_IsMoving(int number) {
    Polyobj *po = PO_Find(number);
    return po && po->specialdata;
}

// Compares positions, not pointers, so segs whose ends are separate vertices at the same place
// still join up in PO_WalkOutline.
static bool PO_SamePoint(const Vertex *a, const Vertex *b) { return a->x == b->x && a->y == b->y; }

// Positions from hostile maps may lie anywhere: sums and differences wrap as in 32 bits.
static Fixed PO_Add(Fixed a, Fixed b) { return (Fixed)((uint32_t)a + (uint32_t)b); }
static Fixed PO_Sub(Fixed a, Fixed b) { return (Fixed)((uint32_t)a - (uint32_t)b); }
static void PO_Shift(Fixed &v, Fixed d) { v = PO_Add(v, d); }

// True when seg i is the first seg of the polyobject with its first vertex, so that a vertex shared
// by segs moves once.
static bool PO_FirstUse(const Polyobj *po, int i) {
    for (int j = 0; j < i; j++)
        if (po->segs[j]->v1 == po->segs[i]->v1) return false;
    return true;
}

// Moves the polyobject's lines, vertices and previous points by (dx, dy), each shared vertex once.
static void PO_ShiftLines(Polyobj *po, Fixed dx, Fixed dy) {
    // The shift is relative, so a line that carries several segs must be shifted once only. The
    // fresh stamp marks the lines already done in this call.
    int stamp = ++TraversalCount;
    for (int i = 0; i < po->numsegs; i++) {
        Seg *seg = po->segs[i];
        Line *line = seg->linedef;
        if (line->visitstamp != stamp) {
            PO_Shift(line->bbox[BOXTOP], dy), PO_Shift(line->bbox[BOXBOTTOM], dy);
            PO_Shift(line->bbox[BOXLEFT], dx), PO_Shift(line->bbox[BOXRIGHT], dx);
            line->visitstamp = stamp;
        }
        if (PO_FirstUse(po, i)) PO_Shift(seg->v1->x, dx), PO_Shift(seg->v1->y, dy);
        // Each seg has its own entry here, even where segs share a vertex, so this needs no
        // first-use test.
        PO_Shift(po->prevpts[i].x, dx), PO_Shift(po->prevpts[i].y, dy);
    }
}

//
// Spawning.
//

// The outline from the start seg: each next seg begins where the last one ended, until the walk is
// back at the start; a walk longer than the map's segs never closes.
static void PO_WalkOutline(int start, std::vector<Seg *> &out) {
    out.push_back(&segs[start]);
    const Vertex *end = segs[start].v1;
    const Vertex *at = segs[start].v2;
    while (!PO_SamePoint(at, end)) {
        int next = -1;
        // Where several segs begin at this point, the one with the lowest index is taken.
        for (int i = 0; i < numsegs && next < 0; i++)
            if (PO_SamePoint(segs[i].v1, at)) next = i;
        // Relies on I_RecoverableError not returning, since next may be -1 and is used as an index
        // right after.
        if (next < 0 || (int)out.size() > numsegs)
            I_RecoverableError("IterFindPolySegs: Non-closed Polyobj located.\n");
        out.push_back(&segs[next]);
        at = segs[next].v2;
    }
}

static bool PO_IsExplicit(const Seg *seg, int number) {
    return seg->linedef && seg->linedef->special == 5 && seg->linedef->args[0] == number;
}

static void PO_CollectExplicit(int number, std::vector<Seg *> &out) {
    for (int order = 1; order < PO_MAXPOLYSEGS; order++) {
        size_t before = out.size();
        for (int i = 0; i < numsegs; i++) {
            if (!PO_IsExplicit(&segs[i], number)) continue;
            int own = segs[i].linedef->args[1];
            if (own == 0)
                I_RecoverableError(
                    "SpawnPolyobj: Explicit line missing order number (probably %d) in poly %d.\n", order + 1,
                    number);
            if (own != order) continue;
            out.push_back(&segs[i]);
            // Tested after the push, so 64 segs are accepted and the 65th raises the error.
            if (out.size() > PO_MAXPOLYSEGS) I_RecoverableError("SpawnPolyobj: psIndex > PO_MAXPOLYSEGS\n");
        }
        // The marks are cleared only after the whole pass. A line split into several segs would
        // otherwise stop matching after its first seg, and the rest would be lost.
        for (size_t i = before; i < out.size(); i++)
            out[i]->linedef->special = 0, out[i]->linedef->args[0] = 0;
        if (out.size() != before) continue;
        for (int i = 0; i < numsegs; i++)
            if (PO_IsExplicit(&segs[i], number))
                I_RecoverableError("SpawnPolyobj: Missing explicit line %d for poly %d\n", order, number);
        return;
    }
}

// Looks first for a start line (special 1), whose outline is walked by position, and falls back to
// explicitly ordered lines (special 5) when there is none. Both leave segs[0] as the seg whose
// line holds the mirror number, which PO_Mirror reads later.
static void PO_SpawnPolyobj(Polyobj *po, int number, int crush) {
    po->tag = number;
    std::vector<Seg *> list;
    for (int i = 0; i < numsegs; i++) {
        Line *line = segs[i].linedef;
        if (!line || line->special != 1 || line->args[0] != number) continue;
        if (!list.empty()) I_RecoverableError("SpawnPolyobj: Polyobj %d already spawned.\n", number);
        // Clearing the special keeps further segs of this same line from being taken for a second
        // start. Another line with special 1 and this number still raises the error above.
        line->special = 0;
        line->args[0] = 0;
        PO_WalkOutline(i, list);
        po->seqtype = line->args[2] >= 0 && line->args[2] <= 63 ? line->args[2] : 0;
    }
    if (list.empty()) {
        PO_CollectExplicit(number, list);
        if (list.empty()) I_RecoverableError("SpawnPolyobj: Polyobj %d has no lines\n", number);
        Line *first = list[0]->linedef;
        // The sound sequence is not range-checked by the format; the sequence code takes 0..63 only.
        po->seqtype = first->args[3] >= 0 && first->args[3] <= 63 ? first->args[3] : 0;
        // In an explicit line args[1] held the order number, which is no longer needed once the
        // segs are collected.
        first->args[1] = first->args[2];  // the mirror in a1 for both kinds
    }
    po->crush = crush;
    po->numsegs = (int32_t)list.size();
    // The vector is only a work list; the polyobject keeps its own copy in level memory.
    po->segs = (Seg **)Z_Malloc(list.size() * sizeof(Seg *), PU_LEVEL, nullptr);
    memcpy(po->segs, list.data(), list.size() * sizeof(Seg *));
}

// Needs at least one seg, which PO_SpawnPolyobj ensures by raising an error on an empty list.
static int PO_Mirror(const Polyobj *po) { return po->segs[0]->linedef->args[1]; }

// Moves the lines from where they were drawn around the anchor (ax, ay) to the start spot, and
// records each first vertex relative to that spot. With the anchor at (100, 200) and the spot at
// (500, 250), everything shifts by (400, 50): a vertex at (110, 200) lands on (510, 250) and is
// recorded as (10, 0). Every later rotation starts from these recorded points.
static void PO_TranslateToStartSpot(int number, Fixed ax, Fixed ay) {
    Polyobj *po = PO_Find(number);
    if (!po) I_RecoverableError("TranslateToStartSpot: Unable to match polyobj tag: %d\n", number);
    if (!po->numsegs)
        I_RecoverableError("TranslateToStartSpot: Anchor point located without a StartSpot point: %d\n",
                           number);
    // A non-null originalpts doubles as the mark that the anchor has been handled. PO_Init also
    // uses it to find polyobjects without an anchor.
    if (po->originalpts)
        I_RecoverableError("TranslateToStartSpot: Second anchor point for polyobj: %d\n", number);
    po->originalpts = (Vertex *)Z_Malloc((size_t)po->numsegs * sizeof(Vertex), PU_LEVEL, nullptr);
    po->prevpts = (Vertex *)Z_Malloc((size_t)po->numsegs * sizeof(Vertex), PU_LEVEL, nullptr);
    // Filled before the shift, because PO_ShiftLines moves these points along with the vertices.
    for (int i = 0; i < po->numsegs; i++) po->prevpts[i] = *po->segs[i]->v1;
    PO_ShiftLines(po, PO_Sub(po->startspot.x, ax), PO_Sub(po->startspot.y, ay));
    // Summed in whole map units and 64 bits, so that many far-off vertices cannot overflow the
    // sum. The average picks the subsector that gets the polyobject, and a subsector holds only
    // one.
    int64_t sumx = 0, sumy = 0;
    for (int i = 0; i < po->numsegs; i++) {
        Seg *seg = po->segs[i];
        po->originalpts[i] = {PO_Sub(seg->v1->x, po->startspot.x), PO_Sub(seg->v1->y, po->startspot.y)};
        sumx += seg->v1->x >> FRACBITS;
        sumy += seg->v1->y >> FRACBITS;
    }
    Fixed avgx = (Fixed)(sumx / po->numsegs) * FRACUNIT, avgy = (Fixed)(sumy / po->numsegs) * FRACUNIT;
    Subsector *sub = P_SubsectorAt(avgx, avgy);
    if (sub->poly) I_RecoverableError("PO_TranslateToStartSpot: Multiple polyobjs in a single subsector.\n");
    sub->poly = po;
}

//
// The polyobject blockmap.
//

void PO_UnlinkPolyobj(Polyobj *po) {
    if (!PolyBlockMap) return;
    for (int y = po->bbox[BOXBOTTOM]; y <= po->bbox[BOXTOP]; y++)
        for (int x = po->bbox[BOXLEFT]; x <= po->bbox[BOXRIGHT]; x++)
            for (PolyLink *l = PolyBlockMap[y * bmapwidth + x]; l; l = l->next)
                if (l->polyobj == po) {
                    l->polyobj = nullptr;
                    // A polyobject has at most one link per cell as long as each PO_LinkPolyobj
                    // after the first follows an unlink.
                    break;
                }
}

void PO_LinkPolyobj(Polyobj *po) {
    if (!PolyBlockMap) return;
    // Starts inside out in the order top, bottom, left, right, so the first vertex sets all four
    // sides.
    Fixed box[4] = {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
    for (int i = 0; i < po->numsegs; i++) {
        const Vertex *v = po->segs[i]->v1;
        if (v->y > box[BOXTOP]) box[BOXTOP] = v->y;
        if (v->y < box[BOXBOTTOM]) box[BOXBOTTOM] = v->y;
        if (v->x < box[BOXLEFT]) box[BOXLEFT] = v->x;
        if (v->x > box[BOXRIGHT]) box[BOXRIGHT] = v->x;
    }
    BlockRange r;
    if (!P_BlocksOfBox(box, 0, r)) {
        // With top -1 and bottom 0 the loops of the next PO_UnlinkPolyobj run zero times, so a
        // polyobject that covers no block clears nothing.
        po->bbox[BOXTOP] = po->bbox[BOXRIGHT] = -1;  // an empty range
        po->bbox[BOXBOTTOM] = po->bbox[BOXLEFT] = 0;
        return;
    }
    po->bbox[BOXTOP] = r.yh, po->bbox[BOXBOTTOM] = r.yl, po->bbox[BOXLEFT] = r.xl, po->bbox[BOXRIGHT] = r.xh;
    for (int y = r.yl; y <= r.yh; y++) {
        for (int x = r.xl; x <= r.xh; x++) {
            PolyLink **head = &PolyBlockMap[y * bmapwidth + x];
            PolyLink *free = nullptr, *last = nullptr;
            // Stops at the first free link. If there is none, last ends up as the tail, where the
            // new link is appended, or null for an empty cell.
            for (PolyLink *l = *head; l && !free; l = l->next) {
                if (!l->polyobj) free = l;
                last = l;
            }
            if (!free) {
                free = (PolyLink *)Z_Malloc(sizeof(PolyLink), PU_LEVEL, nullptr);
                *free = {nullptr, last, nullptr};
                if (last) last->next = free;
                else *head = free;
            }
            free->polyobj = po;
        }
    }
}

void PO_Init(const PolySpot *spots) {
    NumPolyObjects = numpolyobjs;
    PolyObjects =
        (Polyobj *)Z_Malloc((size_t)(numpolyobjs ? numpolyobjs : 1) * sizeof(Polyobj), PU_LEVEL, nullptr);
    // The zeroes matter: originalpts, specialdata and angle are all read before anything else sets
    // them.
    memset(PolyObjects, 0, (size_t)(numpolyobjs ? numpolyobjs : 1) * sizeof(Polyobj));
    PolyBlockMap = nullptr;
    P_AddLevelSweepHook(PO_ResetPolyobjs);
    int index = 0;
    // Start spots are spawned in a pass of their own, because an anchor may come before its start
    // spot in the list. In both kinds the angle field carries the polyobject number.
    for (const PolySpot *s = spots; s; s = s->next) {
        if (s->type == 9300 || index >= NumPolyObjects) continue;
        Polyobj *po = &PolyObjects[index++];
        po->startspot = {s->x, s->y, 0};
        PO_SpawnPolyobj(po, s->angle, s->type == 9302);
    }
    for (const PolySpot *s = spots; s; s = s->next)
        if (s->type == 9300) PO_TranslateToStartSpot(s->angle, s->x, s->y);
    // Also catches entries left zeroed because the list held fewer start spots than numpolyobjs.
    for (int i = 0; i < NumPolyObjects; i++)
        if (!PolyObjects[i].originalpts)
            I_RecoverableError("PO_Init: StartSpot located without an Anchor point: %d\n",
                               PolyObjects[i].tag);
    size_t cells = (size_t)bmapwidth * (size_t)bmapheight;
    PolyBlockMap = (PolyLink **)Z_Malloc((cells ? cells : 1) * sizeof(PolyLink *), PU_LEVEL, nullptr);
    memset(PolyBlockMap, 0, (cells ? cells : 1) * sizeof(PolyLink *));
    for (int i = 0; i < NumPolyObjects; i++) PO_LinkPolyobj(&PolyObjects[i]);
}

//
// Blocking, thrust and crush.
//

static Polyobj *blockpoly;  // of the seg being tested
static Seg *blockseg;
static bool blocked;

static void PO_ThrustActor(Actor *thing) {
    if (!(thing->flags & MF_SHOOTABLE) && !thing->player) return;
    // The push goes at a right angle to the seg, a quarter turn clockwise from its direction.
    // Unsigned angles wrap, so no range check is needed.
    unsigned fine = (blockseg->angle - ANG90) >> ANGLETOFINESHIFT;
    Fixed force = FRACUNIT;
    // The mover's think function tells which record specialdata points to. The force follows its
    // speed and is held between 1 and 4 map units: a slide of 16 units per tic gives 16 / 8 = 2. A
    // negative speed ends up at the lower bound, and a polyobject without a mover pushes with 1.
    if (Thinker *m = blockpoly->specialdata) {
        if (m->function == T_RotatePoly) force = ((PolyMover *)m)->speed >> 8;
        else if (m->function == T_MovePoly) force = ((PolyMover *)m)->speed >> 3;
        else force = ((PolyDoor *)m)->speed >> 3;
        if (force < FRACUNIT) force = FRACUNIT;
        if (force > 4 * FRACUNIT) force = 4 * FRACUNIT;
    }
    Fixed tx = MulFixed(force, CosineTable[fine]), ty = MulFixed(force, SineTable[fine]);
    thing->velx += tx;
    thing->vely += ty;
    // Damage is dealt only when the thing could not stand where the push would take it, so one
    // with room to give way is pushed unhurt.
    if (blockpoly->crush && !P_CheckPlace(thing, thing->x + tx, thing->y + ty))
        P_HurtActor(thing, nullptr, nullptr, 3, 15);
}

// Returns true on every path, even after a hit, so the result travels in blocked. Players count
// even when they are not solid.
static bool PO_BlockingThing(Actor *thing) {
    if (!(thing->flags & MF_SOLID) && !thing->player) return true;
    const Line *line = blockseg->linedef;
    Fixed box[4] = {thing->y + thing->radius, thing->y - thing->radius, thing->x - thing->radius,
                    thing->x + thing->radius};
    if (!P_BoxesOverlap(box, line->bbox) || P_BoxSideOfLine(box, line) != -1) return true;
    PO_ThrustActor(thing);
    blocked = true;
    return true;
}

static bool PO_SegBlocked(Polyobj *po, Seg *seg) {
    blockpoly = po;
    blockseg = seg;
    blocked = false;
    P_ForBoxThings(seg->linedef->bbox, BLOCKMARGIN, PO_BlockingThing);
    return blocked;
}

//
// Moves and rotations.
//

bool PO_MovePolyobj(int number, Fixed dx, Fixed dy) {
    Polyobj *po = PO_Find(number);
    if (!po) I_RecoverableError("PO_MovePolyobj: Invalid polyobj number: %d\n", number);
    PO_UnlinkPolyobj(po);
    PO_ShiftLines(po, dx, dy);
    bool stopped = false;
    // The |= does not short-circuit, so things along every seg are pushed, not just those at the
    // first blocked one.
    for (int i = 0; i < po->numsegs; i++) stopped |= PO_SegBlocked(po, po->segs[i]);
    // Wrapping arithmetic makes the opposite shift undo the first one exactly. The start spot
    // moves only on success, so it needs no undoing.
    if (stopped) PO_ShiftLines(po, PO_Sub(0, dx), PO_Sub(0, dy));
    else PO_Shift(po->startspot.x, dx), PO_Shift(po->startspot.y, dy);
    PO_LinkPolyobj(po);
    return !stopped;
}

// The line's box, direction and slope from its vertices.
static void PO_UpdateLine(Line *line) {
    const Vertex *a = line->v1, *b = line->v2;
    line->bbox[BOXLEFT] = a->x < b->x ? a->x : b->x;
    line->bbox[BOXRIGHT] = a->x < b->x ? b->x : a->x;
    line->bbox[BOXBOTTOM] = a->y < b->y ? a->y : b->y;
    line->bbox[BOXTOP] = a->y < b->y ? b->y : a->y;
    line->dx = (Fixed)((uint32_t)b->x - (uint32_t)a->x);
    line->dy = (Fixed)((uint32_t)b->y - (uint32_t)a->y);
    // The two zero tests come first, so the division never sees a zero dx.
    if (!line->dx) line->slopetype = ST_VERTICAL;
    else if (!line->dy) line->slopetype = ST_HORIZONTAL;
    else line->slopetype = DivFixed(line->dy, line->dx) > 0 ? ST_POSITIVE : ST_NEGATIVE;
}

// Recomputes every line once and turns every seg by turn; true when a seg was blocked (tested
// when test is set).
static bool PO_TurnSegs(Polyobj *po, Angle turn, bool test) {
    bool stopped = false;
    int stamp = ++TraversalCount;
    for (int i = 0; i < po->numsegs; i++) {
        Seg *seg = po->segs[i];
        if (seg->linedef->visitstamp != stamp) {
            PO_UpdateLine(seg->linedef);
            seg->linedef->visitstamp = stamp;
        }
        // Tested with the line's new box, so a thing beside the new place is met.
        if (test) stopped |= PO_SegBlocked(po, seg);
        // Turned after the test, so PO_ThrustActor pushes along the seg's direction from before
        // this step.
        seg->angle += turn;
    }
    return stopped;
}

// A placed point turned by a fine angle about the spot (x, y).
static Vertex PO_TurnedPoint(const Vertex &o, unsigned fine, Fixed x, Fixed y) {
    return {PO_Add(PO_Sub(MulFixed(o.x, CosineTable[fine]), MulFixed(o.y, SineTable[fine])), x),
            PO_Add(PO_Add(MulFixed(o.x, SineTable[fine]), MulFixed(o.y, CosineTable[fine])), y)};
}

bool PO_RotatePolyobj(int number, Angle angle) {
    Polyobj *po = PO_Find(number);
    if (!po) I_RecoverableError("PO_RotatePolyobj: Invalid polyobj number: %d\n", number);
    PO_UnlinkPolyobj(po);
    // The points are computed from originalpts with the full new angle, not from the last
    // position, so rounding does not build up over many steps.
    unsigned fine = (po->angle + angle) >> ANGLETOFINESHIFT;
    for (int i = 0; i < po->numsegs; i++) {
        Vertex *v = po->segs[i]->v1;
        po->prevpts[i] = *v;
        *v = PO_TurnedPoint(po->originalpts[i], fine, po->startspot.x, po->startspot.y);
    }
    bool stopped = PO_TurnSegs(po, angle, true);
    if (stopped) {
        for (int i = 0; i < po->numsegs; i++) *po->segs[i]->v1 = po->prevpts[i];
        // The vertices must be back first, because the lines are rebuilt from them. Adding the
        // negated angle cancels the earlier turn of the segs, modulo a full circle.
        PO_TurnSegs(po, 0u - angle, false);
    } else {
        po->angle += angle;
    }
    PO_LinkPolyobj(po);
    return !stopped;
}

void PO_SetPlace(Polyobj *po, Angle angle, Fixed x, Fixed y, const Vertex *points) {
    PO_UnlinkPolyobj(po);
    // Seg angles are stored as absolute values, so they are turned by the difference from the old
    // angle, which has to be taken before it is overwritten.
    Angle turn = angle - po->angle;
    po->angle = angle;
    po->startspot.x = x;
    po->startspot.y = y;
    unsigned fine = angle >> ANGLETOFINESHIFT;
    for (int i = 0; i < po->numsegs; i++) {
        Vertex *v = po->segs[i]->v1;
        const Vertex &o = po->originalpts[i];
        if (points) {
            *v = points[i];
        } else if (angle == 0) {  // never turned: the points as placed
            *v = {PO_Add(o.x, x), PO_Add(o.y, y)};
        } else {
            *v = PO_TurnedPoint(o, fine, x, y);
        }
        po->prevpts[i] = *v;
    }
    PO_TurnSegs(po, turn, false);
    PO_LinkPolyobj(po);
}

//
// The movers.
//

static void PO_EndMover(Thinker *mover, int number) {
    Polyobj *po = PO_Find(number);
    // An overriding start may have put a newer mover in specialdata; that one must stay registered
    // when the older one ends.
    if (po && po->specialdata == mover) po->specialdata = nullptr;
    if (po) S_StopSoundSequence(&po->startspot);
    P_RetireThinker(mover);
}

static void PO_StartSound(Polyobj *po) { S_StartSoundSequence(&po->startspot, po->seqtype, 1); }

// Negates in unsigned arithmetic, so even INT32_MIN has a defined result, 2^31.
static uint32_t PO_Abs(int32_t v) { return v < 0 ? 0u - (uint32_t)v : (uint32_t)v; }

// Takes step from the remaining unsigned distance; true when the mover has arrived.
static bool PO_Arrived(int32_t *dist, uint32_t step) {
    if ((uint32_t)*dist <= step) {
        *dist = 0;
        return true;
    }
    *dist = (int32_t)((uint32_t)*dist - step);
    return false;
}

// A blocked step returns before the distance is touched and is tried again next tic. The last step
// is shortened to land exactly: with step 0x600000 and distance 0x1000000, two steps leave
// 0x400000, which becomes the new speed, and the third tic finishes.
void T_RotatePoly(Thinker *t) {
    PolyMover *m = (PolyMover *)t;
    if (!PO_RotatePolyobj(m->polyobj, (Angle)m->speed)) return;
    if (m->dist == -1) return;  // endless
    uint32_t step = PO_Abs(m->speed);
    if (PO_Arrived(&m->dist, step)) return PO_EndMover(t, m->polyobj);
    if ((uint32_t)m->dist < step) m->speed = m->speed < 0 ? -m->dist : m->dist;
}

static void PO_SetMoveSpeeds(PolyMover *m) {
    m->xspeed = MulFixed(m->speed, CosineTable[m->angle & FINEMASK]);
    m->yspeed = MulFixed(m->speed, SineTable[m->angle & FINEMASK]);
}

// Works like T_RotatePoly, but a shortened speed also needs new x and y steps. A distance of 10 at
// speed 4 moves 4, 4 and then 2. A distance of zero or less still makes one step before the mover
// ends.
void T_MovePoly(Thinker *t) {
    PolyMover *m = (PolyMover *)t;
    if (!PO_MovePolyobj(m->polyobj, m->xspeed, m->yspeed)) return;
    uint32_t step = PO_Abs(m->speed);
    if (m->dist <= 0 || PO_Arrived(&m->dist, step)) return PO_EndMover(t, m->polyobj);
    if ((uint32_t)m->dist < step) {
        m->speed = m->speed < 0 ? -m->dist : m->dist;
        PO_SetMoveSpeeds(m);
    }
}

static void PO_SetDoorSpeeds(PolyDoor *d) {
    d->xspeed = MulFixed(d->speed, CosineTable[d->direction & FINEMASK]);
    d->yspeed = MulFixed(d->speed, SineTable[d->direction & FINEMASK]);
}

// One record runs the whole cycle: open, wait, close, end. The close field gives the phase, and
// each reversal negates the step.
void T_PolyDoor(Thinker *t) {
    PolyDoor *d = (PolyDoor *)t;
    Polyobj *po = PO_Find(d->polyobj);
    if (!po) return P_RetireThinker(t);
    if (d->tics) {
        if (--d->tics == 0) PO_StartSound(po);
        return;
    }
    bool slide = d->type == PODOOR_SLIDE;
    // A sliding door with no distance left counts as moved without a step, so it goes straight on
    // to arrival.
    bool moved = slide ? d->dist <= 0 || PO_MovePolyobj(d->polyobj, d->xspeed, d->yspeed)
                       : PO_RotatePolyobj(d->polyobj, (Angle)d->speed);
    if (!moved) {
        if (po->crush || !d->close) return;  // waits for the way to clear
        // What remains becomes what was already closed. A door of 64 blocked with 40 left to close
        // has covered 24, so it opens by 24; on arrival the distance is reset to the full 64.
        d->dist = (int32_t)((uint32_t)d->totaldist - (uint32_t)d->dist);
        if (slide) {
            d->direction = (FINEANGLES - 1) - d->direction;
            // PO_SetDoorSpeeds is not run again, so the motion itself is reversed here.
            d->xspeed = -d->xspeed;
            d->yspeed = -d->yspeed;
        } else {
            d->speed = -d->speed;
        }
        d->close = 0;
        PO_StartSound(po);
        return;
    }
    if (!slide && d->dist == -1) return;
    // The last step is not shortened, so a slide of 10 at speed 4 covers 12. Closing takes the
    // same number of equal steps and so ends where the door began.
    bool arrived = slide ? (d->dist = PO_Sub(d->dist, (Fixed)PO_Abs(d->speed))) <= 0
                         : PO_Arrived(&d->dist, PO_Abs(d->speed));
    if (!arrived) return;
    S_StopSoundSequence(&po->startspot);
    if (d->close) return PO_EndMover(t, d->polyobj);
    d->close = 1;
    d->dist = d->totaldist;
    d->tics = d->waittics;
    if (slide) {
        d->direction = (FINEANGLES - 1) - d->direction;
        d->xspeed = -d->xspeed;
        d->yspeed = -d->yspeed;
    } else {
        d->speed = -d->speed;
    }
}

//
// The starts. Each polyobject of a mirror chain gets its own mover; the chain ends at a polyobject
// that is busy (unless overriding), unknown, or already handled by this start.
//

// A special naming no polyobject is reported and does nothing; the level goes on.
static Polyobj *PO_StartPoly(int number, const char *who) {
    Polyobj *po = PO_Find(number);
    if (!po) C_Print(PRINT_HIGH, "%s: Invalid polyobj num: %d\n", who, number);
    return po;
}

// The done list matters when overriding, since the busy test is then off: two polyobjects that
// mirror each other would otherwise be started in turn forever.
static Polyobj *PO_NextMirror(Polyobj *po, const std::vector<Polyobj *> &done, bool override) {
    Polyobj *m = PO_Find(PO_Mirror(po));
    if (!m || (m->specialdata && !override)) return nullptr;
    for (Polyobj *d : done)
        if (d == m) return nullptr;
    return m;
}

// The rotation speed of a special: the signed 8-bit value of speed times direction, in Angle steps.
static int32_t PO_TurnSpeed(int speed) { return (int32_t)(int8_t)(uint8_t)(unsigned)speed * (1 << 21); }

// Byte angle 255 is endless and stored as -1. Byte angle 0 is a full turn, which does not fit in
// 32 bits, so it is stored as 0xFFFFFFFE, two angle units short and distinct from the endless
// mark. Byte angle 64 becomes 0x40000000, a quarter turn. The direction flips with each mirror in
// the chain.
bool EV_RotatePoly(Line *, int number, int speed, int byteangle, int direction, bool override) {
    Polyobj *po = PO_StartPoly(number, "EV_RotatePoly");
    if (!po) return false;
    if (po->specialdata && !override) return false;
    // Distances are unsigned Angles: byte angles 128..255 turn through more than half a circle.
    int32_t dist = byteangle == 0     ? (int32_t)0xFFFFFFFEu
                   : byteangle == 255 ? -1
                                      : (int32_t)((uint32_t)(byteangle & 0xff) << 24);
    std::vector<Polyobj *> done;
    for (; po; po = PO_NextMirror(po, done, override), direction = -direction) {
        PolyMover *m = (PolyMover *)P_NewMoverThinker(sizeof(PolyMover), T_RotatePoly);
        m->polyobj = po->tag;
        m->dist = dist;
        m->speed = PO_TurnSpeed(speed * direction);
        po->specialdata = &m->thinker;
        PO_StartSound(po);
        done.push_back(po);
    }
    return true;
}

bool EV_MovePoly(Line *, int number, Fixed speed, Angle angle, Fixed distance, bool override) {
    Polyobj *po = PO_StartPoly(number, "EV_MovePoly");
    if (!po) return false;
    if (po->specialdata && !override) return false;
    std::vector<Polyobj *> done;
    // Each mirror moves opposite to the one before it, over the same distance.
    for (; po; po = PO_NextMirror(po, done, override), angle += ANG180) {
        PolyMover *m = (PolyMover *)P_NewMoverThinker(sizeof(PolyMover), T_MovePoly);
        m->polyobj = po->tag;
        m->dist = distance;
        m->speed = speed;
        m->angle = (int32_t)(angle >> ANGLETOFINESHIFT);
        PO_SetMoveSpeeds(m);
        po->specialdata = &m->thinker;
        PO_StartSound(po);
        done.push_back(po);
    }
    return true;
}

// There is no override here: a busy polyobject refuses the start, and a busy mirror ends the
// chain. For a swinging door speed is the small angular value given to PO_TurnSpeed, not a Fixed,
// and distance is unused.
bool EV_OpenPolyDoor(Line *, int number, Fixed speed, Angle angle, int delay, Fixed distance, int kind) {
    Polyobj *po = PO_StartPoly(number, "EV_OpenPolyDoor");
    if (!po) return false;
    if (po->specialdata) return false;
    std::vector<Polyobj *> done;
    int direction = kind == PODOOR_SLIDE ? (int)(angle >> ANGLETOFINESHIFT) : 1;
    int32_t turn = PO_TurnSpeed(speed);
    for (; po; po = PO_NextMirror(po, done, false)) {
        PolyDoor *d = (PolyDoor *)P_NewMoverThinker(sizeof(PolyDoor), T_PolyDoor);
        d->polyobj = po->tag;
        d->type = kind;
        d->waittics = delay;
        d->direction = direction;
        if (kind == PODOOR_SLIDE) {
            d->speed = speed;
            d->dist = d->totaldist = distance;
            PO_SetDoorSpeeds(d);
            direction = (direction + FINEANGLES / 2) & FINEMASK;
        } else {
            d->speed = turn;
            // An angle of half a circle or more turns negative here; PO_Arrived reads it back as
            // unsigned.
            d->dist = d->totaldist = (int32_t)angle;
            direction = -direction;
            turn = -turn;
        }
        po->specialdata = &d->thinker;
        PO_StartSound(po);
        done.push_back(po);
    }
    return true;
}
