// f_wipe: screen wipes; none: every wipe has finished before it starts.
#include "f_wipe.h"

void F_WipeCaptureStart() {}
void F_WipeCaptureEnd() {}
bool F_WipeAdvance(int) { return true; }
void F_ForceWipe() {}
