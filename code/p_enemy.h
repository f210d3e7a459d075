// p_enemy: monster behaviour: hearing and looking, the chase walk, the attacks and special deaths
// of every monster, and the boss brain's targets.
#pragma once

struct Actor;

// The noise of target spreads from the emitter's sector; monsters there may hear it.
void P_RaiseAlarm(Actor *target, Actor *emitter);
// Looks for a player to chase (all round, or only ahead); true when the actor has a new target.
bool P_SeekPlayers(Actor *actor, bool allaround);
// Chooses a direction towards the target and takes a step in it.
void P_NewChaseDir(Actor *actor);
// One step in the actor's direction; false when it could not move.
bool P_StepMonster(Actor *actor);
// P_StepMonster, and on success a new count of steps in that direction.
bool P_TryStep(Actor *actor);
// The target is close enough, and in sight, for a melee attack.
bool P_InMeleeReach(Actor *actor);
// The actor decides to shoot at its target this time.
bool P_WantsToShoot(Actor *actor);
// The boss-brain targets of a freshly loaded level or snapshot.
void P_CollectBrainTargets();
// Puts the monster actions into their entries of the action table.
void P_InstallMonsterActions();
// Back to the state before the first level: no brain targets, no noise flood under way.
void P_ResetMonsters();
