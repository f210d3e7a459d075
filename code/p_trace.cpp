// p_trace: the traversal of the blockmap along a segment and what rests on it: aiming, hitscan
// attacks, the rail, using lines, splash damage and the chase camera.
#include "p_trace.h"

#include <cmath>
#include <cstdlib>

#include "c_cvars.h"
#include "d_player.h"
#include "m_alloc.h"
#include "m_fixed.h"
#include "p_effect.h"
#include "p_inter.h"
#include "p_maputl.h"
#include "p_sight.h"
#include "p_spec.h"
#include "s_sound.h"

// Walks the blockmap cells under a segment, collects the lines and objects it crosses, and hands
// them nearest first to a callback that says whether to go on. Aiming, hitscan shots, the rail,
// using lines and the chase camera each pair such a callback with a function that first fills the
// file's shared variables and then calls P_WalkPath. Results come back through those variables, so
// they must be set before the walk and read before the next one. Walks may nest, sharing the
// Intercepts array as a stack. Splash damage visits the objects in a box instead and keeps its own
// saved state.
#define ML_BLOCKEVERYTHING 0x8000
#define USERANGE 64
#define RAILRANGE 8192
// The least number of steps a walk is allowed; P_WalkPath raises it for longer paths.
#define MAXTRAVERSECELLS 64

// The segment being walked, from its adjusted start. Callbacks measure sides and points against
// it, and P_WalkPath restores it after a nested walk.
DirectedLine PathLine;
Intercept *Intercepts;
int InterceptCount, InterceptCapacity;

Actor *Shooter;
// Together they give the height of a shot: ShotHeight is its starting z, ShotRange the distance
// that a fraction of FRACUNIT stands for, and ShotSlope the rise per unit of distance.
Fixed ShotHeight, ShotRange, ShotSlope;
int ShotDamage;
// The window of slopes still open to an aim; lines on the way only narrow it.
Fixed SlopeHigh, SlopeLow;
Actor *AimTarget;
Fixed ChaseViewX, ChaseViewY, ChaseViewZ;

double SplashFactor = 1.0, SplashFactorInverse = 1.0;

static bool earlyout;
static Angle shotangle;
// Holds a result only when AimTarget is set.
static Fixed aimslope;
// Floor and ceiling of the sector the shot last entered, needed when it runs its full length
// without a hit.
static Fixed trackedfloor, trackedceiling;

// Differences of positions wrap like the 32-bit arithmetic they stand for.
static Fixed P_Sub(Fixed a, Fixed b) { return (Fixed)((uint32_t)a - (uint32_t)b); }
static Fixed P_Add(Fixed a, Fixed b) { return (Fixed)((uint32_t)a + (uint32_t)b); }

static Fixed P_DoubleToFixed(double v) {
    // Written as a negated comparison so that a NaN ends here too; values out of range go to the
    // nearest limit instead of overflowing the cast.
    if (!(v > INT32_MIN)) return INT32_MIN;
    if (!(v < INT32_MAX)) return INT32_MAX;
    return (Fixed)v;
}

static Sector *P_SectorAt(Fixed x, Fixed y) { return P_SubsectorAt(x, y)->sector; }

//
// The traversal.
//
int P_SideOfTrace(Fixed x, Fixed y, const DirectedLine *line) {
    // True means left of the trace's direction. For a trace heading north, a point to the west or
    // exactly on it gives true.
    if (!line->dx) return x <= line->x ? line->dy > 0 : line->dy < 0;
    if (!line->dy) return y <= line->y ? line->dx < 0 : line->dx > 0;
    Fixed dx = P_Sub(x, line->x), dy = P_Sub(y, line->y);
    // When the two products below would differ in sign, the signs alone settle the side without
    // multiplying.
    if ((line->dy ^ line->dx ^ dx ^ dy) < 0) return (line->dy ^ dx) < 0;
    // Dropping eight bits of each factor keeps the products in range, at the cost of precision for
    // points very near the trace.
    Fixed left = MulFixed(line->dy >> 8, dx >> 8);
    Fixed right = MulFixed(dy >> 8, line->dx >> 8);
    return right >= left;
}

// Gives the place along trace where other crosses it. A trace 100 units east from the origin and a
// north-south line at x 25 give 0.25, or 0x4000. Values below 0 lie behind the start and those
// above FRACUNIT past the end; parallel lines give 0 instead of a division by zero.
Fixed P_CrossFraction(const DirectedLine *trace, const DirectedLine *other) {
    Fixed den = P_Sub(MulFixed(other->dy >> 8, trace->dx), MulFixed(other->dx >> 8, trace->dy));
    if (!den) return 0;
    Fixed num = P_Add(MulFixed(P_Sub(other->x, trace->x) >> 8, other->dy),
                      MulFixed(P_Sub(trace->y, other->y) >> 8, other->dx));
    return DivFixed(num, den);
}

static void P_AddIntercept(Fixed frac, Line *line, Actor *thing) {
    // Doubling from 128 may move the array, so references into it do not outlive an addition.
    if (InterceptCount >= InterceptCapacity) {
        InterceptCapacity = InterceptCapacity ? InterceptCapacity * 2 : 128;
        Intercepts = (Intercept *)M_Realloc(Intercepts, InterceptCapacity * sizeof(Intercept));
    }
    Intercept &in = Intercepts[InterceptCount++];
    in.frac = frac;
    in.isline = line != nullptr;
    in.line = line;
    in.thing = thing;
}

