// p_doors: vertical doors; inert: no door starts.
#include "p_doors.h"

int P_StartDoor(int, Line *, Actor *, int, Fixed, int, int) { return 0; }
void P_StartDoorCloseIn30(Sector *) {}
void P_StartDoorRaiseIn5Mins(Sector *) {}
