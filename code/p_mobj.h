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
bool P_ThinkerIsRetired(const Thinker *t);
bool P_ThinkerIsActor(const Thinker *t);  // a map object, live or retired

extern Thinker thinkercap;  // sentinel of the circular list

void P_ClearThinkerList();
void P_LinkThinker(Thinker *t);
void P_RetireThinker(Thinker *t);
void P_TickThinkers();

// Removed objects stay allocated until the next walk of the thinker list. When
// one is finally freed nothing may point at it: every module that keeps Actor
// pointers across tics registers a sweeper that clears its references to the
// object being freed. The Actor fields target, tracer, lastenemy and goal are
// swept here.
void P_AddReferenceSweeper(void (*sweep)(Actor *gone));

struct Player;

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
    int visitstamp;  // traversal stamp
    int type;  // actor table row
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
};

#define TIDHASHSIZE 128
extern Actor *tidhash[TIDHASHSIZE];

Actor *P_SpawnActor(Fixed x, Fixed y, Fixed z, int type);
void P_RemoveActor(Actor *actor);
bool P_SetActorState(Actor *actor, int state);
void P_ActorThink(Actor *actor);
void P_MoveActorXY(Actor *actor);
void P_MoveActorZ(Actor *actor);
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

extern int TotalKills, TotalItems, TotalSecrets;  // of the level
extern int LevelTime;                             // tics since the level began
// True when the object was removed (its think function retired).
bool P_ActorRemoved(const Actor *actor);