static bool P_CollectLineHit(Line *line) {
    const DirectedLine &t = PathLine;
    int s1, s2;
    // A trace longer than 16 units on either axis tests the line's ends against the trace; a
    // shorter one tests the trace's ends against the line.
    if (t.dx > 16 * FRACUNIT || t.dy > 16 * FRACUNIT || t.dx < -16 * FRACUNIT || t.dy < -16 * FRACUNIT) {
        s1 = P_SideOfTrace(line->v1->x, line->v1->y, &t);
        s2 = P_SideOfTrace(line->v2->x, line->v2->y, &t);
    } else {
        s1 = P_LineSide(t.x, t.y, line);
        s2 = P_LineSide(P_Add(t.x, t.dx), P_Add(t.y, t.dy), line);
    }
    // Both ends on one side means no crossing. True only tells the block scan to continue.
    if (s1 == s2) return true;
    DirectedLine dl = {line->v1->x, line->v1->y, line->dx, line->dy};
    Fixed frac = P_CrossFraction(&t, &dl);
    if (frac < 0) return true;
    // With PT_EARLYOUT a one-sided line within the segment ends the walk at once, and no callback
    // is run.
    if (earlyout && frac < FRACUNIT && !line->backsector) return false;
    P_AddIntercept(frac, line, nullptr);
    return true;
}

static bool P_CollectThingHit(Actor *thing) {
    const DirectedLine &t = PathLine;
    Fixed r = thing->radius;
    Fixed x1 = P_Sub(thing->x, r), x2 = P_Add(thing->x, r), y1, y2;
    // The object is represented by one diagonal of its bounding box, the one that lies across the
    // trace: for a north-east trace it runs from the upper left to the lower right corner. The
    // fraction is therefore where the diagonal is crossed, not where the box is entered.
    if ((t.dx ^ t.dy) > 0) {
        y1 = P_Add(thing->y, r);
        y2 = P_Sub(thing->y, r);
    } else {
        y1 = P_Sub(thing->y, r);
        y2 = P_Add(thing->y, r);
    }
    if (P_SideOfTrace(x1, y1, &t) == P_SideOfTrace(x2, y2, &t)) return true;
    DirectedLine dl = {x1, y1, P_Sub(x2, x1), P_Sub(y2, y1)};
    Fixed frac = P_CrossFraction(&t, &dl);
    if (frac < 0) return true;
    P_AddIntercept(frac, nullptr, thing);
    return true;
}

// Hands the intercepts from first on to fn, nearest first (the first of equals), up to maxfrac.
// Each is copied out before the call, since a traversal started by fn may move the list.
static bool P_VisitHits(int first, TraverseFn fn, Fixed maxfrac) {
    // Picks the smallest fraction afresh each round instead of sorting, and marks what has been
    // visited with INT32_MAX. Entries below first belong to an outer walk and are left alone.
    for (int round = first; round < InterceptCount; round++) {
        int best = -1;
        Fixed dist = INT32_MAX;
        for (int i = first; i < InterceptCount; i++) {
            if (Intercepts[i].frac < dist) {
                dist = Intercepts[i].frac;
                best = i;
            }
        }
        // Crossings past maxfrac stay unvisited, as do all later ones, which lie no nearer.
        if (best < 0 || dist > maxfrac) return true;
        Intercept hit = Intercepts[best];
        Intercepts[best].frac = INT32_MAX;
        if (!fn(&hit)) return false;
    }
    return true;
}

// The globals of the last attack must not name an object after it is freed.
static void P_SweepAttackResults(Actor *gone) {
    if (Shooter == gone) Shooter = nullptr;
    if (AimTarget == gone) AimTarget = nullptr;
}

// Walks in progress. Zero marks an outermost walk, the only kind that may empty the intercept
// list.
static int walkdepth;

// A recoverable error may leave traversals half done; the next level starts with none.
static void P_ResetTraversals() {
    walkdepth = 0;
    InterceptCount = 0;
}

// One axis of the grid walk: from cell t1 to cell t2, the step (+1, -1 or 0), the
// partial distance to the first cell boundary and the slope of the other axis per cell.
static Fixed P_AxisStep(int t1, int t2, int64_t start, int64_t otherdelta, Fixed absdelta, int *step,
                        Fixed *slope) {
    // The path stays in one column or row. Moving the other axis's intercept 256 cells away keeps
    // the walk from stepping along this one.
    if (t1 == t2) {
        *step = 0;
        *slope = 256 * FRACUNIT;
        return FRACUNIT;
    }
    *step = t2 > t1 ? 1 : -1;
    *slope = DivFixed(M_ClampFixed(otherdelta), absdelta);
    // start is in cells: from 3.25 the next boundary is 0.75 away going up and 0.25 going down.
    Fixed fraction = (Fixed)(start & (FRACUNIT - 1));
    return t2 > t1 ? FRACUNIT - fraction : fraction;
}

