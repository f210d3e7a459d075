// p_tick: the play loop's start-up and the play ticker that runs one tic of a level.
#pragma once

// Start-up step "P_Init": the play loop's cvars, actions and links.
void P_Init();
// One game tic of the level, in the fixed order of the play ticker.
void P_PlayTick();
