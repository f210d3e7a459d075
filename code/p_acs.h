// p_acs: the action-code scripts of extended maps; silent: no script is read or run.
#pragma once

struct Actor;
struct Line;

void P_ReadBehaviorLump(int lump);  // the map's BEHAVIOR lump, when it is in the extended format
void P_ClearScripts();              // a level is loading: no script runs or waits
void P_TickScripts();               // each tic, from the play ticker
void P_RunOpenScripts();            // at the end of the level-start set-up of specials
// Starts (or resumes) script number on the map of that lump name, with the activator, line and
// side of the trigger and three arguments; always starts another instance of a running script.
// 1 when started or resumed.
int P_StartScript(Actor *activator, Line *line, int script, const char *map, int side, int a0, int a1, int a2,
                  bool always);
int P_PauseScript(int script, const char *map);
int P_EndScript(int script, const char *map);
