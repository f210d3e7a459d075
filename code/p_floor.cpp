// p_floor: moving floors and what every mover shares: the plane step, the neighbour queries, floor
// movers, stairs, the donut, elevators, pillars, surface wobble and floor transfer.
#include "p_floor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "p_map.h"
#include "p_setup.h"
#include "p_spec.h"
#include "r_data.h"
#include "s_sndseq.h"
#include "z_zone.h"

//
// The plane step.
//
int P_StepPlane(Sector *sector, Fixed speed, Fixed dest, int crush, int which, int direction) {
    // Direction 0 means a mover at rest, and the answer is PLANE_OK without a height check. The
    // sign of direction alone chooses up or down, so speed is expected to be a magnitude.
    if (!direction) return PLANE_OK;
    bool ceiling = which != 0, down = direction < 0;
    Fixed &plane = ceiling ? sector->ceilingheight : sector->floorheight;
    Fixed old = plane;
    // A floor stops at the ceiling, a ceiling at the floor.
    if (!ceiling && !down && dest > sector->ceilingheight) dest = sector->ceilingheight;
    if (ceiling && down && dest < sector->floorheight) dest = sector->floorheight;
    // The sum is made in 64 bits so a plane near the end of the Fixed range does not wrap round
    // before it is compared with dest.
    int64_t next = down ? (int64_t)old - speed : (int64_t)old + speed;
    // The test is strict: a step that lands exactly on dest still counts as under way, and arrival
    // is reported by the next call. A floor at 0 going to 16 at speed 8 stands at 8, then 16, and
    // the third call returns PLANE_ARRIVED. A dest on the wrong side of the plane passes the test
    // at once, so the plane jumps there in one step; some floor kinds rely on this.
    if (down ? next < dest : next > dest) {
        plane = dest;
        if (P_SectorHeightChanged(sector, crush)) {
            // Something was in the way of the last step, so the plane goes back. The result is
            // PLANE_ARRIVED all the same, and the caller ends its mover with the plane at the old
            // height.
            plane = old;
            P_SectorHeightChanged(sector, crush);
        }
        return PLANE_ARRIVED;
    }
    // The cast loses nothing: next has not passed dest, so it lies between two Fixed heights.
    plane = (Fixed)next;
    bool blocked = P_SectorHeightChanged(sector, crush);
    if (ceiling && !down) return PLANE_OK;  // a rising ceiling is never held back
    if (!blocked) return PLANE_OK;
    // A plane closing on the things (floor up, ceiling down) stays where it got to with crush 1.
    if (ceiling == down && crush == 1) return PLANE_CRUSHED;
    // Every other blocked step is undone: a sinking floor whatever its crush, and a closing plane
    // whose crush is not 1 (-1 and 10 included). The caller gets PLANE_CRUSHED and normally tries
    // the same step again next tic.
    plane = old;
    // Each write to a plane height is followed by this call, the undo included, so that what
    // stands in the sector is fitted to the height that really holds.
    P_SectorHeightChanged(sector, crush);
    return PLANE_CRUSHED;
}

//
// Neighbour queries.
//
Sector *P_NeighbourSector(const Line *line, const Sector *sector) {
    // One-sided lines have no neighbour and give null, which every caller must test. A line with
    // the same sector on both sides gives that sector back as its own neighbour.
    if (!(line->flags & ML_TWOSIDED) || !line->backsector || !line->frontsector) return nullptr;
    return line->frontsector == sector ? line->backsector : line->frontsector;
}

// Over the neighbours' floors (or ceilings) strictly between above and below: the lowest (or with
// highest the highest); none when no neighbour's height lies there.
static Fixed P_NeighbourHeight(const Sector *sector, bool ceilings, bool highest, int64_t above,
                               int64_t below, Fixed none) {
    // A separate flag is needed because none may be a perfectly ordinary height; the first height
    // in range must replace it even when it compares worse.
    bool found = false;
    Fixed best = none;
    for (int i = 0; i < sector->linecount; i++) {
        const Sector *other = P_NeighbourSector(sector->lines[i], sector);
        if (!other) continue;
        Fixed h = ceilings ? other->ceilingheight : other->floorheight;
        // Both bounds are exclusive and 64 bits wide, so INT64_MIN and INT64_MAX leave a side open
        // without shutting out any Fixed height.
        if (h <= above || h >= below) continue;
        if (!found || (highest ? h > best : h < best)) best = h;
        found = true;
    }
    return best;
}

// The sector's own floor takes part here, so the result is never above it. The highest-floor and
// the two ceiling searches below use their own height only when there is no neighbour at all.
Fixed P_FindLowestFloor(const Sector *sector) {
    return std::min(sector->floorheight,
                    P_NeighbourHeight(sector, false, false, INT64_MIN, INT64_MAX, sector->floorheight));
}

