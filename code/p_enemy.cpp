// p_enemy: monster behaviour: hearing and looking, the chase walk, the attacks and special deaths
// of every monster, and the boss brain's targets.
#include "p_enemy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c_cvars.h"
#include "d_iwad.h"
#include "d_player.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_fixed.h"
#include "m_random.h"
#include "p_doors.h"
#include "p_floor.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_sight.h"
#include "p_spec.h"
#include "p_trace.h"
#include "s_sound.h"

// Drives monsters through action functions that object states call by number. Looking or hearing
// gives a monster a target; the chase then turns, steps and decides between a melee and a missile
// state, whose actions launch the attacks. Random bytes come from numbered streams, so the order
// and number of draws matter to repeatable play. Lists of noise makers and boss targets hold raw
// pointers, which the registered sweepers must clear as objects and levels go. The action table
// has to be installed before states run these functions.
#define MELEERANGE (64 * FRACUNIT)
#define MISSILERANGE (2048 * FRACUNIT)
#define FLOATSPEED (4 * FRACUNIT)
#define SKULLSPEED (20 * FRACUNIT)
// As fractions of the 32-bit circle, TRACEANGLE is 16.875 degrees and FATSPREAD 11.25.
#define TRACEANGLE 0xc000000
#define FATSPREAD 0x8000000
#define BOSSDOORSPEED (2 * FRACUNIT)
#define MAXMUSHROOMREACH 128  // map units: a patched damage beyond it would spawn without bound

static_assert(S_VILE_HEAL1 == 266 && S_BRAINEXPLODE1 == 799, "states the monster code names by number");
static_assert(MT_VILE == 3 && MT_UNDEAD == 5 && MT_FATSO == 8 && MT_BRUISER == 15 && MT_SKULL == 18 &&
                  MT_SPIDER == 19 && MT_BABY == 20 && MT_CYBORG == 21 && MT_BOSSTARGET == 27 &&
                  MT_SPAWNSHOT == 28 && MT_SPAWNFIRE == 29 && MT_BARREL == 30 && MT_ROCKET == 33 &&
                  MT_PATROLPOINT == 163,
              "actor rows with roles in the monster code");

static CVar *cv_skill, *cv_alwaysapply;

static int P_Skill() { return (int)C_CachedValue(&cv_skill, "skill"); }
static bool P_FastMonsters() { return G_DMFlags() & DF_FAST_MONSTERS; }
// The no-exit flag counts in deathmatch, or elsewhere only when alwaysapplydmflags is set.
static bool P_NoExit() {
    return (G_Deathmatch() || C_CachedValue(&cv_alwaysapply, "alwaysapplydmflags")) &&
           (G_DMFlags() & DF_NO_EXIT);
}

static Fixed P_Cos(Angle an) { return CosineTable[an >> ANGLETOFINESHIFT]; }
static Fixed P_Sin(Angle an) { return SineTable[an >> ANGLETOFINESHIFT]; }
static Fixed P_DistanceTo(const Actor *a, const Actor *b) {
    return P_ApproxDist(M_WrapFixed((int64_t)b->x - a->x), M_WrapFixed((int64_t)b->y - a->y));
}
static bool P_Alive(const Actor *a) { return a && a->health > 0; }

// Moves an object that does not collide (a fire, a missile stepped ahead) to a new place.
static void P_PlaceActor(Actor *a, Fixed x, Fixed y, Fixed z) {
    // Unlinked before the coordinates change and linked again after, so the links match the new
    // position.
    P_UnlinkActor(a);
    a->x = x;
    a->y = y;
    a->z = z;
    P_LinkActor(a);
}

// Sets only the horizontal velocity from the row's speed; velz keeps its value.
static void P_SetSpeedAlong(Actor *a, Angle an) {
    Fixed speed = a->info->speed;
    a->velx = MulFixed(speed, P_Cos(an));
    a->vely = MulFixed(speed, P_Sin(an));
}

// Counts the objects of a row that are alive (other than except) or, with anyhealth, that exist.
static int P_CountRow(int type, const Actor *except, bool anyhealth) {
    int count = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        // The list also holds movers and objects already on their way out, neither of which may be
        // counted.
        if (!P_ThinkerIsActor(t) || P_ThinkerIsRetired(t)) continue;
        Actor *a = (Actor *)t;
        if (a->type == type && a != except && (anyhealth || a->health > 0)) count++;
    }
    return count;
}

//
// Sounds.
//

// A name ending in "1" names the first of three variants: one of them is chosen from stream 6,
// the first when the chosen one is not defined.
static void P_VariantSound(Actor *actor, const char *name) {
    if (!name) return;
    size_t len = strlen(name);
    char variant[64];
    if (len && len < sizeof(variant) && name[len - 1] == '1') {
        memcpy(variant, name, len + 1);
        // The draw is made before the lookup, so the stream advances equally whether or not the
        // variant exists. "x/sight1" with a draw of 4 tries "x/sight2".
        variant[len - 1] = (char)('1' + M_RandomByte(6) % 3);
        if (S_FindSoundNumber(variant) >= 0) name = variant;
    }
    S_PlaySound(actor, CHAN_VOICE, name, 1.0f, (actor->moreflags & MF2_BOSS) ? ATTN_SURROUND : ATTN_NORM);
}

static void P_AttackSound(Actor *actor, const char *name) {
    S_PlaySound(actor, CHAN_WEAPON, name, 1.0f, ATTN_NORM);
}

//
// Noise.
//
struct NoiseStep {
    Sector *sector;
    int blocks;
};
static NoiseStep *noisestack;
static int noisecount, noisecapacity;
// Raised for each alarm, which makes the marks of earlier floods stale without clearing the
// sectors.
static int noisestamp;
static Actor *noisemaker;

// The objects that have been a sector's sound target in this level: their removal clears sectors.
static Actor **noisemakers;
static int numnoisemakers, maxnoisemakers;

static void P_PushNoise(Sector *sector, int blocks) {
    // An explicit stack that doubles from 64 and is kept between alarms; large maps therefore
    // cannot exhaust the call stack.
    if (noisecount == noisecapacity) {
        noisecapacity = noisecapacity ? noisecapacity * 2 : 64;
        noisestack = (NoiseStep *)M_Realloc(noisestack, (size_t)noisecapacity * sizeof(NoiseStep));
    }
    noisestack[noisecount++] = {sector, blocks};
}

static void P_RememberNoiseMaker(Actor *a) {
    // Each object is listed once, which lets P_ForgetNoiseMaker stop at the first match.
    for (int i = 0; i < numnoisemakers; i++)
        if (noisemakers[i] == a) return;
    if (numnoisemakers == maxnoisemakers) {
        maxnoisemakers = maxnoisemakers ? maxnoisemakers * 2 : 8;
        noisemakers = (Actor **)M_Realloc(noisemakers, (size_t)maxnoisemakers * sizeof(Actor *));
    }
    noisemakers[numnoisemakers++] = a;
}

// The flood reaches every sector through two-sided lines with an opening; a sound-blocking line
// lets it through once. A sector reached again by a path with fewer such lines is flooded again,
// so every sector ends with the fewest on any path whatever the order of the walk.
static void P_FloodNoise(Sector *start) {
    noisecount = 0;
    P_PushNoise(start, 0);
    while (noisecount) {
        NoiseStep step = noisestack[--noisecount];
        Sector *sec = step.sector;
        // The sector stores the crossed count plus one. Reached first with 1 it holds 2; a later
        // path with 0 compares 2 <= 1, fails, and floods it again. A path no better than the
        // stored one ends here, so loops in the map terminate.
        if (sec->visitstamp == noisestamp && sec->soundtraversed <= step.blocks + 1) continue;
        sec->visitstamp = noisestamp;
        sec->soundtraversed = step.blocks + 1;
        sec->soundtarget = noisemaker;
        for (int i = sec->linecount - 1; i >= 0; i--) {
            Line *line = sec->lines[i];
            if (!(line->flags & ML_TWOSIDED) || !line->frontsector || !line->backsector) continue;
            // A closed opening, such as a shut door, stops the sound.
            if (P_LineGap(line).height <= 0) continue;
            Sector *other = line->frontsector == sec ? line->backsector : line->frontsector;
            if (!(line->flags & ML_SOUNDBLOCK)) P_PushNoise(other, step.blocks);
            else if (!step.blocks) P_PushNoise(other, 1);
        }
    }
}

