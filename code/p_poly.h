// p_poly: polyobjects, groups of lines that move and rotate as one: their spawning and placing, the
// polyobject blockmap, moves and rotations with blocking and crushing, and the three movers.
#pragma once
#include "m_types.h"
#include "p_mobj.h"
#include "p_setup.h"

struct Line;
struct PolySpot;
struct Seg;

#define PO_MAXPOLYSEGS 64  // segs of an explicit polyobject

struct Polyobj {
    int32_t numsegs;
    Seg **segs;             // the outline, start seg first
    SoundOrigin startspot;  // the centre of rotation and of its sounds
    Vertex *originalpts;    // per seg, the first vertex relative to the start spot as placed
    Vertex *prevpts;        // per seg, the first vertex before the last move
    Angle angle;            // current rotation
    int32_t tag;            // the number specials and scripts use
    int32_t bbox[4];        // blockmap cells: top, bottom, left, right
    int32_t crush;          // 1 for a crushing polyobject
    int32_t seqtype;        // sound sequence 0..63
    Thinker *specialdata;   // the running mover, null when idle
};

// The polyobjects of the level, in the order of the spawn spots.
extern Polyobj *PolyObjects;
extern int NumPolyObjects;

// One link of a polyobject into a blockmap cell; a cleared polyobject marks a free link.
struct PolyLink {
    Polyobj *polyobj;
    PolyLink *prev, *next;
};
extern PolyLink **PolyBlockMap;  // bmapwidth * bmapheight lists

// The movers. Every field is 32 bits; the stored records are 36, 36 and 56 bytes.
struct PolyMover {
    Thinker thinker;
    int32_t polyobj;  // number
    int32_t speed;    // Fixed per tic (move) or Angle per tic (rotation), signed
    int32_t dist;     // remaining distance; for rotations an unsigned Angle, 0xFFFFFFFF endless
    int32_t angle;    // fine angle of a move
    int32_t xspeed, yspeed;
};
enum { PODOOR_SLIDE = 1, PODOOR_SWING = 2 };
struct PolyDoor {
    Thinker thinker;
    int32_t polyobj;
    int32_t speed;
    int32_t dist;
    int32_t totaldist;
    int32_t direction;  // fine angle of a sliding door; 1 or -1 for a swinging one
    int32_t xspeed, yspeed;
    int32_t tics;      // wait countdown
    int32_t waittics;  // wait time
    int32_t type;      // PODOOR_SLIDE or PODOOR_SWING
    int32_t close;     // closing
};
static_assert(offsetof(PolyMover, yspeed) + 4 - sizeof(Thinker) == 36 - 12);
static_assert(offsetof(PolyDoor, close) + 4 - sizeof(Thinker) == 56 - 12);

// The think functions of the three movers (the snapshot code tells the records by them).
void T_RotatePoly(Thinker *mover);
void T_MovePoly(Thinker *mover);
void T_PolyDoor(Thinker *mover);

void PO_Init(const PolySpot *spots);  // after a map's things are spawned, with its polyobject spots
void PO_ResetPolyobjs();              // no polyobjects

Polyobj *PO_Find(int number);  // by number (tag), null when none
// Moves or rotates the polyobject by a step; true when it moved, false when something blocked it
// (nothing then moved).
bool PO_MovePolyobj(int number, Fixed dx, Fixed dy);
bool PO_RotatePolyobj(int number, Angle angle);
bool PO_IsMoving(int number);  // it has a mover
// Puts the polyobject where a stored game had it: its spot, its angle and the first vertices of its
// segs (points, one per seg; null: the placed points turned by the angle about the spot, or as placed
// at angle 0). Its lines, seg angles and blockmap links follow; no thing blocks it or is pushed.
void PO_SetPlace(Polyobj *po, Angle angle, Fixed x, Fixed y, const Vertex *points);
// Unlinks and links a polyobject in the polyobject blockmap (its block box from its first vertices).
void PO_UnlinkPolyobj(Polyobj *po);
void PO_LinkPolyobj(Polyobj *po);

// The starts of the specials; each returns true when a mover was started. Rotation takes the
// special's angular speed and byte angle as they are; direction +1 anticlockwise, -1 clockwise.
bool EV_RotatePoly(Line *line, int number, int speed, int byteangle, int direction, bool override);
bool EV_MovePoly(Line *line, int number, Fixed speed, Angle angle, Fixed distance, bool override);
// kind 1 slides (speed per tic, along angle, for distance), kind 2 swings (the special's angular
// speed, through angle); both wait delay tics before closing.
bool EV_OpenPolyDoor(Line *line, int number, Fixed speed, Angle angle, int delay, Fixed distance, int kind);
