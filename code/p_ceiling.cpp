// p_ceiling: ceiling movers and crushers; inert: no ceiling starts.
#include "p_ceiling.h"

int P_StartCeilingMove(int, Line *, int, Fixed, Fixed, Fixed, Fixed, int, int, int) { return 0; }
int P_StopCrushingCeilings(int) { return 0; }
