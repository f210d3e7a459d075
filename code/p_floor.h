// p_floor: moving floors and what every mover shares: the plane step, the neighbour queries, the
// mover records' common helpers and active lists, floor movers, stairs, the donut, elevators,
// pillars, surface wobble and floor transfer.
#pragma once
#include <cstddef>
#include <vector>

#include "m_fixed.h"
#include "p_mobj.h"

struct Sector;
struct Line;

// Result of P_StepPlane.
enum { PLANE_OK, PLANE_CRUSHED, PLANE_ARRIVED };

// Moves the floor (which 0) or ceiling (which 1) of a sector one tic toward dest; crush -1 none.
int P_StepPlane(Sector *sector, Fixed speed, Fixed dest, int crush, int which, int direction);

// Start operations: tag 0 means the back sector of line only. Each returns non-zero when at
// least one mover was started. change: bits 0..1 texture/special taking, bit 2 numeric model.
int P_StartFloorMove(int kind, Line *line, int tag, Fixed speed, Fixed height, int crush, int change);
int P_StartStairs(int tag, int direction, Line *line, Fixed stepheight, Fixed speed, int delay, int reset,
                  bool ignoretextures, int stairkind);
int P_StartDonut(int tag, Fixed pillarspeed, Fixed ringspeed);
int P_StartElevator(Line *line, int kind, Fixed speed, Fixed height, int tag);
int P_StartPillar(int kind, int tag, Fixed speed, Fixed floordist, Fixed ceilingdist, int crush);
int P_StartFloorWaggle(int tag, int height, int speed, int offset, int timer);
int P_StopCrushingFloors(int tag);
int P_TransferFloor(Line *line, bool numeric, int tag);

//
// Neighbour queries. The neighbours of a sector are the sectors on the other side of its two-sided
// lines, in line order. A query that finds no neighbour gives the sector's own height.
//
Sector *P_NeighbourSector(const Line *line, const Sector *sector);  // null on a one-sided line
Fixed P_FindLowestFloor(const Sector *sector);                      // the own floor counts
Fixed P_FindHighestFloor(const Sector *sector);
Fixed P_FindNextHigherFloor(const Sector *sector, Fixed height);  // height when none is above
Fixed P_FindNextLowerFloor(const Sector *sector, Fixed height);   // height when none is below
Fixed P_FindLowestCeiling(const Sector *sector);
Fixed P_FindHighestCeiling(const Sector *sector);
Fixed P_FindNextHigherCeiling(const Sector *sector, Fixed height);
Fixed P_FindNextLowerCeiling(const Sector *sector, Fixed height);
// The smallest height of the lower (upper) textures on both sides of the two-sided lines; 0 when none.
Fixed P_FindShortestLowerTexture(const Sector *sector);
Fixed P_FindShortestUpperTexture(const Sector *sector);
Sector *P_FindFloorModel(const Sector *sector, Fixed height);  // first neighbour with that floor
Sector *P_FindCeilingModel(const Sector *sector, Fixed height);
int P_FindDimmestNeighbour(const Sector *sector, int level);  // starting from level
int P_FindBrightestNeighbour(const Sector *sector);           // starting from 0

//
// What the movers share.
//
// The bytes of a record after its thinker header up to the end of its last field: the stored
// format's record size less its 12-byte header (the in-memory header is larger on 64-bit).
#define P_RECORD_BODY(type, last) (offsetof(type, last) + sizeof(((type *)nullptr)->last) - sizeof(Thinker))

// A height limited to the range of Fixed.
Fixed P_ClampHeight(int64_t height);
// The sectors a start operation acts on, from after (-1 to begin) to -1: the tagged sectors, or
// with tag 0 the back sector of line (none without a line or a back side).
int P_NextMoverSector(int tag, const Line *line, int after);
// A zeroed thinker record of the level with its think function, linked at the end of the list.
void *P_NewMoverThinker(size_t size, ThinkFn think);
// Removes a mover: the sector's floor and ceiling slots that still hold it are cleared.
void P_EndMover(Thinker *mover, Sector *sector);
// Starts the sector's own sound sequence (with mode) when it has one, else the named sequence.
void P_StartMoverSound(Sector *sector, int mode, const char *name);
// The speed of a move that arrives in one tic: the distance, at least one unit.
Fixed P_OneTicSpeed(Fixed distance);

