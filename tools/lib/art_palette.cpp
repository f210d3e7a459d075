// art_palette: the game palette and the colour tables built from it (PLAYPAL, COLORMAP, text colours).
#include "art_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art_image.h"

namespace {

// A ramp painted through colour stops spread evenly from its first to its last entry.
struct RampStops {
    // Index into ArtRamps, whose entry gives the first palette index and the number of colours
    // this ramp fills.
    int ramp;
    // Colours as 0xRRGGBB, from the first entry of the ramp to the last. StopColor needs at least
    // two of them.
    std::vector<uint32_t> stops;
};

// clang-format off
const RampStops BaseRamps[] = {
    {RAMP_Skin, {0xFFDCBE, 0xE0AA80, 0xB07850, 0x784628, 0x3A200E}},
    {RAMP_Red, {0xFFDCDC, 0xFF9090, 0xFA4040, 0xD01414, 0x800404, 0x2C0000}},
    {RAMP_Tan, {0xFFF0DC, 0xE6C8A0, 0xC8A070, 0xB07E48, 0x7C5026, 0x2C1A08}},
    {RAMP_Grey, {0xFFFFFF, 0xB4B4B4, 0x6C6C6C, 0x0C0C0C}},
    {RAMP_Green, {0x9CFF8C, 0x60D04C, 0x207814, 0x061C02}},
    {RAMP_Brown, {0xD7A56E, 0x966437, 0x5A3414, 0x1C0E04}},
    {RAMP_Olive, {0xC8C88C, 0x8A8C4E, 0x4C5026, 0x1A1C08}},
    {RAMP_Slate, {0xD2DCF0, 0x8C9AB8, 0x4A5672, 0x141824}},
    {RAMP_Purple, {0xEAB8F0, 0xA066B4, 0x52285E, 0x160818}},
    {RAMP_Blue, {0xD2E1FF, 0x5A78FF, 0x141EBE, 0x000032}},
    {RAMP_Fire, {0xFFFFC8, 0xFFDC3C, 0xFF8C14, 0xC83C00, 0x6E1900}},
    {RAMP_Yellow, {0xFFFFEB, 0xFFFA78, 0xFFDC00, 0xC8A000}},
    {RAMP_Rust, {0xDC783C, 0x963C14, 0x461905}},
    {RAMP_Navy, {0x3C3C78, 0x0A0A28}},
    {RAMP_Ice, {0xF0FAFF, 0xBEDCF5, 0x78A0D2, 0x4664A0}},
};
// clang-format on

Rgb StopColor(const std::vector<uint32_t> &stops, float t) {
    // Stretches t over the gaps between stops: with 5 stops, t = 0.5 gives f = 2, exactly the
    // third stop, and t = 0.625 gives f = 2.5, halfway from the third to the fourth.
    float f = t * (stops.size() - 1);
    // At t = 1, f is the index of the last stop, so i is held one lower and the mix amount becomes
    // 1. Without this, stops[i + 1] would read past the end. With fewer than two stops the
    // unsigned size() - 2 would wrap around.
    size_t i = std::min(stops.size() - 2, (size_t)f);
    return ART_Mix(ART_Hex(stops[i]), ART_Hex(stops[i + 1]), f - i);
}

// Writes entry i as three bytes at 3 * i. The colour is clamped before rounding because a channel
// outside 0..255 would wrap in the cast to uint8_t, turning an overbright colour dark.
void Put(std::vector<uint8_t> &pal, int i, Rgb c) {
    c = ART_Clamp(c);
    pal[3 * i] = (uint8_t)std::lround(c.r);
    pal[3 * i + 1] = (uint8_t)std::lround(c.g);
    pal[3 * i + 2] = (uint8_t)std::lround(c.b);
}

// Counterpart of Put: reads entry i back as floats in 0..255, so that colours can be scaled and
// mixed without rounding at each step.
Rgb Get(const std::vector<uint8_t> &pal, int i) {
    return {(float)pal[3 * i], (float)pal[3 * i + 1], (float)pal[3 * i + 2]};
}

// The light tables work from the palette being matched.
std::vector<uint8_t> MapTable(const std::vector<uint8_t> &base, Rgb (*f)(Rgb, float), float k) {
    // ART_Nearest matches against the palette set here, so this has to come before the loop. Each
    // entry then becomes the index of the palette colour closest to f(colour, k).
    ART_SetPalette(base.data());
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; i++) t[i] = (uint8_t)ART_Nearest(f(Get(base, i), k));
    return t;
}