// Makes target the sound target of the sectors that hear it, starting from where emitter stands,
// which need not be the target's own place. Players with the no-target cheat raise nothing.
void P_RaiseAlarm(Actor *target, Actor *emitter) {
    if (!target || !emitter || !emitter->subsector) return;
    if (target->player && (target->player->cheats & CF_NOTARGET)) return;
    noisemaker = target;
    P_RememberNoiseMaker(target);
    noisestamp++;
    P_FloodNoise(emitter->subsector->sector);
}

//
// Looking for players.
//
bool P_SeekPlayers(Actor *actor, bool allaround) {
    // Looks at no more than two players in a call and remembers the place in lookindex, so sight
    // checks are spread over calls and later slots get their turn.
    int stop = (actor->lookindex - 1) & 7;
    int examined = 0;
    // Eight empty slots in a row: nobody plays, so the search cannot come round to anyone.
    for (int empty = 0; empty < MAXPLAYERS; actor->lookindex = (actor->lookindex + 1) & 7) {
        int n = actor->lookindex & 7;
        if (!PlayerInGame[n]) {
            empty++;
            continue;
        }
        empty = 0;
        // The third player met, or the slot just before the starting one, ends the search;
        // lookindex stays there for the next call.
        if (examined++ == 2 || n == stop) break;
        Player *p = &players[n];
        Actor *body = p->body;
        if ((p->cheats & CF_NOTARGET) || p->health <= 0 || !body || P_ActorRemoved(body)) continue;
        if (!P_CanSee(actor, body, false)) continue;
        if (!allaround) {
            Angle an = M_AngleBetween(actor->x, actor->y, body->x, body->y) - actor->angle;
            // A player behind the monster is missed unless within 64 units; allaround drops this
            // limit.
            if (an > ANG90 && an < ANG270 && P_DistanceTo(actor, body) > MELEERANGE) continue;
        }
        // While a goal is followed, reactiontics can hold a level time to wait for; left in place
        // it would keep the monster from shooting the player it just found.
        if (actor->goal && actor->target == actor->goal) actor->reactiontics = 0;
        actor->target = body;
        return true;
    }
    // No player found: an existing target is kept but reported as false, and only a monster
    // without one falls back to its patrol goal.
    if (actor->target) return false;
    if (actor->goal) {
        actor->target = actor->goal;
        return true;
    }
    return false;
}

//
// The walk.
//
enum {
    DI_EAST,
    DI_NORTHEAST,
    DI_NORTH,
    DI_NORTHWEST,
    DI_WEST,
    DI_SOUTHWEST,
    DI_SOUTH,
    DI_SOUTHEAST,
    DI_NODIR
};

static const int opposite[9] = {DI_WEST,      DI_SOUTHWEST, DI_SOUTH,     DI_SOUTHEAST, DI_EAST,
                                DI_NORTHEAST, DI_NORTH,     DI_NORTHWEST, DI_NODIR};
// Indexed by (target to the south) * 2 + (target to the east).
static const int diagonals[4] = {DI_NORTHWEST, DI_NORTHEAST, DI_SOUTHWEST, DI_SOUTHEAST};
// 47000 is about 0.72 of a unit, close to the diagonal of a unit step, so diagonal walking is
// about as fast as straight.
static const Fixed stepx[8] = {FRACUNIT, 47000, 0, -47000, -FRACUNIT, -47000, 0, 47000};
static const Fixed stepy[8] = {0, 47000, FRACUNIT, 47000, 0, -47000, -FRACUNIT, -47000};

// The point one step of the actor's speed away in direction dir (0..7).
static void P_StepPoint(const Actor *actor, int dir, Fixed *x, Fixed *y) {
    *x = M_WrapFixed((int64_t)actor->x + (int64_t)actor->info->speed * stepx[dir]);
    *y = M_WrapFixed((int64_t)actor->y + (int64_t)actor->info->speed * stepy[dir]);
}

// A blocked step tries the special lines it touched, last to first, by use and then by push.
static bool P_StepThroughLines(Actor *actor, Line *blocking) {
    int first = CrossedFirst, end = CrossedCount;
    // Triggering a line can run further placement checks that append to the same list; moving the
    // start keeps this range intact until both marks are restored.
    CrossedFirst = end;  // checks the specials run start after this list
    int good = 0;
    for (int i = end - 1; i >= first; i--) {
        Line *line = CrossedSpecials[i];
        int side = P_LineSide(actor->x, actor->y, line);
        if (P_TriggerLine(line, actor, side, SPAC_USE) || P_TriggerLine(line, actor, side, SPAC_PUSH))
            good |= line == blocking ? 1 : 2;
    }
    CrossedFirst = first;
    CrossedCount = end;
    // When the blocking line worked, the step counts as good in 203 of 256 draws; when only others
    // did, in the remaining 53. Nothing is drawn if no line worked.
    return good && ((M_RandomByte(59) < 203) == ((good & 1) != 0));
}

bool P_StepMonster(Actor *actor) {
    if (actor->movedir == DI_NODIR) return false;
    if (actor->movedir > DI_NODIR) I_RecoverableError("Weird actor->movedir!");
    Fixed tryx, tryy;
    P_StepPoint(actor, actor->movedir, &tryx, &tryy);
    // A successful step puts walkers straight onto the floor, while floaters keep their height.
    if (P_TryMoveTo(actor, tryx, tryy, false)) {
        actor->flags &= ~MF_INFLOAT;
        if (!(actor->flags & MF_FLOAT)) actor->z = actor->floorbelow;
        return true;
    }
    // The place has room at another height, so a floater spends the step moving 4 units towards
    // it, and that counts as movement.
    if ((actor->flags & MF_FLOAT) && FloatFits) {
        actor->z += actor->z < PlaceFloorZ ? FLOATSPEED : -FLOATSPEED;
        actor->flags |= MF_INFLOAT;
        return true;
    }
    if (CrossedCount == CrossedFirst) return false;
    Line *blocking = StopperLine;
    // Cleared before the lines are tried, so the next call fails at the top and a fresh direction
    // is chosen.
    actor->movedir = DI_NODIR;
    return P_StepThroughLines(actor, blocking);
}

bool P_TryStep(Actor *actor) {
    if (!P_StepMonster(actor)) return false;
    // Walks 0 to 15 further steps this way before the chase picks a new direction.
    actor->stepcount = M_RandomByte(4) & 15;
    return true;
}

static bool P_TryDir(Actor *actor, int dir) {
    // A failed try still leaves movedir changed, so callers must try another direction or reset
    // it.
    actor->movedir = (byte)dir;
    return P_TryStep(actor);
}

