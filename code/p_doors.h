// p_doors: vertical doors and the level-start door timers.
#pragma once
#include "p_floor.h"

struct Actor;
struct Line;
struct Sector;

// kind 0 close, 1 open and stay, 2 open-wait-close, 3 wait then open-wait-close, 4 close-wait-open;
// delay in tics; a non-zero lock is checked against the activator's keys first.
int P_StartDoor(int kind, Line *line, Actor *activator, int tag, Fixed speed, int delay, int lock);
void P_StartDoorCloseIn30(Sector *sector);     // sector type 74
void P_StartDoorRaiseIn5Mins(Sector *sector);  // sector type 78

enum { DOOR_CLOSE, DOOR_OPEN, DOOR_RAISE, DOOR_RAISEIN5MINS, DOOR_CLOSEWAITOPEN };
enum { DOOR_CLOSING = -1, DOOR_WAITING = 0, DOOR_OPENING = 1, DOOR_INITIALWAIT = 2 };

struct DoorMover {
    Thinker thinker;
    int32_t kind;
    int32_t sector;
    Fixed top;
    Fixed speed;
    int32_t direction;
    int32_t wait;  // tics at the top
    int32_t countdown;
};
static_assert(P_RECORD_BODY(DoorMover, countdown) == 40 - 12);

void P_DoorThinker(Thinker *t);
