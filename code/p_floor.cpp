// p_floor: moving floors; inert: no mover starts and no plane moves.
#include "p_floor.h"

int P_StepPlane(Sector *, Fixed, Fixed, int, int, int) { return PLANE_ARRIVED; }
int P_StartFloorMove(int, Line *, int, Fixed, Fixed, int, int) { return 0; }
int P_StartStairs(int, int, Line *, Fixed, Fixed, int, int, bool, int) { return 0; }
int P_StartDonut(int, Fixed, Fixed) { return 0; }
int P_StartElevator(Line *, int, Fixed, Fixed, int) { return 0; }
int P_StartPillar(int, int, Fixed, Fixed, Fixed, int) { return 0; }
int P_StartFloorWaggle(int, int, int, int, int) { return 0; }
int P_StopCrushingFloors(int) { return 0; }
int P_TransferFloor(Line *, bool, int) { return 0; }