// Tries directions from best to worst and stops at the first that allows a step: the diagonal to
// the target, its two axes, the old direction, a sweep of the rest, and turning round last. If
// none works, the monster stands with DI_NODIR until the next choice.
void P_NewChaseDir(Actor *actor) {
    Actor *target = actor->target;
    if (!target) I_RecoverableError("P_NewChaseDir: called with no target");
    int olddir = actor->movedir;
    // A direction outside the table has no opposite; stepping in it raises the error.
    int turnaround = olddir <= DI_NODIR ? opposite[olddir] : DI_NODIR;
    int64_t dx = (int64_t)target->x - actor->x, dy = (int64_t)target->y - actor->y;
    int dirs[2];
    // Within 10 units on an axis the target counts as level with the monster, which prevents
    // jitter from side to side.
    dirs[0] = dx > 10 * FRACUNIT ? DI_EAST : dx < -10 * FRACUNIT ? DI_WEST : DI_NODIR;
    dirs[1] = dy < -10 * FRACUNIT ? DI_SOUTH : dy > 10 * FRACUNIT ? DI_NORTH : DI_NODIR;

    if (dirs[0] != DI_NODIR && dirs[1] != DI_NODIR) {
        // With dx = 100 and dy = -50 units the index is 2 + 1 = 3, which is south-east.
        int diag = diagonals[((dy < 0) << 1) + (dx > 0)];
        if (diag != turnaround && P_TryDir(actor, diag)) return;
    }
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // The longer axis goes first, except that 55 draws in 256 put the y axis first anyway. The
    // draw stands on the left so that it is made whatever the distances are.
    if (M_RandomByte(5) > 200 || ady > adx) {
        int t = dirs[0];
        dirs[0] = dirs[1];
        dirs[1] = t;
    }
    for (int &d : dirs)
        if (d == turnaround) d = DI_NODIR;
    for (int d : dirs)
        if (d != DI_NODIR && P_TryDir(actor, d)) return;
    if (olddir != DI_NODIR && P_TryDir(actor, olddir)) return;
    // The sweep runs either way round by chance, so blocked monsters do not all follow the same
    // side of an obstacle.
    if (M_RandomByte(5) & 1) {
        for (int d = DI_EAST; d <= DI_SOUTHEAST; d++)
            if (d != turnaround && P_TryDir(actor, d)) return;
    } else {
        for (int d = DI_SOUTHEAST; d >= DI_EAST; d--)
            if (d != turnaround && P_TryDir(actor, d)) return;
    }
    if (turnaround != DI_NODIR && P_TryDir(actor, turnaround)) return;
    actor->movedir = DI_NODIR;
}

//
// Deciding to attack.
//
bool P_InMeleeReach(Actor *actor) {
    Actor *target = actor->target;
    if (!target) return false;
    // Reach is measured to the target's edge: a radius of 20 allows a distance below 64 units.
    if (P_DistanceTo(actor, target) >= (int64_t)target->info->radius + 44 * FRACUNIT) return false;
    // A patrol goal needs only the distance, without checks of height or sight.
    if (target == actor->goal) return true;
    if ((int64_t)actor->z + actor->height < target->z || (int64_t)target->z + target->height < actor->z)
        return false;
    return P_CanSee(actor, target, false);
}

// Decides by distance whether to start a ranged attack; the nearer the target, the likelier. Being
// hit just before bypasses both the reaction delay and the chance, once.
bool P_WantsToShoot(Actor *actor) {
    Actor *target = actor->target;
    if (!target || !P_CanSee(actor, target, false)) return false;
    if (actor->flags & MF_JUSTHIT) {
        actor->flags &= ~MF_JUSTHIT;
        return true;
    }
    if (actor->reactiontics) return false;
    int64_t d = (int64_t)P_DistanceTo(actor, target) - 64 * FRACUNIT;
    // Monsters without a melee state shoot more readily. At 292 units such a monster gets 292 - 64
    // - 128 = 100, and 156 of the 256 draws pass.
    if (!actor->info->meleestate) d -= 128 * FRACUNIT;
    if (actor->type == MT_VILE && d > 896 * FRACUNIT) return false;
    d >>= FRACBITS;
    if (actor->type == MT_UNDEAD) {
        // This type holds its missile when close and leaves that range to its fists.
        if (d < 196) return false;
        d >>= 1;
    }
    if (actor->type == MT_SKULL || actor->type == MT_SPIDER || actor->type == MT_CYBORG) d >>= 1;
    // Caps the penalty, so even the farthest visible target is shot at in 56 of 256 draws, or 96
    // for the type capped at 160. Up close the value can be negative, and then every draw passes.
    if (d > 200) d = 200;
    if (actor->type == MT_CYBORG && d > 160) d = 160;
    return M_RandomByte(3) >= d;
}

//
// Looking, chasing and facing.
//
static void A_FaceTarget(Actor *actor, Player *, WeaponOverlay *) {
    Actor *target = actor->target;
    if (!target) return;
    if (actor->flags & MF_STEALTH) actor->visdir = 1;
    actor->flags &= ~MF_AMBUSH;
    actor->angle = M_AngleBetween(actor->x, actor->y, target->x, target->y);
    if (target->flags & MF_SHADOW) {
        // Two named draws fix the order in which the stream is used. Their difference, shifted by
        // 21, turns the aim up to about 45 degrees either way, with small errors the likeliest.
        int r1 = M_RandomByte(8);
        int r2 = M_RandomByte(8);
        actor->angle += (Angle)((r1 - r2) << 21);
    }
}

static void P_Face(Actor *actor) { A_FaceTarget(actor, nullptr, nullptr); }

// State 0 counts as no state: nothing changes and the answer is false.
static bool P_EnterState(Actor *actor, int state) { return state && P_SetActorState(actor, state); }

static void A_Look(Actor *actor, Player *, WeaponOverlay *) {
    // Reads a patrol order once: args[1] names the first patrol point and args[2] the wait in
    // seconds at 35 tics each. Clearing special keeps it from being read again.
    if (actor->special == 229 && actor->args[0] == 0) {
        actor->goal = P_FindByTIDAndType(nullptr, actor->args[1], MT_PATROLPOINT);
        actor->reactiontics = LevelTime + actor->args[2] * 35;
        actor->special = 0;
    }
    actor->threshold = 0;
    Actor *heard = actor->subsector->sector->soundtarget;
    // A no-target player's noise ends the look here, before any search by sight.
    if (heard && heard->player && (heard->player->cheats & CF_NOTARGET)) return;
    if (actor->flags & MF_STEALTH) actor->visdir = 1;
    bool accepted = false;
    if (heard && (heard->flags & MF_SHOOTABLE)) {
        actor->target = heard;
        // An ambushing monster takes the noise as its target but must also see its maker before it
        // wakes.
        accepted = !(actor->flags & MF_AMBUSH) || P_CanSee(actor, heard, false);
    }
    if (!accepted && !P_SeekPlayers(actor, false)) return;
    // The patrol wait is not over: dropping the goal as target keeps the monster idle and silent
    // until that level time.
    if (actor->target && actor->target == actor->goal && LevelTime < actor->reactiontics)
        actor->target = nullptr;
    else P_VariantSound(actor, actor->info->seesound);
    if (actor->target) P_EnterState(actor, actor->info->seestate);
}

// The goal reached: the next patrol point becomes the goal after a wait.
static void P_GoalReached(Actor *actor) {
    Actor *goal = actor->goal;
    // For patrol points, args[1] is the wait in seconds and args[0] the tag of the next point, 0
    // ending the patrol. Going back to the spawn state with no target lets A_Look take up the new
    // goal.
    actor->reactiontics = LevelTime + goal->args[1] * 35;
    actor->goal = goal->args[0] ? P_FindByTIDAndType(nullptr, goal->args[0], MT_PATROLPOINT) : nullptr;
    actor->target = nullptr;
    P_EnterState(actor, actor->info->spawnstate);
}