// Own floor 64 with neighbours at 0 and 32 gives 32, not 64: a sector above all its neighbours
// gets a height below itself.
Fixed P_FindHighestFloor(const Sector *sector) {
    return P_NeighbourHeight(sector, false, true, INT64_MIN, INT64_MAX, sector->floorheight);
}

// With neighbours at 24 and 64 and height 0 the answer is 24. When no neighbour is higher, height
// itself comes back, so a mover sent there arrives with its first step.
Fixed P_FindNextHigherFloor(const Sector *sector, Fixed height) {
    return P_NeighbourHeight(sector, false, false, height, INT64_MAX, height);
}

Fixed P_FindNextLowerFloor(const Sector *sector, Fixed height) {
    return P_NeighbourHeight(sector, false, true, INT64_MIN, height, height);
}

// The sector's own ceiling is left out when there are neighbours, so the result can lie above it;
// floor kinds 7 and 12 take the smaller of the two themselves.
Fixed P_FindLowestCeiling(const Sector *sector) {
    return P_NeighbourHeight(sector, true, false, INT64_MIN, INT64_MAX, sector->ceilingheight);
}

Fixed P_FindHighestCeiling(const Sector *sector) {
    return P_NeighbourHeight(sector, true, true, INT64_MIN, INT64_MAX, sector->ceilingheight);
}

Fixed P_FindNextHigherCeiling(const Sector *sector, Fixed height) {
    return P_NeighbourHeight(sector, true, false, height, INT64_MAX, height);
}

Fixed P_FindNextLowerCeiling(const Sector *sector, Fixed height) {
    return P_NeighbourHeight(sector, true, true, INT64_MIN, height, height);
}

// Looks at both sides of each two-sided line and keeps the smallest height among valid texture
// numbers, 0 included. With none found the result is 0, not INT_MAX, so a floor moved by this
// amount stays where it is.
static Fixed P_ShortestTexture(const Sector *sector, bool upper) {
    Fixed best = INT_MAX;
    for (int i = 0; i < sector->linecount; i++) {
        const Line *line = sector->lines[i];
        if (!(line->flags & ML_TWOSIDED)) continue;
        for (int s = 0; s < 2; s++) {
            int side = line->sidenum[s];
            if (side < 0 || side >= numsides) continue;
            int texture = upper ? sides[side].toptexture : sides[side].bottomtexture;
            if (texture >= 0 && texture < NumTextures) best = std::min(best, TextureHeight[texture]);
        }
    }
    return best == INT_MAX ? 0 : best;
}

Fixed P_FindShortestLowerTexture(const Sector *sector) { return P_ShortestTexture(sector, false); }
Fixed P_FindShortestUpperTexture(const Sector *sector) { return P_ShortestTexture(sector, true); }

// The height must match exactly, and among several matches the first in the sector's line order
// wins. Changing the order of the lines can therefore change which texture and special are copied.
static Sector *P_FindModel(const Sector *sector, Fixed height, bool ceilings) {
    for (int i = 0; i < sector->linecount; i++) {
        Sector *other = P_NeighbourSector(sector->lines[i], sector);
        if (other && (ceilings ? other->ceilingheight : other->floorheight) == height) return other;
    }
    return nullptr;
}

Sector *P_FindFloorModel(const Sector *sector, Fixed height) { return P_FindModel(sector, height, false); }
Sector *P_FindCeilingModel(const Sector *sector, Fixed height) { return P_FindModel(sector, height, true); }

// The search starts from level, so the result is never brighter than what the caller passed in,
// and is level itself when there are no neighbours.
int P_FindDimmestNeighbour(const Sector *sector, int level) {
    for (int i = 0; i < sector->linecount; i++) {
        const Sector *other = P_NeighbourSector(sector->lines[i], sector);
        if (other) level = std::min(level, (int)other->lightlevel);
    }
    return level;
}

// Unlike the dimmest search this has no starting level: a sector without neighbours gives 0.
int P_FindBrightestNeighbour(const Sector *sector) {
    int level = 0;
    for (int i = 0; i < sector->linecount; i++) {
        const Sector *other = P_NeighbourSector(sector->lines[i], sector);
        if (other) level = std::max(level, (int)other->lightlevel);
    }
    return level;
}

//
// What the movers share.
//
Fixed P_ClampHeight(int64_t height) { return (Fixed)std::clamp<int64_t>(height, INT_MIN, INT_MAX); }

// The distance is negated in 64 bits, since the lowest Fixed has no positive counterpart. The
// floor of FRACUNIT keeps the speed from being 0, because a plane with speed 0 never passes its
// destination and its mover would never end.
Fixed P_OneTicSpeed(Fixed distance) {
    int64_t d = distance < 0 ? -(int64_t)distance : distance;
    return d < FRACUNIT ? FRACUNIT : P_ClampHeight(d);
}

