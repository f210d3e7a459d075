// hu_font: the proportional HUD font shared by the HUD, console notifications, menus and the automap.
#include "hu_font.h"

#include <cctype>
#include <cstdio>

#include "c_console.h"
#include "w_wad.h"
#include "z_zone.h"

// Keeps one table of glyph pictures, filled by HU_LoadFont and read through HU_Glyph, so lookups
// give null before loading and again after HU_ResetFont.
const Patch *HudFont[HU_FONTSIZE];

const Patch *HU_Glyph(int c) {
    // The mask keeps the index in range: 225 becomes 97 'a', then 'A' (65), entry 32.
    c = toupper(c & 127);
    if (c < HU_FONTSTART || c > HU_FONTEND) return nullptr;
    return HudFont[c - HU_FONTSTART];
}

void HU_LoadFont() {
    bool fonta = W_CheckNumForName("FONTA01") >= 0;
    for (int i = 0; i < HU_FONTSIZE; i++) {
        char name[16];
        if (fonta) snprintf(name, sizeof(name), "FONTA%02u", (unsigned)(i + 1));
        else snprintf(name, sizeof(name), "STCFN%.3d", i + HU_FONTSTART);
        HudFont[i] = V_CachePatchName(name, PU_STATIC);
        if (!HudFont[i]) C_DevPrint("HU_LoadFont: no glyph %s\n", name);
    }
}

void HU_ResetFont() {
    for (const Patch *&glyph : HudFont) glyph = nullptr;
}