// One step of pursuit, in a fixed order: count down timers, turn, make sure of a target, attack if
// possible, and otherwise walk. Each attack or change of state returns at once, because the steps
// after it assume the monster is still chasing.
static void A_Chase(Actor *actor, Player *, WeaponOverlay *) {
    if (actor->flags & MF_STEALTH) actor->visdir = -1;
    if (actor->reactiontics > 0) actor->reactiontics--;
    if (actor->threshold) {
        // While threshold runs, a network game does not swap an unseen target for a visible one; a
        // dead target ends it early.
        if (!P_Alive(actor->target)) actor->threshold = 0;
        else actor->threshold--;
    }
    if (actor->movedir < DI_NODIR) {
        // Keeps the top three bits, snapping the facing to a multiple of 45 degrees. The signed
        // difference then gives the shorter way round, and one call turns 45 degrees at most.
        actor->angle &= 7u << 29;
        int32_t delta = (int32_t)(actor->angle - ((Angle)actor->movedir << 29));
        if (delta > 0) actor->angle -= ANG45;
        else if (delta < 0) actor->angle += ANG45;
    }

    if (actor->target && actor->target != actor->goal && actor->target->health <= 0) actor->target = nullptr;
    if (!actor->target || !(actor->target->flags & MF_SHOOTABLE)) {
        // Patrol goals also come here when they are not shootable, so a patrolling monster watches
        // for players while it walks. Finding one ends this call; having only the goal lets the
        // walk go on.
        if (P_SeekPlayers(actor, true) && actor->target != actor->goal) return;
        if (!actor->target) {
            P_EnterState(actor, actor->info->spawnstate);
            return;
        }
    }

    if (actor->flags & MF_JUSTATTACKED) {
        actor->flags &= ~MF_JUSTATTACKED;
        // After an attack the monster moves off before it may attack again; skill 4 and fast
        // monsters skip the new direction.
        if (P_Skill() != 4 && !P_FastMonsters()) P_NewChaseDir(actor);
        return;
    }

    if (actor->target != actor->goal) {
        if (actor->info->meleestate && P_InMeleeReach(actor)) {
            P_AttackSound(actor, actor->info->attacksound);
            P_SetActorState(actor, actor->info->meleestate);
            return;
        }
        // Below skill 4 a shot is considered only when the current run of steps has ended, which
        // spaces the attacks out.
        if (actor->info->missilestate && (P_Skill() >= 4 || !actor->stepcount || P_FastMonsters()) &&
            P_WantsToShoot(actor)) {
            P_SetActorState(actor, actor->info->missilestate);
            actor->flags |= MF_JUSTATTACKED;
            return;
        }
    } else if (P_InMeleeReach(actor)) {
        P_GoalReached(actor);
        return;
    }

    // In a network game a monster that has lost sight of its target looks round for another
    // player, once its threshold has run out.
    if (NetGame && !actor->threshold && !P_CanSee(actor, actor->target, false) && P_SeekPlayers(actor, true))
        return;

    // A new direction is needed when the run of steps is used up or the step failed. Counting
    // first means a spent run makes no step of its own here.
    if (--actor->stepcount < 0 || !P_StepMonster(actor)) {
        if (P_ActorRemoved(actor) || !actor->target) return;  // a line it tried took it away
        P_NewChaseDir(actor);
    }
    // Three draws in 256, so the idle sound is heard about once in 85 steps.
    if (actor->info->activesound && M_RandomByte(7) < 3)
        S_PlaySound(actor, CHAN_VOICE, actor->info->activesound, 1.0f, ATTN_IDLE);
}

//
// Pain and death.
//
static void A_Pain(Actor *actor, Player *, WeaponOverlay *) {
    if (actor->player) {
        // Rounds health up to one of four sound sets: 24 gives 25, 25 to 49 give 50, 50 to 74 give
        // 75, and the rest 100.
        int level = actor->health <= 24 ? 25 : actor->health < 50 ? 50 : actor->health < 75 ? 75 : 100;
        char name[32];
        snprintf(name, sizeof(name), "*pain%d_%d", level, (M_RandomByte(57) & 1) + 1);
        S_PlaySound(actor, CHAN_VOICE, name, 1.0f, ATTN_NORM);
    } else if (actor->info->painsound) {
        S_PlaySound(actor, CHAN_VOICE, actor->info->painsound, 1.0f, ATTN_NORM);
    }
}

static void A_Scream(Actor *actor, Player *, WeaponOverlay *) {
    P_VariantSound(actor, actor->info->deathsound);
}

static void A_XScream(Actor *actor, Player *, WeaponOverlay *) {
    S_PlaySound(actor, CHAN_VOICE, actor->player ? "*gibbed" : "misc/gibbed", 1.0f, ATTN_NORM);
}

static void A_PlayerScream(Actor *actor, Player *, WeaponOverlay *) {
    char name[32];
    // The gibbing scream takes no random byte; the ordinary one draws a number from 1 to 4.
    if (actor->health < -50 && !(GameInfo.flags & GI_KRAGEPISODIC)) snprintf(name, sizeof(name), "*xdeath1");
    else snprintf(name, sizeof(name), "*death%d", (M_RandomByte(56) & 3) + 1);
    S_PlaySound(actor, CHAN_VOICE, name, 1.0f, ATTN_NORM);
}

static void A_Fall(Actor *actor, Player *, WeaponOverlay *) {
    // A stealth monster is made fully opaque and stops fading, so its corpse stays visible.
    if (actor->flags & MF_STEALTH) {
        actor->alpha = FRACUNIT;
        actor->visdir = 0;
    }
    // Others can walk through the body from this frame on.
    actor->flags &= ~MF_SOLID;
}

//
// Hitscan and melee attacks.
//

// count bullets along the facing, each spread by (r - r) << 20 and of damage (r % 5 + 1) * 3
// from the stream.
static void P_MonsterBullets(Actor *actor, int count, int stream) {
    // Aimed once for the whole volley, so the bullets share one slope and differ only sideways, by
    // up to about 22 degrees. Damage runs from 3 to 15 in steps of 3.
    Fixed slope = P_AimAlongLine(actor, actor->angle, MISSILERANGE);
    for (int i = 0; i < count; i++) {
        int r1 = M_RandomByte(stream);
        int r2 = M_RandomByte(stream);
        Angle an = actor->angle + (Angle)((r1 - r2) << 20);
        int damage = (M_RandomByte(stream) % 5 + 1) * 3;
        P_FireHitscan(actor, an, MISSILERANGE, slope, damage);
    }
}

static void A_PosAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    P_AttackSound(actor, "grunt/attack");
    P_MonsterBullets(actor, 1, 9);
}

static void A_SPosAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_AttackSound(actor, "shotguy/attack");
    P_Face(actor);
    P_MonsterBullets(actor, 3, 10);
}

static void A_CPosAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    if (actor->flags & MF_STEALTH) actor->visdir = 1;
    P_AttackSound(actor, "chainguy/attack");
    P_Face(actor);
    P_MonsterBullets(actor, 1, 11);
}

// Keeps firing while chance says so; otherwise stops when the target is gone from view.
static void P_Refire(Actor *actor, int stream, int keep) {
    P_Face(actor);
    // The draw comes before the sight test, so with keep 40 about one call in six goes on firing
    // even at a target that is gone; with 10 it is about one in 26.
    if (M_RandomByte(stream) < keep) return;
    if (!P_Alive(actor->target) || !P_CanSee(actor, actor->target, false))
        P_EnterState(actor, actor->info->seestate);
}

static void A_CPosRefire(Actor *actor, Player *, WeaponOverlay *) { P_Refire(actor, 12, 40); }
static void A_SpidRefire(Actor *actor, Player *, WeaponOverlay *) { P_Refire(actor, 13, 10); }

// A melee blow when the target is within reach; true when it was struck.
static bool P_MeleeBlow(Actor *actor, const char *sound, int stream, int faces, int factor) {
    // Out of reach returns before the sound and the draw, leaving the caller free to launch a
    // missile instead.
    if (!P_InMeleeReach(actor)) return false;
    if (sound) P_AttackSound(actor, sound);
    // Damage is a multiple of factor from 1 to faces times: 8 and 3 give 3 to 24, 10 and 4 give 4
    // to 40.
    int damage = (M_RandomByte(stream) % faces + 1) * factor;
    P_HurtActor(actor->target, actor, actor, damage, MOD_HIT);
    return true;
}

static void P_Missile(Actor *actor, int type) {
    if (actor->target) P_LaunchMissile(actor, actor->target, type);
}

static void A_TroopAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    if (!P_MeleeBlow(actor, "imp/melee", 14, 8, 3)) P_Missile(actor, MT_TROOPSHOT);
}

static void A_SargAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    P_MeleeBlow(actor, nullptr, 15, 10, 4);
}

static void A_HeadAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    if (!P_MeleeBlow(actor, nullptr, 16, 6, 10)) P_Missile(actor, MT_HEADSHOT);
}

static void A_BruisAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    // Unlike the attacks around it, this one does not turn to the target first.
    if (!P_MeleeBlow(actor, "baron/melee", 17, 8, 10)) P_Missile(actor, MT_BRUISERSHOT);
}

static void A_SkelWhoosh(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    P_AttackSound(actor, "skeleton/swing");
}

static void A_SkelFist(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    P_MeleeBlow(actor, "skeleton/melee", 19, 10, 6);
}

