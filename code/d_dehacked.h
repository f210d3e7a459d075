// d_dehacked: DeHackEd and BEX patches, which rewrite the built-in tables once at start-up.
#pragma once
#include <cstddef>

// The start-up patch: the file after "-deh", else the file the "def_patch" setting names (created
// when absent), else only a DEHACKED lump of the loaded data.
void D_ApplyStartupPatch();
// Applies one patch. name is a file name (found ignoring case, ".deh" or ".bex" added when it has no
// extension, else taken as a lump name) or nullptr; fromSetting is true when the name did not come
// from the command line, and then a DEHACKED lump in the loaded data is applied in its place.
void D_ApplyPatch(const char *name, bool fromSetting);
// Applies a patch given as text (length bytes; a zero inside ends it); name appears in its messages.
void D_ApplyPatchText(const char *text, size_t length, const char *name);
// Back to before the first patch: the built-in sprite names and the settings outside the tables.
void D_ResetDehacked();
