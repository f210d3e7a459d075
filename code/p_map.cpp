// p_map: where an object may stand and its moves there: the position check, moves with step-up,
// drop-off and line crossing, teleport moves, standing on objects, sliding and wall bounce, height
// refitting and crushing when sectors move, friction.
#include "p_map.h"

#include "c_console.h"
#include "c_cvars.h"
#include "d_player.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_fixed.h"
#include "m_random.h"
#include "p_effect.h"
#include "p_inter.h"
#include "p_maputl.h"
#include "p_spec.h"
#include "p_trace.h"
#include "s_sound.h"

#define ML_BLOCKEVERYTHING 0x8000
#define SECF_FRICTION 0x800

bool MonstersInfight;

// Results of the latest check, shared by the whole module. Each new check overwrites them,
// including one started by a special in the middle of a move, so a caller must read or copy them
// before running anything that can check again.
PlaceCheckState PlaceCheck;
// The highest floor, the lowest ceiling and the lowest neighbouring floor under the box. They
// start from the sector at the centre and are narrowed by each line the box touches.
Fixed PlaceFloorZ, PlaceCeilingZ, PlaceDropoffZ;
Line *CeilingLimitLine, *StopperLine;
Actor *StopperActor, *ThingBelow;
bool FloatFits;

// Used as a stack: the current check owns the entries from CrossedFirst up to CrossedCount, and
// anything below CrossedFirst belongs to an outer walk still in progress.
Line **CrossedSpecials;
int CrossedFirst, CrossedCount, CrossedCapacity;

// True when the last check failed at the object scan rather than at a line.
static bool blockedbything;

static Actor *slidemover;  // of the last slide or bounce

static CVar *cv_varfriction, *cv_bloodtype;

static bool P_VariableFriction() { return C_CachedValue(&cv_varfriction, "var_friction", 1) != 0; }

// Subtracts in 64 bits and saturates at INT32_MAX. Two points at opposite ends of the range,
// 4294967294 apart, would wrap to a distance of 2 in 32 bits and seem to touch.
static Fixed P_AbsDelta(Fixed a, Fixed b) {
    int64_t d = (int64_t)a - b;
    return (Fixed)(d < 0 ? (-d > INT32_MAX ? INT32_MAX : -d) : (d > INT32_MAX ? INT32_MAX : d));
}

// True when the two objects' boxes overlap with the first at (x, y).
static bool P_Touching(const Actor *a, Fixed x, Fixed y, const Actor *thing) {
    // The comparison is strict, so boxes that only share an edge do not touch: radii of 16 and 20
    // overlap at a distance of 35 but not at 36.
    int64_t reach = (int64_t)a->radius + thing->radius;
    return P_AbsDelta(x, thing->x) < reach && P_AbsDelta(y, thing->y) < reach;
}

static void P_AddCrossedSpecial(Line *line) {
    if (CrossedCount >= CrossedCapacity) {
        CrossedCapacity = CrossedCapacity ? CrossedCapacity * 2 : 8;
        CrossedSpecials = (Line **)M_Realloc(CrossedSpecials, CrossedCapacity * sizeof(Line *));
        C_Print(PRINT_HIGH, "MaxSpecialCross increased to %d\n", CrossedCapacity);
    }
    CrossedSpecials[CrossedCount++] = line;
}

// The results of the last check must not name an object after it is freed.
static void P_SweepCheckResults(Actor *gone) {
    if (PlaceCheck.actor == gone) PlaceCheck.actor = nullptr;
    if (StopperActor == gone) StopperActor = nullptr;
    if (ThingBelow == gone) ThingBelow = nullptr;
    if (slidemover == gone) slidemover = nullptr;
}

// A recoverable error may leave an outer move's crossings half walked; the next level starts
// with an empty list.
static void P_ResetCrossed() { CrossedFirst = CrossedCount = 0; }

static void P_SetCheck(Actor *actor, Fixed x, Fixed y) {
    // The hooks are registered on the first check only; the flag outlives levels, and P_ResetMoves
    // leaves it set.
    static bool swept;
    if (!swept) {
        P_AddReferenceSweeper(P_SweepCheckResults);
        P_AddLevelSweepHook(P_ResetCrossed);
        swept = true;
    }
    PlaceCheck.actor = actor;
    PlaceCheck.flags = actor->flags;
    PlaceCheck.x = x;
    PlaceCheck.y = y;
    PlaceCheck.box[BOXTOP] = y + actor->radius;
    PlaceCheck.box[BOXBOTTOM] = y - actor->radius;
    PlaceCheck.box[BOXRIGHT] = x + actor->radius;
    PlaceCheck.box[BOXLEFT] = x - actor->radius;
    Sector *sec = P_SubsectorAt(x, y)->sector;
    PlaceFloorZ = PlaceDropoffZ = sec->floorheight;
    PlaceCeilingZ = sec->ceilingheight;
    CeilingLimitLine = StopperLine = nullptr;
    StopperActor = nullptr;
    blockedbything = false;
    // Empties only this check's part of the list. Resetting to zero would wipe the lines an outer
    // walk has yet to visit.
    CrossedCount = CrossedFirst;
    TraversalCount++;
}

