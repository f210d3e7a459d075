// am_map: the automap, the plan of the level shown over the view (overlay) or instead of it.
#pragma once
#include "m_fixed.h"

struct Event;

void AM_Init();                        // registers togglemap and the am_* cvars
bool AM_HandleEvent(const Event *ev);  // true when the automap takes the event
void AM_Tick();                        // once per level tic
void AM_Draw();                        // after the view, every frame the map is open
void AM_Open();
void AM_Close();       // at a new game, the end of a level and the viewed player's death
bool AM_Active();      // the map is open
bool AM_CoversView();  // the full map is shown: the 3D view is not drawn
void AM_ResetMap();    // closed, never opened, no marks, no level remembered

// What the drawer shows, for inspection: the scale S (map to frame, FRACUNIT = 1 pixel per map
// unit), its limits, the map window's lower-left corner and size in map units, the marks.
struct AutomapView {
    Fixed scale, minscale, maxscale;
    Fixed x, y, w, h;
    bool follow, grid;
    int cheatlevel;
    Fixed markx[10], marky[10];  // markx -1: empty
    int nextmark;
};
const AutomapView *AM_View();
