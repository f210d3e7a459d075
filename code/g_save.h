// g_save: savegames and the snapshots that keep the levels of a hub. Nothing is written or read:
// a save or load asked for does nothing and no level is kept.
#pragma once

// The file of a save slot: "quilsv%d.zds" (the prefix from the message table) in the user's files
// directory, or in "velkadat" of the user's data directory with -cdrom.
const char *G_SaveFileName(int slot);
// Asks for a save into slot (in a network game through the tic command) or into a file, and a load.
void G_RequestSave(int slot, const char *description);
void G_RequestLoad(const char *path);

void G_WriteSave();                          // pending action: the save asked for
void G_ReadSave();                           // pending action: the load asked for
void G_StoreLevelState();                    // the current level into its record's snapshot
void G_RestoreLevelState(bool keepplayers);  // the current level from its snapshot, if it has one
void G_DropLevelStates();                    // every record's snapshot
