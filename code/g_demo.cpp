// g_demo: demos; none: nothing is written and nothing replaces a command.
#include "g_demo.h"

void G_RecordTic(const TicCmd *, int) {}
void G_ReplayTic(TicCmd *, int) {}
void G_StartDemoPlayback() {}
void G_EndDemo() {}
void G_StartDemoTiming() {}
