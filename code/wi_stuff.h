// wi_stuff: the intermission shown when a level is completed. It ends as soon as it begins:
// nothing is shown and the level flow goes on at once.
#pragma once

struct LevelCompletion;

void WI_Begin(const LevelCompletion *record);
void WI_Tick();  // once per intermission tic
void WI_Draw();  // every intermission frame
