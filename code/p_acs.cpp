// p_acs: action-code scripts; silent: no script is read or run.
#include "p_acs.h"

void P_ReadBehaviorLump(int) {}

void P_ClearScripts() {}

void P_TickScripts() {}

int P_StartScript(Actor *, Line *, int, const char *, int, int, int, int, bool) { return 0; }
