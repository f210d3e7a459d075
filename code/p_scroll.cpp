// p_scroll: scrollers, currents, friction zones and pushers, and their think functions.
#include "p_scroll.h"

#include "c_cvars.h"
#include "d_player.h"
#include "m_fixed.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_sight.h"
#include "p_spec.h"
#include "p_user.h"

// Turns line specials and sector types into lasting effects on a level: moving textures, floors
// that carry things, slippery or sticky ground, wind, currents and point sources. The P_Make
// functions read the lines and either create thinkers or, for friction, write values straight into
// the sectors. Afterwards P_ScrollerThinker shifts offsets or adds speed to things, and
// P_PusherThinker adds speed to players. Both find their target by an index into the sides or
// sectors, and they check that index before they use it.
static_assert(MT_POINTPUSHER == 161 && MT_POINTPULLER == 162, "the rows of point sources");

// Bit of a sector's special that P_PusherThinker requires before it pushes.
#define SECF_PUSH 0x1000

static CVar *cv_pushers;

// Offsets and speeds wrap as 32-bit numbers do.
static Fixed P_AddWrapped(Fixed a, Fixed b) { return (Fixed)((uint32_t)a + (uint32_t)b); }

//
// Scrollers.
//
static void P_SpawnScroller(int kind, Fixed dx, Fixed dy, int control, int affectee, bool accel) {
    // The kind decides what affectee counts, sides or sectors. An index outside that table, such
    // as -1 for a missing side, creates no scroller.
    int limit = kind == SCROLL_SIDE ? numsides : numsectors;
    if (affectee < 0 || affectee >= limit) return;
    Scroller *s = (Scroller *)P_NewMoverThinker(sizeof(Scroller), P_ScrollerThinker);
    s->kind = kind;
    s->dx = dx;
    s->dy = dy;
    s->affectee = affectee;
    s->control = control;
    s->accel = accel;
    // The starting height is recorded so that the first run reacts only to movement since then,
    // not to the whole height of the control sector.
    if (control >= 0)
        s->lastheight = P_AddWrapped(sectors[control].floorheight, sectors[control].ceilingheight);
}

// Below the water of transferred heights, or without such water never.
static bool P_UnderWater(const Sector *sec, const Actor *thing) {
    if (sec->heightsec < 0 || sec->heightsec >= numsectors) return false;
    Fixed water = sectors[sec->heightsec].floorheight;
    // Water at or below the sector's own floor does not count.
    return water > sec->floorheight && thing->z < water;
}

// Things resting on the floor or in the water of the sector move with the conveyor.
static void P_CarryThings(Sector *sec, Fixed dx, Fixed dy) {
    for (SectorNode *n = sec->touching_thinglist; n; n = n->snext) {
        Actor *thing = n->actor;
        if (!thing || (thing->flags & MF_NOCLIP)) continue;
        // Things in the air or without gravity are passed over unless they are under water, where
        // the current takes them as well.
        if (((thing->flags & MF_NOGRAVITY) || thing->z > thing->floorbelow) && !P_UnderWater(sec, thing))
            continue;
        // This adds to the speed and does not set it, so a thing listed in two carrying sectors
        // receives both pushes.
        thing->velx = P_AddWrapped(thing->velx, dx);
        thing->vely = P_AddWrapped(thing->vely, dy);
    }
}

