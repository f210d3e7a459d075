// d_dehacked: DeHackEd and BEX patches to the game tables; unread: the tables stay as built.
#pragma once

// Applies one patch file: the one after -deh, or else the "def_patch" setting (fromSetting), which is
// passed over when it names no file.
void D_ApplyPatch(const char *name, bool fromSetting);
