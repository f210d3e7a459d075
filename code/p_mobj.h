// p_mobj: the thinker list, map objects (spawning, removal, the state machine, XY and Z motion),
// the thing-identifier hash, item and monster respawn.
#pragma once
#include "m_types.h"
#include "p_info.h"
#include "p_setup.h"

struct Thinker;
typedef void (*ThinkFn)(Thinker *);

// Every record that acts in a level begins with these links.
struct Thinker {
    Thinker *prev, *next;
    ThinkFn function;  // null: skipped; a retired mark: freed on the next walk
};

// The marks of retired thinkers (map objects have their own, so that their
// references can be cleared when they are freed); never called.
void P_ThinkerRemoved(Thinker *);
void P_ActorRetired(Thinker *);
void P_ActorThinker(Thinker *t);  // the think function of live map objects
inline bool P_ThinkerIsRetired(const Thinker *t) {
    return t->function == P_ThinkerRemoved || t->function == P_ActorRetired;
}
// A map object, live or retired.
inline bool P_ThinkerIsActor(const Thinker *t) {
    return t->function == P_ActorThinker || t->function == P_ActorRetired;
}

extern Thinker thinkercap;  // sentinel of the circular list

void P_ClearThinkerList();
void P_LinkThinker(Thinker *t);
void P_RetireThinker(Thinker *t);
// One walk of the list: frees the retired thinkers, runs the others, and has each live map
// object show its effects after its own tic.
void P_TickThinkers();

// Removed objects stay allocated until the next walk of the thinker list. When
// one is finally freed nothing may point at it: every module that keeps Actor
// pointers across tics registers a sweeper that clears its references to the
// object being freed. The Actor fields target, tracer, lastenemy and goal are
// swept here.
void P_AddReferenceSweeper(void (*sweep)(Actor *gone));

struct Player;

// Flags (first word).
enum : uint32_t {
    MF_SPECIAL = 0x1,
    MF_SOLID = 0x2,
    MF_SHOOTABLE = 0x4,
    MF_NOSECTOR = 0x8,
    MF_NOBLOCKMAP = 0x10,
    MF_AMBUSH = 0x20,
    MF_JUSTHIT = 0x40,
    MF_JUSTATTACKED = 0x80,
    MF_SPAWNCEILING = 0x100,
    MF_NOGRAVITY = 0x200,
    MF_DROPOFF = 0x400,
    MF_PICKUP = 0x800,
    MF_NOCLIP = 0x1000,
    MF_SLIDE = 0x2000,
    MF_FLOAT = 0x4000,
    MF_TELEPORT = 0x8000,
    MF_MISSILE = 0x10000,
    MF_DROPPED = 0x20000,
    MF_SHADOW = 0x40000,
    MF_NOBLOOD = 0x80000,
    MF_CORPSE = 0x100000,
    MF_INFLOAT = 0x200000,
    MF_COUNTKILL = 0x400000,
    MF_COUNTITEM = 0x800000,
    MF_SKULLFLY = 0x1000000,
    MF_NOTDMATCH = 0x2000000,
    MF_TRANSLATION = 0xc000000,
    MF_TRANSSHIFT = 26,
    MF_STEALTHNAME = 0x10000000,
    MF_TRANSLUC25 = 0x20000000,
    MF_STEALTH = 0x40000000,
    MF_TRANSLUC75 = 0x60000000,
    MF_RESERVED = 0x80000000,
};

// Flags (second word, moreflags).
enum : uint32_t {
    MF2_LOGRAV = 0x1,
    MF2_WINDTHRUST = 0x2,
    MF2_FLOORBOUNCE = 0x4,
    MF2_BLASTED = 0x8,
    MF2_FLY = 0x10,
    MF2_FLOORCLIP = 0x20,
    MF2_SPAWNFLOAT = 0x40,
    MF2_NOTELEPORT = 0x80,
    MF2_RIP = 0x100,
    MF2_PUSHABLE = 0x200,
    MF2_CANSLIDE = 0x400,
    MF2_ONMOBJ = 0x800,
    MF2_PASSMOBJ = 0x1000,
    MF2_CANNOTPUSH = 0x2000,
    MF2_DROPPED = 0x4000,
    MF2_BOSS = 0x8000,
    MF2_FIREDAMAGE = 0x10000,
    MF2_NODMGTHRUST = 0x20000,
    MF2_TELESTOMP = 0x40000,
    MF2_FLOATBOB = 0x80000,
    MF2_DONTDRAW = 0x100000,
    MF2_IMPACT = 0x200000,
    MF2_PUSHWALL = 0x400000,
    MF2_MCROSS = 0x800000,
    MF2_PCROSS = 0x1000000,
    MF2_CANTLEAVEFLOORPIC = 0x2000000,
    MF2_NONSHOOTABLE = 0x4000000,
    MF2_INVULNERABLE = 0x8000000,
    MF2_DORMANT = 0x10000000,
    MF2_ICEDAMAGE = 0x20000000,
    MF2_SEEKERMISSILE = 0x40000000,
    MF2_REFLECTIVE = 0x80000000,
};

