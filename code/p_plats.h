// p_plats: platforms (lifts) and their list of active platforms.
#pragma once
#include "p_floor.h"

struct Line;

// wait in tics, lip in map units; change as for floors.
int P_StartPlatform(int tag, Line *line, int kind, Fixed height, Fixed speed, int wait, int lip, int change);
int P_StopPlatforms(int tag);

enum { PLAT_UP, PLAT_DOWN, PLAT_WAITING, PLAT_STASIS };
// Kinds: 0 perpetual, 1 down-wait-up-stay, 2 up-wait-down-stay, 3 down by value, 4 up by value,
// 5 up by value and stay, 6 up to next floor and stay, 7 toggle, 8 down to next floor, 9 down to ceiling.
enum { PLAT_PERPETUAL, PLAT_TOGGLE = 7 };

struct Platform {
    Thinker thinker;
    int32_t next, prev;  // links in the list of active platforms
    int32_t sector;
    Fixed speed;
    Fixed low, high;
    int32_t wait;  // tics
    int32_t count;
    int32_t status;
    int32_t oldstatus;  // before stasis
    int32_t crush;      // -1 none
    int32_t tag;
    int32_t kind;
};
static_assert(P_RECORD_BODY(Platform, kind) == 64 - 12);

// Every platform, moving or in stasis (no think function), until it ends.
extern ActiveList<Platform> ActivePlatforms;
void P_AddActivePlatform(Platform *p);  // the list is emptied when the level is freed
void P_PlatformThinker(Thinker *t);