// Walks the sectors a special acts on: start with after at -1, pass the last result back in, and
// stop at a negative one. With tag 0 the walk gives the line's back sector once; without a line,
// or with a one-sided one, it gives nothing.
int P_NextMoverSector(int tag, const Line *line, int after) {
    if (tag) return P_NextTaggedSector(tag, after);
    if (after >= 0 || !line || !line->backsector) return -1;
    return (int)(line->backsector - sectors);
}

// The type allocated must begin with its Thinker, as the block is used as one. All other fields
// start at zero, and the callers set only what differs. Claiming the sector through floordata or
// ceilingdata is left to the caller.
void *P_NewMoverThinker(size_t size, ThinkFn think) {
    Thinker *t = (Thinker *)memset(Z_Malloc(size, PU_LEVSPEC, nullptr), 0, size);
    t->function = think;
    P_LinkThinker(t);
    return t;
}

// Frees only the slots this mover holds. Elevators and pillars sit in both, floor movers in one,
// and a different mover on the other plane keeps its claim. The thinker must not be used by the
// caller as a live mover afterwards.
void P_EndMover(Thinker *mover, Sector *sector) {
    if (sector->floordata == mover) sector->floordata = nullptr;
    if (sector->ceilingdata == mover) sector->ceilingdata = nullptr;
    P_RetireThinker(mover);
}

// A sector with its own sequence type overrides the named default; mode matters only in that case.
void P_StartMoverSound(Sector *sector, int mode, const char *name) {
    if (sector->seqtype >= 0) S_StartSoundSequence(&sector->soundorg, sector->seqtype, mode);
    else S_StartNamedSequence(&sector->soundorg, name);
}

static int P_SectorIndex(const Sector *sector) { return (int)(sector - sectors); }

//
// Floor movers.
//
static FloorMover *P_NewFloorMover(Sector *sector, int kind, int direction, Fixed dest, Fixed speed) {
    FloorMover *m = (FloorMover *)P_NewMoverThinker(sizeof(FloorMover), P_FloorThinker);
    // This pointer marks the floor as taken: the start functions pass over a sector whose
    // floordata is set, so two movers never drive one floor.
    sector->floordata = m;
    m->kind = kind;
    // By default a blocked floor steps back and tries again; callers that want otherwise set crush
    // after this returns.
    m->crush = -1;
    m->sector = P_SectorIndex(sector);
    m->direction = direction;
    m->destination = dest;
    m->speed = speed;
    return m;
}

// The change argument: the model's floor texture (and special) are taken at arrival.
static void P_SetFloorChange(FloorMover *m, Sector *sector, const Line *line, int change, bool ceilingmodel) {
    // Needs m->destination to be set already, because with bit 4 the model is the neighbour whose
    // floor or ceiling is at that height. Without the bit it is the front sector of the line. If
    // there is no model the mover keeps its kind and changes nothing at arrival.
    Sector *model;
    if (change & 4)
        model = ceilingmodel ? P_FindCeilingModel(sector, m->destination)
                             : P_FindFloorModel(sector, m->destination);
    else model = line ? line->frontsector : nullptr;
    if (!model) return;
    m->texture = model->floorpic;
    // The two low bits choose what arrives with the texture: 1 clears the special, 2 copies the
    // model's, 3 leaves it alone. So change 6 means the texture and special of the neighbour at
    // the destination height. The kind is replaced because P_FloorThinker decides by it what to
    // apply.
    switch (change & 3) {
    case 1:
        m->newspecial = 0;
        m->kind = FLOOR_CHANGECLEAR;
        break;
    case 2:
        m->newspecial = model->special;
        m->kind = FLOOR_CHANGEALL;
        break;
    case 3: m->kind = FLOOR_CHANGETEXTURE; break;
    }
}