//
// The position check.
//
static void P_PushCheck(Line *line, int side, Actor *actor) {
    // At most one trigger goes off for a line: an actor with both flags counts as pushing, not as
    // an impact.
    if (!line->special) return;
    if (actor->moreflags & MF2_PUSHWALL) P_TriggerLine(line, actor, side, SPAC_PUSH);
    else if (actor->moreflags & MF2_IMPACT) P_TriggerLine(line, actor, side, SPAC_IMPACT);
}

static bool P_SameMissileKind(int a, int b) {
    // Besides equal types, the bruiser and the knight count as one kind in either order.
    if (a == b) return true;
    return (a == MT_BRUISER || a == MT_KNIGHT) && (b == MT_BRUISER || b == MT_KNIGHT);
}

// A random multiple from 1 to 8 of the base, so a base of 20 deals between 20 and 160 in steps of
// 20.
static int P_ImpactDamage(int base) { return (M_RandomByte(26) % 8 + 1) * base; }

// Callback of the object scan. Despite the name, true means carry on and false means the mover is
// blocked, which ends the scan and makes P_CheckPlace fail.
static bool P_ThingBlocksMove(Actor *thing) {
    Actor *mover = PlaceCheck.actor;
    if (thing == mover || !(thing->flags & (MF_SPECIAL | MF_SOLID | MF_SHOOTABLE))) return true;
    if (!P_Touching(mover, PlaceCheck.x, PlaceCheck.y, thing)) return true;
    // Set before the height and kind tests, so it may name an object that turned out not to block.
    // P_TryMoveTo therefore looks at it only after a failed object scan.
    StopperActor = thing;
    int64_t thingtop = (int64_t)thing->z + thing->height;
    if (mover->moreflags & MF2_PASSMOBJ) {
        // Feet exactly level with the top pass, but a head exactly level with the underside does
        // not: with a height of 56 at z 0, an object at z 56 still collides and one at 57 does
        // not.
        if (mover->z >= thingtop || (int64_t)mover->z + mover->height < thing->z) return true;
    }
    // A charge ends on whatever it touches here, solid or not: the damage is dealt first, then the
    // flag, the momentum and the state are reset. Without an info record the damage is zero.
    if (mover->flags & MF_SKULLFLY) {
        P_HurtActor(thing, mover, mover, P_ImpactDamage(mover->info ? mover->info->damage : 0), MOD_UNKNOWN);
        mover->flags &= ~MF_SKULLFLY;
        mover->velx = mover->vely = mover->velz = 0;
        P_SetActorState(mover, mover->info ? mover->info->spawnstate : 0);
        return false;
    }
    if (mover->flags & MF_MISSILE) {
        if (thing->moreflags & MF2_NONSHOOTABLE) return true;
        if (mover->z > thingtop || (int64_t)mover->z + mover->height < thing->z) return true;
        Actor *shooter = mover->target;  // null for a missile that has no shooter
        // A bouncing missile deals no damage at this point: it passes its shooter and non-solid
        // things and is merely stopped by other solid ones.
        if (mover->moreflags & MF2_FLOORBOUNCE) return thing == shooter || !(thing->flags & MF_SOLID);
        // A missile flies through its own shooter. On another monster of the shooter's kind it
        // stops without harm unless MonstersInfight is set, so a knight's shot does not hurt a
        // bruiser. Players are exempt, so one player's missile still hurts another.
        if (shooter && P_SameMissileKind(shooter->type, thing->type)) {
            if (thing == shooter) return true;
            if (!thing->player && !MonstersInfight) return false;
        }
        if (!(thing->flags & MF_SHOOTABLE)) return !(thing->flags & MF_SOLID);
        int means = mover->type == MT_ROCKET   ? MOD_ROCKET
                    : mover->type == MT_PLASMA ? MOD_PLASMARIFLE
                    : mover->type == MT_BFG    ? MOD_BFG_BOOM
                                               : MOD_UNKNOWN;
        P_HurtActor(thing, mover, shooter, P_ImpactDamage(mover->damage), means);
        return false;
    }
    // A quarter of the mover's momentum is added for each check that touches the thing, whether or
    // not the move then succeeds: a mover at 8 units per tic adds 2.
    if ((thing->moreflags & MF2_PUSHABLE) && !(mover->moreflags & MF2_CANNOTPUSH)) {
        thing->velx += mover->velx >> 2;
        thing->vely += mover->vely >> 2;
    }
    if (thing->flags & MF_SPECIAL) {
        // Read before the pickup, so the answer does not depend on what P_SpecialThing does to the
        // thing.
        bool solid = thing->flags & MF_SOLID;
        if (mover->flags & MF_PICKUP) P_SpecialThing(thing, mover);
        return !solid;
    }
    return !((thing->flags & MF_SOLID) && !(thing->flags & MF_NOCLIP) && (mover->flags & MF_SOLID));
}

