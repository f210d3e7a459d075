// p_mobj: the thinker list, map objects (spawning, removal, the state machine, XY and Z motion),
// the thing-identifier hash, item and monster respawn.
#include "p_mobj.h"

#include <cstring>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "d_player.h"
#include "g_rules.h"
#include "i_system.h"
#include "m_fixed.h"
#include "m_random.h"
#include "p_effect.h"
#include "p_info.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_trace.h"
#include "s_sound.h"
#include "z_zone.h"

//
// Thinker list.
//
Thinker thinkercap;

// These two do nothing when run; their addresses serve as marks. They are kept apart so that
// P_TickThinkers can tell a retired map object, whose references must be swept, from any other
// retired thinker.
void P_ThinkerRemoved(Thinker *) {}
void P_ActorRetired(Thinker *) {}

// The list is a ring through thinkercap, so an empty list points at itself and linking needs no
// null tests.
void P_ClearThinkerList() { thinkercap.prev = thinkercap.next = &thinkercap; }

void P_LinkThinker(Thinker *t) {
    thinkercap.prev->next = t;
    t->next = &thinkercap;
    t->prev = thinkercap.prev;
    thinkercap.prev = t;
}

// Only marks the thinker. P_TickThinkers unlinks and frees it when it next comes to it, so a walk
// in progress keeps valid links.
void P_RetireThinker(Thinker *t) { t->function = P_ThinkerRemoved; }

static std::vector<void (*)(Actor *)> sweepers;

void P_AddReferenceSweeper(void (*sweep)(Actor *)) {
    // Adding the same sweeper again has no effect, so callers may register repeatedly.
    for (auto s : sweepers)
        if (s == sweep) return;
    sweepers.push_back(sweep);
}

// Meaningful only until P_TickThinkers frees the object.
bool P_ActorRemoved(const Actor *actor) { return actor->thinker.function == P_ActorRetired; }

void P_ActorThinker(Thinker *t) { P_ActorThink((Actor *)t); }

// Clears every reference to an object that is about to be freed.
static void P_SweepReferences(Actor *gone) {
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_ThinkerIsActor(t)) continue;
        Actor *a = (Actor *)t;
        if (a->target == gone) a->target = nullptr;
        if (a->tracer == gone) a->tracer = nullptr;
        if (a->lastenemy == gone) a->lastenemy = nullptr;
        if (a->goal == gone) a->goal = nullptr;
    }
    // The loop above reaches only fields inside map objects; pointers held elsewhere are cleared
    // by the registered sweepers.
    for (auto sweep : sweepers) sweep(gone);
}

void P_TickThinkers() {
    Thinker *t = thinkercap.next;
    while (t != &thinkercap) {
        Thinker *next;
        if (P_ThinkerIsRetired(t)) {
            // The thinker leaves the ring first, so the sweep does not visit it, and the sweep
            // runs before the memory is freed.
            next = t->next;
            next->prev = t->prev;
            t->prev->next = next;
            if (t->function == P_ActorRetired) P_SweepReferences((Actor *)t);
            Z_Free(t);
        } else if (t->function) {
            t->function(t);
            // A live map object shows its effects where its tic left it.
            if (t->function == P_ActorThinker && ((Actor *)t)->effects) P_ActorEffects((Actor *)t);
            // Read after the call, so a thinker linked at the tail during the call still gets its
            // turn in this pass.
            next = t->next;
        } else {
            next = t->next;
        }
        t = next;
    }
}

//
// Map objects.
//
Actor *tidhash[TIDHASHSIZE];
int TotalKills, TotalItems, TotalSecrets;
int FoundKills, FoundItems, FoundSecrets;
int LevelTime;

// Cvars read every tic, found once.
static CVar *cv_skill, *cv_gravity, *cv_alwaysapply, *cv_pufftype, *cv_bloodtype;

void P_AddToTIDHash(Actor *actor) {
    // An identifier of 0 means none, and such objects stay out of the hash.
    if (!actor->thingid) return;
    // The mask picks the bucket, which works only while TIDHASHSIZE is a power of two.
    Actor **head = &tidhash[actor->thingid & (TIDHASHSIZE - 1)];
    actor->hashprev = nullptr;
    actor->hashnext = *head;
    if (*head) (*head)->hashprev = actor;
    *head = actor;
}

void P_RemoveFromTIDHash(Actor *actor) {
    if (!actor->thingid) return;
    // The bucket is worked out from the current thingid, so the identifier must not change while
    // the object is in the hash.
    Actor **head = &tidhash[actor->thingid & (TIDHASHSIZE - 1)];
    // A null hashprev fits both the first object of a bucket and one that was never added;
    // comparing with the head tells them apart.
    if (actor->hashprev) actor->hashprev->hashnext = actor->hashnext;
    else if (*head == actor) *head = actor->hashnext;
    else return;  // not in the hash
    if (actor->hashnext) actor->hashnext->hashprev = actor->hashprev;
    actor->hashnext = actor->hashprev = nullptr;
}

void P_ClearTIDHash() { memset(tidhash, 0, sizeof(tidhash)); }

Actor *P_FindByTID(Actor *after, int tid) { return P_FindByTIDAndType(after, tid, -1); }

// Pass null to start and the last result to go on. A bucket can mix identifiers, hence the test on
// each object. Once an object is taken out of the hash its hashnext is null, so a search resumed
// from it ends there.
Actor *P_FindByTIDAndType(Actor *after, int tid, int type) {
    Actor *a = after ? after->hashnext : tidhash[tid & (TIDHASHSIZE - 1)];
    for (; a; a = a->hashnext)
        if (a->thingid == tid && (type < 0 || a->type == type) && !P_ActorRemoved(a)) return a;
    return nullptr;
}