// Collects all crossings first and only then calls fn. Returns false when fn or an early out
// stopped it, true when it ran to the end. The path, early-out flag and list length are put back
// on leaving, so fn may start a walk of its own.
bool P_WalkPath(Fixed x1, Fixed y1, Fixed x2, Fixed y2, int flags, TraverseFn fn) {
    static bool swept;
    // The hooks are registered once, by the first walk of the program.
    if (!swept) {
        P_AddReferenceSweeper(P_SweepAttackResults);
        P_AddLevelSweepHook(P_ResetTraversals);
        swept = true;
    }
    if (!walkdepth) InterceptCount = 0;
    // A nested walk appends its crossings from here on and cuts the list back to this length when
    // done.
    int first = InterceptCount;
    DirectedLine savedPath = PathLine;
    bool savedEarly = earlyout;
    earlyout = (flags & PT_EARLYOUT) != 0;
    TraversalCount++;

    // A start exactly on a cell boundary is moved one unit. Its fraction would be 0, which gives a
    // walk towards lower cells no distance to its first boundary. The callbacks see the moved
    // start through PathLine.
    if ((((int64_t)x1 - bmaporgx) & ((MAPBLOCKUNITS << FRACBITS) - 1)) == 0) x1 = P_Add(x1, FRACUNIT);
    if ((((int64_t)y1 - bmaporgy) & ((MAPBLOCKUNITS << FRACBITS) - 1)) == 0) y1 = P_Add(y1, FRACUNIT);
    PathLine = {x1, y1, P_Sub(x2, x1), P_Sub(y2, y1)};

    // Differences from the blockmap origin can exceed 32 bits, so they are taken in 64.
    int64_t rx1 = (int64_t)x1 - bmaporgx, ry1 = (int64_t)y1 - bmaporgy;
    int64_t rx2 = (int64_t)x2 - bmaporgx, ry2 = (int64_t)y2 - bmaporgy;
    int xt1 = (int)(rx1 >> MAPBLOCKSHIFT), yt1 = (int)(ry1 >> MAPBLOCKSHIFT);
    int xt2 = (int)(rx2 >> MAPBLOCKSHIFT), yt2 = (int)(ry2 >> MAPBLOCKSHIFT);
    const int tofrac = MAPBLOCKSHIFT - FRACBITS;

    int mapxstep, mapystep;
    Fixed xstep, ystep;
    Fixed dxabs = M_ClampFixed(rx2 > rx1 ? rx2 - rx1 : rx1 - rx2),
          dyabs = M_ClampFixed(ry2 > ry1 ? ry2 - ry1 : ry1 - ry2);
    // The x axis yields the y change per column, and yintercept is then the row, in fixed point,
    // where the path meets the next column boundary. The second call does the same with the axes
    // exchanged.
    Fixed partial = P_AxisStep(xt1, xt2, rx1 >> tofrac, ry2 - ry1, dxabs, &mapxstep, &ystep);
    Fixed yintercept = P_Add((Fixed)(ry1 >> tofrac), MulFixed(partial, ystep));
    partial = P_AxisStep(yt1, yt2, ry1 >> tofrac, rx2 - rx1, dyabs, &mapystep, &xstep);
    Fixed xintercept = P_Add((Fixed)(rx1 >> tofrac), MulFixed(partial, xstep));

    walkdepth++;
    bool result = true;
    int mapx = xt1, mapy = yt1;
    // At least every cell between the ends: a rail crosses more than 64 of them.
    int64_t cells = (int64_t)std::abs(xt2 - xt1) + std::abs(yt2 - yt1) + 1;
    if (cells < MAXTRAVERSECELLS) cells = MAXTRAVERSECELLS;
    for (int64_t count = 0; count < cells; count++) {
        if ((flags & PT_ADDLINES) && !P_ForBlockLines(mapx, mapy, P_CollectLineHit)) {
            // Leaves the loop rather than the function, since the depth and the saved state have
            // to be restored below.
            result = false;
            break;
        }
        if ((flags & PT_ADDTHINGS) && !P_ForBlockThings(mapx, mapy, P_CollectThingHit)) {
            result = false;
            break;
        }
        if (mapx == xt2 && mapy == yt2) break;
        // If the path meets the next column boundary while still in this row, the column changes
        // first. From cell (3, 5), a yintercept of 5.8 leads to (4, 5), while 6.2 leaves the step
        // to the row test.
        if ((yintercept >> FRACBITS) == mapy) {
            yintercept = P_Add(yintercept, ystep);
            mapx += mapxstep;
        } else if ((xintercept >> FRACBITS) == mapx) {
            xintercept = P_Add(xintercept, xstep);
            mapy += mapystep;
        }
    }
    if (result) result = P_VisitHits(first, fn, FRACUNIT);
    walkdepth--;
    InterceptCount = first;
    PathLine = savedPath;
    earlyout = savedEarly;
    return result;
}

// The point at frac along the current path.
static Fixed P_PathX(Fixed frac) { return P_Add(PathLine.x, MulFixed(PathLine.dx, frac)); }
static Fixed P_PathY(Fixed frac) { return P_Add(PathLine.y, MulFixed(PathLine.dy, frac)); }

// The sector on the side of the line the path starts from.
static Sector *P_NearSector(const Line *line) {
    if (P_LineSide(PathLine.x, PathLine.y, line) == 1 && line->backsector) return line->backsector;
    return line->frontsector;
}

static Fixed P_HeightAt(Fixed frac) {
    // The fraction becomes a distance first: range 2048, fraction 0.25 and slope 0.5 give 512
    // units and a rise of 256.
    return P_Add(ShotHeight, MulFixed(ShotSlope, MulFixed(frac, ShotRange)));
}

