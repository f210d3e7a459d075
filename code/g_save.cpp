// g_save: savegames and hub snapshots; none: no file is written or read and no level is kept.
#include "g_save.h"

void G_WriteSave() {}
void G_ReadSave() {}
void G_StoreLevelState() {}
void G_RestoreLevelState(bool) {}
void G_DropLevelStates() {}
