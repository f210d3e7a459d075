// p_lights: the light effects of sectors; inert: no effect starts.
#pragma once

struct Sector;

void P_StartFireFlicker(Sector *sector);
void P_StartFlicker(Sector *sector);
void P_StartLightFlash(Sector *sector);
// upper < 0: the sector's level and its dimmest neighbour; insync starts every strobe together.
void P_StartStrobe(Sector *sector, int upper, int lower, int brighttics, int darktics, bool insync);
void P_StartGlow(Sector *sector);
void P_StartGlowFade(Sector *sector, int start, int end, int tics, bool oneshot);
void P_StartPhasedLight(Sector *sector, int base, int phase);  // phase -1: from the light level
void P_StartLightSequence(Sector *sector);