// Has the signature MapTable expects for f; k = 1 leaves the colour as it is and k = 0 would give
// black.
Rgb Darken(Rgb c, float k) { return c * k; }

}  // namespace

// Starts from 768 zero bytes, paints each ramp over its own index range and then writes three
// fixed entries. An index that no ramp covers stays black.
std::vector<uint8_t> ART_BasePalette() {
    std::vector<uint8_t> pal(768, 0);
    for (const RampStops &r : BaseRamps) {
        const ArtRampRange &range = ArtRamps[r.ramp];
        // Dividing by count - 1 makes the last entry land exactly on the last stop; a ramp of one
        // colour takes the first stop instead of dividing by zero.
        for (int k = 0; k < range.count; k++)
            Put(pal, range.first + k, StopColor(r.stops, range.count > 1 ? (float)k / (range.count - 1) : 0));
    }
    // The fixed entries come after the ramps so that they win wherever a ramp covers the same
    // index.
    Put(pal, 0, {0, 0, 0});
    Put(pal, 247, {0, 0, 0});
    Put(pal, 255, ART_Hex(0xA0648C));
    return pal;
}

// Appends 14 palettes of 768 bytes, 10752 in all, each mixed afresh from the base rather than from
// the one before. Their order is their palette number, so the calls below must keep their
// sequence.
std::vector<uint8_t> ART_MakePlaypal(const std::vector<uint8_t> &base) {
    std::vector<uint8_t> out;
    auto tinted = [&](Rgb to, float amount) {
        std::vector<uint8_t> p(768);
        for (int i = 0; i < 256; i++) Put(p, i, ART_Mix(Get(base, i), to, amount));
        out.insert(out.end(), p.begin(), p.end());
    };
    // A mix amount of 0 keeps the base colours unchanged.
    tinted({0, 0, 0}, 0);
    // Amounts run from 1/9 to 8/9, so even the strongest red leaves a trace of the picture.
    for (int i = 1; i <= 8; i++) tinted({255, 0, 0}, i / 9.0f);
    // Four steps of an eighth, from 0.125 to 0.5.
    for (int i = 1; i <= 4; i++) tinted({215, 186, 69}, i * 0.125f);
    tinted({0, 255, 0}, 0.125f);
    return out;
}

// Builds 34 tables of 256 bytes, 8704 in all. Readers find a table by its position, so the 32
// light levels must come first, then the inverse map, then the black one.
std::vector<uint8_t> ART_MakeColormap(const std::vector<uint8_t> &base) {
    std::vector<uint8_t> out;
    for (int n = 0; n < 32; n++) {
        // Level 0 keeps full brightness, level 16 halves it and level 31 leaves 1/32. Level 0 is
        // matched like the others, so two entries of equal colour get the same index.
        std::vector<uint8_t> t = MapTable(base, Darken, 1.0f - n / 32.0f);
        out.insert(out.end(), t.begin(), t.end());
    }
    // The inverse grey map of invulnerability.
    ART_SetPalette(base.data());
    for (int i = 0; i < 256; i++) {
        Rgb c = Get(base, i);
        // Bright colours become dark and black becomes 255. The weights add up to 1.03, so white
        // comes out near -6.6, which the next line raises to 0.
        float e = (1.0f - (0.299f * c.r + 0.587f * c.g + 0.144f * c.b) / 256.0f) * 255.0f;
        e = std::max(0.0f, e);
        out.push_back((uint8_t)ART_Nearest({e, e, e}, RAMP_Grey));
    }
    // The last table sends every colour to index 0, which ART_BasePalette makes black.
    out.insert(out.end(), 256, 0);
    return out;
}