// Returns 1 when at least one sector got a mover. Each kind sets a destination, a direction and
// sometimes a speed; height is a distance for most kinds that use it but an absolute height for
// kind 11. A sector whose floor already moves is passed over.
int P_StartFloorMove(int kind, Line *line, int tag, Fixed speed, Fixed height, int crush, int change) {
    int started = 0;
    for (int i = -1; (i = P_NextMoverSector(tag, line, i)) >= 0;) {
        Sector *s = &sectors[i];
        if (s->floordata) continue;
        // Destinations are worked out in 64 bits and clamped only when the mover is made, so
        // adding height cannot wrap.
        int64_t floor = s->floorheight, ceiling = s->ceilingheight, dest;
        int direction = -1;
        Fixed movespeed = speed;
        // Some kinds pair a direction with a destination on the other side to get there in one
        // step. Kind 20 goes down towards the ceiling: from floor 0 to 128 at speed 8 the first
        // step gives -8, already below 128, so P_StepPlane puts the floor at 128. Kind 17 has the
        // same destination with direction 1 and travels there at speed.
        switch (kind) {
        case 0: dest = P_FindLowestFloor(s); break;
        case 1: dest = P_FindNextLowerFloor(s, s->floorheight); break;
        case 2:
            dest = P_FindHighestFloor(s);
            // The extra height is added only when the highest neighbouring floor differs from the
            // sector's own; otherwise the floor would leave a height it already shares.
            if (dest != floor) dest += height;
            break;
        case 3: dest = floor - height; break;
        case 4:
        case 15: direction = 1, dest = floor + height; break;
        case 5: direction = 1, dest = P_FindHighestFloor(s); break;
        case 6: direction = 1, dest = P_FindNextHigherFloor(s, s->floorheight); break;
        case 7:
            // Stops 8 units short of the lowest ceiling, the sector's own included: neighbours at
            // 128 and an own ceiling at 96 give 88.
            direction = 1, dest = std::min<int64_t>(P_FindLowestCeiling(s), ceiling) - 8 * FRACUNIT;
            break;
        case 9: dest = floor - height, movespeed = P_OneTicSpeed(height); break;
        case 10: direction = 1, dest = floor + height, movespeed = P_OneTicSpeed(height); break;
        case 11: direction = height > floor ? 1 : -1, dest = height; break;
        case 12: direction = 1, dest = std::min<int64_t>(P_FindLowestCeiling(s), ceiling); break;
        case 13: direction = 1, dest = floor + P_FindShortestLowerTexture(s); break;
        case 14: dest = P_FindLowestFloor(s); break;
        case 16: direction = 1, dest = P_FindLowestFloor(s); break;
        case 17: direction = 1, dest = ceiling; break;
        case 18: dest = P_FindLowestCeiling(s); break;
        case 19: dest = floor - P_FindShortestLowerTexture(s); break;
        case 20: dest = ceiling; break;
        default: continue;  // no set-up: nothing would ever move
        }
        FloorMover *m = P_NewFloorMover(s, kind, direction, P_ClampHeight(dest), movespeed);
        // Only kind 7 uses the crush argument. The other kinds keep -1 from P_NewFloorMover.
        if (kind == 7) m->crush = crush;
        if (kind == 14) {
            const Sector *model = P_FindFloorModel(s, m->destination);
            // P_FindLowestFloor may return the sector's own height, which no neighbour need share.
            // The sector is then its own model, so that the texture and special written at arrival
            // are the ones it had.
            if (!model) model = s;
            m->texture = model->floorpic;
            m->newspecial = model->special;
        }
        // Kind 15 takes the new texture and special now, as the floor starts, while kind 14 and
        // the change argument wait until arrival.
        if (kind == 15 && line && line->frontsector) {
            s->floorpic = line->frontsector->floorpic;
            s->special = line->frontsector->special;
        }
        if (change & 3)
            P_SetFloorChange(m, s, line, change, kind == 12 || kind == 17 || kind == 18 || kind == 20);
        P_StartMoverSound(s, 0, "Floor");
        started = 1;
    }
    return started;
}

// A step that ends gives up its lock; when no step of its stair still moves, the whole stair is
// free to be built again. The walks along the links are bounded: links left by an earlier stair
// can lead anywhere.
static bool P_StairStillMoving(int i, bool forward) {
    for (int n = 0; i >= 0 && i < numsectors && n < numsectors; n++) {
        if (sectors[i].stairlock == -2) return true;
        i = forward ? sectors[i].stairnext : sectors[i].stairprev;
    }
    return false;
}

// Clears the lock on each step along one direction of the links. The count stops the walk after
// numsectors steps even if old links form a ring.
static void P_FreeStair(int i, bool forward) {
    for (int n = 0; i >= 0 && i < numsectors && n < numsectors; n++) {
        sectors[i].stairlock = 0;
        i = forward ? sectors[i].stairnext : sectors[i].stairprev;
    }
}

static void P_ReleaseStairLock(Sector *s) {
    // A stairlock of -2 means the step still moves, -1 that it is done but its stair is not, 0
    // that it is free. Floors that are not stairs have another value and leave here.
    if (s->stairlock != -2) return;
    // Of three steps, the first two to end become -1 and stay locked, since a -2 is still found
    // along the links. The last finds none and sets all three to 0.
    s->stairlock = -1;
    if (P_StairStillMoving(s->stairprev, false) || P_StairStillMoving(s->stairnext, true)) return;
    s->stairlock = 0;
    P_FreeStair(s->stairprev, false);
    P_FreeStair(s->stairnext, true);
}

