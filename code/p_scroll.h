// p_scroll: scrolling walls and flats, currents and conveyors, sector friction, wind, water
// currents and point pushers, set up at level start from sector types and line specials.
#pragma once
#include "p_floor.h"

struct Sector;

//
// Records; every field 32 bits wide. Side and sector references are indices.
//
enum { SCROLL_SIDE, SCROLL_FLOOR, SCROLL_CEILING, SCROLL_CARRY };

struct Scroller {
    Thinker thinker;
    Fixed dx, dy;      // per tic
    int32_t affectee;  // side (SCROLL_SIDE) or sector
    int32_t control;   // sector whose height changes drive the scroll, -1 none
    Fixed lastheight;  // the control sector's floor + ceiling when last seen
    Fixed vdx, vdy;    // speed gathered by an accelerative scroller
    int32_t accel;
    int32_t kind;  // SCROLL_*
};
static_assert(P_RECORD_BODY(Scroller, kind) == 48 - 12);

enum { PUSH_POINT = 0, PUSH_WIND = 2, PUSH_CURRENT = 3 };

// The source is a pointer here and a 4-byte object number in a stored record (48 bytes in all);
// it is cleared when the source object is freed.
struct Pusher {
    Thinker thinker;
    int32_t kind;   // PUSH_*
    Actor *source;  // point kind
    int32_t xmagnitude, ymagnitude;
    int32_t magnitude;
    Fixed radius;      // point kind: magnitude << 17
    Fixed x, y;        // the source's position at spawn
    int32_t affectee;  // sector
};
static_assert(offsetof(Pusher, kind) == sizeof(Thinker) && offsetof(Pusher, source) > offsetof(Pusher, kind));
static_assert(offsetof(Pusher, affectee) + 4 - offsetof(Pusher, xmagnitude) == 48 - 12 - 8,
              "seven 32-bit fields follow the kind and the source");

// The think functions, by which the savegame code tells the records apart.
void P_ScrollerThinker(Thinker *t);
void P_PusherThinker(Thinker *t);

// Set-up, from the level start in this order: currents from the sector pass, then the line
// specials.
void P_MakeCurrents(Sector *sector, int type);  // sector types 201..224
void P_MakeScrollers();                         // 100..103, 221..225
void P_MakeFrictionZones();                     // 219; every sector gets the normal friction first
void P_MakePushers();                           // 218, 220, 227

// Forgets the cached settings (tests).
void P_ResetScrollers();
