// d_dehacked: patches; unread: the tables stay as built.
#include "d_dehacked.h"

void D_ApplyPatch(const char *, bool) {}
