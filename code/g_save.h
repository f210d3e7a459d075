// g_save: savegames and the snapshots that keep the levels of a hub. Nothing is written or read:
// a save or load asked for does nothing and no level is kept.
#pragma once

void G_WriteSave();                          // pending action: the save asked for
void G_ReadSave();                           // pending action: the load asked for
void G_StoreLevelState();                    // the current level into its record's snapshot
void G_RestoreLevelState(bool keepplayers);  // the current level from its snapshot, if it has one
void G_DropLevelStates();                    // every record's snapshot