void P_ScrollerThinker(Thinker *t) {
    Scroller *s = (Scroller *)t;
    Fixed dx = s->dx, dy = s->dy;
    // With a control sector, the rate is multiplied by how far its floor and ceiling together
    // moved since the last run. A rate of 0.5 and a floor that rose 8 units give a scroll of 4,
    // and a sector at rest gives 0.
    if (s->control >= 0 && s->control < numsectors) {
        const Sector *c = &sectors[s->control];
        Fixed height = P_AddWrapped(c->floorheight, c->ceilingheight);
        Fixed delta = (Fixed)((uint32_t)height - (uint32_t)s->lastheight);
        s->lastheight = height;
        dx = MulFixed(dx, delta);
        dy = MulFixed(dy, delta);
    }
    // An accelerating scroller adds each change to a kept speed, so it goes on scrolling after the
    // control sector has stopped, until an opposite movement cancels it.
    if (s->accel) {
        dx = s->vdx = P_AddWrapped(s->vdx, dx);
        dy = s->vdy = P_AddWrapped(s->vdy, dy);
    }
    if (!dx && !dy) return;
    int limit = s->kind == SCROLL_SIDE ? numsides : numsectors;
    if (s->affectee < 0 || s->affectee >= limit) return;
    switch (s->kind) {
    case SCROLL_SIDE: {
        Side *side = &sides[s->affectee];
        side->textureoffset = P_AddWrapped(side->textureoffset, dx);
        side->rowoffset = P_AddWrapped(side->rowoffset, dy);
        break;
    }
    case SCROLL_FLOOR: {
        Sector *sec = &sectors[s->affectee];
        sec->floor_xoffs = P_AddWrapped(sec->floor_xoffs, dx);
        sec->floor_yoffs = P_AddWrapped(sec->floor_yoffs, dy);
        break;
    }
    case SCROLL_CEILING: {
        Sector *sec = &sectors[s->affectee];
        sec->ceiling_xoffs = P_AddWrapped(sec->ceiling_xoffs, dx);
        sec->ceiling_yoffs = P_AddWrapped(sec->ceiling_yoffs, dy);
        break;
    }
    case SCROLL_CARRY: P_CarryThings(&sectors[s->affectee], dx, dy); break;
    default: break;
    }
}

// clang-format off
// Direction of the current types 201..224, three strengths per direction.
static const int8_t currentdirections[8][2] = {
    {0, 1}, {-1, 0}, {0, -1}, {1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1},
};
// clang-format on

void P_MakeCurrents(Sector *sector, int type) {
    if (type < 201 || type > 224) return;
    // Type 205 is 4 past 201: 4 % 3 = 1 gives strength 2, and 4 / 3 = 1 picks the direction (-1,
    // 0). The result is dx = -2 << 15, one unit a tic.
    int strength = 1 << ((type - 201) % 3);
    Fixed dx = currentdirections[(type - 201) / 3][0] * strength << 15;
    Fixed dy = currentdirections[(type - 201) / 3][1] * strength << 15;
    int s = (int)(sector - sectors);
    P_SpawnScroller(SCROLL_FLOOR, dx, dy, -1, s, false);
    // The x sign is turned because a floor's x offset runs against the apparent movement of its
    // texture. Type 205 shifts the floor by -1 and adds 0x3000, or 0.1875 units, to a thing's x
    // speed.
    P_SpawnScroller(SCROLL_CARRY, MulFixed(-dx, 0x3000), MulFixed(dy, 0x3000), -1, s, false);
}

// The scroll (dx, dy) of a line turned into the direction of another line.
static void P_ScrollAlong(const Line *l, Fixed dx, Fixed dy, int control, bool accel) {
    // Splits the scroll into a part along the line, u, and a part across it, v. A scroll of (4, 0)
    // on a line running along x gives u = 4 and v = 0; on a line running along y it gives u = 0
    // and v = 4. The sums are made in 64 bits and clamped before the division.
    Fixed len = M_LengthOfDelta(l->dx, l->dy);
    Fixed u = DivFixed(M_ClampFixed((int64_t)MulFixed(dx, l->dx) + MulFixed(dy, l->dy)), len);
    Fixed v = DivFixed(M_ClampFixed((int64_t)MulFixed(dx, l->dy) - MulFixed(dy, l->dx)), len);
    P_SpawnScroller(SCROLL_SIDE, M_ClampFixed(-(int64_t)u), M_ClampFixed(-(int64_t)v), control, l->sidenum[0],
                    accel);
}

