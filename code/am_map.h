// am_map: the automap, the plan of the level shown over or instead of the view. It never opens:
// it takes no key, and ticks and draws nothing.
#pragma once

struct Event;

bool AM_HandleEvent(const Event *ev);  // true when the automap takes the event
void AM_Tick();                        // once per level tic
void AM_Draw();                        // after the view, every frame the map is open
void AM_Close();                       // at a new game and the end of a level
bool AM_Active();                      // the map is open
