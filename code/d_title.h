// d_title: the title cycle (title, advisor and credit pages) and the pictures drawn over a frame.
#pragma once

extern bool TitleStepPending;     // the next tic steps the cycle on
extern int PageTics;              // the title page timer; the game ticker counts it down
extern bool PlayerSetupMenuOpen;  // the player set-up menu holds the cycle on the title page
void D_BeginTitleCycle();
void D_StepTitleCycle();
void D_DrawPage();
void D_ResetTitle();  // the cycle unstarted, no page, no picture pending

extern int BorderRedrawFrames;   // frames the frame drawer shows from now on without a wipe
extern char PendingPageLump[9];  // a picture drawn centred over the next frame, or empty
