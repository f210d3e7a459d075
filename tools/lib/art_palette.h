// art_palette: the game palette and the colour tables built from it (PLAYPAL, COLORMAP, text colours).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The 256 base colours, 768 bytes R, G, B.
std::vector<uint8_t> ART_BasePalette();
// Fourteen palettes: normal, eight of rising damage red, four of pick-up gold, the radiation suit.
std::vector<uint8_t> ART_MakePlaypal(const std::vector<uint8_t> &base);
// 34 light tables: 32 levels toward black, the inverse grey map and all black.
std::vector<uint8_t> ART_MakeColormap(const std::vector<uint8_t> &base);
// A 34-table colormap that tints toward a colour (for coloured-sector colormaps such as WATERMAP).
std::vector<uint8_t> ART_MakeTintedColormap(const std::vector<uint8_t> &base, int r, int g, int b);

// The eleven text colour tables in the order the engine reads them.
struct ArtTextColor {
    const char *lump;
    uint32_t dark, bright;  // 0xRRGGBB at the dark and the bright end of the glyph ramp
};
extern const ArtTextColor ArtTextColors[11];
// Maps every palette entry, by its brightness, onto the colour's ramp.
std::vector<uint8_t> ART_MakeTextColor(const std::vector<uint8_t> &base, const ArtTextColor &tc);

// The colour-name database in the X11 text format (X11R6RGB).
std::string ART_MakeX11Colors();
