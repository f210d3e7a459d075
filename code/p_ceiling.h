// p_ceiling: ceiling movers and crushers with their list of active ceilings.
#pragma once
#include "p_floor.h"

struct Line;

// speed is the starting speed; silent 0 normal, 1 semi-silent, 2 silent; change as for floors.
int P_StartCeilingMove(int kind, Line *line, int tag, Fixed speed, Fixed downspeed, Fixed upspeed,
                       Fixed height, int crush, int silent, int change);
int P_StopCrushingCeilings(int tag);

// Ceiling mover kinds beyond those of P_StartCeilingMove.
enum { CEILING_CHANGECLEAR = 20, CEILING_CHANGEALL, CEILING_CHANGETEXTURE };
#define CEILING_MANUALTAG 0x1000000  // the tag of a manual move: sector index | this

struct CeilingMover {
    Thinker thinker;
    int32_t next, prev;  // links in the list of active ceilings
    int32_t kind;
    int32_t sector;
    Fixed bottom, top;
    Fixed speed, downspeed, upspeed;
    int32_t crush;         // -1 none
    int32_t silent;        // 0 normal, 1 semi-silent, 2 silent
    int32_t direction;     // -1 down, 1 up, 0 in stasis
    int32_t texture;       // new ceiling texture
    int32_t newspecial;    // new special
    int32_t tag;           // the line tag, or sector index | CEILING_MANUALTAG
    int32_t olddirection;  // before stasis
};
static_assert(P_RECORD_BODY(CeilingMover, olddirection) == 76 - 12);

// Every ceiling mover, moving or in stasis (no think function), until it ends.
extern ActiveList<CeilingMover> ActiveCeilings;
void P_AddActiveCeiling(CeilingMover *m);  // the list is emptied when the level is freed
void P_CeilingThinker(Thinker *t);