// A list of movers that stay listed in stasis, without a think function (active ceilings, active
// platforms). Records begin with two 32-bit links after the header: next is the slot of the
// following record, prev the slot of the preceding one, -1 at either end. New records go first.
template <class T>
struct ActiveList {
    std::vector<T *> slots;  // the record of each slot number, null when free
    std::vector<int32_t> freeslots;
    int32_t head = -1;
};

template <class T>
void P_AddToActiveList(ActiveList<T> &list, T *m) {
    int32_t slot;
    if (!list.freeslots.empty()) {
        slot = list.freeslots.back();
        list.freeslots.pop_back();
        list.slots[(size_t)slot] = m;
    } else {
        slot = (int32_t)list.slots.size();
        list.slots.push_back(m);
    }
    m->prev = -1;
    m->next = list.head;
    if (list.head >= 0) list.slots[(size_t)list.head]->prev = slot;
    list.head = slot;
}

template <class T>
void P_RemoveFromActiveList(ActiveList<T> &list, T *m) {
    int32_t &link = m->prev < 0 ? list.head : list.slots[(size_t)m->prev]->next;
    int32_t slot = link;
    link = m->next;
    if (m->next >= 0) list.slots[(size_t)m->next]->prev = m->prev;
    list.slots[(size_t)slot] = nullptr;
    list.freeslots.push_back(slot);
    m->next = m->prev = -1;
}

template <class T>
void P_ClearActiveList(ActiveList<T> &list) {
    list.slots.clear();
    list.freeslots.clear();
    list.head = -1;
}

template <class T>
T *P_FirstActive(const ActiveList<T> &list) {
    return list.head < 0 ? nullptr : list.slots[(size_t)list.head];
}

template <class T>
T *P_NextActive(const ActiveList<T> &list, const T *m) {
    return m->next < 0 ? nullptr : list.slots[(size_t)m->next];
}

//
// Records. Sector references are sector indices; every field is 32 bits wide unless noted.
//
// Floor mover kinds beyond those of P_StartFloorMove.
enum {
    FLOOR_DONUTRING = 21,
    FLOOR_STAIRBUILD,
    FLOOR_STAIRWAIT,
    FLOOR_STAIRRESET,
    FLOOR_CHANGECLEAR,  // take the texture and clear the special
    FLOOR_CHANGEALL,    // take the texture and the special
    FLOOR_CHANGETEXTURE,
};

struct FloorMover {
    Thinker thinker;
    int32_t kind;
    int32_t crush;  // -1 none, else damage
    int32_t sector;
    int32_t direction;   // -1 down, 1 up
    int16_t newspecial;  // the special and the texture share one 32-bit slot
    int16_t texture;
    Fixed destination;
    Fixed speed;
    int32_t resetcount;  // tics until a stair step returns to its start height
    Fixed startheight;
    int32_t stairdelay;  // tics of pause between step runs
    int32_t pausecount;
    int32_t stepcount;  // tics of motion left before the next pause
    int32_t ticsperstep;
};
static_assert(P_RECORD_BODY(FloorMover, ticsperstep) == 64 - 12);

struct Elevator {
    Thinker thinker;
    int32_t kind;
    int32_t sector;
    int32_t direction;
    Fixed floordest;
    Fixed ceilingdest;
    Fixed speed;
};
static_assert(P_RECORD_BODY(Elevator, speed) == 36 - 12);

enum { PILLAR_BUILD, PILLAR_OPEN };
struct Pillar {
    Thinker thinker;
    int32_t sector;
    int32_t kind;
    Fixed floorspeed;
    Fixed ceilingspeed;
    Fixed floordest;
    Fixed ceilingdest;
    int32_t crush;
};
static_assert(P_RECORD_BODY(Pillar, crush) == 40 - 12);

enum { WOBBLE_GROWING = 1, WOBBLE_STEADY, WOBBLE_SHRINKING };
struct SurfaceWobble {
    Thinker thinker;
    int32_t sector;
    Fixed startheight;
    Fixed accumulator;  // bits 16..21 index BobHeights
    Fixed accstep;
    Fixed targetscale;
    Fixed scale;
    Fixed scalestep;
    int32_t timer;  // tics, -1 endless
    int32_t state;
};
static_assert(P_RECORD_BODY(SurfaceWobble, state) == 48 - 12);

// The think functions, by which the savegame code tells the records apart.
void P_FloorThinker(Thinker *t);
void P_ElevatorThinker(Thinker *t);
void P_PillarThinker(Thinker *t);
void P_WobbleThinker(Thinker *t);
