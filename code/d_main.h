// d_main: the entry, the start-up phases, main loop, event ring, frame decision and title cycle.
#pragma once
#include "g_state.h"
#include "m_types.h"

extern bool OneTicPerFrame;
extern bool TitleStepPending;
extern int PageTics;  // the title page timer; the game ticker counts it down
extern bool LaunchIntoGame;
extern char FirstMapName[9];
extern int BorderRedrawFrames;
extern char PendingPageLump[9];
extern bool ModifiedGame;  // -file was given
extern bool DevParm;       // -devparm

int D_Main(int argc, char **argv);  // heap, window and text console, then D_StartUp; never returns
NORETURN void D_StartUp();          // the start-up phases in order, then the main loop
NORETURN void D_MainLoop();
void D_DrawFrame();
void D_QueueEvent(const Event *ev);
void D_DispatchEvents();
void D_BeginTitleCycle();
void D_StepTitleCycle();
void D_DrawPage();
extern bool PlayerSetupMenuOpen;

// The event ring (exposed for tests).
#define MAXEVENTS 128
int D_PendingEventCount();
bool D_NextEvent(Event *ev);  // takes the oldest queued event without dispatching it
