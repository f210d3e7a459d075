// p_effect: the particle pool, the per-tic particle update, the particle effects of map objects, sparks, sprays, rail trails, bursts and the holiday snow.
#pragma once
#include "m_types.h"

struct Actor;

struct Particle {
    Fixed x, y, z;
    Fixed velx, vely, velz;  // per tic
    Fixed accx, accy, accz;  // added to the velocity every tic
    byte ttl;                // tics left
    byte trans;              // opacity, 255 opaque
    byte size;               // edge length in quarter map units
    byte fade;               // opacity lost per tic
    int32_t color;           // palette index
    int32_t next;            // next particle of its list, -1 ends it
    int32_t snow;            // 1 for a snowflake
    Actor *owner;            // the snow maker that released a snowflake
};

#define DEFAULTPARTICLES 4000
#define MINPARTICLES 100
#define PARTICLE_NONE (-1)

extern Particle *Particles;
extern int NumParticles;
extern int ActiveParticles;    // head of the active list
extern int InactiveParticles;  // head of the free list

enum {
    PC_GREY1,
    PC_GREY2,
    PC_GREY3,
    PC_GREY4,
    PC_GREY5,
    PC_RED,
    PC_GREEN,
    PC_BLUE,
    PC_YELLOW,
    PC_BLACK,
    PC_ORANGE,
    PC_GOLD,
    PC_BLOOD1,
    PC_LIGHTRED,
    PC_LIGHTGREEN,
    PC_LIGHTBLUE,
    PC_LIGHTYELLOW,
    PC_PURPLE,
    PC_VIOLET,
    PC_WHITE,
    PC_RAIL1,
    PC_RAIL2,
    PC_RAIL3,
    PC_RAIL4,
    PC_DARKRED,
    PC_BLOOD2,
    NUMPARTICLECOLORS
};
extern int ParticleColors[NUMPARTICLECOLORS];

// Sizes the pool from "-numparticles" and clears it (once at start-up).
void P_AllocParticles();
// Empties the pool: every particle zeroed and free, the private generator reseeded.
void P_FreeAllParticles();
// The palette index of every particle colour (after the game palette is loaded).
void P_SetupParticleColors();
// Start-up step "P_Init": pool, colours, the snow-maker action, the movement links, the
// level and reference sweepers.
void P_InitParticles();

// A particle from the free list with random velocity and acceleration, or null.
Particle *P_TakeParticle(int lifetime);
// One tic of every active particle.
void P_TickParticles();
// The effects of a map object, when the console player's body may see it (the thinker walk
// calls it for every live map object after its tic).
void P_ActorEffects(Actor *actor);
void P_ActorParticles(Actor *actor, uint32_t effects);

void P_SparkBurst(int count, Fixed x, Fixed y, Fixed z, Angle angle, int kind);
// kind 0 blood, 1 sparks, 2 smoke; updown 0 from a floor hit, 1 from a ceiling hit, 2 otherwise.
void P_SprayBurst(int count, Fixed x, Fixed y, Fixed z, Angle angle, int updown, int kind);
// Start and end in map units.
void P_RailParticles(const double start[3], const double end[3]);
void P_LeaveBurst(Actor *actor);
// Run every tic by the snow-maker decorations and as the action of the invisible snow maker.
void P_SnowMaker(Actor *actor);

// The particles' own generator (0..255): they only decorate, so they never draw from a
// stream the game state draws from.
int P_ParticleRandom();