// Callback of the line scan, with the same sense as the object one: true carries on, false blocks.
// Lines that do not block still narrow the opening and are collected if they have a special.
static bool P_LineBlocksMove(Line *line) {
    const Fixed *box = PlaceCheck.box;
    Actor *mover = PlaceCheck.actor;
    // A side other than -1 means the whole box lies on one side of the line, so an overlap of the
    // bounding boxes alone, common with diagonal lines, does not count.
    if (!P_BoxesOverlap(box, line->bbox) || P_BoxSideOfLine(box, line) != -1) return true;
    if (!line->backsector) {
        StopperLine = line;
        P_PushCheck(line, 0, mover);
        return false;
    }
    // Missiles ignore the plain and the monster blocking flags and are held only by
    // ML_BLOCKEVERYTHING. ML_BLOCKMONSTERS lets players through.
    if (!(mover->flags & MF_MISSILE) || (line->flags & ML_BLOCKEVERYTHING)) {
        if ((line->flags & (ML_BLOCKING | ML_BLOCKEVERYTHING)) ||
            ((line->flags & ML_BLOCKMONSTERS) && !mover->player)) {
            StopperLine = line;
            P_PushCheck(line, 0, mover);
            return false;
        }
    }
    LineGap gap = P_LineGap(line);
    // Each line can only tighten the result: openings starting at floors 0, 16 and 24 leave
    // PlaceFloorZ at 24 if the centre sector is no higher. StopperLine then names the last line
    // that narrowed the space, even though the check may succeed.
    if (gap.top < PlaceCeilingZ) {
        PlaceCeilingZ = gap.top;
        CeilingLimitLine = StopperLine = line;
    }
    if (gap.bottom > PlaceFloorZ) {
        PlaceFloorZ = gap.bottom;
        StopperLine = line;
    }
    if (gap.lowfloor < PlaceDropoffZ) PlaceDropoffZ = gap.lowfloor;
    // The box touches the line, but whether the actor really crosses it is settled only after the
    // move, in P_WalkCrossedLines.
    if (line->special) P_AddCrossedSpecial(line);
    return true;
}

static bool P_CheckLines() { return P_ForBoxLines(PlaceCheck.box, 0, P_LineBlocksMove); }

// Objects are scanned before lines, so after an object blocks, the heights are still those of the
// centre sector. An actor with MF_NOCLIP skips both scans, except that a charging one still meets
// objects.
bool P_CheckPlace(Actor *actor, Fixed x, Fixed y) {
    P_SetCheck(actor, x, y);
    uint32_t flags = actor->flags;
    if ((flags & MF_NOCLIP) && !(flags & MF_SKULLFLY)) return true;
    if (!P_ForBoxThings(PlaceCheck.box, BLOCKMARGIN, P_ThingBlocksMove)) {
        blockedbything = true;
        return false;
    }
    if (flags & MF_NOCLIP) return true;
    return P_CheckLines();
}

//
// Moves.
//

// Walks the crossed lines of the last check from last to first. A special fired here may run
// checks of its own (a teleport moves the object); those start after this list, and the array
// is read by index because it may grow under the walk.
static void P_WalkCrossedLines(Actor *actor, bool crossed, Fixed oldx, Fixed oldy) {
    int first = CrossedFirst, end = CrossedCount;
    // Checks started by a special now begin at the end of this list. With entries 0 to 2 pending,
    // a nested check empties itself to a count of 3 and writes from index 3 on.
    CrossedFirst = end;
    for (int i = end - 1; i >= first; i--) {
        Line *line = CrossedSpecials[i];
        // After a blocked move the actor is still at its old place, so its present side is the one
        // it pushes from.
        if (!crossed) {
            P_PushCheck(line, P_LineSide(actor->x, actor->y, line), actor);
            continue;
        }
        if (!line->special) continue;
        int oldside = P_LineSide(oldx, oldy, line);
        // The centre must have changed sides; a box that only brushes the line sets nothing off.
        // The position is read afresh for each line, as an earlier special may have moved the
        // actor.
        if (P_LineSide(actor->x, actor->y, line) == oldside) continue;
        if (actor->player) P_TriggerLine(line, actor, oldside, SPAC_CROSS);
        else if (actor->moreflags & MF2_MCROSS) P_TriggerLine(line, actor, oldside, SPAC_MCROSS);
        else if (actor->moreflags & MF2_PCROSS) P_TriggerLine(line, actor, oldside, SPAC_PCROSS);
        else if (line->special == 70 || line->special == 71 || line->special == 215)
            P_TriggerLine(line, actor, oldside, SPAC_MCROSS);
    }
    // Gives the list back to the enclosing walk, if there is one, in the state this walk found it.
    CrossedFirst = first;
    CrossedCount = end;
}