static void P_LineScrollers(Line *l, int special) {
    int a0 = l->args[0], a1 = l->args[1], a2 = l->args[2], a3 = l->args[3], a4 = l->args[4];
    int front = l->sidenum[0];
    int control = -1;
    bool accel = false;
    Fixed dx = 0, dy = 0;
    if (special >= 222 && special <= 224) {
        // Either of the two low bits of a1 ties the scroll to the line's own front sector; bit 2
        // also makes it accelerate.
        if ((a1 & 3) && l->frontsector) {
            control = (int)(l->frontsector - sectors);
            accel = (a1 & 2) != 0;
        }
        if (special == 222 || (a1 & 4)) {
            // The line itself gives direction and speed: 32 units of length make 1 unit a tic.
            dx = l->dx >> 5;
            dy = l->dy >> 5;
        } else {
            // Here 128 stands for no movement and each step is 1/32 unit, so a3 = 160 gives (160 -
            // 128) << 11, exactly 1 unit a tic.
            dx = (Fixed)((uint32_t)(a3 - 128) << 11);
            dy = (Fixed)((uint32_t)(a4 - 128) << 11);
        }
    }
    // Speeds count in 1/64 unit a tic, so 64 moves the texture by one unit.
    Fixed speed = (Fixed)((uint32_t)a0 << 10);
    switch (special) {
    case 100: P_SpawnScroller(SCROLL_SIDE, speed, 0, -1, front, false); break;
    case 101: P_SpawnScroller(SCROLL_SIDE, -speed, 0, -1, front, false); break;
    case 102: P_SpawnScroller(SCROLL_SIDE, 0, speed, -1, front, false); break;
    case 103: P_SpawnScroller(SCROLL_SIDE, 0, -speed, -1, front, false); break;
    case 221:
        // Opposite arguments cancel, leaving a1 - a2 across and a4 - a3 upwards or downwards. A
        // line with a nonzero a0 gets no scroller.
        if (a0 == 0)
            P_SpawnScroller(SCROLL_SIDE, (Fixed)((uint32_t)(a1 - a2) << 10),
                            (Fixed)((uint32_t)(a4 - a3) << 10), -1, front, false);
        break;
    case 222:
        for (int i = P_NextLineByIdent(a0, -1); i >= 0; i = P_NextLineByIdent(a0, i))
            if (&lines[i] != l) P_ScrollAlong(&lines[i], dx, dy, control, accel);
        break;
    case 223:
        for (int s = P_NextTaggedSector(a0, -1); s >= 0; s = P_NextTaggedSector(a0, s)) {
            // An a2 of 0 scrolls the texture only, 1 carries things only, and 2 or more does both.
            // As with the currents, x is negated for the texture but not for the things.
            if (a2 != 1) P_SpawnScroller(SCROLL_FLOOR, M_ClampFixed(-(int64_t)dx), dy, control, s, accel);
            if (a2 >= 1)
                P_SpawnScroller(SCROLL_CARRY, MulFixed(dx, 0x1800), MulFixed(dy, 0x1800), control, s, accel);
        }
        break;
    case 224:
        for (int s = P_NextTaggedSector(a0, -1); s >= 0; s = P_NextTaggedSector(a0, s))
            P_SpawnScroller(SCROLL_CEILING, M_ClampFixed(-(int64_t)dx), dy, control, s, accel);
        break;
    case 225:
        // The side's own offsets serve as its speed. The index is checked here because
        // sides[front] is read before P_SpawnScroller can reject it.
        if (front >= 0 && front < numsides)
            P_SpawnScroller(SCROLL_SIDE, M_ClampFixed(-(int64_t)sides[front].textureoffset),
                            sides[front].rowoffset, -1, front, false);
        break;
    default: break;
    }
}