//
// The state machine.
//

// The states one call has visited; nested calls (an action that sets a state)
// keep their own. Chains are short, so a linear search does.
struct VisitedStates {
    // The first 32 states need no allocation; longer chains spill into the vector.
    int inline_[32];
    std::vector<int> more;
    int count = 0;
    bool Has(int s) const {
        for (int i = 0; i < count; i++)
            if ((i < 32 ? inline_[i] : more[(size_t)i - 32]) == s) return true;
        return false;
    }
    void Add(int s) {
        if (count < 32) inline_[count] = s;
        else more.push_back(s);
        count++;
    }
};

// Enters the state and runs its action, then goes straight on through states that last 0 tics.
// False means the object was removed, and the caller must then leave it alone.
bool P_SetActorState(Actor *actor, int s) {
    VisitedStates visited;
    for (;;) {
        if (s <= 0 || s >= NUMSTATES) {  // state 0, or one outside the table
            actor->state = nullptr;
            P_RemoveActor(actor);
            return false;
        }
        const State *st = &States[s];
        actor->state = st;
        actor->tics = st->tics;
        // A player body entering a state with SPR_PLAY keeps the sprite it has.
        if (!(actor->player && st->sprite == SPR_PLAY)) actor->sprite = st->sprite;
        actor->frame = st->frame;
        visited.Add(s);
        P_RunStateAction(st, actor, nullptr, nullptr);
        if (P_ActorRemoved(actor)) return false;  // no work continues on a removed object
        // The successor comes from the state just run, even when its action has set another one.
        // If that nested change left a nonzero tic count, the next line stops here and the nested
        // state stands.
        s = st->nextstate;
        if (actor->tics) return true;
        // A ring of states with 0 tics would never end. The object stays in the last one; its tic
        // count of 0 drops to -1 at its next think, which holds that state from then on.
        if (s > 0 && s < NUMSTATES && visited.Has(s)) {
            C_Print(PRINT_HIGH, "Warning: State Cycle Detected\n");
            return true;
        }
    }
}

//
// Spawning and removal.
//
static Fixed P_KeepBoxInRange(Fixed v, Fixed radius) {
    // Leaves room for the radius on both sides, so that P_BuildTouchList can compute x and y plus
    // or minus the radius without overflow.
    int64_t lo = (int64_t)INT32_MIN + (radius > 0 ? radius : 0),
            hi = (int64_t)INT32_MAX - (radius > 0 ? radius : 0);
    return lo > hi ? 0 : v < lo ? (Fixed)lo : v > hi ? (Fixed)hi : v;
}

Actor *P_SpawnActor(Fixed x, Fixed y, Fixed z, int type) {
    if (type < 0 || type >= NUMACTORTYPES) I_DieWithError("P_SpawnActor: actor row %d does not exist", type);
    Actor *a = (Actor *)Z_Malloc(sizeof(Actor), PU_LEVEL, nullptr);
    // The link code relies on this: null prev pointers mean not linked, and a null touching list
    // means no nodes.
    memset(a, 0, sizeof(*a));
    const ActorDef *info = &ActorDefs[type];
    a->type = type;
    a->info = info;
    // Its box has to fit the fixed-point range, so a thing set at the very edge moves in.
    a->x = P_KeepBoxInRange(x, info->radius);
    a->y = P_KeepBoxInRange(y, info->radius);
    a->radius = info->radius;
    a->height = info->height;
    a->flags = info->flags;
    a->moreflags = info->moreflags;
    a->damage = info->damage;
    a->health = info->spawnhealth;
    a->alpha = info->alpha;
    if (type == MT_INVISIBILITY) {
        a->effects = 0x40;
        // A negative scratch2 makes the pulse in P_ActorThink start by fading.
        a->scratch2 = -1;
    }
    // At skill 4 the field stays 0.
    if (C_CachedValue(&cv_skill, "skill") != 4.0f) a->reactiontics = info->reactiontime;
    a->lookindex = M_RandomByte(30) & 7;

    // A spawn state outside the table falls back to state 0. The fields are set directly and not
    // through P_SetActorState, so the action of the spawn state does not run.
    int s = info->spawnstate > 0 && info->spawnstate < NUMSTATES ? info->spawnstate : 0;
    const State *st = &States[s];
    a->state = st;
    a->tics = st->tics;
    a->sprite = st->sprite;
    a->frame = st->frame;

    // Linking comes before the height is chosen, because floor and ceiling are read from the
    // subsector it finds.
    P_LinkActor(a);
    a->floorbelow = a->subsector->sector->floorheight;
    a->ceilingabove = a->subsector->sector->ceilingheight;
    if (z == ONFLOORZ) {
        a->z = a->floorbelow;
    } else if (z == ONCEILINGZ) {
        a->z = M_ClampFixed((int64_t)a->ceilingabove - a->height);
    } else if (z == FLOATRANDZ) {
        // The free height above the floor once the object's own height is taken off. With floor 0,
        // ceiling 200 and height 16 it is 184 units, and a draw of 128 gives 40 + 128 * 144 / 256
        // = 112. With 48 units or less the object goes on the floor.
        int64_t space = (int64_t)a->ceilingabove - ((int64_t)info->height + a->floorbelow);
        if (space > 48 * FRACUNIT) {
            int r = M_RandomByte(30);
            a->z = (Fixed)(a->floorbelow + 40 * FRACUNIT + ((r * (space - 40 * FRACUNIT)) >> 8));
        } else {
            a->z = a->floorbelow;
        }
    } else {
        // For a bobbing object z is a height above the floor, not an absolute height.
        a->z = (a->moreflags & MF2_FLOATBOB) ? a->floorbelow + z : z;
    }
    a->thinker.function = P_ActorThinker;
    P_LinkThinker(&a->thinker);
    return a;
}