// Spawn height markers for P_SpawnActor's z.
#define ONFLOORZ ((Fixed)0x80000000)
#define ONCEILINGZ ((Fixed)0x7fffffff)
#define FLOATRANDZ ((Fixed)0x7ffffffe)

struct Actor {
    Thinker thinker;
    Fixed x, y, z;
    Actor *sectornext, **sectorprev;  // sector chain
    Angle angle;
    int sprite;
    int frame;  // 0x8000 full bright
    uint32_t effects;
    Fixed pitch;
    int viewangle2;
    Actor *blocknext, **blockprev;  // blockmap chain
    Subsector *subsector;
    Fixed floorbelow, ceilingabove;  // floor and ceiling at the position
    Fixed radius, height;
    Fixed velx, vely, velz;  // momentum per tic
    int visitstamp;          // traversal stamp
    int type;                // actor table row
    const ActorDef *info;
    int tics;  // -1 forever
    const State *state;
    int damage;
    uint32_t flags, moreflags;
    int scratch1, scratch2;  // bob base height; pulse direction
    int health;
    byte movedir;  // 0..7, 8 none
    int8_t visdir;
    int stepcount;  // steps left in movedir; idle count for respawn
    Actor *target;
    Actor *lastenemy;
    int reactiontics;
    int threshold;
    Player *player;
    int lookindex;
    MapThing spawnthing;  // the map thing it came from
    Actor *tracer;
    int16_t thingid;
    byte special;
    byte args[5];
    Actor *hashnext, *hashprev;  // thing-identifier hash chain
    Actor *goal;
    int missilecount;  // set to 10 at launch, counts down
    const byte *translation;
    Fixed alpha;
    int snowcount;
    SectorNode *touching;  // sectors the object overlaps
    // 1: a bullet puff the view hides when cl_pufftype shows particles; 2: blood it hides
    // when cl_bloodtype shows only particles. The object exists either way, for lock-step.
    byte spray;
};

#define TIDHASHSIZE 128
extern Actor *tidhash[TIDHASHSIZE];

Actor *P_SpawnActor(Fixed x, Fixed y, Fixed z, int type);
void P_RemoveActor(Actor *actor);
bool P_SetActorState(Actor *actor, int state);
void P_ActorThink(Actor *actor);
void P_MoveActorXY(Actor *actor);
void P_MoveActorZ(Actor *actor);
// A floating object with a target rises or sinks 4 units towards its height.
void P_FloatTowardsTarget(Actor *actor);
void P_BurstMissile(Actor *actor);
bool P_TestNewMissile(Actor *actor);
Actor *P_LaunchMissile(Actor *source, Actor *dest, int type);
Actor *P_LaunchPlayerMissile(Actor *source, int type);
void P_MakePuff(Fixed x, Fixed y, Fixed z, Angle direction, int kind);
void P_SprayBlood(Fixed x, Fixed y, Fixed z, Angle direction, int damage);
bool P_ActivateActor(Actor *actor);
bool P_DeactivateActor(Actor *actor);
void P_AddToTIDHash(Actor *actor);
void P_RemoveFromTIDHash(Actor *actor);
void P_ClearTIDHash();
Actor *P_FindByTID(Actor *after, int tid);
Actor *P_FindByTIDAndType(Actor *after, int tid, int type);
void P_RespawnItems();
void P_RespawnMonster(Actor *actor);
void P_ClearItemRespawnQueue();
// Spawns a row from a map record by the height rules of map spawning: marker,
// height offset, the record itself, the bob of floating things and the angle.
Actor *P_SpawnFromRecord(int row, const MapThing *mt);
int P_FindActorRow(int thingtype);  // first row with that thing number, or -1

extern const Fixed BobHeights[64];  // 8 sin(2 pi i / 64) units: floating things and floor waggles
extern int TotalKills, TotalItems, TotalSecrets;  // of the level
extern int FoundKills, FoundItems, FoundSecrets;  // killed, picked up and entered so far
extern int LevelTime;                             // tics since the level began
// True when the object was removed (its think function retired).
bool P_ActorRemoved(const Actor *actor);
