// am_map: the automap; closed for good: no key opens it.
#include "am_map.h"

bool AM_HandleEvent(const Event *) { return false; }
void AM_Tick() {}
void AM_Draw() {}
void AM_Close() {}
bool AM_Active() { return false; }
