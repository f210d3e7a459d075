// st_stuff: the status bar and the full-screen HUD. Empty: the bar has no height, draws nothing and
// takes no key.
#pragma once

struct Event;

void ST_Init();        // at start-up, after the WAD files are open
void ST_BeginLevel();  // a level starts: the bar shows the console player again
void ST_Ticker();      // once per level tic
void ST_Drawer();      // over the view, every frame of a level
bool ST_Responder(const Event *ev);
void ST_ForceRedraw();  // the viewed player, a skin or the view size changed: draw it all again
int ST_Top();           // the screen row where the bar begins; the screen height when none is shown
