// p_switch: switch textures and pressed buttons, animated textures and flats, teleporting things
// and spawning them at map spots; inert: no texture changes, nothing teleports or spawns.
#pragma once
#include "m_types.h"

struct Actor;
struct Line;

// A used or shot line's special succeeded: its switch texture changes; useagain: it flips back.
void P_FlipSwitchTexture(Line *line, bool useagain);
// The latest request to change a switch, which the inert module only records; the level start
// clears it.
struct SwitchFlip {
    const Line *line;
    bool useagain;
};
extern SwitchFlip LastSwitchFlip;
void P_ClearButtons();    // a level starts: no button waits to flip back
void P_StepAnimations();  // each tic, from the per-tic specials
void P_TickButtons();     // each tic, after the animations and the skies

// The teleports of the specials, with the activation side; each returns true when thing moved.
bool EV_TeleportActor(int tid, int side, Actor *thing);
bool EV_QuietTeleport(int tid, Line *line, int side, Actor *thing);
bool EV_QuietLineTeleport(Line *line, int side, Actor *thing, int ident, bool reverse);
// Spawns of spawn number at the spots with identifier tid; true when anything was spawned
// (EV_LaunchFromSpot: the test of the last missile launched).
bool EV_SpawnByTid(int tid, int number, Angle angle, bool fog);
bool EV_LaunchFromSpot(int tid, int number, Angle angle, Fixed speed, Fixed vspeed, bool gravity);