// Each line's special is 0 while it is examined; the scroller specials stay 0.
void P_MakeScrollers() {
    for (int i = 0; i < numlines; i++) {
        Line *l = &lines[i];
        int special = l->special;
        l->special = 0;
        P_LineScrollers(l, special);
        // Specials that P_LineScrollers does not handle are put back for the code that needs them.
        if (!((special >= 100 && special <= 103) || (special >= 221 && special <= 225)))
            l->special = (byte)special;
    }
}

//
// Friction.
//
void P_MakeFrictionZones() {
    for (int i = 0; i < numsectors; i++) {
        // All sectors get the defaults first, so those without a friction line end up normal.
        // Where two lines name the same tag, the later one wins.
        sectors[i].friction = DEFAULTFRICTION;
        sectors[i].movefactor = DEFAULTMOVEFACTOR;
    }
    for (int i = 0; i < numlines; i++) {
        const Line *l = &lines[i];
        if (l->special != 219) continue;
        // With no amount given, the line's length in units is used, and both are held to 200.
        int amount = l->args[1] ? l->args[1] : P_ApproxDist(l->dx, l->dy) >> FRACBITS;
        if (amount > 200) amount = 200;
        // An amount of 200 gives 200 * 7864 / 128 + 0xd000 = 65535, just under FRACUNIT, where
        // almost no speed would be lost.
        int friction = amount * 7864 / 128 + 0xd000;
        if (friction > FRACUNIT) friction = FRACUNIT;
        if (friction < 0) friction = 0;
        int movefactor = friction > DEFAULTFRICTION ? ((0x10092 - friction) * 1024) / 4352 + 568
                                                    : ((friction - 0xdb34) * 10) / 128;
        // Keeps movement possible on sticky ground: a friction of 56319, from an amount of 50,
        // gives (56319 - 56116) * 10 / 128 = 15, which becomes 32.
        if (movefactor < 32) movefactor = 32;
        for (int s = P_NextTaggedSector(l->args[0], -1); s >= 0; s = P_NextTaggedSector(l->args[0], s)) {
            sectors[s].friction = friction;
            sectors[s].movefactor = movefactor;
        }
    }
}

//
// Pushers.
//
static Pusher *P_SpawnPusher(int kind, int affectee, int x, int y, int magnitude) {
    Pusher *p = (Pusher *)P_NewMoverThinker(sizeof(Pusher), P_PusherThinker);
    p->kind = kind;
    p->affectee = affectee;
    p->xmagnitude = x;
    p->ymagnitude = y;
    p->magnitude = magnitude;
    return p;
}

// The strength of a pusher line: a magnitude and byte angle, or with a3 the line's own vector.
static void P_PushVector(const Line *l, int magnitude, int byteangle, int *x, int *y, int *m) {
    // With a3 set, direction and strength come from the line in whole units, and the magnitude and
    // angle passed in are ignored.
    if (l->args[3]) {
        *x = l->dx >> FRACBITS;
        *y = l->dy >> FRACBITS;
        *m = P_ApproxDist(*x, *y);
        return;
    }
    // A byte covers the full circle, so 64 is a quarter turn and puts nearly the whole magnitude
    // into y. The uint8_t cast wraps larger values.
    unsigned f = ((Angle)(uint8_t)byteangle << 24) >> ANGLETOFINESHIFT;
    *x = (int)(((int64_t)magnitude * CosineTable[f]) >> FRACBITS);
    *y = (int)(((int64_t)magnitude * SineTable[f]) >> FRACBITS);
    *m = magnitude;
}

static void P_SpawnPointPusher(const Line *l, Actor *source, int sector) {
    int x = 0, y = 0, m = l->args[2];
    if (l->args[3]) P_PushVector(l, 0, 0, &x, &y, &m);
    Pusher *p = P_SpawnPusher(PUSH_POINT, sector, x, y, m);
    p->source = source;
    // The reach is 2 units per step of magnitude, the distance at which the push in
    // P_PushFromPoint falls to 0: a magnitude of 100 reaches 200 units.
    p->radius = M_ClampFixed((int64_t)m << 17);
    // The place is copied once, so the reach stays centred here even if the source moves.
    p->x = source->x;
    p->y = source->y;
}