// Checks the target, then the heights, and only then moves the actor. Most refusals go through the
// blocked label so that the touched lines can be pushed; two return directly and push nothing.
bool P_TryMoveTo(Actor *actor, Fixed x, Fixed y, bool dropoff) {
    FloatFits = false;
    // Taken before the check, which can itself change things through damage and pickups. Actors
    // with MF_NOCLIP or MF_TELEPORT neither push nor cross lines.
    bool pushes = !(actor->flags & (MF_NOCLIP | MF_TELEPORT));
    if (!P_CheckPlace(actor, x, y)) {
        // A player may step onto a monster or other non-player object in the way.
        Actor *blocker = StopperActor;
        if (!blockedbything || !blocker || blocker->player || !actor->player) goto blocked;
        int64_t top = (int64_t)blocker->z + blocker->height;
        // The blocker's top must be within a step of the player's feet, and the player must fit
        // above it, both under the ceiling of the blocker's sector and under the ceiling at the
        // target.
        if (top - actor->z > STEPHEIGHT || blocker->subsector->sector->ceilingheight - top < actor->height ||
            PlaceCeilingZ - top < actor->height)
            goto blocked;
        if (!(actor->moreflags & MF2_PASSMOBJ)) return false;
        // The object scan stopped at the blocker; the lines still have their say.
        if (!P_CheckLines()) goto blocked;
    }
    if (!(actor->flags & MF_NOCLIP)) {
        if ((int64_t)PlaceCeilingZ - PlaceFloorZ < actor->height) goto blocked;
        // Set before the tests that depend on the actor's z, so it can be true for a failed move:
        // the opening is tall enough, but the actor is at the wrong height for it.
        FloatFits = true;
        if (!(actor->flags & MF_TELEPORT) && !(actor->moreflags & MF2_FLY) &&
            (int64_t)PlaceCeilingZ - actor->z < actor->height)
            goto blocked;
        // A flyer that would hit an edge is refused, but gets 8 units per tic of vertical speed
        // towards the opening, down from a low ceiling or up over a tall step.
        if (actor->moreflags & MF2_FLY) {
            if ((int64_t)actor->z + actor->height > PlaceCeilingZ) {
                actor->velz = -8 * FRACUNIT;
                goto blocked;
            }
            if (actor->z < PlaceFloorZ && (int64_t)PlaceFloorZ - PlaceDropoffZ > STEPHEIGHT) {
                actor->velz = 8 * FRACUNIT;
                goto blocked;
            }
        }
        if (!(actor->flags & MF_TELEPORT)) {
            // A floor exactly STEPHEIGHT above the feet can still be climbed; anything higher
            // blocks.
            if ((int64_t)PlaceFloorZ - actor->z > STEPHEIGHT) goto blocked;
            // Refuses to let the actor hang over a drop deeper than STEPHEIGHT. The caller,
            // MF_DROPOFF or MF_FLOAT can waive this.
            if (!dropoff && !(actor->flags & (MF_DROPOFF | MF_FLOAT)) &&
                (int64_t)PlaceFloorZ - PlaceDropoffZ > STEPHEIGHT)
                return false;
        }
    }
    {
        Fixed oldx = actor->x, oldy = actor->y;
        // The actor is unlinked at its old position and linked at the new one, so x and y must
        // change only between the two calls. Its z stays as it was, even on a step up.
        P_UnlinkActor(actor);
        actor->floorbelow = PlaceFloorZ;
        actor->ceilingabove = PlaceCeilingZ;
        actor->x = x;
        actor->y = y;
        P_LinkActor(actor);
        // Comes last, with the actor fully linked, because a special may move it again. Afterwards
        // the check results may belong to that later move.
        if (pushes) P_WalkCrossedLines(actor, true, oldx, oldy);
    }
    return true;

blocked:
    if (pushes) P_WalkCrossedLines(actor, false, 0, 0);
    return false;
}

//
// Teleport moves.
//
static Fixed teleportz;
static bool telefragallowed;

// Callback of the teleport scan: false refuses the teleport at the first shootable thing in the
// way. Where telefragging is allowed, that thing takes 10000 damage instead and the scan goes on.
static bool P_TelefragOne(Actor *thing) {
    Actor *mover = PlaceCheck.actor;
    if (!(thing->flags & MF_SHOOTABLE) || thing == mover) return true;
    if (!P_Touching(mover, PlaceCheck.x, PlaceCheck.y, thing)) return true;
    if ((int64_t)thing->z + thing->height < teleportz || (int64_t)teleportz + mover->height < thing->z)
        return true;
    if (!telefragallowed) return false;
    P_HurtActor(thing, mover, mover, 10000, MOD_TELEFRAG);
    return true;
}

bool P_TeleportTo(Actor *actor, Fixed x, Fixed y, Fixed z, bool telefrag) {
    // Lines are not scanned here, so floor and ceiling come from the sector at the target point
    // alone, and no special is crossed.
    P_SetCheck(actor, x, y);
    teleportz = z;
    telefragallowed = actor->player || (MapSettings.flags & 0x400) || telefrag;
    // A refusal comes before the actor is unlinked, so it stays linked at its old place.
    if (!P_ForBoxThings(PlaceCheck.box, BLOCKMARGIN, P_TelefragOne)) return false;
    P_UnlinkActor(actor);
    actor->floorbelow = PlaceFloorZ;
    actor->ceilingabove = PlaceCeilingZ;
    actor->x = x;
    actor->y = y;
    actor->z = z;
    P_LinkActor(actor);
    return true;
}