//
// Aiming.
//
static bool PTR_AimScan(Intercept *in) {
    Fixed dist = MulFixed(ShotRange, in->frac);
    if (in->isline) {
        Line *li = in->line;
        // A false return ends the aim here, with no target found behind a solid or closed line.
        if (!(li->flags & ML_TWOSIDED) || !li->backsector) return false;
        LineGap gap = P_LineGap(li);
        if (gap.bottom >= gap.top) return false;
        // A floor edge limits the view only where the two floors differ. From height 40, an edge
        // at 56 seen 64 units away raises SlopeLow to 0.25; ceilings lower SlopeHigh in the same
        // way.
        if (li->frontsector->floorheight != li->backsector->floorheight) {
            Fixed slope = DivFixed(P_Sub(gap.bottom, ShotHeight), dist);
            if (slope > SlopeLow) SlopeLow = slope;
        }
        if (li->frontsector->ceilingheight != li->backsector->ceilingheight) {
            Fixed slope = DivFixed(P_Sub(gap.top, ShotHeight), dist);
            if (slope < SlopeHigh) SlopeHigh = slope;
        }
        // Once the window has closed, nothing farther away can be seen.
        return SlopeHigh > SlopeLow;
    }
    Actor *th = in->thing;
    if (th == Shooter || !(th->flags & MF_SHOOTABLE)) return true;
    Fixed top = DivFixed(P_Sub(P_Add(th->z, th->height), ShotHeight), dist);
    // An object wholly below or above the window is passed over, and the search goes on behind it.
    if (top < SlopeLow) return true;
    Fixed bottom = DivFixed(P_Sub(th->z, ShotHeight), dist);
    if (bottom > SlopeHigh) return true;
    // Aims at the middle of the visible part: a top of 0.4 cut to a window edge of 0.3 and a
    // bottom of 0.1 give 0.2.
    if (top > SlopeHigh) top = SlopeHigh;
    if (bottom < SlopeLow) bottom = SlopeLow;
    aimslope = (Fixed)(((int64_t)top + bottom) / 2);
    AimTarget = th;
    return false;
}

// Returns the slope to the nearest visible target, or 0 when there is none. As 0 is also a valid
// slope, AimTarget tells the two apart.
Fixed P_AimAlongLine(Actor *source, Angle angle, Fixed distance) {
    int fine = angle >> ANGLETOFINESHIFT;
    Shooter = source;
    ShotRange = distance;
    ShotHeight = source->z + (source->height >> 1) + 8 * FRACUNIT;
    // 40960 is 0.625 in fixed point, so the window spans 0.625 either side of the pitch's own
    // slope; a positive pitch slopes down.
    Fixed s = MulFixed(source->pitch, -40960);
    SlopeHigh = s + 40960;
    SlopeLow = s - 40960;
    AimTarget = nullptr;
    // The distance is cut to whole units before it multiplies the table entry.
    Fixed x2 = P_Add(source->x, (distance >> FRACBITS) * CosineTable[fine]);
    Fixed y2 = P_Add(source->y, (distance >> FRACBITS) * SineTable[fine]);
    P_WalkPath(source->x, source->y, x2, y2, PT_ADDLINES | PT_ADDTHINGS, PTR_AimScan);
    return AimTarget ? aimslope : 0;
}

//
// Hitscan attacks.
//
static int P_HitscanMeans(const Actor *shooter) {
    if (!shooter->player) return MOD_UNKNOWN;
    switch (shooter->player->heldweapon) {
    case WP_FIST: return MOD_FIST;
    case WP_PISTOL: return MOD_PISTOL;
    case WP_SHOTGUN: return MOD_SHOTGUN;
    case WP_CHAINGUN: return MOD_CHAINGUN;
    case WP_SUPERSHOTGUN: return MOD_SSHOTGUN;
    default: return MOD_UNKNOWN;
    }
}

// Moves a hit at (frac, z) that lies beyond a plane at height plane back along the shot onto it.
static Fixed P_BackToPlane(Fixed frac, Fixed z, Fixed plane) {
    // Uses similar triangles: a shot from height 40 that is at -10 by fraction 0.5 met the floor
    // at 0 at fraction 0.4.
    return DivFixed(MulFixed(P_Sub(plane, ShotHeight), frac), P_Sub(z, ShotHeight));
}

// True when the object lies across the shot's slope at that distance.
static bool P_SlopeMeets(const Actor *th, Fixed dist) {
    if (DivFixed(P_Sub(P_Add(th->z, th->height), ShotHeight), dist) < ShotSlope) return false;
    return DivFixed(P_Sub(th->z, ShotHeight), dist) <= ShotSlope;
}

// True when a shot hits the object it meets at frac: not the shooter, shootable, across the slope.
// (x, y, z) is then the point 10 units before it along the path, where blood or a puff appears.
static bool P_ShotMeetsThing(const Actor *th, Fixed frac, Fixed *x, Fixed *y, Fixed *z) {
    if (th == Shooter || !(th->flags & MF_SHOOTABLE)) return false;
    if (!P_SlopeMeets(th, MulFixed(ShotRange, frac))) return false;
    // At range 2048, ten units are a fraction of 320. The three outputs are written only when the
    // result is true.
    Fixed before = frac - DivFixed(10 * FRACUNIT, ShotRange);
    *x = P_PathX(before);
    *y = P_PathY(before);
    *z = P_HeightAt(before);
    return true;
}