static bool P_IsPointSource(const Actor *a) { return a->type == MT_POINTPUSHER || a->type == MT_POINTPULLER; }

// The point source in a sector that its chain would list first, the one placed last. Sources keep
// out of the sectors' thing chains, so the thinkers are searched for them.
static Actor *P_PointSourceIn(const Sector *sec) {
    Actor *found = nullptr;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        // The thinker must be known to be an actor before the cast, since the list also holds
        // scrollers and pushers.
        if (!P_ThinkerIsActor(t) || P_ActorRemoved((Actor *)t)) continue;
        Actor *a = (Actor *)t;
        if (P_IsPointSource(a) && a->subsector && a->subsector->sector == sec) found = a;
    }
    return found;
}

// A point source that is freed stops its pusher.
static void P_ForgetPushSource(Actor *gone) {
    // Leaves early for ordinary things, which saves a walk through the whole thinker list each
    // time one is freed.
    if (!P_IsPointSource(gone)) return;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (t->function == P_PusherThinker && ((Pusher *)t)->source == gone) ((Pusher *)t)->source = nullptr;
}

void P_MakePushers() {
    P_AddReferenceSweeper(P_ForgetPushSource);
    for (int i = 0; i < numlines; i++) {
        const Line *l = &lines[i];
        int a0 = l->args[0], a1 = l->args[1];
        switch (l->special) {
        // Wind and current are set up alike; only the kind differs, and P_PushShare uses it to
        // decide who is pushed.
        case 218:
        case 220: {
            int x, y, m;
            P_PushVector(l, a1, l->args[2], &x, &y, &m);
            for (int s = P_NextTaggedSector(a0, -1); s >= 0; s = P_NextTaggedSector(a0, s))
                P_SpawnPusher(l->special == 218 ? PUSH_WIND : PUSH_CURRENT, s, x, y, m);
            break;
        }
        case 227:
            if (a0) {
                for (int s = P_NextTaggedSector(a0, -1); s >= 0; s = P_NextTaggedSector(a0, s)) {
                    // A tagged sector offers a single source. If a1 names another identifier, that
                    // sector gets no pusher.
                    Actor *a = P_PointSourceIn(&sectors[s]);
                    if (a && (a1 == 0 || a->thingid == a1)) P_SpawnPointPusher(l, a, s);
                }
            } else {
                // Without a tag, every point source with the identifier a1 gets a pusher for the
                // sector it stands in.
                for (Actor *a = P_FindByTID(nullptr, a1); a; a = P_FindByTID(a, a1))
                    if (P_IsPointSource(a)) P_SpawnPointPusher(l, a, (int)(a->subsector->sector - sectors));
            }
            break;
        default: break;
        }
    }
}

static bool P_Pushable(const Actor *thing) {
    // Only players are pushed, and neither flying ones nor those that pass through walls.
    return thing->player && !(thing->flags & (MF_NOCLIP | MF_NOGRAVITY));
}

// Hands the current pusher to P_PushFromPoint, whose only parameter is the thing; it must be set
// before each box search.
static Pusher *pointpusher;

