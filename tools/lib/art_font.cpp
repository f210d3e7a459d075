// art_font: the 5 x 7 letter shapes and the pictures drawn from them (HUD font, big font, console font, titles).
#include "art_font.h"

#include <algorithm>

namespace {

// Characters 32..127, seven rows each, bit 4 the leftmost of five columns.
const unsigned char Shapes[96][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}, {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00},
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}, {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11},
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}, {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}, {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}, {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}, {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}, {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}, {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}, {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}, {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}, {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}, {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}, {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F},
};

// Returned for characters outside 32..127, so callers can read seven rows without a null check.
const unsigned char Blank[7] = {0, 0, 0, 0, 0, 0, 0};

// Positions outside the 5 x 7 shape count as empty, which lets ART_DrawText ask about a dot's
// neighbours without checking the edges itself.
bool Dot(int c, int x, int y) {
    if (x < 0 || x > 4 || y < 0 || y > 6) return false;
    return (ART_GlyphRows(c)[y] >> (4 - x)) & 1;
}

// Letters are proportional: only the columns in use count, plus the spacing. '1' uses columns 1 to
// 3, so with spacing 1 and scale 2 it advances (3 + 1) * 2 = 8 pixels. A character without dots,
// such as the space, moves 4 * scale with no spacing added.
int Advance(int c, const ArtTextStyle &style) {
    int x0, x1;
    if (!ART_GlyphSpan(c, x0, x1)) return 4 * style.scale;
    return (x1 - x0 + 1 + style.spacing) * style.scale;
}

// Pixels added to each dimension: the border takes one on both sides, the shadow one on the right
// or at the bottom.
int Extra(const ArtTextStyle &style) { return (style.border ? 2 : 0) + (style.shadow ? 1 : 0); }

}  // namespace

// The seven rows returned are static data, never null and not to be freed.
const unsigned char *ART_GlyphRows(int c) {
    if (c < 32 || c > 127) return Blank;
    return Shapes[c - 32];
}

// Finds the first and last used column from all rows merged by OR. For a character without dots it
// returns false and leaves x0 and x1 as they were, which ART_MakeConchars relies on for the space.
bool ART_GlyphSpan(int c, int &x0, int &x1) {
    const unsigned char *rows = ART_GlyphRows(c);
    int bits = 0;
    for (int y = 0; y < 7; y++) bits |= rows[y];
    if (!bits) return false;
    // Some bit among the lower five is set at this point, so both searches stop within columns 0
    // to 4.
    x0 = 0;
    while (!((bits >> (4 - x0)) & 1)) x0++;
    x1 = 4;
    while (!((bits >> (4 - x1)) & 1)) x1--;
    return true;
}

// Each letter's advance has a gap behind it, and the last letter's gap is taken off again. "11" at
// scale 2 and spacing 1 gives 8 + 8 - 2 = 14, plus border and shadow.
int ART_TextWidth(const std::string &text, const ArtTextStyle &style) {
    int w = 0;
    for (unsigned char c : text) w += Advance(c, style);
    return w - style.spacing * style.scale + Extra(style);
}

int ART_TextHeight(const ArtTextStyle &style) { return 7 * style.scale + Extra(style); }

