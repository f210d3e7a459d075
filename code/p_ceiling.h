// p_ceiling: ceiling movers and crushers with their list of active ceilings; inert: none start.
#pragma once
#include "m_fixed.h"

struct Line;

// speed is the starting speed; silent 0 normal, 1 semi-silent, 2 silent; change as for floors.
int P_StartCeilingMove(int kind, Line *line, int tag, Fixed speed, Fixed downspeed, Fixed upspeed,
                       Fixed height, int crush, int silent, int change);
int P_StopCrushingCeilings(int tag);