// A hit above the opening of a line whose sectors both show the sky hits the sky.
static bool P_SkyAboveOpening(const Line *li, Fixed z) {
    return li->backsector && z > P_LineGap(li).top && li->frontsector->ceilingpic == SkyFlatNum &&
           li->backsector->ceilingpic == SkyFlatNum;
}

static bool PTR_ShotScan(Intercept *in) {
    if (in->isline) {
        Line *li = in->line;
        // Runs before the opening is tested, so a line that the shot flies through is triggered as
        // well.
        if (li->special) P_TriggerLine(li, Shooter, 0, SPAC_IMPACT);
        // Works from a point four units short of the line, which keeps the puff in front of the
        // wall.
        Fixed frac = in->frac - DivFixed(4 * FRACUNIT, ShotRange);
        Fixed z = P_HeightAt(frac);
        if ((li->flags & ML_TWOSIDED) && li->backsector && !(li->flags & ML_BLOCKEVERYTHING)) {
            LineGap gap = P_LineGap(li);
            if (z >= gap.bottom && z <= gap.top) {
                // The shot goes on through the opening, so the sector beyond now supplies the
                // planes for a shot that ends in the air.
                Sector *far = P_LineSide(PathLine.x, PathLine.y, li) ? li->frontsector : li->backsector;
                trackedfloor = far->floorheight;
                trackedceiling = far->ceilingheight;
                return true;
            }
        }
        Sector *near = P_NearSector(li);
        int kind;
        // Outside the opening, the shot may have met the near sector's floor or ceiling before the
        // wall; the hit is then moved back onto that plane.
        if (z < near->floorheight) {
            frac = P_BackToPlane(frac, z, near->floorheight);
            z = near->floorheight;
            kind = 0;
        } else if (z > near->ceilingheight) {
            if (near->ceilingpic == SkyFlatNum) return false;
            // The puff is placed its own height below the ceiling so that it fits under it.
            Fixed puffz = near->ceilingheight - ActorDefs[MT_PUFF].height;
            frac = P_BackToPlane(frac, z, puffz);
            z = puffz;
            kind = 1;
        } else {
            if (P_SkyAboveOpening(li, z)) return false;
            kind = 2;
        }
        P_MakePuff(P_PathX(frac), P_PathY(frac), z, M_AngleOfDelta(li->dx, li->dy) - ANG90, kind);
        return false;
    }
    Actor *th = in->thing;
    Fixed x, y, z;
    if (!P_ShotMeetsThing(th, in->frac, &x, &y, &z)) return true;
    if ((th->flags & MF_NOBLOOD) || (th->moreflags & MF2_INVULNERABLE))
        P_MakePuff(x, y, z, shotangle - ANG180, 2);
    else P_SprayBlood(x, y, z, shotangle - ANG180, ShotDamage);
    // Without damage the puff or blood still appears, but nothing is hurt.
    if (ShotDamage > 0) P_HurtActor(th, Shooter, Shooter, ShotDamage, P_HitscanMeans(Shooter));
    return false;
}

void P_FireHitscan(Actor *source, Angle angle, Fixed distance, Fixed slope, int damage) {
    int fine = angle >> ANGLETOFINESHIFT;
    Shooter = source;
    shotangle = angle;
    ShotRange = distance;
    ShotSlope = slope;
    ShotDamage = damage;
    ShotHeight = source->z + (source->height >> 1) + 8 * FRACUNIT;
    // Starts with the shooter's own sector, for a shot that crosses no line.
    trackedfloor = source->subsector->sector->floorheight;
    trackedceiling = source->subsector->sector->ceilingheight;
    Fixed x1 = source->x, y1 = source->y;
    Fixed x2 = P_Add(x1, (distance >> FRACBITS) * CosineTable[fine]);
    Fixed y2 = P_Add(y1, (distance >> FRACBITS) * SineTable[fine]);
    // A false result means that the callback stopped the shot and has already dealt with its end.
    if (!P_WalkPath(x1, y1, x2, y2, PT_ADDLINES | PT_ADDTHINGS, PTR_ShotScan)) return;
    // The shot ran its full length: it may end in the floor or ceiling of the last sector.
    Fixed endz = P_Add(ShotHeight, MulFixed(distance, slope));
    Fixed plane;
    int kind;
    if (endz < trackedfloor) {
        plane = trackedfloor;
        kind = 0;
    } else if (endz > trackedceiling - 16 * FRACUNIT) {
        // Anything ending within 16 units of the ceiling counts as a ceiling hit and is placed at
        // that lower height.
        plane = trackedceiling - 16 * FRACUNIT;
        kind = 1;
    } else {
        return;
    }
    // From height 40 to an end at -60 with the floor at 0, the puff lies at fraction 0.4 of the
    // path.
    Fixed frac = DivFixed(P_Sub(plane, ShotHeight), P_Sub(endz, ShotHeight));
    Fixed x = P_Add(x1, MulFixed(P_Sub(x2, x1), frac)), y = P_Add(y1, MulFixed(P_Sub(y2, y1), frac));
    if (kind == 1 && P_SectorAt(x, y)->ceilingpic == SkyFlatNum) return;
    P_MakePuff(x, y, plane, angle - ANG180, kind);
}

//
// The rail.
//
struct RailHit {
    Actor *thing;
    Fixed x, y, z;
};
// Objects struck by the current rail, nearest first. They are hurt only after the walk, and the
// buffer is reused by later rails.
static RailHit *railhits;
static int railhitcount, railhitcapacity;
// False after the walk means that nothing stopped the rail within its range.
static bool railendset;
static Fixed railendx, railendy, railendz;