// Draws with x, y as the top left corner of the whole text, border included, so bordered letters
// start one pixel further in. Returns x plus the sum of the advances: the last letter's spacing is
// included, border and shadow are not. Pixels touched by neither letter, border nor shadow keep
// what img already had.
int ART_DrawText(ArtImage &img, int x, int y, const std::string &text, const ArtTextStyle &style) {
    int s = style.scale;
    int pad = style.border ? 1 : 0;
    int w = 0;
    for (unsigned char c : text) w += Advance(c, style);
    int h = 7 * s;
    // The letters as a mask of colours first, then shadow, border and letters on the picture.
    int mw = w + 2 * pad + 2, mh = h + 2 * pad + 2;
    // The two spare columns and rows hold the shadow, which falls 1 + pad pixels right of and
    // below the letters.
    ArtImage mask(mw, mh);
    int pen = pad;
    for (unsigned char c : text) {
        int x0, x1;
        if (ART_GlyphSpan(c, x0, x1)) {
            for (int gy = 0; gy < 7; gy++)
                for (int gx = x0; gx <= x1; gx++) {
                    if (!Dot(c, gx, gy)) continue;
                    // The centre of the dot's cell. Subtracting x0 puts the letter's first used
                    // column at the pen, whatever empty columns its shape has on the left.
                    float cx = pen + (gx - x0) * s + s / 2.0f, cy = pad + gy * s + s / 2.0f;
                    if (s >= 3) {
                        // Large letters: round strokes joining the dots, not blocks.
                        const int links[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
                        // Looks right, down and along both downward diagonals only; the other four
                        // directions are handled when the neighbouring dot has its turn, so no
                        // stroke is drawn twice.
                        for (const auto &l : links) {
                            if (!Dot(c, gx + l[0], gy + l[1])) continue;
                            // Diagonals only where no straight path joins the two dots.
                            if (l[0] && l[1] && (Dot(c, gx + l[0], gy) || Dot(c, gx, gy + l[1]))) continue;
                            ART_Line(mask, cx, cy, cx + l[0] * s, cy + l[1] * s, s * 1.1f, {255, 255, 255});
                        }
                        // A line of no length draws the dot itself. The dot over 'i' has no
                        // neighbour to be joined to and would be lost without it.
                        ART_Line(mask, cx, cy, cx, cy, s * 1.1f, {255, 255, 255});
                    } else {
                        // Taking half a cell off the centre gives back the cell's corner: at scale
                        // 2 with the pen at 1, cx is 2 and the block covers columns 1 and 2.
                        ART_FillRect(mask, (int)(cx - s / 2.0f), (int)(cy - s / 2.0f),
                                     (int)(cx - s / 2.0f) + s - 1, (int)(cy - s / 2.0f) + s - 1,
                                     {255, 255, 255});
                    }
                }
        }
        // Also reached for characters without dots, which is how a space moves the pen.
        pen += Advance(c, style);
    }
    // Colour the letters: the gradient, and with a bevel a lit upper-left and a shaded lower-right edge.
    for (int my = 0; my < mh; my++)
        for (int mx = 0; mx < mw; mx++) {
            if (!mask.at(mx, my).opaque) continue;
            // 0 on the top row of the letters and 1 on the bottom row: with h = 7, the fourth row
            // gets 3 / 6 = 0.5. The clamp holds the end colours for mask rows outside the letters.
            float t = h > 1 ? std::clamp((float)(my - pad) / (h - 1), 0.0f, 1.0f) : 0;
            Rgb col = ART_Mix(style.top, style.bottom, t);
            // Left out at scale 1, where strokes one pixel wide would be nearly all highlight.
            if (style.bevel && s > 1) {
                auto off = [&](int px, int py) { return !mask.inside(px, py) || !mask.at(px, py).opaque; };
                // The lit edge is tested first and wins where a pixel has both. Only the opaque
                // flag of the neighbours is read, so colours already changed in this loop do not
                // affect the result.
                if (off(mx, my - 1) || off(mx - 1, my)) col = ART_Mix(col, {255, 255, 255}, 0.35f);
                else if (off(mx, my + 1) || off(mx + 1, my)) col = col * 0.65f;
            }
            mask.at(mx, my).c = col;
            mask.at(mx, my).ramp = (int8_t)style.ramp;
        }
    auto on = [&](int mx, int my) { return mask.inside(mx, my) && mask.at(mx, my).opaque; };
    for (int my = 0; my < mh; my++)
        for (int mx = 0; mx < mw; mx++) {
            int X = x + mx, Y = y + my;
            // Letters come before border and shadow, so neither can cover a letter pixel, even one
            // of the neighbouring letter.
            if (on(mx, my)) {
                img.set(X, Y, mask.at(mx, my).c, style.ramp);
                continue;
            }
            // All eight neighbours count, so the border also closes around corners.
            bool edge = false;
            if (style.border)
                for (int k = -1; k <= 1 && !edge; k++)
                    for (int l = -1; l <= 1; l++)
                        if (on(mx + l, my + k)) edge = true;
            // The border wins over the shadow. The shadow is found by looking up and left by 1 +
            // pad pixels, two with a border, so that it shows beyond the outline.
            if (edge) img.set(X, Y, style.outline, style.ramp);
            else if (style.shadow && (on(mx - 1 - pad, my - 1 - pad) || (pad && on(mx - 1, my - 1))))
                img.set(X, Y, style.outline * 0.6f, style.ramp);
        }
    return x + w;
}

ArtImage ART_TextPicture(const std::string &text, const ArtTextStyle &style) {
    // Made slightly larger than the measured text, as ART_Trim cuts the surplus away afterwards.
    ArtImage img(ART_TextWidth(text, style) + 2, ART_TextHeight(style) + 2);
    ART_DrawText(img, 0, 0, text, style);
    img.left = 0;
    img.top = 0;
    ArtImage trimmed = img;
    ART_Trim(trimmed);
    // Cleared after trimming, so that the picture is placed by its own corner whatever was cut
    // off.
    trimmed.left = 0;
    trimmed.top = 0;
    return trimmed;
}

ArtImage ART_HudGlyph(int c) {
    // Light grey letters with a dark edge: the text colour tables map them by brightness.
    ArtTextStyle st;
    st.top = {255, 255, 255};
    st.bottom = {150, 150, 150};
    st.outline = {20, 20, 20};
    st.border = false;
    st.shadow = true;
    st.spacing = 0;
    st.ramp = RAMP_Grey;
    int x0, x1;
    // A character without dots gives an empty picture, four columns wide, so that a space still
    // takes up room.
    if (!ART_GlyphSpan(c, x0, x1)) return ArtImage(4, 8);
    // One column and one row more than the letter itself, for the shadow: '1' gives a picture 4
    // wide and 8 high.
    ArtImage img(x1 - x0 + 2, 8);
    ART_DrawText(img, 0, 0, std::string(1, (char)c), st);
    return img;
}

ArtImage ART_BigGlyph(int c) {
    ArtTextStyle st;
    st.scale = 2;
    st.top = {255, 230, 120};
    st.bottom = {210, 70, 10};
    st.outline = {40, 10, 0};
    st.bevel = true;
    st.spacing = 0;
    int x0, x1;
    if (!ART_GlyphSpan(c, x0, x1)) return ArtImage(8, 17);
    // Seven rows doubled make 14, and three more are the most that border and shadow add, hence
    // 17. The width has four columns beyond the doubled letter.
    ArtImage img((x1 - x0 + 1) * 2 + 4, 17);
    ART_DrawText(img, 0, 0, std::string(1, (char)c), st);
    return img;
}

// Lays out 256 cells of 8 x 8 pixels, 16 to a row, with the character code as the cell number.
// Codes 32 to 127 hold the normal letters and the same codes plus 128 the bold ones, which differ
// in colour only; the cells between are used for small digits, markers and bar pieces.
std::vector<uint8_t> ART_MakeConchars() {
    ArtImage sheet(128, 128);
    ArtTextStyle normal;
    normal.top = {235, 235, 225};
    normal.bottom = {190, 190, 180};
    normal.outline = {0, 0, 0};
    normal.border = false;
    normal.shadow = false;
    ArtTextStyle bold = normal;
    bold.top = {255, 210, 90};
    bold.bottom = {230, 140, 40};
    // Code 65 lands in column 1 of row 4, so at x = 8, y = 32.
    auto cell = [&](int n, int &x, int &y) {
        x = (n % 16) * 8;
        y = (n / 16) * 8;
    };
    for (int n = 32; n < 128; n++) {
        int x, y;
        cell(n, x, y);
        // Preset because ART_GlyphSpan leaves them alone for the space, which then counts as five
        // columns wide.
        int x0 = 0, x1 = 4;
        ART_GlyphSpan(n, x0, x1);
        int w = x1 - x0 + 1;
        // Centres the letter in the first seven columns and keeps the eighth as a gap: a width of
        // 5 starts at column 1, a width of 3 at column 2.
        ART_DrawText(sheet, x + (7 - w) / 2 - 0, y, std::string(1, (char)n), normal);
        cell(n + 128, x, y);
        ART_DrawText(sheet, x + (7 - w) / 2, y, std::string(1, (char)n), bold);
    }
    // Small digits for the version text: '.', 'v', '0'..'9', ':' at codes 16..28.
    static const unsigned char small[13][5] = {
        {0, 0, 0, 0, 2}, {0, 0, 5, 5, 2}, {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7},
        {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
        {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0},
    };
    for (int k = 0; k < 13; k++) {
        int x, y;
        // The list starts with '.' and 'v', so digit 0 is k = 2 at code 18 and digit 9 is at code
        // 27.
        cell(16 + k, x, y);
        // Three columns by five rows, bit 2 the leftmost, placed in columns 2 to 4 and rows 2 to 6
        // of the cell.
        for (int r = 0; r < 5; r++)
            for (int b = 0; b < 3; b++)
                if ((small[k][r] >> (2 - b)) & 1) sheet.set(x + 2 + b, y + 2 + r, {200, 200, 120});
    }
    // Scroll markers (10: more below, 12: top reached), the bar over a level's name (29 left end,
    // 30 middle, 31 right end) and the progress bar (128..131).
    {
        int x, y;
        for (int k = 29; k <= 31; k++) {
            cell(k, x, y);
            // The bar reaches the cell's edge wherever another piece follows, so a left end,
            // several middles and a right end join without a gap.
            ART_FillRect(sheet, x + (k == 29 ? 2 : 0), y + 3, x + (k == 31 ? 5 : 7), y + 4, {200, 170, 90});
            // The two ends also get an upright stroke six pixels high.
            if (k != 30)
                ART_FillRect(sheet, x + (k == 29 ? 2 : 5), y + 1, x + (k == 29 ? 2 : 5), y + 6,
                             {200, 170, 90});
        }
        cell(10, x, y);
        ART_Polygon(sheet,
                    {(float)x + 1, (float)y + 2, (float)x + 7, (float)y + 2, (float)x + 4, (float)y + 7},
                    {230, 200, 60});
        cell(12, x, y);
        ART_Polygon(sheet,
                    {(float)x + 1, (float)y + 6, (float)x + 7, (float)y + 6, (float)x + 4, (float)y + 1},
                    {230, 200, 60});
        // 128 and 130 close the frame on the left and right, and 129 is the piece between them;
        // the lines at rows 1 and 6 run to the shared cell edges so that the pieces join. 131 is a
        // solid block of the full cell height, taller than the frame.
        cell(128, x, y);
        ART_FillRect(sheet, x + 3, y + 1, x + 7, y + 1, {200, 200, 200});
        ART_FillRect(sheet, x + 3, y + 6, x + 7, y + 6, {200, 200, 200});
        ART_FillRect(sheet, x + 3, y + 1, x + 3, y + 6, {200, 200, 200});
        cell(129, x, y);
        ART_FillRect(sheet, x, y + 1, x + 7, y + 1, {200, 200, 200});
        ART_FillRect(sheet, x, y + 6, x + 7, y + 6, {200, 200, 200});
        ART_FillRect(sheet, x, y + 3, x + 7, y + 4, {90, 90, 110});
        cell(130, x, y);
        ART_FillRect(sheet, x, y + 1, x + 4, y + 1, {200, 200, 200});
        ART_FillRect(sheet, x, y + 6, x + 4, y + 6, {200, 200, 200});
        ART_FillRect(sheet, x + 4, y + 1, x + 4, y + 6, {200, 200, 200});
        cell(131, x, y);
        ART_FillRect(sheet, x + 2, y, x + 5, y + 7, {255, 200, 60});
    }
    ArtIndexed pic = ART_Quantize(sheet);
    // Fills each uncovered pixel with index 247 and marks it opaque, so the encoded sheet has its
    // background as real pixels and no gaps.
    for (size_t i = 0; i < pic.index.size(); i++)
        if (!pic.opaque[i]) {
            pic.index[i] = 247;
            pic.opaque[i] = 1;
        }
    return ART_EncodePatch(pic);
}
