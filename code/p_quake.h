// p_quake: earthquakes centred on things, their damage and the view shake they give players.
#pragma once
#include "m_types.h"

struct Actor;

// Returns whether a thing with the identifier was found.
int P_StartQuake(int tid, int intensity, int duration, int damageradius, int tremorradius);
void P_RunQuakes();  // each tic, after the thinkers and scripts

// Boxes: x low, x high, y low, y high.
struct QuakeEntry {
    QuakeEntry *next;
    Actor *centre;  // cleared when the thing is freed
    Fixed tremorbox[4];
    Fixed damagebox[4];
    int32_t intensity;  // 1..9
    int32_t tics;       // remaining
};

// The running quakes, newest first; emptied when the level is freed.
extern QuakeEntry *ActiveQuakes;
// A zeroed entry of the level, linked first, or last (in the order a savegame lists them).
QuakeEntry *P_NewQuake(bool last);
