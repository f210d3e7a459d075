// f_wipe: the screen wipe that covers a change of run state. None runs: the new picture shows
// at once.
#pragma once

void F_WipeCaptureStart();     // before the new run state is drawn: the old picture
void F_WipeCaptureEnd();       // after it: the new picture
bool F_WipeAdvance(int tics);  // one step of the wipe; true when it has finished
void F_ForceWipe();            // the next frame wipes even when its run state was drawn before