// Item respawn queue: spawn records and removal times.
#define ITEMQUESIZE 128
// A ring: records enter at iquehead and leave at iquetail, and equal indices mean empty.
static MapThing itemrespawnque[ITEMQUESIZE];
static int itemrespawntime[ITEMQUESIZE];
static int iquehead, iquetail;

void P_ClearItemRespawnQueue() { iquehead = iquetail = 0; }

void P_RemoveActor(Actor *actor) {
    // A second removal must not queue the item again.
    if (P_ActorRemoved(actor)) return;
    // Only pickups that were not dropped come back, and the two named types only while
    // DF_RESPAWN_SUPER is set.
    if ((actor->flags & MF_SPECIAL) && !(actor->flags & MF_DROPPED) &&
        !((actor->type == MT_INVULNERABILITY || actor->type == MT_INVISIBILITY) &&
          !(G_DMFlags() & DF_RESPAWN_SUPER))) {
        itemrespawnque[iquehead] = actor->spawnthing;
        itemrespawntime[iquehead] = LevelTime;
        iquehead = (iquehead + 1) & (ITEMQUESIZE - 1);
        // When the head catches up with the tail, the oldest record is given up; otherwise a full
        // ring would read as empty. At most 127 records are held.
        if (iquehead == iquetail) iquetail = (iquetail + 1) & (ITEMQUESIZE - 1);
    }
    P_RemoveFromTIDHash(actor);
    P_UnlinkActor(actor);
    P_DelSectorTouchList(actor);
    S_MoveSoundOrigin(actor, nullptr);  // its sounds go on at its last place
    // The memory stays until P_TickThinkers reaches the object, so callers further up can still
    // ask P_ActorRemoved.
    actor->thinker.function = P_ActorRetired;
}

//
// Motion.
//
// 8 sin(2 pi i / 64) units, the height of a floating bob.
const Fixed BobHeights[64] = {
    0,       51389,   102283,  152192,  200636,  247147,  291278,  332604,  370727,  405280,  435929,
    462380,  484378,  501712,  514213,  521763,  524288,  521763,  514213,  501712,  484378,  462380,
    435929,  405280,  370727,  332604,  291278,  247147,  200636,  152192,  102283,  51389,   0,
    -51389,  -102283, -152192, -200636, -247147, -291278, -332604, -370727, -405280, -435929, -462380,
    -484378, -501712, -514213, -521763, -524288, -521763, -514213, -501712, -484378, -462380, -435929,
    -405280, -370727, -332604, -291278, -247147, -200636, -152192, -102283, -51389,
};

#define MAXMOVE (30 * FRACUNIT)
#define STOPSPEED 0x1000
#define FRICTION_NORMAL 0xe800

// The gravity acting on an object: the sector's gravity times "sv_gravity".
static double P_Gravity(const Actor *a) {
    return (double)a->subsector->sector->gravity * C_CachedValue(&cv_gravity, "sv_gravity");
}

// Angle from one object to another deviated by ((r & 15) - 8) degrees, r from stream 58.
static Angle P_DeviatedAngle(const Actor *from, const Actor *to) {
    int r = M_RandomByte(58);
    // 0xb60b60 is one degree, 2^32 / 360. A masked draw of 3 turns the direction by -5 degrees,
    // and the unsigned sum wraps round the circle.
    return M_AngleBetween(from->x, from->y, to->x, to->y) + (Angle)(((r & 15) - 8) * 0xb60b60);
}

// Sets only the horizontal speed; velz is left for the caller.
static void P_SetSpeedAlong(Actor *a, Angle angle, Fixed speed) {
    a->angle = angle;
    a->velx = MulFixed(speed, CosineTable[angle >> ANGLETOFINESHIFT]);
    a->vely = MulFixed(speed, SineTable[angle >> ANGLETOFINESHIFT]);
}

// FLOORBOUNCE missiles meeting the floor.
static void P_FloorBounce(Actor *a) {
    // Keeps about 0.7 of the vertical speed, since 45875 / 65536 is 0.7, and turns it round.
    a->velz = MulFixed(a->velz, -45875);
    a->velx = a->velx * 2 / 3;
    a->vely = a->vely * 2 / 3;
    S_PlaySound(a, CHAN_VOICE, a->info->seesound, 1.0f, ATTN_IDLE);
    // A fall at 4 units per tic rebounds at 2.8, which is below 3, so the flag goes and the next
    // contact with the floor ends the missile. One without gravity keeps bouncing.
    if (!(a->flags & MF_NOGRAVITY) && a->velz < 3 * FRACUNIT) a->moreflags &= ~MF2_FLOORBOUNCE;
}

//
// What motion does to a player body and its view.
//
static bool P_PlayerStopsAtOnce(const Actor *a) { return a->player && (a->player->cheats & CF_NOMOMENTUM); }

static bool P_PlayerCommandMoves(const Actor *a) {
    return a->player && (a->player->cmd.forwardmove || a->player->cmd.sidemove);
}

// A player has a momentum of its own beside the body's speed, and the two have to be slowed and
// stopped together.
static void P_PlayerScaleMomentum(Actor *a, int factor) {
    if (!a->player) return;
    a->player->velx = MulFixed(a->player->velx, factor);
    a->player->vely = MulFixed(a->player->vely, factor);
}

static void P_PlayerStopMomentum(Actor *a) {
    if (!a->player) return;
    a->player->velx = a->player->vely = 0;
    // The running states lie in one row of the table, so the index shows whether the body still
    // runs and has to be put back to standing.
    int s = (int)(a->state - States);
    if (s >= S_PLAY_RUN1 && s <= S_PLAY_RUN4) P_SetActorState(a, S_PLAY);
}

