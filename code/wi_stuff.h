// wi_stuff: the intermission shown when a level is completed: statistics, the episode map and the
// hand-over to the next level.
#pragma once

struct LevelCompletion;

void WI_Begin(const LevelCompletion *record);
void WI_Tick();  // once per intermission tic
void WI_Draw();  // every intermission frame
// -1 counting down to leave, 0 statistics, 1 the next location; -2 when none is shown.
int WI_State();
void WI_ResetIntermission();  // nothing loaded or shown
