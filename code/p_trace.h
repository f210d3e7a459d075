// p_trace: the traversal of the blockmap along a segment and what rests on it: aiming, hitscan
// attacks, the rail, using lines, splash damage and the chase camera.
#pragma once
#include "p_map.h"

// Traversal flags.
enum { PT_ADDLINES = 1, PT_ADDTHINGS = 2, PT_EARLYOUT = 4 };

// A line or object met along the path; frac is 0 at the start of the segment, 1.0 at its end.
struct Intercept {
    Fixed frac;
    bool isline;
    Line *line;
    Actor *thing;
};

struct DirectedLine {
    Fixed x, y, dx, dy;
};
extern DirectedLine PathLine;  // the current traversal

// The intercept list: 128 entries at first, doubled whenever a traversal needs more. A
// traversal started from a callback collects after the entries of the one that called it.
extern Intercept *Intercepts;
extern int InterceptCount, InterceptCapacity;

typedef bool (*TraverseFn)(Intercept *in);
// Visits the lines and objects crossed by the segment nearest first; false when fn stopped it.
bool P_WalkPath(Fixed x1, Fixed y1, Fixed x2, Fixed y2, int flags, TraverseFn fn);
// 0 front (right of the direction), 1 back.
int P_SideOfTrace(Fixed x, Fixed y, const DirectedLine *line);
// Where along trace it crosses other; 0 when they are parallel.
Fixed P_CrossFraction(const DirectedLine *trace, const DirectedLine *other);

// The globals of the attack under way.
extern Actor *Shooter;
extern Fixed ShotHeight, ShotRange, ShotSlope;
extern int ShotDamage;
extern Fixed SlopeHigh, SlopeLow;
extern Actor *AimTarget;

extern Fixed ChaseViewX, ChaseViewY, ChaseViewZ;

// The slope to the object found along the angle (0 with none); sets AimTarget.
Fixed P_AimAlongLine(Actor *source, Angle angle, Fixed distance);
void P_FireHitscan(Actor *source, Angle angle, Fixed distance, Fixed slope, int damage);
// offset: map units to the right of the facing.
void P_FireRail(Actor *source, int damage, int offset);
struct Player;
// The player presses use: the lines up to 64 units ahead of the body.
void P_UseAhead(Player *player);
void P_BlastRadius(Actor *spot, Actor *source, int damage, int means);
void P_PlaceChaseCamera(Actor *viewer);

// Installs and runs the change callback of "splashfactor" (start-up); the blast reads the result.
void P_InitSplashFactor();
extern double SplashFactor, SplashFactorInverse;