static void P_PlayerBelowFloor(Actor *a) {
    if (!a->player || a->z >= a->floorbelow) return;
    // The floor is about to lift the body. Taking the same amount off the eye height keeps the
    // view where it was, and the step becomes an eighth of what is missing: a rise of 16 units
    // from the full eye height gives 2 units.
    a->player->eyeheight -= a->floorbelow - a->z;
    a->player->eyeheightstep = (EYEHEIGHT - a->player->eyeheight) >> 3;
}

// A falling body reaches the floor: the jump delay, and the landing sound and
// view dip of a hard fall.
static void P_PlayerLands(Actor *a, double g) {
    if (!a->player) return;
    a->player->jumptics = 7;
    // The limit scales with gravity: at g = 800 it is 524288, a fall of 8 units per tic.
    if (a->velz < -(Fixed)(g * 655.36) && !(a->moreflags & MF2_FLY)) {
        a->player->eyeheightstep = a->velz >> 3;
        S_PlaySound(a, CHAN_AUTO, "*land1", 1.0f, ATTN_NORM);
    }
}

// A player body comes down on another object.
static void P_PlayerStandsOn(Actor *a, Actor *under, double g) {
    Player *pl = a->player;
    if (a->velz < -(Fixed)(g * 655.36) && !(a->moreflags & MF2_FLY)) {
        pl->eyeheightstep = a->velz >> 3;
        S_PlaySound(a, CHAN_AUTO, "*land1", 1.0f, ATTN_IDLE);
    }
    Fixed top = under->z + under->height;
    // A top more than 24 units above the feet is too high to step onto, so the body only loses its
    // vertical speed.
    if (top - a->z > 24 * FRACUNIT) {
        a->velz = 0;
        return;
    }
    pl->eyeheight -= top - a->z;
    pl->eyeheightstep = (EYEHEIGHT - pl->eyeheight) >> 3;
    a->velz = 0;
    a->z = top;
    // Lets P_ApplyFriction treat the body as standing although it is above the floor. P_ActorThink
    // clears it once nothing is underneath.
    a->moreflags |= MF2_ONMOBJ;
}

static Fixed P_PlayerAutoaimDistance(const Actor *a) { return a->player ? a->player->userinfo.aimdist : 0; }

static void P_ApplyFriction(Actor *a) {
    if (P_PlayerStopsAtOnce(a)) {
        a->velx = a->vely = 0;
        return;
    }
    if (a->flags & (MF_MISSILE | MF_SKULLFLY)) return;
    // In the air there is no friction, unless the body stands on another object.
    if (a->z > a->floorbelow && !(a->moreflags & MF2_ONMOBJ)) return;
    // floorbelow is the highest floor under the whole box. When it differs from the floor at the
    // centre, the corpse hangs over an edge, and while it moves faster than a quarter unit per tic
    // it keeps its speed.
    if ((a->flags & MF_CORPSE) &&
        (a->velx > FRACUNIT / 4 || a->velx < -FRACUNIT / 4 || a->vely > FRACUNIT / 4 ||
         a->vely < -FRACUNIT / 4) &&
        a->floorbelow != a->subsector->sector->floorheight)
        return;  // sliding off a ledge
    // STOPSPEED is 1/16 unit per tic. Below it on both axes, and with no movement command from a
    // player, the object is stopped outright.
    bool moving =
        a->velx >= STOPSPEED || a->velx <= -STOPSPEED || a->vely >= STOPSPEED || a->vely <= -STOPSPEED;
    if (moving || P_PlayerCommandMoves(a)) {
        int movefactor;
        int friction = P_FrictionUnder(a, &movefactor);
        a->velx = MulFixed(a->velx, friction);
        a->vely = MulFixed(a->vely, friction);
        // The player's own momentum fades at the normal rate of 0xe800 / 0x10000, about 0.906,
        // whatever the floor's friction is.
        P_PlayerScaleMomentum(a, FRICTION_NORMAL);
    } else {
        a->velx = a->vely = 0;
        P_PlayerStopMomentum(a);
    }
}