static void P_SetRailEnd(Fixed x, Fixed y, Fixed z) {
    railendset = true;
    railendx = x;
    railendy = y;
    railendz = z;
}

static bool PTR_RailScan(Intercept *in) {
    if (in->isline) {
        Line *li = in->line;
        Fixed frac = in->frac;
        Fixed z = P_HeightAt(frac);
        if ((li->flags & ML_TWOSIDED) && li->backsector && !(li->flags & ML_BLOCKEVERYTHING)) {
            LineGap gap = P_LineGap(li);
            if (z >= gap.bottom && z <= gap.top) {
                int side = P_LineSide(PathLine.x, PathLine.y, li);
                // Passing the opening counts as a crossing, from the side on which the rail
                // started.
                if (li->special) P_TriggerLine(li, Shooter, side, SPAC_PCROSS);
                return true;
            }
        }
        Sector *near = P_NearSector(li);
        if (z < near->floorheight) {
            frac = P_BackToPlane(frac, z, near->floorheight);
            z = near->floorheight;
        } else if (z > near->ceilingheight) {
            frac = P_BackToPlane(frac, z, near->ceilingheight);
            z = near->ceilingheight;
        } else {
            // Only a hit on the wall itself triggers the line; one moved back to a floor or
            // ceiling, or lost in the sky, does not.
            if (!P_SkyAboveOpening(li, z) && ExtendedMap && li->special)
                P_TriggerLine(li, Shooter, 0, SPAC_IMPACT);
        }
        P_SetRailEnd(P_PathX(frac), P_PathY(frac), z);
        return false;
    }
    Actor *th = in->thing;
    Fixed x, y, z;
    if (!P_ShotMeetsThing(th, in->frac, &x, &y, &z)) return true;
    if (th->moreflags & MF2_INVULNERABLE) {
        // The trail ends where the rail meets the object.
        P_SetRailEnd(x, y, z);
        return false;
    }
    if (railhitcount >= railhitcapacity) {
        railhitcapacity = railhitcapacity ? railhitcapacity * 2 : 16;
        railhits = (RailHit *)M_Realloc(railhits, railhitcapacity * sizeof(RailHit));
    }
    // Returning true lets the rail pass on to whatever stands behind.
    railhits[railhitcount++] = {th, x, y, z};
    return true;
}

// offset shifts the start sideways in whole units, to the right when positive; the direction stays
// that of the source.
void P_FireRail(Actor *source, int damage, int offset) {
    int side = (source->angle - ANG90) >> ANGLETOFINESHIFT;
    int fine = source->angle >> ANGLETOFINESHIFT;
    Fixed x1 = P_Add(source->x, offset * CosineTable[side]);
    Fixed y1 = P_Add(source->y, offset * SineTable[side]);
    Shooter = source;
    ShotHeight = source->z + (source->height >> 1) + 8 * FRACUNIT;
    ShotSlope = MulFixed(source->pitch, -40960);
    ShotRange = RAILRANGE * FRACUNIT;
    shotangle = source->angle;
    railhitcount = 0;
    railendset = false;
    double start[3] = {x1 / 65536.0, y1 / 65536.0, ShotHeight / 65536.0};
    double end[3];
    Fixed x2 = P_Add(x1, RAILRANGE * CosineTable[fine]), y2 = P_Add(y1, RAILRANGE * SineTable[fine]);
    P_WalkPath(x1, y1, x2, y2, PT_ADDLINES | PT_ADDTHINGS, PTR_RailScan);
    if (railendset) {
        end[0] = railendx / 65536.0;
        end[1] = railendy / 65536.0;
        end[2] = railendz / 65536.0;
    } else {
        // Without a stop, the trail runs along the view for 8192 units in three dimensions. A full
        // turn is 2^32 angle units, and -0.625 turns the pitch into the same slope that the walk
        // used.
        double a = source->angle * (2 * M_PI / 4294967296.0);
        double v[3] = {cos(a), sin(a), source->pitch * -0.625 / 65536.0};
        double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; i++) end[i] = start[i] + RAILRANGE * v[i] / len;
    }
    // Points from the trail's end back towards its start, so blood and puffs face the shooter. The
    // end may exceed the fixed range, hence the limited conversion.
    Angle back =
        M_AngleBetween(x1, y1, P_DoubleToFixed(end[0] * 65536.0), P_DoubleToFixed(end[1] * 65536.0)) - ANG180;
    for (int i = 0; i < railhitcount; i++) {
        RailHit &hit = railhits[i];
        if (hit.thing->flags & MF_NOBLOOD) P_MakePuff(hit.x, hit.y, hit.z, back, 1);
        else P_SprayBlood(hit.x, hit.y, hit.z, back, damage);
        P_HurtActor(hit.thing, source, source, damage, MOD_RAILGUN);
    }
    P_RailParticles(start, end);
}

//
// Using lines.
//
static Actor *useactor;

