// p_sight: the line-of-sight test between two objects; open: every object sees every other.
#pragma once

struct Actor;

// True when looker sees target; unless ignoreRange, an invisible target is seen only by chance.
bool P_CanSee(Actor *looker, Actor *target, bool ignoreRange);
