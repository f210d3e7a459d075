// p_quake: earthquakes centred on things, their damage and the view shake; inert: none start.
#pragma once

// Returns whether a thing with the identifier was found.
int P_StartQuake(int tid, int intensity, int duration, int damageradius, int tremorradius);
void P_RunQuakes();  // each tic, after the thinkers and scripts
