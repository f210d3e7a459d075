// p_map: where an object may stand and its moves there: the position check, moves with step-up,
// drop-off and line crossing, teleport moves, standing on objects, sliding and wall bounce, height
// refitting and crushing when sectors move, friction.
#pragma once
#include "p_maputl.h"

#define STEPHEIGHT (24 * FRACUNIT)
#define DEFAULTFRICTION 0xe800
#define DEFAULTMOVEFACTOR 0x800

// Set by patches ("Monsters Infight"): missiles hurt monsters of their shooter's kind.
extern bool MonstersInfight;

// The state of the last position check.
struct PlaceCheckState {
    Actor *actor;
    uint32_t flags;
    Fixed x, y;
    Fixed box[4];
};
extern PlaceCheckState PlaceCheck;
extern Fixed PlaceFloorZ;       // highest floor under the box
extern Fixed PlaceCeilingZ;     // lowest ceiling over it
extern Fixed PlaceDropoffZ;     // lowest floor under it
extern Line *CeilingLimitLine;  // gave the lowest ceiling
extern Line *StopperLine;       // the last line that set the floor or ceiling or blocked
extern Actor *StopperActor;     // the object that blocked
extern Actor *ThingBelow;       // from P_ThingUnderneath
extern bool FloatFits;          // the last P_TryMoveTo found room for the height

// Special lines touched by the last check: CrossedSpecials[CrossedFirst .. CrossedCount). The
// array grows (8, then doubling) and is never shrunk; a check run while the crossings of an
// outer move are being fired starts after them, so the outer list stays intact.
extern Line **CrossedSpecials;
extern int CrossedFirst, CrossedCount, CrossedCapacity;

bool P_CheckPlace(Actor *actor, Fixed x, Fixed y);
bool P_TryMoveTo(Actor *actor, Fixed x, Fixed y, bool dropoff);
bool P_TeleportTo(Actor *actor, Fixed x, Fixed y, Fixed z, bool telefrag);
Actor *P_ThingUnderneath(Actor *actor);
void P_SlideAlongWalls(Actor *actor);
void P_BounceOffWall(Actor *actor);
bool P_RefitHeight(Actor *actor);
// crush: damage per hit, negative for none. True when something did not fit.
bool P_SectorHeightChanged(Sector *sector, int crush);
int P_FrictionUnder(const Actor *actor, int *movefactor);
int P_MoveFactorUnder(const Actor *actor, int *friction);
bool P_FitsHere(Actor *actor);
bool P_WallBetween(Actor *actor, Fixed x, Fixed y);
