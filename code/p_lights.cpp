// p_lights: the light effects of sectors; inert: no effect starts.
#include "p_lights.h"

void P_StartFireFlicker(Sector *) {}
void P_StartFlicker(Sector *) {}
void P_StartLightFlash(Sector *) {}
void P_StartStrobe(Sector *, int, int, int, int, bool) {}
void P_StartGlow(Sector *) {}
void P_StartGlowFade(Sector *, int, int, int, bool) {}
void P_StartPhasedLight(Sector *, int, int) {}
void P_StartLightSequence(Sector *) {}
