// d_main: the entry, the start-up phases, the main loop and the frame drawer.
#pragma once
#include "g_state.h"
#include "m_types.h"

extern bool ModifiedGame;  // -file was given
extern bool DevParm;       // -devparm

#define VELKA_VERSION "1.17"
// Heap, window and text console, then D_StartUp; never returns, but for -help and --version.
int D_Main(int argc, char **argv);
NORETURN void D_StartUp();  // the start-up phases in order, then the main loop
NORETURN void D_MainLoop();
void D_DrawFrame();
// While the game is paused and no menu is up: "M_PAUSE" at the menu scale, centred, 4 pixels below
// the view window's top (the screen's top when the automap covers the view).
void D_DrawPausePicture();
void D_ResetMain();  // no file added, no developer parameter, no frame drawn yet