void P_FloorThinker(Thinker *t) {
    FloorMover *m = (FloorMover *)t;
    Sector *s = &sectors[m->sector];
    if (m->kind == FLOOR_STAIRBUILD || m->kind == FLOOR_STAIRWAIT) {
        // The reset count runs before the pause check, so it goes on during pauses and while the
        // finished step waits. At 0 the step turns round towards the height it started from, and
        // as its kind is no longer a stair kind, later tics skip this whole block.
        if (m->resetcount > 0 && --m->resetcount == 0) {
            m->kind = FLOOR_STAIRRESET;
            m->destination = m->startheight;
            m->direction = -m->direction;
        }
        if (m->pausecount > 0) {
            m->pausecount--;
            return;
        }
        // A step moves for ticsperstep tics and then rests for stairdelay tics. With stairdelay 0
        // the pause is empty and the floor moves without a break.
        if (m->stepcount > 0 && --m->stepcount == 0) {
            m->pausecount = m->stairdelay;
            m->stepcount = m->ticsperstep;
        }
        if (m->kind == FLOOR_STAIRWAIT) return;
    }
    // PLANE_CRUSHED is treated like PLANE_OK: the mover stays alive and tries again next tic.
    if (P_StepPlane(s, m->speed, m->destination, m->crush, 0, m->direction) != PLANE_ARRIVED) return;
    S_StopSoundSequence(&s->soundorg);
    // A stair with a reset still to come keeps its mover, and with it the sector's claim and lock,
    // until the count above sends it back.
    if (m->kind == FLOOR_STAIRBUILD && m->resetcount > 0) {
        m->kind = FLOOR_STAIRWAIT;
        return;
    }
    // Special and texture are applied only at arrival. The first four kinds fall through to the
    // texture as well; kinds not listed end without a change.
    switch (m->kind) {
    case 14:
    case FLOOR_DONUTRING:
    case FLOOR_CHANGECLEAR:
    case FLOOR_CHANGEALL: s->special = m->newspecial; [[fallthrough]];
    case FLOOR_CHANGETEXTURE: s->floorpic = m->texture; break;
    }
    P_EndMover(t, s);
    // Harmless for ordinary floors, as only a lock of -2 is acted on.
    P_ReleaseStairLock(s);
}

int P_StopCrushingFloors(int tag) {
    for (int i = -1; (i = P_NextMoverSector(tag, nullptr, i)) >= 0;) {
        Sector *s = &sectors[i];
        Thinker *t = (Thinker *)s->floordata;
        // floordata may hold an elevator, pillar or wobble, so the function must be checked before
        // the cast to FloorMover. Only movers whose kind is still 7 are stopped, and the floor
        // stays at its current height.
        if (!t || t->function != P_FloorThinker || ((FloorMover *)t)->kind != 7) continue;
        S_StopSoundSequence(&s->soundorg);
        P_EndMover(t, s);
    }
    return 1;
}

// Copies texture and special at once, with no mover. With numeric the model is a neighbour at the
// same floor height, otherwise the line's front sector; sectors without a model are left alone and
// do not count as done.
int P_TransferFloor(Line *line, bool numeric, int tag) {
    int done = 0;
    for (int i = -1; (i = P_NextMoverSector(tag, line, i)) >= 0;) {
        Sector *s = &sectors[i];
        const Sector *model = numeric ? P_FindFloorModel(s, s->floorheight)
                              : line  ? line->frontsector
                                      : nullptr;
        if (!model) continue;
        s->floorpic = model->floorpic;
        s->special = model->special;
        done = 1;
    }
    return done;
}

//
// Stairs.
//
// One step: a floor mover of the stair kind that starts its sequence.
static void P_NewStep(Sector *s, int direction, Fixed dest, Fixed speed, const FloorMover &like) {
    FloorMover *m = P_NewFloorMover(s, FLOOR_STAIRBUILD, direction, dest, speed);
    m->crush = like.crush;
    m->resetcount = like.resetcount;
    // The floor height before the first move is kept, since a reset brings the step back to it.
    m->startheight = s->floorheight;
    m->stairdelay = like.stairdelay;
    m->stepcount = m->ticsperstep = like.ticsperstep;
    P_StartMoverSound(s, 0, "Floor");
}

static bool P_StairBusy(const Sector *s) { return s->floordata || s->stairlock; }

// The next step from cur (kind 0): the back sector of the first line whose front is cur and whose
// floor has the stair's texture; each such line adds a step height, busy sectors are passed over.
static Sector *P_NextSameTextureStep(Sector *cur, int texture, bool ignoretextures, int64_t step,
                                     int64_t &height) {
    for (int i = 0; i < cur->linecount; i++) {
        Line *line = cur->lines[i];
        if (!(line->flags & ML_TWOSIDED) || line->frontsector != cur || !line->backsector) continue;
        Sector *t = line->backsector;
        if (!ignoretextures && t->floorpic != texture) continue;
        // Height grows before the busy test and belongs to the caller. With step 8 and height at
        // 8, a busy match raises it to 16 and the free sector after it is built to 24.
        height += step;
        if (!P_StairBusy(t)) return t;
    }
    return nullptr;
}

