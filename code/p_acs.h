// p_acs: the action-code scripts of extended maps; silent: no script is read or run.
#pragma once

void P_ReadBehaviorLump(int lump);  // the map's BEHAVIOR lump, when it is in the extended format
void P_ClearScripts();              // a level is loading: no script runs or waits
void P_TickScripts();               // each tic, from the play ticker
struct Actor;
struct Line;
// Starts (or resumes) script number of the level mapname with three arguments; 1 when it ran.
int P_StartScript(Actor *activator, Line *line, int script, const char *mapname, int side, int a0, int a1,
                  int a2, bool always);
