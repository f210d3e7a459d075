// p_lights: the light effects of sectors: fire flicker, flicker, flash, strobe, glow,
// glow-and-fade, phased lights and light sequences.
#pragma once
#include "p_floor.h"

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

// Records: light levels are 0..255; no sector slot is taken, so effects may share a sector.
struct FireFlicker {
    Thinker thinker;
    int32_t sector;
    int32_t count;
    int32_t maxlight, minlight;
};
static_assert(P_RECORD_BODY(FireFlicker, minlight) == 28 - 12);

struct Flicker {
    Thinker thinker;
    int32_t sector;
    int32_t count;
    int32_t maxlight, minlight;  // bright and dim
};
static_assert(P_RECORD_BODY(Flicker, minlight) == 28 - 12);

struct LightFlash {
    Thinker thinker;
    int32_t sector;
    int32_t count;
    int32_t maxlight, minlight;
    int32_t maxtime, mintime;  // masks of the random times at each level
};
static_assert(P_RECORD_BODY(LightFlash, mintime) == 36 - 12);

struct Strobe {
    Thinker thinker;
    int32_t sector;
    int32_t count;
    int32_t minlight, maxlight;
    int32_t darktime, brighttime;
};
static_assert(P_RECORD_BODY(Strobe, brighttime) == 36 - 12);

struct Glow {
    Thinker thinker;
    int32_t sector;
    int32_t minlight, maxlight;
    int32_t direction;
};
static_assert(P_RECORD_BODY(Glow, direction) == 28 - 12);

struct GlowFade {
    Thinker thinker;
    int32_t sector;
    int32_t startlevel, endlevel;
    int32_t tics;     // the period, at least 1
    int32_t counter;  // steps into the period
    int32_t oneshot;
};
static_assert(P_RECORD_BODY(GlowFade, oneshot) == 36 - 12);

struct PhasedLight {
    Thinker thinker;
    int32_t sector;
    byte base;   // the level between flashes
    byte phase;  // 0..63
    byte pad[2];
};
static_assert(P_RECORD_BODY(PhasedLight, pad) == 20 - 12);

void P_FireFlickerThinker(Thinker *t);
void P_FlickerThinker(Thinker *t);
void P_LightFlashThinker(Thinker *t);
void P_StrobeThinker(Thinker *t);
void P_GlowThinker(Thinker *t);
void P_GlowFadeThinker(Thinker *t);
void P_PhasedLightThinker(Thinker *t);
