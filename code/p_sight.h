// p_sight: the line-of-sight test between two objects: the reject matrix, transferred heights and
// the blockmap walk through the openings of two-sided lines.
#pragma once

struct Actor;

// True when looker sees target; unless ignoreRange, an invisible target is seen only by chance.
bool P_CanSee(Actor *looker, Actor *target, bool ignoreRange);
// Frees the list of lines a test records (level memory is gone or going).
void P_ResetSight();