// The neighbour of cur other than prev whose type byte alternates 26, 27 (kinds 1 and 2).
static Sector *P_NextTypedStep(const Sector *cur, const Sector *prev) {
    // A current sector of any type but 26, the first one included, looks for 26.
    int want = (cur->special & 0xff) == 26 ? 27 : 26;
    for (int i = 0; i < cur->linecount; i++) {
        Sector *t = P_NeighbourSector(cur->lines[i], cur);
        if (t && t != prev && (t->special & 0xff) == want) return t;
    }
    return nullptr;
}

int P_StartStairs(int tag, int direction, Line *line, Fixed stepheight, Fixed speed, int delay, int reset,
                  bool ignoretextures, int stairkind) {
    // The speed is the divisor for ticsperstep below, so 0 must be turned away first.
    if (!speed) return 0;
    // Direction 1 builds downwards; every other value builds upwards.
    int dir = direction == 1 ? -1 : 1;
    int64_t step = (int64_t)stepheight * dir;
    FloorMover like{};
    like.crush = stairkind == 0 && speed == 4 * FRACUNIT ? 10 : -1;
    like.resetcount = reset;
    like.stairdelay = delay;
    // The tics one step height takes at this speed: 8 units at a quarter unit per tic give 32.
    like.ticsperstep = DivFixed(stepheight, speed) >> FRACBITS;
    std::vector<bool> visited;
    int started = 0;
    for (int i = -1; (i = P_NextMoverSector(tag, line, i)) >= 0;) {
        Sector *first = &sectors[i];
        if (P_StairBusy(first)) continue;
        int64_t height = first->floorheight + step;
        P_NewStep(first, dir, P_ClampHeight(height), speed, like);
        // Links from an earlier stair are cut before this one is locked; otherwise
        // P_ReleaseStairLock would walk into sectors that are not part of it.
        first->stairprev = first->stairnext = -1;
        first->stairlock = -2;
        started = 1;
        visited.assign((size_t)numsectors, false);
        visited[(size_t)i] = true;  // kinds 1 and 2 pass over busy steps: a cycle would never end
        Sector *cur = first, *prev = nullptr, *last = first;
        for (;;) {
            Sector *next;
            if (stairkind == 0) {
                // This search returns only free sectors, and each one chosen is locked below, so
                // the walk cannot come back to a step and ends by itself.
                next = P_NextSameTextureStep(cur, first->floorpic, ignoretextures, step, height);
                if (!next) break;
            } else {
                next = P_NextTypedStep(cur, prev);
                if (!next || visited[(size_t)P_SectorIndex(next)]) break;  // the end, or a cycle closed
                visited[(size_t)P_SectorIndex(next)] = true;
                height += step;
            }
            prev = cur;
            cur = next;
            if (P_StairBusy(next)) continue;  // kinds 1 and 2: passed over, the search goes on from it
            // The link goes from the last step built, not from cur, which may be a busy sector
            // that was passed over. The locks therefore follow only steps that belong to this
            // stair.
            last->stairnext = P_SectorIndex(next);
            next->stairprev = P_SectorIndex(last);
            next->stairnext = -1;
            next->stairlock = -2;
            Fixed dest = P_ClampHeight(height), movespeed = speed;
            // Kind 2 scales the speed so that steps arrive together: with step height 8 and speed
            // 1, a step that must travel 24 gets speed 3, and both need 8 tics. A step height of 0
            // keeps the plain speed, as it would be the divisor.
            if (stairkind == 2 && stepheight) {
                int64_t way = std::abs((int64_t)dest - next->floorheight);
                movespeed = P_ClampHeight((int64_t)speed * way / std::abs((int64_t)stepheight));
            }
            P_NewStep(next, dir, dest, movespeed, like);
            last = next;
        }
    }
    return started;
}

//
// The donut: a pillar sinks and the ring around it rises, both to the floor beyond the ring.
//
int P_StartDonut(int tag, Fixed pillarspeed, Fixed ringspeed) {
    int found = 0;
    for (int i = -1; (i = P_NextMoverSector(tag, nullptr, i)) >= 0;) {
        Sector *s = &sectors[i];
        if (s->floordata) continue;
        // The result says that an idle tagged sector was found, even if no ring or model lets the
        // donut start.
        found = 1;
        // The ring is whatever lies across the first line of the pillar, so the result depends on
        // the line order.
        Sector *ring = s->linecount ? P_NeighbourSector(s->lines[0], s) : nullptr;
        if (!ring || ring->floordata) continue;
        Sector *model = nullptr;
        for (int j = 0; j < ring->linecount && !model; j++) {
            const Line *l = ring->lines[j];
            // The model is the back sector of the ring's first two-sided line that does not lead
            // back to the pillar.
            if ((l->flags & ML_TWOSIDED) && l->backsector && l->backsector != s) model = l->backsector;
        }
        if (!model) continue;
        FloorMover *m = P_NewFloorMover(ring, FLOOR_DONUTRING, 1, model->floorheight, ringspeed);
        m->texture = model->floorpic;
        m->newspecial = 0;
        P_StartMoverSound(ring, 0, "Floor");
        // The pillar is a plain kind 1 mover, which P_FloorThinker ends without changes; only the
        // ring takes the model's texture and loses its special.
        P_NewFloorMover(s, 1, -1, model->floorheight, pillarspeed);
        P_StartMoverSound(s, 0, "Floor");
    }
    return found;
}

