// p_plats: platforms; inert: no platform starts.
#include "p_plats.h"

int P_StartPlatform(int, Line *, int, Fixed, Fixed, int, int, int) { return 0; }
int P_StopPlatforms(int) { return 0; }
