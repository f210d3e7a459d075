// hu_font: the proportional HUD font shared by the HUD, console notifications, menus and the automap.
#pragma once
#include "v_video.h"

#define HU_FONTSTART '!'
#define HU_FONTEND '_'
#define HU_FONTSIZE (HU_FONTEND - HU_FONTSTART + 1)

// Glyph pictures for '!'..'_'; null where the data has none. A glyph advances by its width.
extern const Patch *HudFont[HU_FONTSIZE];
// The glyph of a character (upper-cased, taken modulo 128), or null.
const Patch *HU_Glyph(int c);
// Loads the glyphs "FONTA01".."FONTA63" when "FONTA01" exists, else "STCFN033".."STCFN095".
void HU_LoadFont();
void HU_ResetFont();  // no glyphs: they were in the zone, which is gone or going
