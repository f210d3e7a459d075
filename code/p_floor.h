// p_floor: moving floors: the plane step, floor movers, stairs, the donut, elevators, pillars,
// surface wobble, floor transfer and the neighbour queries; inert: no mover starts.
#pragma once
#include "m_fixed.h"

struct Sector;
struct Line;

// Result of P_StepPlane.
enum { PLANE_OK, PLANE_CRUSHED, PLANE_ARRIVED };

// Moves the floor (which 0) or ceiling (which 1) of a sector one tic toward dest; crush -1 none.
int P_StepPlane(Sector *sector, Fixed speed, Fixed dest, int crush, int which, int direction);

// Start operations: tag 0 means the back sector of line only. Each returns non-zero when at
// least one mover was started. change: bits 0..1 texture/special taking, bit 2 numeric model.
int P_StartFloorMove(int kind, Line *line, int tag, Fixed speed, Fixed height, int crush, int change);
int P_StartStairs(int tag, int direction, Line *line, Fixed stepheight, Fixed speed, int delay, int reset,
                  bool ignoretextures, int stairkind);
int P_StartDonut(int tag, Fixed pillarspeed, Fixed ringspeed);
int P_StartElevator(Line *line, int kind, Fixed speed, Fixed height, int tag);
int P_StartPillar(int kind, int tag, Fixed speed, Fixed floordist, Fixed ceilingdist, int crush);
int P_StartFloorWaggle(int tag, int height, int speed, int offset, int timer);
int P_StopCrushingFloors(int tag);
int P_TransferFloor(Line *line, bool numeric, int tag);
