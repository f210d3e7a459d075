// f_wipe: the screen wipes that cover a change of run state (melt, burn, crossfade; `wipetype`).
#pragma once

void F_WipeCaptureStart();     // before the new run state is drawn: the old picture
void F_WipeCaptureEnd();       // after it: the new picture, and the old one back on the screen
bool F_WipeAdvance(int tics);  // one step of the wipe; true when it has finished
void F_ForceWipe();            // the next frame wipes even when its run state was drawn before
bool F_TakeForcedWipe();       // whether F_ForceWipe was asked since the last call
int F_CurrentWipeKind();       // of the wipe begun last: 0 none, 1 melt, 2 burn, 3 crossfade
void F_ResetWipe();            // no wipe captured or running