void P_MoveActorXY(Actor *a) {
    if (!a->velx && !a->vely) {
        // A charge with no speed left has been stopped, so the object returns to its spawn state.
        if (a->flags & MF_SKULLFLY) {
            a->flags &= ~MF_SKULLFLY;
            a->velx = a->vely = a->velz = 0;
            P_SetActorState(a, a->info->spawnstate);
        }
        return;
    }
    a->velx = a->velx > MAXMOVE ? MAXMOVE : a->velx < -MAXMOVE ? -MAXMOVE : a->velx;
    a->vely = a->vely > MAXMOVE ? MAXMOVE : a->vely < -MAXMOVE ? -MAXMOVE : a->vely;

    // A move of more than 15 units on either axis is done in halves, so that thin obstacles are
    // not jumped over: 28 units become 14 and 14. As speeds are limited to 30, two steps are the
    // most.
    Fixed xmove = a->velx, ymove = a->vely;
    do {
        Fixed tryx, tryy;
        if (xmove > MAXMOVE / 2 || ymove > MAXMOVE / 2 || xmove < -MAXMOVE / 2 || ymove < -MAXMOVE / 2) {
            tryx = a->x + xmove / 2;
            tryy = a->y + ymove / 2;
            xmove >>= 1;
            ymove >>= 1;
        } else {
            tryx = a->x + xmove;
            tryy = a->y + ymove;
            xmove = ymove = 0;
        }
        // A special crossed on the way may remove the mover, whether or not the step succeeded.
        bool moved = P_TryMoveTo(a, tryx, tryy, true);
        if (P_ActorRemoved(a)) return;
        // Jumps to the loop condition, so the second half runs if one is left.
        if (moved) continue;

        if (a->moreflags & MF2_CANSLIDE) {
            if (StopperActor) {
                Player *pl = a->player;
                // Blocked by an object, the mover tries the y part alone and then the x part
                // alone, and loses its speed on the axis it could not use.
                if (P_TryMoveTo(a, a->x, tryy, true)) {
                    a->velx = 0;
                    if (pl) pl->velx = 0;
                } else if (P_TryMoveTo(a, tryx, a->y, true)) {
                    a->vely = 0;
                    if (pl) pl->vely = 0;
                } else {
                    a->velx = a->vely = 0;
                    if (pl) pl->velx = pl->vely = 0;
                }
            } else {
                P_SlideAlongWalls(a);
            }
        } else if (a->flags & MF_MISSILE) {
            Actor *blocker = StopperActor;
            if (a->moreflags & MF2_FLOORBOUNCE) {
                // Reflective objects, and those that are neither players nor MF_COUNTKILL, send
                // the missile off along the line from their centre at three quarters of its speed.
                // Anything else is treated as a wall.
                if (blocker && ((blocker->moreflags & MF2_REFLECTIVE) ||
                                (!blocker->player && !(blocker->flags & MF_COUNTKILL)))) {
                    Fixed speed = MulFixed(P_ApproxDist(a->velx, a->vely), 0xc000);
                    P_SetSpeedAlong(a, P_DeviatedAngle(blocker, a), speed);
                } else {
                    P_BounceOffWall(a);
                }
                S_PlaySound(a, CHAN_VOICE, a->info->seesound, 1.0f, ATTN_NORM);
                // The rest of the move belongs to the old direction and is dropped.
                xmove = ymove = 0;
            } else if (blocker && (blocker->moreflags & MF2_REFLECTIVE)) {
                Fixed speed = a->info->speed >> 1;
                P_SetSpeedAlong(a, P_DeviatedAngle(blocker, a), speed);
                // target holds the shooter, so the reflected missile now counts as the blocker's.
                a->target = blocker;
                xmove = ymove = 0;
            } else {
                // Set by the failed P_TryMoveTo: the line that gave the lowest ceiling. A missile
                // at or above a sky ceiling behind it has gone over the wall and must not explode
                // there.
                const Line *wall = CeilingLimitLine;
                if (wall && wall->backsector && wall->backsector->ceilingpic == SkyFlatNum &&
                    a->z >= wall->backsector->ceilingheight) {
                    P_RemoveActor(a);  // into the sky: vanishes silently
                    return;
                }
                P_BurstMissile(a);
                return;
            }
        } else {
            a->velx = a->vely = 0;
            xmove = ymove = 0;
        }
    } while (xmove || ymove);

    P_ApplyFriction(a);
}

void P_FloatTowardsTarget(Actor *a) {
    if (!(a->flags & MF_FLOAT) || !a->target || (a->flags & (MF_SKULLFLY | MF_INFLOAT))) return;
    // The object shifts 4 units only when the target is closer than three times the height
    // difference. With the target 50 units above, it rises at a distance of 100 but not at 200.
    int64_t dist = P_ApproxDist(a->x - a->target->x, a->y - a->target->y);
    int64_t delta = (int64_t)a->target->z + (a->height >> 1) - a->z;
    if (delta < 0 && dist < -(delta * 3)) a->z -= 4 * FRACUNIT;
    else if (delta > 0 && dist < delta * 3) a->z += 4 * FRACUNIT;
}

void P_MoveActorZ(Actor *a) {
    double g = P_Gravity(a);
    // Must run before z changes, because it compares the old height with a floor that may have
    // risen.
    P_PlayerBelowFloor(a);
    a->z += a->velz;

    P_FloatTowardsTarget(a);

    if (a->z > a->floorbelow) {
        if (a->moreflags & MF2_LOGRAV) {
            a->velz = a->velz ? a->velz - (Fixed)(g * 10.24) : -(Fixed)(g * 20.48);
        } else if (!(a->flags & MF_NOGRAVITY)) {
            // At g = 800 this takes 65536, one unit per tic, off velz, and twice that on the first
            // tic of a fall from rest. MF2_LOGRAV uses an eighth of both amounts.
            a->velz = a->velz ? a->velz - (Fixed)(g * 81.92) : -(Fixed)(g * 163.84);
        }
    } else {
        if ((a->flags & MF_MISSILE) && !(a->flags & MF_NOCLIP)) {
            // Placed on the floor first, so that the bounce or burst happens there. The branch
            // returns at once because the missile may be gone. MF_NOCLIP missiles land like
            // ordinary objects.
            a->z = a->floorbelow;
            if (a->moreflags & MF2_FLOORBOUNCE) {
                P_FloorBounce(a);
            } else if (a->subsector->sector->floorpic == SkyFlatNum) {
                P_RemoveActor(a);
            } else {
                P_BurstMissile(a);
            }
            return;
        }
        a->z = a->floorbelow;
        // Comes before velz is cleared, since the landing sound and view dip depend on the falling
        // speed.
        if (a->velz < 0) P_PlayerLands(a, g);
        a->velz = 0;
        if (a->flags & MF_SKULLFLY) a->velz = -a->velz;
    }

    // Summed in 64 bits so that an object near the top of the range cannot wrap past the test.
    if ((int64_t)a->z + a->height > a->ceilingabove) {
        a->z = M_ClampFixed((int64_t)a->ceilingabove - a->height);
        if (a->moreflags & MF2_FLOORBOUNCE) {
            a->velz = MulFixed(a->velz, -0xc000);
            S_PlaySound(a, CHAN_BODY, a->info->seesound, 1.0f, ATTN_IDLE);
            // Leaves early so that the rebound speed just set is not cleared below.
            return;
        }
        if (a->velz > 0) a->velz = 0;
        if (a->flags & MF_SKULLFLY) a->velz = -a->velz;
        if ((a->flags & MF_MISSILE) && !(a->flags & MF_NOCLIP)) {
            if (a->subsector->sector->ceilingpic == SkyFlatNum) P_RemoveActor(a);
            else P_BurstMissile(a);
        }
    }
}

