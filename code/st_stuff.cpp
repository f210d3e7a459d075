// st_stuff: the status bar; empty: it occupies no rows and draws nothing.
#include "st_stuff.h"

#include "v_video.h"

void ST_Init() {}
void ST_BeginLevel() {}
void ST_Ticker() {}
void ST_Drawer() {}
bool ST_Responder(const Event *) { return false; }
void ST_ForceRedraw() {}
int ST_Top() { return Screen.height; }
