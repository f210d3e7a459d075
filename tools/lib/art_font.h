// art_font: the 5 x 7 letter shapes and the pictures drawn from them (HUD font, big font, console font, titles).
#pragma once
#include <string>
#include <vector>

#include "art_image.h"

// How a line of text is painted.
struct ArtTextStyle {
    int scale = 1;         // each dot of the 5 x 7 shape becomes scale x scale pixels
    Rgb top, bottom;       // vertical gradient of the letters
    Rgb outline{0, 0, 0};  // one-pixel border around the letters
    bool border = true;
    bool shadow = true;  // a dark copy one pixel down and right
    int spacing = 1;     // pixels between letters, before scaling
    int ramp = -1;       // palette ramp the letters are matched in
    bool bevel = false;  // highlight the upper-left and shade the lower-right of each dot
};

// Rows of a character's shape, bit 4 the leftmost column; unknown characters are blank.
const unsigned char *ART_GlyphRows(int c);
// Leftmost and rightmost used columns (0..4); false for a blank shape.
bool ART_GlyphSpan(int c, int &x0, int &x1);
int ART_TextWidth(const std::string &text, const ArtTextStyle &style);
int ART_TextHeight(const ArtTextStyle &style);
// Draws text with its top-left corner at (x, y); returns the x after the last letter.
int ART_DrawText(ArtImage &img, int x, int y, const std::string &text, const ArtTextStyle &style);
// A picture of the text trimmed to its letters, hot spot at the top-left corner.
ArtImage ART_TextPicture(const std::string &text, const ArtTextStyle &style);

// One glyph of the HUD font (characters 33..95): proportional, grey so that the text colours apply.
ArtImage ART_HudGlyph(int c);
// One glyph of the big font (characters 33..95).
ArtImage ART_BigGlyph(int c);
// The 128 x 128 console font sheet: 16 x 16 cells, background in the key colour 247.
std::vector<uint8_t> ART_MakeConchars();