//
// Elevators: floor and ceiling move together.
//
int P_StartElevator(Line *line, int kind, Fixed speed, Fixed height, int tag) {
    if (kind == 2 && (!line || !line->frontsector)) return 0;
    int started = 0;
    for (int i = -1; (i = P_NextMoverSector(tag, line, i)) >= 0;) {
        Sector *s = &sectors[i];
        // Both planes must be free, because one mover claims both.
        if (s->floordata || s->ceilingdata) continue;
        int64_t floor = s->floorheight, dest;
        int direction;
        switch (kind) {
        case 0: direction = 1, dest = P_FindNextHigherFloor(s, s->floorheight); break;
        case 1: direction = -1, dest = P_FindNextLowerFloor(s, s->floorheight); break;
        case 2:
            dest = line->frontsector->floorheight;
            direction = dest > floor ? 1 : -1;
            break;
        case 3: direction = 1, dest = floor + height; break;
        case 4: direction = -1, dest = floor - height; break;
        default: continue;
        }
        Elevator *e = (Elevator *)P_NewMoverThinker(sizeof(Elevator), P_ElevatorThinker);
        s->floordata = s->ceilingdata = e;
        e->kind = kind;
        e->sector = i;
        e->direction = direction;
        e->floordest = P_ClampHeight(dest);
        // The ceiling gets the same travel as the clamped floor: floor 0, ceiling 128 and floor
        // destination 64 give a ceiling destination of 192, so the gap stays 128.
        e->ceilingdest = P_ClampHeight((int64_t)s->ceilingheight + e->floordest - floor);
        e->speed = speed;
        P_StartMoverSound(s, 0, "Floor");
        started = 1;
    }
    return started;
}

void P_ElevatorThinker(Thinker *t) {
    Elevator *e = (Elevator *)t;
    Sector *s = &sectors[e->sector];
    // The leading plane moves first; the other follows when it was not held back.
    bool down = e->direction < 0;
    // Going down the ceiling leads, going up the floor: the plane that closes on the things. If it
    // is held back the other must not move either, or the gap would change.
    int lead = down ? P_StepPlane(s, e->speed, e->ceilingdest, -1, 1, -1)
                    : P_StepPlane(s, e->speed, e->floordest, -1, 0, 1);
    if (lead != PLANE_CRUSHED) {
        if (down) P_StepPlane(s, e->speed, e->floordest, -1, 0, -1);
        else P_StepPlane(s, e->speed, e->ceilingdest, -1, 1, 1);
    }
    // Tested only after the second plane has had its step. Both have the same way to go at the
    // same speed, so the leader's arrival stands for both.
    if (lead != PLANE_ARRIVED) return;
    S_StopSoundSequence(&s->soundorg);
    P_EndMover(t, s);
}

//
// Pillars: floor and ceiling meet, or part.
//
int P_StartPillar(int kind, int tag, Fixed speed, Fixed floordist, Fixed ceilingdist, int crush) {
    int started = 0;
    for (int i = -1; (i = P_NextMoverSector(tag, nullptr, i)) >= 0;) {
        Sector *s = &sectors[i];
        if (s->floordata || s->ceilingdata) continue;
        int64_t floor = s->floorheight, ceiling = s->ceilingheight, fdest, cdest;
        bool meet = floor == ceiling;
        if (kind == PILLAR_OPEN) {
            if (!meet) continue;
            // A distance of 0 means no fixed distance: the floor opens to the lowest and the
            // ceiling to the highest neighbouring height.
            fdest = floordist ? floor - floordist : P_FindLowestFloor(s);
            cdest = ceilingdist ? ceiling + ceilingdist : P_FindHighestCeiling(s);
        } else if (kind == PILLAR_BUILD) {
            if (meet) continue;
            // Without a distance they meet halfway, at 64 for floor 0 and ceiling 128; with one,
            // at that height above the floor.
            fdest = cdest = floordist ? floor + floordist : floor + (ceiling - floor) / 2;
        } else {
            continue;
        }
        // The longer way at the given speed, the other in proportion, so both arrive together.
        int64_t fway = std::abs(fdest - floor), cway = std::abs(cdest - ceiling);
        // For floor 0, ceiling 128 and a meeting height of 32 the ways are 32 and 96; at speed 3
        // the floor gets 1 and the ceiling 3. If neither plane has any way to go, the plain speed
        // is used to avoid dividing by 0.
        int64_t longer = std::max(fway, cway);
        Pillar *p = (Pillar *)P_NewMoverThinker(sizeof(Pillar), P_PillarThinker);
        s->floordata = s->ceilingdata = p;
        p->sector = i;
        p->kind = kind;
        p->floorspeed = longer ? P_ClampHeight(speed * fway / longer) : speed;
        p->ceilingspeed = longer ? P_ClampHeight(speed * cway / longer) : speed;
        p->floordest = P_ClampHeight(fdest);
        p->ceilingdest = P_ClampHeight(cdest);
        p->crush = crush;
        P_StartMoverSound(s, 0, "Floor");
        started = 1;
    }
    return started;
}