static void A_MonsterRail(Actor *actor, Player *, WeaponOverlay *) {
    Actor *target = actor->target;
    if (!target) return;
    P_Face(actor);
    // The slope is taken while facing the target directly; the angle is replaced below, so the
    // order of the two matters.
    Fixed slope = P_AimAlongLine(actor, actor->angle, MISSILERANGE);
    actor->pitch = DivFixed(slope, -40960) - 2000;
    // Aimed where the target was three tics ago.
    Fixed x = M_WrapFixed((int64_t)target->x - 3 * (int64_t)target->velx);
    Fixed y = M_WrapFixed((int64_t)target->y - 3 * (int64_t)target->vely);
    actor->angle = M_AngleBetween(actor->x, actor->y, x, y);
    // A shadowed target spoils the aim here again, because the new angle has overwritten the error
    // that P_Face added.
    if (target->flags & MF_SHADOW) {
        int r1 = M_RandomByte(8);
        int r2 = M_RandomByte(8);
        actor->angle += (Angle)((r1 - r2) << 21);
    }
    P_FireRail(actor, actor->info->damage, 0);
}

//
// Missile attacks.
//
static void A_CyberAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    Actor *m = P_LaunchMissile(actor, actor->target, MT_ROCKET);
    if (m) m->effects = 1;  // the rocket trail
}

static void A_BspiAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    if (actor->flags & MF_STEALTH) actor->visdir = 1;
    P_Face(actor);
    P_Missile(actor, MT_ARACHPLAZ);
}

static void A_SkelMissile(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    // The shooter is lifted 16 units only for the launch, so the missile starts and aims from
    // higher up; the same amount is taken off before anything else runs.
    actor->z += 16 * FRACUNIT;
    Actor *m = P_LaunchMissile(actor, actor->target, MT_TRACER);
    actor->z -= 16 * FRACUNIT;
    if (!m) return;
    // Moved one tic's flight ahead, then given the target as its tracer, which A_Tracer homes on.
    P_PlaceActor(m, M_WrapFixed((int64_t)m->x + m->velx), M_WrapFixed((int64_t)m->y + m->vely), m->z);
    m->tracer = actor->target;
}

static void A_Tracer(Actor *actor, Player *, WeaponOverlay *) {
    // Steers and smokes only on level tics divisible by four.
    if (LevelTime & 3) return;
    P_MakePuff(actor->x, actor->y, actor->z, actor->angle, 3);
    Actor *smoke = P_SpawnActor(M_WrapFixed((int64_t)actor->x - actor->velx),
                                M_WrapFixed((int64_t)actor->y - actor->vely), actor->z, MT_SMOKE);
    smoke->velz = FRACUNIT;
    smoke->tics -= M_RandomByte(18) & 3;
    if (smoke->tics < 1) smoke->tics = 1;

    Actor *dest = actor->tracer;
    // A dead or missing target leaves the missile flying straight on.
    if (!P_Alive(dest)) return;
    Angle exact = M_AngleBetween(actor->x, actor->y, dest->x, dest->y);
    if (exact != actor->angle) {
        // In wrapping angles, a difference above half a circle means the shorter turn is the
        // negative one. After the turn the same test shows whether it went past, and then the
        // exact angle is taken: facing 0 with the target at 10 degrees, a turn to 16.875 is pulled
        // back to 10.
        if (exact - actor->angle > ANG180) {
            actor->angle -= TRACEANGLE;
            if (exact - actor->angle < ANG180) actor->angle = exact;
        } else {
            actor->angle += TRACEANGLE;
            if (exact - actor->angle > ANG180) actor->angle = exact;
        }
    }
    P_SetSpeedAlong(actor, actor->angle);
    // Tics to the target at the row's speed; within one step, or with no speed, one tic.
    Fixed speed = actor->info->speed;
    int64_t tics = speed > 0 ? P_DistanceTo(actor, dest) / speed : 1;
    if (tics < 1) tics = 1;
    // The climb needed to arrive 40 units above the target's z. At speed 10 and distance 400 that
    // is the height difference over 40 tics; velz moves towards it by an eighth of a unit per
    // call, so the missile curves.
    int64_t slope = ((int64_t)dest->z + 40 * FRACUNIT - actor->z) / tics;
    if (slope < actor->velz) actor->velz -= FRACUNIT / 8;
    else actor->velz += FRACUNIT / 8;
}

static void A_FatRaise(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    P_AttackSound(actor, "fatso/attack");
}

// A row-9 missile at the target turned by turn from the direction to the target.
static void P_FatShot(Actor *actor, Angle turn) {
    Actor *m = P_LaunchMissile(actor, actor->target, MT_FATSHOT);
    // A turn of 0 keeps the launch velocity as it is.
    if (!m || !turn) return;
    m->angle += turn;
    P_SetSpeedAlong(m, m->angle);
}

static void A_FatAttack1(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    // The body turns too, but the shots are set from the target's direction: one goes straight at
    // it and one 11.25 degrees to the side.
    actor->angle += FATSPREAD;
    P_FatShot(actor, 0);
    P_FatShot(actor, FATSPREAD);
}

static void A_FatAttack2(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    // The mirror of A_FatAttack1 in the body's turn, but its second shot goes twice as wide, 22.5
    // degrees.
    actor->angle -= FATSPREAD;
    P_FatShot(actor, 0);
    P_FatShot(actor, 0u - 2 * FATSPREAD);
}

static void A_FatAttack3(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    // Both shots miss the exact line, passing 5.625 degrees to either side of the target.
    P_FatShot(actor, 0u - FATSPREAD / 2);
    P_FatShot(actor, FATSPREAD / 2);
}

static void A_SkullAttack(Actor *actor, Player *, WeaponOverlay *) {
    Actor *target = actor->target;
    if (!target) return;
    actor->flags |= MF_SKULLFLY;
    S_PlaySound(actor, CHAN_VOICE, actor->info->attacksound, 1.0f, ATTN_NORM);
    P_Face(actor);
    actor->velx = MulFixed(SKULLSPEED, P_Cos(actor->angle));
    actor->vely = MulFixed(SKULLSPEED, P_Sin(actor->angle));
    // Tics of flight at that speed; closer than one tic's flight, one.
    int64_t tics = P_DistanceTo(actor, target) / SKULLSPEED;
    if (tics < 1) tics = 1;
    // Aims at the middle of the target's height. From 200 units the flight takes 10 tics, so a
    // middle 50 units higher gives a rise of 5 per tic.
    actor->velz = M_ClampFixed(((int64_t)target->z + (target->height >> 1) - actor->z) / tics);
}

// A lost soul launched along angle, unless too many exist or a wall is in the way.
static void P_LaunchSkull(Actor *actor, Angle angle) {
    // Counts skulls whether alive or dead, and refuses once 21 exist, which bounds how many this
    // can add to a level.
    if (P_CountRow(MT_SKULL, nullptr, true) > 20) return;
    // Starts the skull clear of its parent: 4 units plus one and a half times both radii, so radii
    // of 30 and 16 give 73.
    int64_t prestep = 4 * FRACUNIT + 3 * ((int64_t)actor->info->radius + ActorDefs[MT_SKULL].radius) / 2;
    Fixed x = M_WrapFixed(actor->x + ((prestep * P_Cos(angle)) >> FRACBITS));
    Fixed y = M_WrapFixed(actor->y + ((prestep * P_Sin(angle)) >> FRACBITS));
    Fixed z = M_ClampFixed((int64_t)actor->z + 8 * FRACUNIT);
    // Checked before spawning, since the starting point may lie beyond a wall from the parent.
    if (P_WallBetween(actor, x, y)) return;
    Actor *skull = P_SpawnActor(x, y, z, MT_SKULL);
    if ((int64_t)skull->z + skull->height > skull->ceilingabove || skull->z < skull->floorbelow ||
        !P_CheckPlace(skull, skull->x, skull->y)) {
        // A skull that does not fit is killed by heavy damage instead of removed, so it goes
        // through its normal death.
        P_HurtActor(skull, actor, actor, 10000, MOD_UNKNOWN);
        return;
    }
    skull->target = actor->target;
    A_SkullAttack(skull, nullptr, nullptr);
}