//
// Standing on objects.
//
// The vertical move of one tic without its side effects: the rise or fall, the float towards
// the target and the clamp to floor and ceiling. Gravity would only change velz, which the
// caller restores, and is left out.
static void P_TrialZMove(Actor *a) {
    a->z += a->velz;
    P_FloatTowardsTarget(a);
    if (a->z < a->floorbelow) a->z = a->floorbelow;
    // The ceiling is applied last and wins over the floor: with a height of 56 between floor 0 and
    // ceiling 40, z ends at -16.
    if ((int64_t)a->z + a->height > a->ceilingabove) a->z = a->ceilingabove - a->height;
}

static Actor *undermover;

static bool P_ThingUnderCheck(Actor *thing) {
    Actor *mover = undermover;
    if (thing == mover || !(thing->flags & (MF_SPECIAL | MF_SOLID | MF_SHOOTABLE))) return true;
    if (!P_Touching(mover, mover->x, mover->y, thing)) return true;
    // P_Touching counts: an object resting on the top is standing on it.
    if ((int64_t)mover->z > (int64_t)thing->z + thing->height || (int64_t)mover->z + mover->height < thing->z)
        return true;
    if (!(thing->flags & MF_SOLID)) return true;
    ThingBelow = thing;
    return false;
}

Actor *P_ThingUnderneath(Actor *actor) {
    // The actor is moved for real during the test and then restored whole from this copy, so
    // anything the scan wrote into it would be lost. Only z decides the outcome, as x and y stay
    // put and no relinking is needed.
    Actor saved = *actor;
    ThingBelow = nullptr;
    P_TrialZMove(actor);
    // An actor with MF_NOCLIP stands on nothing, and the result stays null.
    if (!(actor->flags & MF_NOCLIP)) {
        // The initialiser depends on the index order top, bottom, left, right.
        Fixed box[4] = {actor->y + actor->radius, actor->y - actor->radius, actor->x - actor->radius,
                        actor->x + actor->radius};
        Actor *savedMover = undermover;
        undermover = actor;
        P_ForBoxThings(box, BLOCKMARGIN, P_ThingUnderCheck);
        undermover = savedMover;
    }
    *actor = saved;
    return ThingBelow;
}

//
// Sliding and bouncing.
//
static Fixed bestslidefrac, secondslidefrac;
static Line *bestslideline, *secondslideline;

// A line of a slide or bounce traversal; false when it blocks (and is then the nearest so far).
static bool P_SlideLineBlocks(const Intercept *in, bool stepcheck) {
    Line *line = in->line;
    Actor *mo = slidemover;
    bool blocks;
    if (!(line->flags & ML_TWOSIDED) || !line->backsector) {
        // A one-sided line stops the mover only from its front, so an actor that is already behind
        // it can get out.
        blocks = P_LineSide(mo->x, mo->y, line) == 0;
    } else {
        LineGap gap = P_LineGap(line);
        blocks = gap.height < mo->height || (int64_t)gap.top - mo->z < mo->height ||
                 (stepcheck && (int64_t)gap.bottom - mo->z > STEPHEIGHT);
    }
    if (!blocks) return true;
    // The minimum is kept across the several traces of one slide; on a tie the line found first
    // stays.
    if (in->frac < bestslidefrac) {
        secondslidefrac = bestslidefrac;
        secondslideline = bestslideline;
        bestslidefrac = in->frac;
        bestslideline = line;
    }
    return false;
}

static bool PTR_SlideTraverse(Intercept *in) {
    if (!in->isline) I_RecoverableError("PTR_SlideTraverse: not a line?");
    return P_SlideLineBlocks(in, true);
}

static bool PTR_BounceTraverse(Intercept *in) {
    if (!in->isline) I_RecoverableError("PTR_BounceTraverse: not a line?");
    return P_SlideLineBlocks(in, false);
}

static void P_ResetSlide(Actor *mo) {
    slidemover = mo;
    bestslidefrac = secondslidefrac = FRACUNIT + 1;
    bestslideline = secondslideline = nullptr;
}

// Negates in unsigned arithmetic, where the lowest value cannot overflow; that one value comes
// back unchanged and still negative.
static Fixed P_FixedAbsolute(Fixed v) { return v < 0 ? (Fixed)(0u - (uint32_t)v) : v; }

