// m_shot: screenshots (the "screenshot" command, the pending action, PCX and PNG files).
#pragma once
#include <cstddef>
#include <cstdint>

#include "m_types.h"

#define SHOT_MAXNUMBER 10000  // automatic names run from KRAG0000 to KRAG9999

// Takes a screenshot of the main screen into name, or, with no name, into the first free
// "KRAG%04d" name of the user's files directory (the -cdrom directory with -cdrom), as PCX, or as
// PNG when "screenshot_type" is "png". A given name ending in ".png" is written as PNG.
void M_ScreenShot(const char *name);
// Writes width x height pixels (rows packed) and 256 colours 0x00RRGGBB as an
// 8-bit PCX file; false when the file cannot be written completely.
bool M_WritePCX(const char *path, const byte *pixels, int width, int height, const uint32_t *palette);
// The same as a PNG file with the palette.
bool M_WritePNG(const char *path, const byte *pixels, int width, int height, const uint32_t *palette);
// The first free automatic name with that prefix and extension; false when all are taken.
bool M_FreeShotName(const char *prefix, const char *extension, char *out, size_t size);

// Start-up: registers "screenshot" and "screenshot_type".
void M_InitScreenShots();
// The screenshot the game asked for (from the menu, a demo or a peer): name must be a plain file name
// of the current directory; empty or null takes the automatic name.
void M_PendingScreenShot(const char *name);
