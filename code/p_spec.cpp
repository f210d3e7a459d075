// p_spec: line and sector specials; inert: no trigger is accepted and no sector acts.
#include "p_spec.h"

bool P_TriggerLine(Line *, Actor *, int, int) { return false; }

void P_InitLevelSpecials() {}

void P_PlayerSectorEffects(Player *) {}

void P_TickSpecials() {}
