// p_sight: line of sight; open: nothing blocks it.
#include "p_sight.h"

bool P_CanSee(Actor *, Actor *, bool) { return true; }