static bool PTR_UseScan(Intercept *in) {
    Line *li = in->line;
    if (!li->special) {
        // An ordinary line with an opening lets the use reach farther; a closed one grunts and
        // stops it.
        if (P_LineGap(li).height > 0) return true;
        if (useactor->player) S_PlaySound(useactor, CHAN_VOICE, "*grunt1", 1.0f, ATTN_IDLE);
        return false;
    }
    // Reached from its back, a special line does nothing but still stops the use.
    if (P_LineSide(useactor->x, useactor->y, li) == 1) return false;
    P_TriggerLine(li, useactor, 0, SPAC_USE);
    // A line whose activation is SPAC_USE ends the walk; after one with another activation, lines
    // behind it are tried too.
    return (li->flags & ML_SPAC_MASK) != (SPAC_USE << ML_SPAC_SHIFT);
}

static bool PTR_UseBlockScan(Intercept *in) {
    Line *li = in->line;
    // Special lines were already dealt with by the first walk, so they do not count as obstacles.
    if (li->special) return true;
    if (li->flags & (ML_BLOCKING | ML_BLOCKEVERYTHING)) return false;
    LineGap gap = P_LineGap(li);
    if (gap.height == 0) return false;
    int64_t z = useactor->z;
    // The way is open if the floor is at most one step up and the body fits under the opening's
    // top.
    return z + STEPHEIGHT >= gap.bottom && gap.top >= z + useactor->height;
}

void P_UseAhead(Player *player) {
    Actor *user = player->body;
    if (!user) return;
    int fine = user->angle >> ANGLETOFINESHIFT;
    Actor *saved = useactor;
    useactor = user;
    Fixed x1 = user->x, y1 = user->y;
    Fixed x2 = P_Add(x1, USERANGE * CosineTable[fine]), y2 = P_Add(y1, USERANGE * SineTable[fine]);
    // The second walk runs only if nothing stopped the first, and a grunt then marks a blocked way
    // ahead.
    if (P_WalkPath(x1, y1, x2, y2, PT_ADDLINES, PTR_UseScan) &&
        !P_WalkPath(x1, y1, x2, y2, PT_ADDLINES, PTR_UseBlockScan))
        S_PlaySound(user, CHAN_VOICE, "*grunt1", 1.0f, ATTN_IDLE);
    useactor = saved;
}

//
// Splash damage.
//
static Actor *blastspot, *blastsource;
// The blast in progress, read by P_BlastOne. P_BlastRadius saves and restores these values so that
// a blast set off within another leaves the outer one intact.
static int blastdamage, blastmeans;

static Fixed P_AddVelocity(Fixed v, double thrust) {
    return M_ClampFixed((int64_t)v + P_DoubleToFixed(thrust));
}

// Always returns true, so no object ends the scan for the others.
static bool P_BlastOne(Actor *thing) {
    if (!(thing->flags & MF_SHOOTABLE) || (thing->moreflags & MF2_BOSS)) return true;
    Actor *spot = blastspot;
    if (spot->type == MT_BARREL || thing->type == MT_BARREL) {
        int64_t dx = (int64_t)thing->x - spot->x, dy = (int64_t)thing->y - spot->y;
        if (dx < 0) dx = -dx;
        if (dy < 0) dy = -dy;
        // With a barrel on either side, the distance is the longer axis less the radius, height is
        // ignored and no throw is added here. Damage 128 at offsets 100 and 40 with radius 20
        // gives distance 80 and 48 points.
        int64_t dist = ((dx > dy ? dx : dy) - thing->radius) >> FRACBITS;
        if (dist < 0) dist = 0;
        if (dist < blastdamage && P_CanSee(spot, thing, true))
            P_HurtActor(thing, spot, blastsource, (int)(blastdamage - dist), blastmeans);
        return true;
    }
    // Runs from the spot to the middle of the object's height, so here height does count.
    double v[3] = {(thing->x - (double)spot->x) / 65536.0, (thing->y - (double)spot->y) / 65536.0,
                   (thing->z - (double)spot->z) / 65536.0 + (thing->height >> FRACBITS) * 0.5};
    double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Damage 128 at distance 50 leaves 78 points; a factor of 0.5 makes that 39 for the one who
    // caused the blast.
    double points = blastdamage - len;
    bool self = thing == blastsource;
    if (self) points *= SplashFactor;
    if (points <= 0 || !P_CanSee(spot, thing, true)) return true;
    P_HurtActor(thing, spot, blastsource, (int)points, blastmeans);
    // An object of no mass is thrown as one of the least.
    int mass = thing->info && thing->info->mass > 0 ? thing->info->mass : 1;
    // v keeps its full length, so the throw depends on distance times points and is weak very
    // close to the spot as well as at the rim.
    double scale = points * 35000.0 / mass;
    double t[3] = {v[0] * scale, v[1] * scale, v[2] * scale};
    if (self) {
        // Cancels the factor applied to the points, so splashfactor changes the damage to oneself
        // but not the throw.
        for (double &c : t) c *= SplashFactorInverse;
    } else {
        t[2] /= 2;
    }
    thing->velx = P_AddVelocity(thing->velx, t[0]);
    thing->vely = P_AddVelocity(thing->vely, t[1]);
    thing->velz = P_AddVelocity(thing->velz, t[2]);
    return true;
}

void P_BlastRadius(Actor *spot, Actor *source, int damage, int means) {
    if (damage <= 0) return;
    // The reach is clamped to the range of positions, and the grid clamps it further.
    int64_t reach = (int64_t)damage << FRACBITS;
    // The order is high y, low y, low x, high x.
    Fixed box[4] = {M_ClampFixed(spot->y + reach), M_ClampFixed(spot->y - reach),
                    M_ClampFixed(spot->x - reach), M_ClampFixed(spot->x + reach)};
    Actor *savedSpot = blastspot, *savedSource = blastsource;
    int savedDamage = blastdamage, savedMeans = blastmeans;
    blastspot = spot;
    blastsource = source;
    blastdamage = damage;
    blastmeans = means;
    P_ForBoxThings(box, 0, P_BlastOne);
    blastspot = savedSpot;
    blastsource = savedSource;
    blastdamage = savedDamage;
    blastmeans = savedMeans;
}

