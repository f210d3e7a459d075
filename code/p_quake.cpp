// p_quake: earthquakes; inert: no quake starts.
#include "p_quake.h"

int P_StartQuake(int, int, int, int, int) { return 0; }
void P_RunQuakes() {}
