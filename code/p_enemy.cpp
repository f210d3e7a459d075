// p_enemy: monster behaviour; idle: no noise spreads and no boss target is kept.
#include "p_enemy.h"

void P_RaiseAlarm(Actor *, Actor *) {}

void P_CollectBrainTargets() {}
