// p_acs: the action-code scripts of extended maps; silent: no script is read or run.
#pragma once

void P_ReadBehaviorLump(int lump);  // the map's BEHAVIOR lump, when it is in the extended format
void P_ClearScripts();              // a level is loading: no script runs or waits
void P_TickScripts();               // each tic, from the play ticker