// Turns the move (mx, my) along the line the mover slides on; on ice it rebounds.
static void P_DeflectAlongLine(Actor *mo, const Line *line, Fixed &mx, Fixed &my) {
    int movefactor;
    // A rebound needs more than 4 units of speed, feet on the floor and a friction above the
    // default.
    bool icy = P_ApproxDist(mx, my) > 4 * FRACUNIT && P_VariableFriction() && mo->z <= mo->floorbelow &&
               P_FrictionUnder(mo, &movefactor) > DEFAULTFRICTION;
    if (line->slopetype == ST_HORIZONTAL) {
        // Rebounds only when the move goes more into the wall than along it: (4, 8) becomes (2,
        // -4). Otherwise the part into the wall is dropped and the rest is kept.
        if (icy && P_FixedAbsolute(my) > P_FixedAbsolute(mx)) {
            mx /= 2;
            my = -my / 2;
            S_PlaySound(mo, CHAN_VOICE, "*grunt1", 1.0f, ATTN_IDLE);
        } else {
            my = 0;
        }
        return;
    }
    if (line->slopetype == ST_VERTICAL) {
        if (icy && P_FixedAbsolute(mx) > P_FixedAbsolute(my)) {
            mx = -mx / 2;
            my /= 2;
            S_PlaySound(mo, CHAN_VOICE, "*grunt1", 1.0f, ATTN_IDLE);
        } else {
            mx = 0;
        }
        return;
    }
    Angle lineangle = M_AngleOfDelta(line->dx, line->dy);
    // Turns the line around for a mover on its back, so the angles below are measured the same way
    // from both sides.
    if (P_LineSide(mo->x, mo->y, line) == 1) lineangle += ANG180;
    Angle moveangle = M_AngleOfDelta(mx, my) + 10;
    Angle delta = moveangle - lineangle;
    // Folds the angle into a half turn, so 200 degrees becomes 20.
    if (delta > ANG180) delta += ANG180;
    Fixed length = P_ApproxDist(mx, my);
    Angle direction;
    if (icy && delta > ANG45 && delta < ANG90 + ANG45) {
        S_PlaySound(mo, CHAN_VOICE, "*grunt1", 1.0f, ATTN_IDLE);
        // Mirrors the move about the line: with the line at 0 and the move at 60 degrees, the
        // mover leaves at -60 with half its speed.
        direction = 2 * lineangle - moveangle;
        length /= 2;
    } else {
        // Keeps the share of the move that runs along the line: half at 60 degrees. Past 90 the
        // cosine is negative, which sends the mover the opposite way along the line.
        length = MulFixed(length, CosineTable[delta >> ANGLETOFINESHIFT]);
        direction = lineangle;
    }
    mx = MulFixed(length, CosineTable[direction >> ANGLETOFINESHIFT]);
    my = MulFixed(length, SineTable[direction >> ANGLETOFINESHIFT]);
}

void P_SlideAlongWalls(Actor *mo) {
    for (int attempt = 0; attempt < 2; attempt++) {
        Fixed leadx, leady, trailx, traily;
        if (mo->velx > 0) leadx = mo->x + mo->radius, trailx = mo->x - mo->radius;
        else leadx = mo->x - mo->radius, trailx = mo->x + mo->radius;
        if (mo->vely > 0) leady = mo->y + mo->radius, traily = mo->y - mo->radius;
        else leady = mo->y - mo->radius, traily = mo->y + mo->radius;
        P_ResetSlide(mo);
        // Traces run from the leading corner and the two beside it; the corner at the back is left
        // out.
        P_WalkPath(leadx, leady, leadx + mo->velx, leady + mo->vely, PT_ADDLINES, PTR_SlideTraverse);
        P_WalkPath(trailx, leady, trailx + mo->velx, leady + mo->vely, PT_ADDLINES, PTR_SlideTraverse);
        P_WalkPath(leadx, traily, leadx + mo->velx, traily + mo->vely, PT_ADDLINES, PTR_SlideTraverse);
        if (bestslidefrac == FRACUNIT + 1) break;
        // Stops 1/32 of the move short of the wall. For a hit halfway, at 0x8000, the actor
        // advances 0x7800, and adding the margin back below leaves a rest of 0x8000.
        bestslidefrac -= 0x800;
        if (bestslidefrac > 0) {
            Fixed nx = MulFixed(mo->velx, bestslidefrac), ny = MulFixed(mo->vely, bestslidefrac);
            // If even the approach fails, the loop is left for the stair step below.
            if (!P_TryMoveTo(mo, mo->x + nx, mo->y + ny, true)) break;
        }
        Fixed rest = FRACUNIT - (bestslidefrac + 0x800);
        if (rest > FRACUNIT) rest = FRACUNIT;
        if (rest <= 0) return;
        Fixed mx = MulFixed(mo->velx, rest), my = MulFixed(mo->vely, rest);
        P_DeflectAlongLine(mo, bestslideline, mx, my);
        // The momentum is replaced by the deflected rest, so the part already travelled is gone
        // from it. A second attempt starts from this shorter move.
        mo->velx = mx;
        mo->vely = my;
        if (mo->player) {
            // The player's own momentum follows where the slide made it smaller.
            if (P_FixedAbsolute(mx) < P_FixedAbsolute(mo->player->velx)) mo->player->velx = mx;
            if (P_FixedAbsolute(my) < P_FixedAbsolute(mo->player->vely)) mo->player->vely = my;
        }
        if (P_TryMoveTo(mo, mo->x + mx, mo->y + my, true)) return;
    }
    // Stair step: one axis at a time.
    if (!P_TryMoveTo(mo, mo->x, mo->y + mo->vely, true)) P_TryMoveTo(mo, mo->x + mo->velx, mo->y, true);
}

