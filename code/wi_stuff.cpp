// wi_stuff: the intermission; over at once: beginning it ends it.
#include "wi_stuff.h"

#include "g_level.h"

void WI_Begin(const LevelCompletion *) { G_AfterIntermission(); }
void WI_Tick() {}
void WI_Draw() {}