// Has the same 34-table layout as ART_MakeColormap, but multiplies each channel by the tint, so a
// tint channel of 255 leaves that channel alone and 0 removes it. With a tint of 128, a channel of
// 200 becomes about 100.
std::vector<uint8_t> ART_MakeTintedColormap(const std::vector<uint8_t> &base, int r, int g, int b) {
    std::vector<uint8_t> out;
    ART_SetPalette(base.data());
    Rgb tint{(float)r, (float)g, (float)b};
    for (int n = 0; n < 34; n++) {
        // Tables 0 to 31 darken in steps of 1/32, table 32 is the tint at full brightness in place
        // of the inverse grey map, and table 33 is black.
        float k = n < 32 ? 1.0f - n / 32.0f : (n == 32 ? 1.0f : 0.0f);
        for (int i = 0; i < 256; i++) {
            Rgb c = Get(base, i);
            Rgb t{c.r * tint.r / 255.0f, c.g * tint.g / 255.0f, c.b * tint.b / 255.0f};
            out.push_back((uint8_t)ART_Nearest(t * k));
        }
    }
    return out;
}

// clang-format off
const ArtTextColor ArtTextColors[11] = {
    {"CRBRICK", 0x461408, 0xFF8C78}, {"CRTAN", 0x503C28, 0xFFEBC8},  {"CRGRAY", 0x282828, 0xF0F0F0},
    {"CRGREEN", 0x003200, 0xA0FF8C}, {"CRBROWN", 0x28190A, 0xD2A064}, {"CRGOLD", 0x5A3200, 0xFFF064},
    {"CRRED", 0x460000, 0xFF6E64},   {"CRBLUE2", 0x00005A, 0xAABEFF}, {"CRORANGE", 0x5A1E00, 0xFFBE3C},
    {"CRYELLOW", 0x645A00, 0xFFFFAA}, {"CRBLUE", 0x0A146E, 0x8CAAFF},
};
// clang-format on

std::vector<uint8_t> ART_MakeTextColor(const std::vector<uint8_t> &base, const ArtTextColor &tc) {
    // Has to precede the ART_Nearest calls below, which would otherwise match against whatever
    // palette was set last.
    ART_SetPalette(base.data());
    std::vector<uint8_t> t(256);
    Rgb dark = ART_Hex(tc.dark), bright = ART_Hex(tc.bright);
    for (int i = 0; i < 256; i++) {
        float l = ART_Luma(Get(base, i)) / 255.0f;
        // The exponent below 1 lifts the middle tones: a brightness of 0.5 becomes about 0.57 of
        // the way to the bright colour, while 0 and 1 stay at the ends.
        t[i] = (uint8_t)ART_Nearest(ART_Mix(dark, bright, std::pow(l, 0.8f)));
    }
    return t;
}

