// p_doors: vertical doors and the level-start door timers; inert: no door starts.
#pragma once
#include "m_fixed.h"

struct Actor;
struct Line;
struct Sector;

// kind 0 close, 1 open and stay, 2 open-wait-close, 3 wait then open-wait-close, 4 close-wait-open;
// delay in tics; a non-zero lock is checked against the activator's keys first.
int P_StartDoor(int kind, Line *line, Actor *activator, int tag, Fixed speed, int delay, int lock);
void P_StartDoorCloseIn30(Sector *sector);     // sector type 74
void P_StartDoorRaiseIn5Mins(Sector *sector);  // sector type 78