static void A_PainAttack(Actor *actor, Player *, WeaponOverlay *) {
    if (!actor->target) return;
    P_Face(actor);
    P_LaunchSkull(actor, actor->angle);
}

static void A_PainDie(Actor *actor, Player *, WeaponOverlay *) {
    // The dying body loses its solidity before the three skulls are launched to its left, back and
    // right.
    A_Fall(actor, nullptr, nullptr);
    P_LaunchSkull(actor, actor->angle + ANG90);
    P_LaunchSkull(actor, actor->angle + ANG180);
    P_LaunchSkull(actor, actor->angle + ANG270);
}

//
// The arch-vile: raising corpses and the fire.
//
static Fixed viletryx, viletryy;
static Actor *vilecorpse;  // the corpse found by the scan, only during it

static bool P_VileFindCorpse(Actor *thing) {
    // Returning true continues the scan. Only a corpse resting in its final frame, with tics at
    // -1, and having a raise state qualifies.
    if (!(thing->flags & MF_CORPSE) || thing->tics != -1 || !thing->info->raisestate) return true;
    int64_t reach = (int64_t)thing->info->radius + ActorDefs[MT_VILE].radius;
    if (llabs((int64_t)thing->x - viletryx) > reach || llabs((int64_t)thing->y - viletryy) > reach)
        return true;
    uint32_t flags = thing->flags;
    Fixed height = thing->height;
    // Tests the room as the living monster would need it, solid and at full height, then restores
    // both values whatever the result.
    thing->flags |= MF_SOLID;
    thing->height = thing->info->height;
    bool fits = P_CheckPlace(thing, thing->x, thing->y);
    thing->flags = flags;
    thing->height = height;
    if (!fits) return true;
    vilecorpse = thing;
    return false;
}

static void P_RaiseCorpse(Actor *vile, Actor *corpse) {
    Actor *target = vile->target;
    // P_Face works on target, so the corpse stands in for it briefly while the vile turns.
    vile->target = corpse;
    P_Face(vile);
    vile->target = target;
    if (!P_SetActorState(vile, S_VILE_HEAL1)) return;
    S_PlaySound(corpse, CHAN_BODY, "vile/raise", 1.0f, ATTN_IDLE);
    const ActorDef *info = corpse->info;
    if (!P_SetActorState(corpse, info->raisestate)) return;
    corpse->height = info->height;
    corpse->radius = info->radius;
    // An opaque monster comes back half transparent; at 0x8000 or below it is not halved again, so
    // repeated raising does not make it vanish.
    if (corpse->alpha > 0x8000) corpse->alpha >>= 1;
    corpse->flags = info->flags;
    corpse->moreflags = info->moreflags;
    corpse->health = info->spawnhealth;
    // The old enemy is forgotten, so the raised monster has to find a target anew.
    corpse->target = nullptr;
}

static void A_VileChase(Actor *actor, Player *p, WeaponOverlay *ov) {
    // Searches round the point of the next step, so a vile without a direction skips the search.
    // Raising a corpse takes the place of this call's chase.
    if (actor->movedir < DI_NODIR) {
        P_StepPoint(actor, actor->movedir, &viletryx, &viletryy);
        Fixed box[4];
        box[BOXTOP] = box[BOXBOTTOM] = viletryy;
        box[BOXLEFT] = box[BOXRIGHT] = viletryx;
        vilecorpse = nullptr;
        P_ForBoxThings(box, 64 * FRACUNIT, P_VileFindCorpse);
        Actor *corpse = vilecorpse;
        vilecorpse = nullptr;
        if (corpse) {
            P_RaiseCorpse(actor, corpse);
            return;
        }
    }
    A_Chase(actor, p, ov);
}

static void A_VileStart(Actor *actor, Player *, WeaponOverlay *) {
    S_PlaySound(actor, CHAN_VOICE, "vile/start", 1.0f, ATTN_NORM);
}

// The fire stays 24 units in front of its victim while the vile sees the victim.
static void A_Fire(Actor *actor, Player *, WeaponOverlay *) {
    Actor *dest = actor->tracer, *vile = actor->target;
    // The fire's tracer is the victim and its target the vile. Out of the vile's sight it stays
    // where it was.
    if (!dest || !vile || !P_CanSee(vile, dest, false)) return;
    Angle an = dest->angle;
    P_PlaceActor(actor, M_WrapFixed(dest->x + (((int64_t)24 * FRACUNIT * P_Cos(an)) >> FRACBITS)),
                 M_WrapFixed(dest->y + (((int64_t)24 * FRACUNIT * P_Sin(an)) >> FRACBITS)), dest->z);
}

static void A_StartFire(Actor *actor, Player *p, WeaponOverlay *ov) {
    S_PlaySound(actor, CHAN_BODY, "vile/firestrt", 1.0f, ATTN_NORM);
    A_Fire(actor, p, ov);
}

static void A_FireCrackle(Actor *actor, Player *p, WeaponOverlay *ov) {
    S_PlaySound(actor, CHAN_BODY, "vile/firecrkl", 1.0f, ATTN_NORM);
    A_Fire(actor, p, ov);
}

static void A_VileTarget(Actor *actor, Player *, WeaponOverlay *) {
    Actor *target = actor->target;
    if (!target) return;
    P_Face(actor);
    Actor *fire = P_SpawnActor(target->x, target->y, target->z, MT_FIRE);
    // The links run both ways: the vile finds its fire through tracer when it attacks, and the
    // fire finds the vile and the victim for A_Fire.
    actor->tracer = fire;
    fire->target = actor;
    fire->tracer = target;
    A_Fire(fire, nullptr, nullptr);
}

static void A_VileAttack(Actor *actor, Player *, WeaponOverlay *) {
    Actor *target = actor->target;
    if (!target) return;
    P_Face(actor);
    // Breaking the line of sight before this frame avoids the whole attack.
    if (!P_CanSee(actor, target, false)) return;
    P_AttackSound(actor, "vile/stop");
    P_HurtActor(target, actor, actor, 20, MOD_UNKNOWN);
    int mass = target->info->mass > 0 ? target->info->mass : 1;  // a mass of 0 would divide by zero
    // Throws the victim upwards, the lighter the higher: a mass of 100 gives 10 units per tic.
    target->velz = 1000 * FRACUNIT / mass;
    Actor *fire = actor->tracer;
    if (!fire || P_ActorRemoved(fire)) return;
    Angle an = actor->angle;
    // The fire is put 24 units from the target on the vile's side, so its blast of 70 adds to the
    // direct 20 and is credited to the vile.
    P_PlaceActor(fire, M_WrapFixed(target->x - (((int64_t)24 * FRACUNIT * P_Cos(an)) >> FRACBITS)),
                 M_WrapFixed(target->y - (((int64_t)24 * FRACUNIT * P_Sin(an)) >> FRACBITS)), fire->z);
    P_BlastRadius(fire, actor, 70, MOD_UNKNOWN);
}

//
// Walking sounds and explosions.
//
static void P_StepSound(Actor *actor, const char *name) {
    S_PlaySound(actor, CHAN_BODY, name, 1.0f, ATTN_IDLE);
    // The sound frames are walking frames too; without this call the monster would pause at each
    // footstep.
    A_Chase(actor, nullptr, nullptr);
}
static void A_Hoof(Actor *actor, Player *, WeaponOverlay *) { P_StepSound(actor, "cyber/hoof"); }
static void A_Metal(Actor *actor, Player *, WeaponOverlay *) { P_StepSound(actor, "spider/walk"); }
static void A_BabyMetal(Actor *actor, Player *, WeaponOverlay *) { P_StepSound(actor, "baby/walk"); }

static void A_Explode(Actor *actor, Player *, WeaponOverlay *) {
    int means = actor->type == MT_BARREL ? MOD_BARREL : actor->type == MT_ROCKET ? MOD_ROCKET : MOD_UNKNOWN;
    // Credited to target, which for a missile is its shooter. The barrel and rocket types get
    // their own cause of death.
    P_BlastRadius(actor, actor->target, 128, means);
}

static void A_Detonate(Actor *actor, Player *, WeaponOverlay *) {
    P_BlastRadius(actor, actor->target, actor->info->damage, MOD_UNKNOWN);
}

