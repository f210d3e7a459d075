// v_text: HUD text with colour codes, text measuring and wrapping, text colours, and the 8x8 console font.
#pragma once
#include "m_types.h"

// Text colours 0..10, read from the lumps "CRBRICK" .. "CRBLUE".
enum {
    CR_BRICK,
    CR_TAN,
    CR_GRAY,
    CR_GREEN,
    CR_BROWN,
    CR_GOLD,
    CR_RED,
    CR_BLUE,
    CR_ORANGE,
    CR_YELLOW,
    CR_LIGHTBLUE,
    NUM_TEXTCOLORS
};
#define TEXTCOLOR_ESCAPE \
    0x8a  // followed by a letter: "A".."I" colour 0..8, "+" darker, "-" the call's colour

// Loads the eleven text colour tables (identity where a lump is missing or short).
void V_InitTextColors();
const byte *V_TextColor(int colour);  // colour 0..10; null before the palette exists

// Screen text in the HUD font, drawn translated. Factor: magnified by UiScaleX/UiScaleY;
// Centered: in the 320x200 layout centred like V_DrawPatchCentered.
void V_DrawHudText(int colour, int x, int y, const char *string);
void V_DrawHudTextFactor(int colour, int x, int y, const char *string);
void V_DrawHudTextFactorTranslucent(int colour, int x, int y, const char *string);
void V_DrawHudTextCentered(int colour, int x, int y, const char *string);
int V_TextWidth(const char *string);  // unmagnified pixels

struct TextLine {
    int width;  // -1 ends the array
    char *text;
};
TextLine *V_WrapText(int maxwidth, const char *string);
void V_FreeWrappedText(TextLine *lines);

// The console font: per character and row, 8 colour bytes then 8 mask bytes
// (0xFF where the glyph is transparent).
extern byte ConsoleFont[256][8][16];
void V_InitConsoleFont(int keycolour);
void V_DrawConsoleChars(int x, int y, const char *string, int length);