void P_ActorThink(Actor *a) {
    if (a->missilecount > 0) a->missilecount--;

    if (a->effects & 0x40) {  // pulsing translucency
        // The sign of scratch2 gives the direction. From 0x10000 to 0x4000 at 2048 per tic takes
        // 24 tics, and as many back.
        if (a->scratch2 <= 0) {
            a->alpha -= 2048;
            if (a->alpha <= 0x4000) {
                a->alpha = 0x4000;
                a->scratch2 = 1;
            }
        } else {
            a->alpha += 2048;
            if (a->alpha > 0xffff) {
                a->alpha = 0x10000;
                a->scratch2 = -1;
            }
        }
    }
    // Rows 105 and 120 make snow every tic.
    if (a->type == MT_MEAT5 || a->type == MT_HEADSONASTICK) P_SnowMaker(a);

    // visdir fades the object in or out and returns to 0 when done: in takes at most 18 tics at
    // 3744 each, out at most 24 at 2808.
    if (a->visdir > 0) {
        a->alpha += 3744;
        if (a->alpha >= 0x10000) {
            a->alpha = 0x10000;
            a->visdir = 0;
        }
    } else if (a->visdir < 0) {
        a->alpha -= 2808;
        if (a->alpha <= 0) {
            a->alpha = 0;
            a->visdir = 0;
        }
    }

    // Cleared so that a value found below comes from this object's own move in this tic. Being
    // stopped by an object makes the vertical step run even for one at rest on the floor.
    StopperActor = nullptr;
    // A charging object goes in even without speed, as that is where its charge is ended.
    if (a->velx || a->vely || (a->flags & MF_SKULLFLY)) {
        P_MoveActorXY(a);
        if (P_ActorRemoved(a)) return;
    }

    if (a->moreflags & MF2_FLOATBOB) {
        // A bobbing object uses health as its place in the 64-step table and scratch1 as its
        // height above the floor. It follows the floor directly, with no gravity or vertical
        // speed.
        a->z = a->floorbelow + BobHeights[a->health & 63] + a->scratch1;
        a->health++;
    } else if (a->z != a->floorbelow || a->velz || StopperActor) {
        if (a->moreflags & MF2_PASSMOBJ) {
            Actor *under = P_ThingUnderneath(a);
            // With something underneath, the vertical move is left out: a player is settled on top
            // of it and anything else holds its height.
            if (!under) {
                P_MoveActorZ(a);
                if (a->player) a->moreflags &= ~MF2_ONMOBJ;
            } else if (a->player) {
                P_PlayerStandsOn(a, under, P_Gravity(a));
            }
        } else {
            P_MoveActorZ(a);
        }
        if (P_ActorRemoved(a)) return;
    }

    // A dormant object still moves and falls, but its state does not advance.
    if (a->moreflags & MF2_DORMANT) return;

    // A count of -1 holds the state for good, so only other counts run down.
    if (a->tics != -1) {
        a->tics--;
        if (!a->tics) P_SetActorState(a, a->state->nextstate);
    } else if ((a->flags & MF_COUNTKILL) && RespawnMonsters) {
        a->stepcount++;
        // After 420 tics, 12 seconds at 35 tics per second, one tic in 32 gives a chance of 5 in
        // 256. The draw comes last, so random numbers are used up only when the other conditions
        // hold.
        if (a->stepcount >= 420 && !(LevelTime & 31) && M_RandomByte(29) <= 4) P_RespawnMonster(a);
    }
}

//
// Missiles, puffs and blood.
//
void P_BurstMissile(Actor *a) {
    a->velx = a->vely = a->velz = 0;
    P_SetActorState(a, a->info->deathstate);
    // The death state may lead to removal, after which nothing more may be set on the object.
    if (P_ActorRemoved(a)) return;
    // Only a fully opaque missile becomes two-thirds opaque; one that is already translucent keeps
    // its value.
    if (a->alpha == 0x10000) a->alpha = 0xaaaa;
    a->tics -= M_RandomByte(28) & 3;
    // Shortening by up to 3 tics could reach 0, which P_ActorThink would count down to -1 and hold
    // forever.
    if (a->tics < 1) a->tics = 1;
    a->flags &= ~MF_MISSILE;
    if (a->type == MT_TROOPSHOT) a->flags |= MF_NOGRAVITY;
    S_PlaySound(a, CHAN_VOICE, a->info->deathsound, 1.0f, ATTN_NORM);
    a->effects = 0;
}

bool P_TestNewMissile(Actor *a) {
    a->tics -= M_RandomByte(34) & 3;
    if (a->tics < 1) a->tics = 1;
    a->missilecount = 10;
    // Starts the missile half a tic ahead of its shooter; the move to its own position then tests
    // that place. If it fails, the missile bursts there and the launcher returns null.
    a->x += a->velx >> 1;
    a->y += a->vely >> 1;
    a->z += a->velz >> 1;
    if (!P_TryMoveTo(a, a->x, a->y, false)) {
        if (!P_ActorRemoved(a)) P_BurstMissile(a);
        return false;
    }
    return true;
}