void P_BounceOffWall(Actor *mo) {
    Fixed leadx = mo->velx > 0 ? mo->x + mo->radius : mo->x - mo->radius;
    Fixed leady = mo->vely > 0 ? mo->y + mo->radius : mo->y - mo->radius;
    P_ResetSlide(mo);
    P_WalkPath(leadx, leady, leadx + mo->velx, leady + mo->vely, PT_ADDLINES, PTR_BounceTraverse);
    if (!bestslideline) return;  // nothing to reflect on: the momentum stays
    Angle lineangle = M_AngleOfDelta(bestslideline->dx, bestslideline->dy);
    if (P_LineSide(mo->x, mo->y, bestslideline) == 1) lineangle += ANG180;
    Angle moveangle = M_AngleOfDelta(mo->velx, mo->vely);
    // Mirrors the direction about the line: a move at 30 degrees against a line at 90 leaves at
    // 150.
    Angle direction = 2 * lineangle - moveangle;
    // Keeps three quarters of the speed, but a result under 1 unit per tic is raised to 2: 8
    // becomes 6, while 1 becomes 2.
    Fixed speed = MulFixed(P_ApproxDist(mo->velx, mo->vely), 0xc000);
    if (speed < FRACUNIT) speed = 2 * FRACUNIT;
    mo->velx = MulFixed(speed, CosineTable[direction >> ANGLETOFINESHIFT]);
    mo->vely = MulFixed(speed, SineTable[direction >> ANGLETOFINESHIFT]);
}

//
// Sector height changes.
//
bool P_RefitHeight(Actor *thing) {
    // Must be read before floorbelow is replaced, or a thing on a moving floor would no longer
    // count as standing on it.
    bool onfloor = thing->z == thing->floorbelow;
    P_CheckPlace(thing, thing->x, thing->y);
    thing->floorbelow = PlaceFloorZ;
    thing->ceilingabove = PlaceCeilingZ;
    if (onfloor) {
        // A standing thing rides a rising floor or one that drops by less than 9 units in one
        // change. From 64 to 60 it follows; from 64 to 48 it keeps its z and is left in the air,
        // unless it has MF_NOGRAVITY.
        if ((int64_t)thing->z - thing->floorbelow < 9 * FRACUNIT || (thing->flags & MF_NOGRAVITY))
            thing->z = thing->floorbelow;
    } else if ((int64_t)thing->z + thing->height > thing->ceilingabove) {
        thing->z = thing->ceilingabove - thing->height;
    }
    // Judges only the size of the gap, not where the thing is within it.
    return (int64_t)thing->ceilingabove - thing->floorbelow >= thing->height;
}

static bool somethingdidnotfit;
static int crushdamage;

static void P_SectorChangeOne(Actor *thing) {
    if (P_RefitHeight(thing)) return;
    // Something dead is flattened to no height and no radius and loses MF_SOLID. It does not count
    // as an obstruction.
    if (thing->health <= 0) {
        P_SetActorState(thing, S_GIBS);
        thing->flags &= ~MF_SOLID;
        thing->height = thing->radius = 0;
        return;
    }
    if (thing->flags & MF_DROPPED) {
        P_RemoveActor(thing);
        return;
    }
    if (!(thing->flags & MF_SHOOTABLE)) return;
    // Reported on every call, while damage below comes only when LevelTime is a multiple of 4. A
    // negative crush value means report without harm.
    somethingdidnotfit = true;
    if (crushdamage < 0 || (LevelTime & 3)) return;
    P_HurtActor(thing, nullptr, nullptr, crushdamage, MOD_CRUSH);
    if ((thing->flags & MF_NOBLOOD) || (thing->moreflags & MF2_INVULNERABLE)) return;
    Fixed z = thing->z + thing->height / 2;
    Actor *blood = P_SpawnActor(thing->x, thing->y, z, MT_BLOOD);
    blood->spray = 2;
    // The two draws are separate statements because C++ does not fix the order of operands in a
    // subtraction; this keeps the random sequence the same everywhere.
    int r1 = M_RandomByte(27);
    int r2 = M_RandomByte(27);
    blood->velx = (r1 - r2) * 4096;
    r1 = M_RandomByte(27);
    r2 = M_RandomByte(27);
    blood->vely = (r1 - r2) * 4096;
    Angle angle = (Angle)(M_RandomByte(0) + 128) << 24;
    if (C_CachedValue(&cv_bloodtype, "cl_bloodtype") >= 1)
        P_SprayBurst(32, thing->x, thing->y, z, angle, 2, 0);
}