void P_PillarThinker(Thinker *t) {
    Pillar *p = (Pillar *)t;
    Sector *s = &sectors[p->sector];
    int way = p->kind == PILLAR_OPEN ? -1 : 1;
    int f = P_StepPlane(s, p->floorspeed, p->floordest, p->crush, 0, way);
    int c = P_StepPlane(s, p->ceilingspeed, p->ceilingdest, p->crush, 1, -way);
    // Both planes are stepped each tic, and the mover ends only in a tic where both report
    // arrival.
    if (f != PLANE_ARRIVED || c != PLANE_ARRIVED) return;
    S_StopSoundSequence(&s->soundorg);
    P_EndMover(t, s);
}

//
// Floor waggle: the floor bobs around its height with a scale that grows, holds and shrinks.
//
int P_StartFloorWaggle(int tag, int height, int speed, int offset, int timer) {
    int started = 0;
    for (int i = -1; (i = P_NextMoverSector(tag, nullptr, i)) >= 0;) {
        Sector *s = &sectors[i];
        if (s->floordata) continue;
        SurfaceWobble *w = (SurfaceWobble *)P_NewMoverThinker(sizeof(SurfaceWobble), P_WobbleThinker);
        s->floordata = w;
        w->sector = i;
        w->startheight = s->floorheight;
        // The upper 16 bits of the accumulator pick the entry of BobHeights, so offset counts
        // whole entries. A speed of 64, shifted by 10, moves on one entry per tic. The shifts are
        // done unsigned so that large or negative arguments wrap in a defined way.
        w->accumulator = (Fixed)((uint32_t)offset << 16);
        w->accstep = (Fixed)((uint32_t)speed << 10);
        int64_t target = (int64_t)height * 1024;
        // The divisor is about how many tics the scale takes to grow: height 255 gives 105 + 35 =
        // 140.
        int64_t divisor = (int64_t)height * 105 / 255 + 35;  // 0 for heights -85..-87
        w->targetscale = P_ClampHeight(target);
        w->scalestep = P_ClampHeight(target / (divisor ? divisor : 1));
        // The timer is turned into tics at 35 each. A timer of 0 becomes -1, which the steady
        // state never counts down, so the floor bobs without end.
        w->timer = timer ? (int32_t)std::clamp<int64_t>((int64_t)timer * 35, INT_MIN, INT_MAX) : -1;
        w->state = WOBBLE_GROWING;
        started = 1;
    }
    return started;
}

void P_WobbleThinker(Thinker *t) {
    SurfaceWobble *w = (SurfaceWobble *)t;
    Sector *s = &sectors[w->sector];
    switch (w->state) {
    case WOBBLE_GROWING:
        w->scale = P_ClampHeight((int64_t)w->scale + w->scalestep);
        if (w->scale >= w->targetscale) {
            w->scale = w->targetscale;
            w->state = WOBBLE_STEADY;
        }
        break;
    case WOBBLE_STEADY:
        if (w->timer > 0 && --w->timer == 0) w->state = WOBBLE_SHRINKING;
        break;
    case WOBBLE_SHRINKING:
        w->scale = P_ClampHeight((int64_t)w->scale - w->scalestep);
        if (w->scale <= 0) {
            // Restores the exact starting height and returns before the bob below, which would
            // move the floor again after its mover was retired.
            s->floorheight = w->startheight;
            P_SectorHeightChanged(s, 1);
            P_EndMover(t, s);
            return;
        }
        break;
    }
    // Wrapping is harmless: only six bits above the fraction choose the table entry, so the 64
    // entries simply repeat.
    w->accumulator = (Fixed)((uint32_t)w->accumulator + (uint32_t)w->accstep);
    // The height is worked out from startheight each tic, not from the current floor, so rounding
    // never adds up to a drift.
    s->floorheight =
        P_ClampHeight((int64_t)w->startheight + MulFixed(BobHeights[(w->accumulator >> 16) & 63], w->scale));
    P_SectorHeightChanged(s, 1);
}