Actor *P_LaunchMissile(Actor *source, Actor *dest, int type) {
    Actor *m = P_SpawnActor(source->x, source->y, source->z + 32 * FRACUNIT, type);
    S_PlaySound(m, CHAN_VOICE, m->info->seesound, 1.0f, ATTN_NORM);
    // For a missile, target names the shooter.
    m->target = source;
    Angle an = M_AngleBetween(source->x, source->y, dest->x, dest->y);
    if (dest->flags & MF_SHADOW) {
        // Two separate statements fix the order of the draws. The difference, at most 255 either
        // way, times 2^20 turns the aim by up to about 22 degrees, with small errors the
        // likeliest.
        int r1 = M_RandomByte(35);
        int r2 = M_RandomByte(35);
        an += (Angle)((r1 - r2) << 20);
    }
    Fixed speed = m->info->speed;
    P_SetSpeedAlong(m, an, speed);
    // The flight time in tics sets the climb: 400 units at speed 10 take 40 tics, so a target 80
    // units higher gives velz 2. At least 1 is used, so the division below is defined.
    int time = speed > 0 ? P_ApproxDist(dest->x - source->x, dest->y - source->y) / speed : 1;
    if (time < 1) time = 1;
    m->velz = (Fixed)(((int64_t)dest->z - source->z) / time);
    if (type == MT_TROOPSHOT) m->velz += 4 * FRACUNIT;
    return P_TestNewMissile(m) ? m : nullptr;
}

Actor *P_LaunchPlayerMissile(Actor *source, int type) {
    Fixed pitchslope = MulFixed(source->pitch, -40960);
    Angle an = source->angle;
    Fixed slope = P_AimAlongLine(source, an, 1024 * FRACUNIT);
    // If nothing lies straight ahead, the aim tries 1/64 of a turn (5.625 degrees) to the right
    // and then, by adding twice that, the same to the left. Each call sets AimTarget afresh, and
    // after three misses the original angle returns.
    if (!AimTarget) {
        an -= 0x4000000;
        slope = P_AimAlongLine(source, an, 1024 * FRACUNIT);
        if (!AimTarget) {
            an += 0x8000000;
            slope = P_AimAlongLine(source, an, 1024 * FRACUNIT);
        }
        if (!AimTarget) an = source->angle;
    }
    if (!AimTarget) {
        slope = pitchslope;
    } else if (source->player && !(G_DMFlags() & DF_NO_FREELOOK) &&
               P_PlayerAutoaimDistance(source) <
                   (Fixed)(slope > pitchslope ? slope - pitchslope : pitchslope - slope)) {
        an = source->angle;
        slope = pitchslope;
    }
    Actor *m = P_SpawnActor(source->x, source->y, source->z + 32 * FRACUNIT, type);
    S_PlaySound(m, CHAN_VOICE, m->info->seesound, 1.0f, ATTN_NORM);
    m->target = source;
    P_SetSpeedAlong(m, an, m->info->speed);
    m->velz = MulFixed(m->info->speed, slope);
    if (type == MT_ROCKET) m->effects = 1;
    return P_TestNewMissile(m) ? m : nullptr;
}

#define MELEERANGE (64 * FRACUNIT)

void P_MakePuff(Fixed x, Fixed y, Fixed z, Angle direction, int kind) {
    int r1 = M_RandomByte(32);
    int r2 = M_RandomByte(32);
    // The two draws move the puff up or down by just under 4 units at most.
    Actor *puff = P_SpawnActor(x, y, z + ((r1 - r2) << 10), MT_PUFF);
    puff->velz = FRACUNIT;
    puff->tics -= M_RandomByte(32) & 3;
    if (puff->tics < 1) puff->tics = 1;
    // ShotRange must still hold the range of the shot being drawn. The new state also replaces the
    // tic count varied above.
    if (ShotRange == MELEERANGE) P_SetActorState(puff, S_PUFF3);
    // Kind 3 gets the bare puff, with no spray mark and no particles.
    if (kind == 3) return;
    puff->spray = 1;
    if (C_CachedValue(&cv_pufftype, "cl_pufftype") != 0 && ShotRange != MELEERANGE)
        P_SprayBurst(32, x, y, z, direction, kind, 1);
}

void P_SprayBlood(Fixed x, Fixed y, Fixed z, Angle direction, int damage) {
    int r1 = M_RandomByte(33);
    int r2 = M_RandomByte(33);
    Actor *th = P_SpawnActor(x, y, z + ((r1 - r2) << 10), MT_BLOOD);
    th->velz = 2 * FRACUNIT;
    th->spray = 2;
    th->tics -= M_RandomByte(33) & 3;
    if (th->tics < 1) th->tics = 1;
    // 13 damage or more keeps the spawn state, 9 to 12 starts at S_BLOOD2, and less starts at
    // S_BLOOD3.
    if (damage <= 12 && damage >= 9) P_SetActorState(th, S_BLOOD2);
    else if (damage < 9) P_SetActorState(th, S_BLOOD3);
    if (C_CachedValue(&cv_bloodtype, "cl_bloodtype") >= 1) P_SprayBurst(32, x, y, z, direction, 2, 0);
}

//
// Activation, item and monster respawn.
//
bool P_ActivateActor(Actor *a) {
    if (a->flags & MF_COUNTKILL) {
        a->moreflags = 0;
        return true;
    }
    if (a->type == MT_SPARK) {
        P_SprayBurst(a->args[0] ? a->args[0] : 32, a->x, a->y, a->z, a->angle, 2, 1);
        char name[16];
        snprintf(name, sizeof(name), "world/spark%d", M_RandomByte(0) % 3 + 1);
        S_PlaySound(a, CHAN_AUTO, name, 1.0f, ATTN_STATIC);
        return true;
    }
    if (a->type == MT_FOUNTAIN) {
        // The low three bits of the argument go into bits 16 to 18 of effects, so 5 sets 0x50000,
        // and 0 leaves the fountain off.
        a->effects = (a->effects & ~0x70000u) | ((uint32_t)(a->args[0] & 7) << 16);
        return true;
    }
    return false;
}