static void A_Mushroom(Actor *actor, Player *p, WeaponOverlay *ov) {
    // Half the side of a square grid of targets at 8-unit steps: 32 gives 9 by 9, or 81 missiles,
    // and the cap of 128 gives 1089.
    int n = actor->info->damage;
    if (n > MAXMUSHROOMREACH) n = MAXMUSHROOMREACH;
    A_Explode(actor, p, ov);
    // The blast can remove the actor, whose position the loop still needs.
    if (P_ActorRemoved(actor)) return;
    Actor spot = {};
    for (int i = -n; i <= n; i += 8) {
        for (int j = -n; j <= n; j += 8) {
            spot.x = M_WrapFixed((int64_t)actor->x + (int64_t)i * FRACUNIT);
            spot.y = M_WrapFixed((int64_t)actor->y + (int64_t)j * FRACUNIT);
            // Each spot is raised by four times its distance from the centre, so the shots leave
            // steeply. Halved speed and restored gravity then bring them down in arcs.
            spot.z = M_ClampFixed((int64_t)actor->z + 4 * (int64_t)P_ApproxDist(i * FRACUNIT, j * FRACUNIT));
            Actor *m = P_LaunchMissile(actor, &spot, MT_FATSHOT);
            if (!m) continue;
            m->velx >>= 1;
            m->vely >>= 1;
            m->velz >>= 1;
            m->flags &= ~MF_NOGRAVITY;
        }
    }
}

static void A_Die(Actor *actor, Player *, WeaponOverlay *) {
    // Deals damage equal to the health left, so death runs through the usual damage path.
    P_HurtActor(actor, nullptr, actor, actor->health, MOD_UNKNOWN);
}

//
// Special deaths.
//
static bool P_AnyPlayerAlive() {
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i] && players[i].health > 0) return true;
    return false;
}

static void P_ExitUnlessForbidden() {
    if (!P_NoExit()) P_ExitLevel(0);
}

static void A_BossDeath(Actor *actor, Player *, WeaponOverlay *) {
    uint32_t lf = MapSettings.flags;
    int type = actor->type;
    bool map07 = (lf & 0x10) && (type == MT_FATSO || type == MT_BABY);
    // Each map flag names the monster type whose end triggers the map's event, so other types
    // dying here do nothing.
    bool match = map07 || ((lf & 0x20) && type == MT_BRUISER) || ((lf & 0x40) && type == MT_CYBORG) ||
                 ((lf & 0x80) && type == MT_SPIDER);
    // The event waits for the last living one of the type, and needs a living player to see it.
    if (!match || !P_AnyPlayerAlive() || P_CountRow(type, actor, false)) return;
    if (map07) {
        if (type == MT_FATSO) P_StartFloorMove(0, nullptr, 666, FRACUNIT, 0, -1, 0);
        else P_StartFloorMove(13, nullptr, 667, FRACUNIT, 0, -1, 0);
        return;
    }
    // Bit 0x200 alone opens the doors tagged 666, bit 0x100 lowers the floor whether or not the
    // other is set, and neither ends the level.
    if ((lf & 0x300) == 0x200) P_StartDoor(1, nullptr, actor, 666, BOSSDOORSPEED, 0, 0);
    else if (lf & 0x100) P_StartFloorMove(0, nullptr, 666, FRACUNIT, 0, -1, 0);
    else P_ExitUnlessForbidden();
}

static void A_QuorDie(Actor *actor, Player *, WeaponOverlay *) {
    A_Fall(actor, nullptr, nullptr);
    // Works on any map without flags: when the last living one of this type dies, the doors tagged
    // 666 open.
    if (P_CountRow(actor->type, actor, false)) return;
    P_StartDoor(1, nullptr, actor, 666, BOSSDOORSPEED, 0, 0);
}

//
// The boss brain.
//
static Actor **braintargets;
static int numbraintargets, maxbraintargets;
// Index of the next target to be shot at; it wraps round the list.
static int braintargeton;
static bool brainbit;

static void P_ForgetBrainTarget(Actor *gone) {
    for (int i = 0; i < numbraintargets; i++) {
        if (braintargets[i] != gone) continue;
        // Closes the gap while keeping the order, and shifts the next index with it: with 3 next,
        // removing entry 1 makes it 2, still the same target.
        memmove(&braintargets[i], &braintargets[i + 1], (size_t)(numbraintargets - i - 1) * sizeof(Actor *));
        numbraintargets--;
        if (braintargeton > i) braintargeton--;
        i--;
    }
    if (braintargeton >= numbraintargets) braintargeton = 0;
}

// A sector may still name a removed object as the one it heard.
static void P_ForgetNoiseMaker(Actor *gone) {
    for (int i = 0; i < numnoisemakers; i++) {
        if (noisemakers[i] != gone) continue;
        // Sectors are scanned only for objects known to have made noise, so most removals cost
        // just a short list search.
        for (int s = 0; s < numsectors; s++)
            if (sectors[s].soundtarget == gone) sectors[s].soundtarget = nullptr;
        // The list has no order, so the last entry can fill the hole.
        noisemakers[i] = noisemakers[--numnoisemakers];
        break;
    }
    if (noisemaker == gone) noisemaker = nullptr;
}

static void P_SweepMonsterReferences(Actor *gone) {
    P_ForgetBrainTarget(gone);
    P_ForgetNoiseMaker(gone);
}

// The level's memory is freed: nothing of it is kept.
static void P_ForgetLevelMonsters() {
    // Counts go to zero but the buffers stay allocated for the next level; P_ResetMonsters is what
    // frees them.
    numbraintargets = braintargeton = 0;
    brainbit = false;
    numnoisemakers = 0;
    noisemaker = nullptr;
    noisecount = 0;
}

// Gathers the boss targets present now, in thinker order, which becomes the order of the shots. It
// has to run after the map's objects are spawned, as later ones are not added.
void P_CollectBrainTargets() {
    P_AddReferenceSweeper(P_SweepMonsterReferences);
    P_AddLevelSweepHook(P_ForgetLevelMonsters);
    numbraintargets = braintargeton = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_ThinkerIsActor(t) || P_ThinkerIsRetired(t)) continue;
        Actor *a = (Actor *)t;
        if (a->type != MT_BOSSTARGET) continue;
        if (numbraintargets == maxbraintargets) {
            maxbraintargets = maxbraintargets ? maxbraintargets * 2 : 32;
            braintargets = (Actor **)M_Realloc(braintargets, (size_t)maxbraintargets * sizeof(Actor *));
        }
        braintargets[numbraintargets++] = a;
    }
}

static void P_BrainSound(Actor *actor, int channel, const char *name) {
    S_PlaySound(actor, channel, name, 1.0f, ATTN_SURROUND);
}
static void A_BrainAwake(Actor *actor, Player *, WeaponOverlay *) {
    P_BrainSound(actor, CHAN_VOICE, "brain/sight");
}
static void A_BrainPain(Actor *actor, Player *, WeaponOverlay *) {
    P_BrainSound(actor, CHAN_VOICE, "brain/pain");
}

static void A_BrainSpit(Actor *actor, Player *, WeaponOverlay *) {
    if (!numbraintargets) return;
    // Flips on each call, so at skills 0 and 1 only every second call shoots.
    brainbit = !brainbit;
    if (P_Skill() <= 1 && !brainbit) return;
    if (braintargeton >= numbraintargets) braintargeton = 0;
    Actor *spot = braintargets[braintargeton];
    braintargeton = (braintargeton + 1) % numbraintargets;
    Actor *cube = P_LaunchMissile(actor, spot, MT_SPAWNSHOT);
    P_BrainSound(actor, CHAN_WEAPON, "brain/spit");
    if (!cube) return;
    // Replaces the launcher as target with the landing spot, which A_SpawnFly reads on arrival.
    cube->target = spot;
    // Tics of flight to the spot along y (along x when it does not move in y), in state lengths.
    int64_t tics = cube->vely   ? ((int64_t)spot->y - actor->y) / cube->vely
                   : cube->velx ? ((int64_t)spot->x - actor->x) / cube->velx
                                : 1;
    int statetics = cube->state && cube->state->tics > 0 ? cube->state->tics : 1;
    // Counts calls of the state instead of tics: 100 tics of flight with 3-tic states give 33.
    cube->reactiontics = (int)(tics / statetics);
}