// Formats one text line per table row, below a header that starts with an exclamation mark. Names
// that contain spaces are kept whole, since the name is the last field on its line.
std::string ART_MakeX11Colors() {
    // The usual X11 colour names; the first line is a comment the reader skips.
    static const struct {
        int r, g, b;
        const char *name;
    } colors[] = {
        {255, 250, 250, "snow"},
        {248, 248, 255, "ghost white"},
        {245, 245, 245, "white smoke"},
        {255, 255, 255, "white"},
        {0, 0, 0, "black"},
        {190, 190, 190, "gray"},
        {190, 190, 190, "grey"},
        {211, 211, 211, "light gray"},
        {211, 211, 211, "light grey"},
        {169, 169, 169, "dark gray"},
        {169, 169, 169, "dark grey"},
        {105, 105, 105, "dim gray"},
        {105, 105, 105, "dim grey"},
        {112, 128, 144, "slate gray"},
        {47, 79, 79, "dark slate gray"},
        {25, 25, 112, "midnight blue"},
        {0, 0, 128, "navy"},
        {0, 0, 128, "navy blue"},
        {100, 149, 237, "cornflower blue"},
        {72, 61, 139, "dark slate blue"},
        {106, 90, 205, "slate blue"},
        {65, 105, 225, "royal blue"},
        {0, 0, 255, "blue"},
        {30, 144, 255, "dodger blue"},
        {0, 191, 255, "deep sky blue"},
        {135, 206, 235, "sky blue"},
        {173, 216, 230, "light blue"},
        {70, 130, 180, "steel blue"},
        {176, 224, 230, "powder blue"},
        {0, 206, 209, "dark turquoise"},
        {64, 224, 208, "turquoise"},
        {0, 255, 255, "cyan"},
        {224, 255, 255, "light cyan"},
        {95, 158, 160, "cadet blue"},
        {127, 255, 212, "aquamarine"},
        {0, 100, 0, "dark green"},
        {85, 107, 47, "dark olive green"},
        {143, 188, 143, "dark sea green"},
        {46, 139, 87, "sea green"},
        {152, 251, 152, "pale green"},
        {0, 255, 127, "spring green"},
        {124, 252, 0, "lawn green"},
        {0, 255, 0, "green"},
        {127, 255, 0, "chartreuse"},
        {50, 205, 50, "lime green"},
        {154, 205, 50, "yellow green"},
        {34, 139, 34, "forest green"},
        {107, 142, 35, "olive drab"},
        {189, 183, 107, "dark khaki"},
        {240, 230, 140, "khaki"},
        {238, 232, 170, "pale goldenrod"},
        {255, 255, 224, "light yellow"},
        {255, 255, 0, "yellow"},
        {255, 215, 0, "gold"},
        {218, 165, 32, "goldenrod"},
        {184, 134, 11, "dark goldenrod"},
        {188, 143, 143, "rosy brown"},
        {205, 92, 92, "indian red"},
        {139, 69, 19, "saddle brown"},
        {160, 82, 45, "sienna"},
        {205, 133, 63, "peru"},
        {222, 184, 135, "burlywood"},
        {245, 245, 220, "beige"},
        {245, 222, 179, "wheat"},
        {244, 164, 96, "sandy brown"},
        {210, 180, 140, "tan"},
        {210, 105, 30, "chocolate"},
        {178, 34, 34, "firebrick"},
        {165, 42, 42, "brown"},
        {233, 150, 122, "dark salmon"},
        {250, 128, 114, "salmon"},
        {255, 165, 0, "orange"},
        {255, 140, 0, "dark orange"},
        {255, 127, 80, "coral"},
        {255, 99, 71, "tomato"},
        {255, 69, 0, "orange red"},
        {255, 0, 0, "red"},
        {139, 0, 0, "dark red"},
        {255, 105, 180, "hot pink"},
        {255, 20, 147, "deep pink"},
        {255, 192, 203, "pink"},
        {176, 48, 96, "maroon"},
        {199, 21, 133, "medium violet red"},
        {208, 32, 144, "violet red"},
        {255, 0, 255, "magenta"},
        {238, 130, 238, "violet"},
        {221, 160, 221, "plum"},
        {218, 112, 214, "orchid"},
        {153, 50, 204, "dark orchid"},
        {148, 0, 211, "dark violet"},
        {138, 43, 226, "blue violet"},
        {160, 32, 240, "purple"},
        {147, 112, 219, "medium purple"},
        {216, 191, 216, "thistle"},
        {255, 228, 196, "bisque"},
        {255, 218, 185, "peach puff"},
        {255, 250, 205, "lemon chiffon"},
        {240, 255, 240, "honeydew"},
        {240, 255, 255, "azure"},
        {230, 230, 250, "lavender"},
        {255, 228, 225, "misty rose"},
        {253, 245, 230, "old lace"},
        {250, 240, 230, "linen"},
        {255, 255, 240, "ivory"},
        {255, 245, 238, "seashell"},
    };
    std::string s = "! $Xorg: rgb.txt colour names\n";
    char line[96];
    for (const auto &c : colors) {
        // The longest name has 17 characters, which makes a line of 31, well inside the buffer;
        // snprintf would cut a longer one short.
        snprintf(line, sizeof line, "%3d %3d %3d\t\t%s\n", c.r, c.g, c.b, c.name);
        s += line;
    }
    return s;
}
