// p_plats: platforms (lifts) and their list of active platforms; inert: no platform starts.
#pragma once
#include "m_fixed.h"

struct Line;

// wait in tics, lip in map units; change as for floors.
int P_StartPlatform(int tag, Line *line, int kind, Fixed height, Fixed speed, int wait, int lip, int change);
int P_StopPlatforms(int tag);