static void A_SpawnFly(Actor *actor, Player *, WeaponOverlay *) {
    // Called once per state of the flight; the monster appears when the count runs out.
    if (--actor->reactiontics > 0) return;
    Actor *spot = actor->target;
    if (!spot) {  // the spot was removed: nowhere to spawn
        P_RemoveActor(actor);
        return;
    }
    Actor *fire = P_SpawnActor(spot->x, spot->y, spot->z, MT_SPAWNFIRE);
    S_PlaySound(fire, CHAN_BODY, "misc/teleport", 1.0f, ATTN_NORM);
    // clang-format off
    static const struct { int below, type; } kinds[] = {
        {50, MT_TROOP}, {90, MT_SERGEANT}, {120, MT_SHADOWS}, {130, MT_PAIN}, {160, MT_HEAD}, {162, MT_VILE},
        {172, MT_UNDEAD}, {192, MT_BABY}, {222, MT_FATSO}, {246, MT_KNIGHT}, {256, MT_BRUISER},
    };
    // clang-format on
    int r = M_RandomByte(23);
    int type = MT_BRUISER;
    // Limits are cumulative out of 256 and must stay in rising order. A draw of 125 passes 120 and
    // falls under 130, so that entry has 10 chances in 256.
    for (const auto &k : kinds) {
        if (r < k.below) {
            type = k.type;
            break;
        }
    }
    Actor *monster = P_SpawnActor(spot->x, spot->y, spot->z, type);
    if (P_SeekPlayers(monster, true)) P_EnterState(monster, monster->info->seestate);
    // The see state just entered can already have removed the monster, so this is checked before
    // it is moved.
    if (!P_ActorRemoved(monster)) P_TeleportTo(monster, spot->x, spot->y, monster->z, true);
    P_RemoveActor(actor);
}

static void A_SpawnSound(Actor *actor, Player *p, WeaponOverlay *ov) {
    S_PlaySound(actor, CHAN_BODY, "brain/cube", 1.0f, ATTN_IDLE);
    A_SpawnFly(actor, p, ov);
}

// One rocket of the brain's death at (x, y), its height, rise and tics from the stream.
static void P_BrainRocket(Fixed x, Fixed y, int stream) {
    // An absolute height from 0 to 510 units in 2-unit steps, not measured from the floor.
    Fixed z = (M_RandomByte(stream) << 17) | 0x80;
    Actor *th = P_SpawnActor(x, y, z, MT_ROCKET);
    th->velz = M_RandomByte(stream) << 9;
    if (!P_SetActorState(th, S_BRAINEXPLODE1)) return;
    // Shortening the first state by 0 to 7 tics keeps the explosions from running in step; at
    // least one tic must remain.
    th->tics -= M_RandomByte(stream) & 7;
    if (th->tics < 1) th->tics = 1;
}

static void A_BrainScream(Actor *actor, Player *, WeaponOverlay *) {
    int64_t end = (int64_t)actor->x + 320 * FRACUNIT;
    Fixed y = M_WrapFixed((int64_t)actor->y - 320 * FRACUNIT);
    // A row of 65 rockets at 8-unit steps, 320 units to the south of the brain. The 64-bit counter
    // cannot overflow near the edge of the map's range.
    for (int64_t x = (int64_t)actor->x - 196 * FRACUNIT; x < end; x += 8 * FRACUNIT)
        P_BrainRocket(M_WrapFixed(x), y, 21);
    P_BrainSound(actor, CHAN_WEAPON, "brain/death");
}

static void A_BrainExplode(Actor *actor, Player *, WeaponOverlay *) {
    int r1 = M_RandomByte(22);
    int r2 = M_RandomByte(22);
    // One more rocket within about 8 units in x of the actor, at the same y.
    P_BrainRocket(M_WrapFixed((int64_t)actor->x + (r1 - r2) * 2048), actor->y, 22);
}

static void A_BrainDie(Actor *, Player *, WeaponOverlay *) { P_ExitUnlessForbidden(); }

//
// Start-up and reset.
//
void P_InstallMonsterActions() {
    static const struct {
        int action;
        ActionFunc func;
    } table[] = {
        {ACT_MonsterRail, A_MonsterRail},
        {ACT_Explode, A_Explode},
        {ACT_Pain, A_Pain},
        {ACT_PlayerScream, A_PlayerScream},
        {ACT_Fall, A_Fall},
        {ACT_XScream, A_XScream},
        {ACT_Look, A_Look},
        {ACT_Chase, A_Chase},
        {ACT_FaceTarget, A_FaceTarget},
        {ACT_PosAttack, A_PosAttack},
        {ACT_Scream, A_Scream},
        {ACT_SPosAttack, A_SPosAttack},
        {ACT_VileChase, A_VileChase},
        {ACT_VileStart, A_VileStart},
        {ACT_VileTarget, A_VileTarget},
        {ACT_VileAttack, A_VileAttack},
        {ACT_StartFire, A_StartFire},
        {ACT_Fire, A_Fire},
        {ACT_FireCrackle, A_FireCrackle},
        {ACT_Tracer, A_Tracer},
        {ACT_SkelWhoosh, A_SkelWhoosh},
        {ACT_SkelFist, A_SkelFist},
        {ACT_SkelMissile, A_SkelMissile},
        {ACT_FatRaise, A_FatRaise},
        {ACT_FatAttack1, A_FatAttack1},
        {ACT_FatAttack2, A_FatAttack2},
        {ACT_FatAttack3, A_FatAttack3},
        {ACT_BossDeath, A_BossDeath},
        {ACT_CPosAttack, A_CPosAttack},
        {ACT_CPosRefire, A_CPosRefire},
        {ACT_TroopAttack, A_TroopAttack},
        {ACT_SargAttack, A_SargAttack},
        {ACT_HeadAttack, A_HeadAttack},
        {ACT_BruisAttack, A_BruisAttack},
        {ACT_SkullAttack, A_SkullAttack},
        {ACT_Metal, A_Metal},
        {ACT_SpidRefire, A_SpidRefire},
        {ACT_BabyMetal, A_BabyMetal},
        {ACT_BspiAttack, A_BspiAttack},
        {ACT_Hoof, A_Hoof},
        {ACT_CyberAttack, A_CyberAttack},
        {ACT_PainAttack, A_PainAttack},
        {ACT_PainDie, A_PainDie},
        {ACT_QuorDie, A_QuorDie},
        {ACT_BrainPain, A_BrainPain},
        {ACT_BrainScream, A_BrainScream},
        {ACT_BrainDie, A_BrainDie},
        {ACT_BrainAwake, A_BrainAwake},
        {ACT_BrainSpit, A_BrainSpit},
        {ACT_SpawnSound, A_SpawnSound},
        {ACT_SpawnFly, A_SpawnFly},
        {ACT_BrainExplode, A_BrainExplode},
        {ACT_Die, A_Die},
        {ACT_Detonate, A_Detonate},
        {ACT_Mushroom, A_Mushroom},
    };
    // Binds each function to its action number; states reach these functions only through this
    // table, so a new action needs a row here.
    for (const auto &t : table) ActionDefs[t.action].func = t.func;
    P_AddReferenceSweeper(P_SweepMonsterReferences);
    P_AddLevelSweepHook(P_ForgetLevelMonsters);
}

void P_ResetMonsters() {
    // Clears the counts first, then frees the buffers. Each capacity goes to 0 with its pointer,
    // so the next use allocates again instead of writing through null.
    P_ForgetLevelMonsters();
    free(braintargets);
    braintargets = nullptr;
    maxbraintargets = 0;
    free(noisestack);
    noisestack = nullptr;
    noisecapacity = 0;
    free(noisemakers);
    noisemakers = nullptr;
    maxnoisemakers = 0;
    noisestamp = 0;
    viletryx = viletryy = 0;
    vilecorpse = nullptr;
    P_ResetSight();
}