static CVar *cv_splashfactor, *cv_chasedist, *cv_chaseheight;

static void P_SplashFactorChanged(CVar *cv) {
    // Zero or less has no usable reciprocal, so 1.0 is stored in its place.
    if (cv->value <= 0) {
        C_StoreCVar(cv, "1.0");
        return;
    }
    SplashFactor = cv->value;
    SplashFactorInverse = 1.0 / cv->value;
}

void P_InitSplashFactor() {
    cv_splashfactor = C_CreateCVar("splashfactor", "1.0", CVAR_SERVERINFO | CVAR_CALLBACK);
    cv_splashfactor->callback = P_SplashFactorChanged;
    // Called once by hand so that both factors match the cvar before it first changes.
    P_SplashFactorChanged(cv_splashfactor);
}

//
// The chase camera.
//
static Fixed camstartz, camgoalz;

static Fixed P_CameraZ(Fixed frac) { return P_Add(camstartz, MulFixed(P_Sub(camgoalz, camstartz), frac)); }

// Shortens frac so that the camera stays 1/16 unit inside the sector's floor and ceiling.
static Fixed P_KeepInside(const Sector *sec, Fixed frac) {
    Fixed z = P_CameraZ(frac), rise = P_Sub(z, camstartz);
    Fixed low = sec->floorheight + FRACUNIT / 16, high = sec->ceilingheight - FRACUNIT / 16;
    // Going from 40 to -10 over a floor at 0 shortens a full path to about 0.8. Without any rise
    // there is no plane to meet, and the division would be by zero.
    if (z < low && rise) frac = MulFixed(frac, DivFixed(P_Sub(low, camstartz), rise));
    else if (z > high && rise) frac = MulFixed(frac, DivFixed(P_Sub(high, camstartz), rise));
    // A start already beyond the limit gives a negative fraction, which becomes the start itself.
    return frac < 0 ? 0 : frac;
}

static Fixed camstartx, camstarty, camgoalx, camgoaly;

static void P_SetChaseView(Fixed frac) {
    ChaseViewX = P_Add(camstartx, MulFixed(P_Sub(camgoalx, camstartx), frac));
    ChaseViewY = P_Add(camstarty, MulFixed(P_Sub(camgoaly, camstarty), frac));
    ChaseViewZ = P_CameraZ(frac);
}

static bool PTR_CameraScan(Intercept *in) {
    Line *li = in->line;
    Fixed z = P_CameraZ(in->frac);
    if ((li->flags & ML_TWOSIDED) && li->backsector) {
        LineGap gap = P_LineGap(li);
        if (gap.bottom < gap.top && z >= gap.bottom && z <= gap.top) return true;
    }
    // This is a sixteenth of the whole path, not of a unit: on a path of 90 units the camera stops
    // about 5.6 before the line.
    Fixed frac = in->frac - FRACUNIT / 16;
    if (frac < 0) frac = 0;
    P_SetChaseView(P_KeepInside(P_NearSector(li), frac));
    return false;
}

void P_PlaceChaseCamera(Actor *viewer) {
    float dist = C_CachedValue(&cv_chasedist, "chase_dist", 90);
    float height = C_CachedValue(&cv_chaseheight, "chase_height", -8);
    Fixed range = P_DoubleToFixed(dist * 65536.0);
    // Half a turn from the viewer's angle, so the goal lies behind the viewer.
    int fine = (viewer->angle + ANG180) >> ANGLETOFINESHIFT;
    camstartx = viewer->x;
    camstarty = viewer->y;
    camstartz = P_DoubleToFixed(viewer->z + (double)viewer->height + height * 65536.0);
    // The sign is opposite to that of a shot because the camera moves backwards: looking down
    // raises it.
    Fixed slope = MulFixed(viewer->pitch, 40960);
    camgoalx = P_Add(viewer->x, MulFixed(range, CosineTable[fine]));
    camgoaly = P_Add(viewer->y, MulFixed(range, SineTable[fine]));
    camgoalz = P_Add(camstartz, MulFixed(slope, range));
    // The goal is pulled in along the whole vector to stay inside its sector.
    Fixed frac = P_KeepInside(P_SectorAt(camgoalx, camgoaly), FRACUNIT);
    if (frac != FRACUNIT) {
        // All three coordinates are scaled from the old goal by the same fraction, which keeps the
        // camera on its original line.
        Fixed gx = P_Add(camstartx, MulFixed(P_Sub(camgoalx, camstartx), frac));
        Fixed gy = P_Add(camstarty, MulFixed(P_Sub(camgoaly, camstarty), frac));
        camgoalz = P_CameraZ(frac);
        camgoalx = gx;
        camgoaly = gy;
    }
    // Sets the view at the goal first; the walk overwrites it only if a line is in the way.
    P_SetChaseView(FRACUNIT);
    P_WalkPath(camstartx, camstarty, camgoalx, camgoaly, PT_ADDLINES, PTR_CameraScan);
}
