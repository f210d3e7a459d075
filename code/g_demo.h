// g_demo: recording and playing back demos, the stream of every player's tic commands. None is
// recorded or played: a tic command passes through unchanged.
#pragma once
#include "g_state.h"

void G_RecordTic(const TicCmd *cmd, int player);  // the command of player for the tic that runs
void G_ReplayTic(TicCmd *cmd, int player);        // replaces it by the demo's command
void G_StartDemoPlayback();                       // pending action: the demo asked for
void G_EndDemo();                                 // ends playback or recording
void G_StartDemoTiming();                         // a level of a timed demo has loaded
