// p_enemy: monster behaviour (hearing, looking, chasing, attacking); idle: no noise wakes a monster.
#pragma once

struct Actor;

// The noise of target spreads from the emitter's sector; monsters there may hear it.
void P_RaiseAlarm(Actor *target, Actor *emitter);
void P_CollectBrainTargets();  // the boss-brain targets of a freshly loaded level