bool P_SectorHeightChanged(Sector *sector, int crush) {
    // Saved and restored because hurting or removing a thing may lead to another sector change
    // inside this one.
    bool savedNoFit = somethingdidnotfit;
    int savedCrush = crushdamage;
    somethingdidnotfit = false;
    crushdamage = crush;
    for (SectorNode *n = sector->touching_thinglist; n; n = n->snext) n->visited = false;
    // A call may change the lists; the walk then starts again from the head, where the visited
    // marks skip what was done.
    for (SectorNode *n = sector->touching_thinglist; n;) {
        if (n->visited) {
            n = n->snext;
            continue;
        }
        n->visited = true;
        unsigned changes = TouchListChanges;
        if (n->actor && !(n->actor->flags & MF_NOBLOCKMAP)) P_SectorChangeOne(n->actor);
        // After a change n may no longer be valid, so it is not read again. If handling B in A, B,
        // C alters the lists, the walk restarts, skips A by its mark and reaches C.
        n = TouchListChanges == changes ? n->snext : sector->touching_thinglist;
    }
    bool result = somethingdidnotfit;
    somethingdidnotfit = savedNoFit;
    crushdamage = savedCrush;
    return result;
}

//
// Friction.
//
int P_FrictionUnder(const Actor *actor, int *movefactor) {
    int friction = DEFAULTFRICTION, factor = DEFAULTMOVEFACTOR;
    if (!(actor->flags & (MF_NOGRAVITY | MF_NOCLIP)) && P_VariableFriction()) {
        for (const SectorNode *n = actor->touching; n; n = n->tnext) {
            const Sector *sec = n->sector;
            // The first friction sector replaces the default even when it is slippery, later ones
            // only when they are lower. Touching ice and mud therefore gives mud in either order.
            if (!(sec->special & SECF_FRICTION) || !(sec->friction < friction || friction == DEFAULTFRICTION))
                continue;
            bool standing = sec->floorheight >= actor->z;
            // The floor of the linked height sector also counts as ground, provided its index is
            // in range.
            if (!standing && sec->heightsec >= 0 && sec->heightsec < numsectors)
                standing = sectors[sec->heightsec].floorheight >= actor->z;
            if (!standing) continue;
            friction = sec->friction;
            factor = sec->movefactor;
        }
    }
    if (movefactor) *movefactor = factor;
    return friction;
}

int P_MoveFactorUnder(const Actor *actor, int *frictionp) {
    int factor;
    int friction = P_FrictionUnder(actor, &factor);
    // On sluggish ground the factor grows with speed: at 40000, about 0.6 units per tic, it is
    // multiplied by 4.
    if (friction < DEFAULTFRICTION) {
        Fixed speed = P_ApproxDist(actor->velx, actor->vely);
        if (speed > 60000) factor *= 8;
        else if (speed > 30000) factor *= 4;
        else if (speed > 15000) factor *= 2;
    }
    if (frictionp) *frictionp = friction;
    return factor;
}

//
// Queries.
//
bool P_FitsHere(Actor *actor) {
    uint32_t pickup = actor->flags & MF_PICKUP;
    // Without MF_PICKUP the check cannot collect items the actor overlaps; the flag is put back
    // afterwards only if it was set.
    actor->flags &= ~MF_PICKUP;
    bool fits = P_CheckPlace(actor, actor->x, actor->y);
    actor->flags |= pickup;
    // The height test uses the floor and ceiling stored in the actor, not those just found by the
    // check.
    return fits && actor->floorbelow <= actor->z && (int64_t)actor->z + actor->height <= actor->ceilingabove;
}

static Fixed wallbox[4];
static Fixed wallfromx, wallfromy, walltox, walltoy;

static bool P_WallBetweenLine(Line *line) {
    if (line->backsector && !(line->flags & (ML_BLOCKING | ML_BLOCKMONSTERS | ML_BLOCKEVERYTHING)))
        return true;
    if (!P_BoxesOverlap(wallbox, line->bbox)) return true;
    // The side test treats the line as endless, so the box test before it is needed to rule out
    // lines far from the path. Both ends on one side means no crossing.
    return P_LineSide(wallfromx, wallfromy, line) == P_LineSide(walltox, walltoy, line);
}

bool P_WallBetween(Actor *actor, Fixed x, Fixed y) {
    wallfromx = actor->x;
    wallfromy = actor->y;
    walltox = x;
    walltoy = y;
    wallbox[BOXTOP] = actor->y > y ? actor->y : y;
    wallbox[BOXBOTTOM] = actor->y > y ? y : actor->y;
    wallbox[BOXRIGHT] = actor->x > x ? actor->x : x;
    wallbox[BOXLEFT] = actor->x > x ? x : actor->x;
    TraversalCount++;
    return !P_ForBoxLines(wallbox, 0, P_WallBetweenLine);
}

void P_ResetMoves() {
    free(CrossedSpecials);
    CrossedSpecials = nullptr;
    // Pointer and capacity are cleared together, so the next collected line allocates a fresh
    // array of 8.
    CrossedFirst = CrossedCount = CrossedCapacity = 0;
    MonstersInfight = false;
    PlaceCheck = {};
    PlaceFloorZ = PlaceCeilingZ = PlaceDropoffZ = 0;
    CeilingLimitLine = StopperLine = nullptr;
    StopperActor = ThingBelow = slidemover = undermover = nullptr;
    FloatFits = blockedbything = false;
}