bool P_DeactivateActor(Actor *a) {
    if (a->flags & MF_COUNTKILL) {
        // Dormant stops the state machine in P_ActorThink, and the monster takes on
        // MF2_INVULNERABLE with it.
        a->moreflags |= MF2_DORMANT | MF2_INVULNERABLE;
        return true;
    }
    if (a->type == MT_FOUNTAIN) {
        a->effects &= ~0x70000u;
        return true;
    }
    return false;
}

// Stops the build when a change to the table shifts one of the rows that the code refers to by
// name.
static_assert(MT_SKULL == 18 && MT_TROOPSHOT == 31 && MT_ROCKET == 33 && MT_PUFF == 37 && MT_BLOOD == 38 &&
                  MT_TFOG == 39 && MT_IFOG == 40 && MT_TELEPORTMAN == 41 && MT_INVULNERABILITY == 56 &&
                  MT_INVISIBILITY == 58 && MT_BFG9000 == 72 && MT_SUPERSHOTGUN == 78 &&
                  MT_UNKNOWNTHING == 157 && MT_AMBIENTSOUND == 164 && MT_TELEPORTDEST2 == 165 &&
                  MT_SPARK == 167 && MT_FOUNTAIN == 168,
              "actor rows with roles in code");

Actor *P_SpawnFromRecord(int row, const MapThing *mt) {
    const ActorDef *info = &ActorDefs[row];
    Fixed height = mt->height * FRACUNIT;
    Fixed z;
    // Tells how the record's height is applied after spawning: added to the floor, taken off the
    // ceiling, or not at all. Bobbing objects have already received it through z.
    int side = 0;  // +1 on the floor, -1 on the ceiling
    if (info->flags & MF_SPAWNCEILING) {
        z = ONCEILINGZ;
        side = -1;
    } else if (info->moreflags & MF2_SPAWNFLOAT) {
        z = FLOATRANDZ;
    } else if (info->moreflags & MF2_FLOATBOB) {
        z = height;
    } else {
        z = ONFLOORZ;
        side = 1;
    }
    Actor *a = P_SpawnActor(mt->x * FRACUNIT, mt->y * FRACUNIT, z, row);
    a->z += side * height;
    // Kept for the item queue and for P_RespawnMonster, which both spawn again from this record.
    a->spawnthing = *mt;
    if (a->moreflags & MF2_FLOATBOB) {
        // A random starting place in the bob table, so that neighbouring items do not move in
        // step.
        a->health = M_RandomByte(0);
        a->scratch1 = height;
    }
    // Things face the nearest eighth of a turn; a spark spot throws its sparks at the exact angle.
    if (row != MT_SPARK) a->angle = (Angle)(mt->angle / 45) << 29;
    else a->angle = (Angle)(((int64_t)mt->angle << 32) / 360);
    return a;
}

int P_FindActorRow(int thingtype) {
    // The first matching row wins when several share a number.
    for (int i = 0; i < NUMACTORTYPES; i++)
        if (ActorDefs[i].doomednum == thingtype) return i;
    return -1;
}

void P_RespawnItems() {
    if (!G_Deathmatch() && !C_CachedValue(&cv_alwaysapply, "alwaysapplydmflags")) return;
    if (!(G_DMFlags() & DF_ITEMS_RESPAWN)) return;
    if (iquehead == iquetail) return;
    // Records are in order of removal, so if the oldest has not waited 1050 tics (30 seconds),
    // none has. Each call brings back one item at most.
    if (LevelTime - itemrespawntime[iquetail] < 30 * 35) return;

    MapThing *mt = &itemrespawnque[iquetail];
    // Taken off before the row is looked up, so a record that cannot be spawned does not hold up
    // those behind it.
    iquetail = (iquetail + 1) & (ITEMQUESIZE - 1);
    int row = P_FindActorRow(mt->type);
    if (row < 0) return;  // a record whose row a patch took away: dropped
    Subsector *ss = P_SubsectorAt(mt->x * FRACUNIT, mt->y * FRACUNIT);
    Actor *fog = P_SpawnActor(mt->x * FRACUNIT, mt->y * FRACUNIT, ss->sector->floorheight, MT_IFOG);
    S_PlaySound(fog, CHAN_VOICE, "misc/spawn", 1.0f, ATTN_IDLE);
    Actor *a = P_SpawnFromRecord(row, mt);
    // The new item carries no special, so picking it up again does not trigger the map's action a
    // second time.
    a->special = 0;
}

void P_RespawnMonster(Actor *actor) {
    const MapThing *mt = &actor->spawnthing;
    Fixed x = mt->x * FRACUNIT, y = mt->y * FRACUNIT;
    // If the spot is taken, nothing changes; stepcount stays high, so P_ActorThink can try again
    // later.
    if (!P_CheckPlace(actor, x, y)) return;
    Actor *fog = P_SpawnActor(actor->x, actor->y, actor->subsector->sector->floorheight, MT_TFOG);
    S_PlaySound(fog, CHAN_VOICE, "misc/teleport", 1.0f, ATTN_NORM);
    Subsector *ss = P_SubsectorAt(x, y);
    fog = P_SpawnActor(x, y, ss->sector->floorheight, MT_TFOG);
    S_PlaySound(fog, CHAN_VOICE, "misc/teleport", 1.0f, ATTN_NORM);
    Actor *a = P_SpawnFromRecord(actor->type, mt);
    if (mt->flags & MTF_AMBUSH) a->flags |= MF_AMBUSH;
    a->reactiontics = 18;
    // Comes last because mt points into the old object, and its position is needed for the first
    // fog.
    P_RemoveActor(actor);
}
