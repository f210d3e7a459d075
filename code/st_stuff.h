// st_stuff: the status bar and the full-screen HUD, the screen blend of damage, pick-ups and the
// suit, the network name and consistency lines, and the position print.
#pragma once

struct Event;
struct Player;

void ST_Create();      // at start-up, after the WAD files are open: canvases, geometry, pictures
void ST_BeginLevel();  // a level starts or the viewed player changes
void ST_Tick();        // once per level tic
void ST_DrawPanel();   // over the view, every frame of a level
bool ST_HandleEvent(const Event *ev);
int ST_Top();           // the screen row where the bar begins; the screen height when none is shown
void ST_ResetStatus();  // no canvases, no pictures, no face or blend state

// The face the panel shows (0..41) and the blend last handed to the display (r, g, b, a, 0..1).
int ST_FaceIndex();
const float *ST_Blend();
// The intensity of the red damage blend for a damage counter and a berserk counter (0..228).
int ST_DamageIntensity(int damage, int berserk);
