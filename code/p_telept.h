// p_telept: teleporting things to destination things or from line to line, and spawning things
// and missiles at the map spots chosen by thing identifier through the spawn-number table.
#pragma once
#include "m_types.h"

struct Actor;
struct Line;

// Actor rows by spawn number 0..150; 0 for nothing.
#define NUMSPAWNNUMBERS 151
extern const int16_t *const SpawnNumbers;

// The teleports of the specials, with the activation side (0 front, 1 back); each returns true
// when thing moved.
bool EV_TeleportActor(int tid, int side, Actor *thing);
bool EV_QuietTeleport(int tid, Line *line, int side, Actor *thing);
bool EV_QuietLineTeleport(Line *line, int side, Actor *thing, int ident, bool reverse);
// Spawns of spawn number at the spots with identifier tid; true when anything was spawned
// (EV_LaunchFromSpot: the test of the last missile launched).
bool EV_SpawnByTid(int tid, int number, Angle angle, bool fog);
bool EV_LaunchFromSpot(int tid, int number, Angle angle, Fixed speed, Fixed vspeed, bool gravity);