static bool P_PushFromPoint(Actor *thing) {
    const Pusher *p = pointpusher;
    Actor *source = p->source;
    // Every path returns true so that the search goes on to the other things in the box.
    if (!P_Pushable(thing)) return true;
    Fixed dist = P_ApproxDist((Fixed)((uint32_t)thing->x - (uint32_t)p->x),
                              (Fixed)((uint32_t)thing->y - (uint32_t)p->y));
    // The push fades evenly with distance, as dist >> 17 is half the distance in units. A
    // magnitude of 100 at 100 units gives (100 - 50) * 256 = 12800, about 0.2 units a tic.
    int64_t speed = ((int64_t)p->magnitude - (dist >> 17)) * 256;
    if (speed <= 0 || !P_CanSee(thing, source, true)) return true;
    Angle angle = M_AngleBetween(thing->x, thing->y, source->x, source->y);
    // The angle points at the source, which pulls; half a turn more makes it push away.
    if (source->type == MT_POINTPUSHER) angle += 0x80000000u;
    Fixed s = M_ClampFixed(speed);
    thing->velx = P_AddWrapped(thing->velx, MulFixed(s, CosineTable[angle >> ANGLETOFINESHIFT]));
    thing->vely = P_AddWrapped(thing->vely, MulFixed(s, SineTable[angle >> ANGLETOFINESHIFT]));
    return true;
}

// Wind is full above the ground (or the water) and half near it; a current pushes only what is on
// the ground or in the water.
static int P_PushShare(const Pusher *p, const Sector *sec, const Actor *thing) {
    enum { NONE, HALF, FULL };
    bool transferred = sec->heightsec >= 0 && sec->heightsec < numsectors;
    Fixed water = transferred ? sectors[sec->heightsec].floorheight : 0;
    if (p->kind == PUSH_WIND) {
        if (!transferred) return thing->z > thing->floorbelow ? FULL : HALF;
        if (thing->z > water) return FULL;
        // The feet are at or below the surface here. Wading players still feel half the wind, but
        // once their eyes are under water they feel none.
        return P_PlayerEyeZ(thing->player) < water ? NONE : HALF;
    }
    if (!transferred) return thing->z > thing->floorbelow ? NONE : FULL;
    return thing->z > water ? NONE : FULL;
}

void P_PusherThinker(Thinker *t) {
    Pusher *p = (Pusher *)t;
    if (!C_CachedValue(&cv_pushers, "var_pushers", 1)) return;
    if (p->affectee < 0 || p->affectee >= numsectors) return;
    Sector *sec = &sectors[p->affectee];
    // The bit is read on each run, so a sector that loses it stops pushing at once.
    if (!(sec->special & SECF_PUSH)) return;
    if (p->kind == PUSH_POINT) {
        if (!p->source) return;
        Fixed box[4];
        // The sums are made in 64 bits and clamped, so a source near the edge of the map range
        // cannot wrap its box to the far side.
        box[BOXTOP] = M_ClampFixed((int64_t)p->y + p->radius);
        box[BOXBOTTOM] = M_ClampFixed((int64_t)p->y - p->radius);
        box[BOXRIGHT] = M_ClampFixed((int64_t)p->x + p->radius);
        box[BOXLEFT] = M_ClampFixed((int64_t)p->x - p->radius);
        pointpusher = p;
        P_ForBoxThings(box, BLOCKMARGIN, P_PushFromPoint);
        return;
    }
    for (SectorNode *n = sec->touching_thinglist; n; n = n->snext) {
        Actor *thing = n->actor;
        if (!thing || !P_Pushable(thing)) continue;
        int share = P_PushShare(p, sec, thing);
        if (!share) continue;
        // A share of 1 is the half push, made by shifting the magnitudes once.
        int shift = share == 1 ? 1 : 0;
        // Each step of magnitude is 512 / 65536, or 1/128 unit a tic: 64 adds 0.5, or 0.25 at half
        // share.
        thing->velx = P_AddWrapped(thing->velx, (Fixed)((uint32_t)(p->xmagnitude >> shift) * 512));
        thing->vely = P_AddWrapped(thing->vely, (Fixed)((uint32_t)(p->ymagnitude >> shift) * 512));
    }
}

// Drops the kept setting pointer and the last pusher used, so neither is carried past the reset.
void P_ResetScrollers() {
    cv_pushers = nullptr;
    pointpusher = nullptr;
}
