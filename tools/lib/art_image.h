// art_image: true-colour drawing surfaces for the art generator, the palette match and the picture lump encoders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb operator+(Rgb a, Rgb b);
Rgb operator-(Rgb a, Rgb b);
Rgb operator*(Rgb a, float k);
Rgb ART_Mix(Rgb a, Rgb b, float t);  // a when t is 0, b when t is 1
Rgb ART_Hex(uint32_t rgb);           // 0xRRGGBB
Rgb ART_Clamp(Rgb c);
float ART_Luma(Rgb c);  // 0..255

// One pixel of a drawing: a colour, whether it is opaque, and the palette ramp the
// colour must be matched in (-1 any; see ArtRamp), so that translatable parts stay in their ramp.
struct ArtPixel {
    Rgb c;
    bool opaque = false;
    int8_t ramp = -1;
};

struct ArtImage {
    int width = 0, height = 0;
    int left = 0, top = 0;  // hot spot of the picture lump
    std::vector<ArtPixel> px;

    ArtImage() = default;
    ArtImage(int w, int h);
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    ArtPixel &at(int x, int y) { return px[(size_t)y * width + x]; }
    const ArtPixel &at(int x, int y) const { return px[(size_t)y * width + x]; }
    void set(int x, int y, Rgb c, int ramp = -1);
    // Mixes c over an existing pixel by alpha (0..1); paints it opaque when it was not.
    void blend(int x, int y, Rgb c, float alpha);
    Rgb get(int x, int y) const {
        return at(((x % width) + width) % width, ((y % height) + height) % height).c;
    }
};

// Deterministic noise: hash of integer coordinates and a seed, value noise and fractal sums in 0..1.
uint32_t ART_Hash(int x, int y, uint32_t seed);
float ART_Rand(int x, int y, uint32_t seed);
float ART_ValueNoise(float x, float y, uint32_t seed, int period = 0);  // period > 0: tiles every period
float ART_Fractal(float x, float y, uint32_t seed, int octaves, int period = 0);

// Shapes. Colour functions receive the pixel and the shape's local coordinates in -1..1.
void ART_FillRect(ArtImage &img, int x0, int y0, int x1, int y1, Rgb c, int ramp = -1);  // inclusive
void ART_Bevel(ArtImage &img, int x0, int y0, int x1, int y1, Rgb light, Rgb dark, int width = 1);
void ART_FillEllipse(ArtImage &img, float cx, float cy, float rx, float ry, Rgb c, float shade = 0.5f,
                     int ramp = -1);  // shaded as a lit ball when shade > 0
void ART_Line(ArtImage &img, float x0, float y0, float x1, float y1, float thick, Rgb c, int ramp = -1);
void ART_Polygon(ArtImage &img, const std::vector<float> &xy, Rgb c, int ramp = -1);
// A limb: a tapered capsule from (x0,y0) radius r0 to (x1,y1) radius r1, shaded across its width.
void ART_Limb(ArtImage &img, float x0, float y0, float r0, float x1, float y1, float r1, Rgb c,
              int ramp = -1);
void ART_Outline(ArtImage &img, Rgb c);  // darkens the opaque pixels next to transparent ones
void ART_Glow(ArtImage &img, float cx, float cy, float r, Rgb c, float strength);
ArtImage ART_Scale(const ArtImage &src, int w, int h);  // nearest-neighbour
ArtImage ART_Crop(const ArtImage &src, int x0, int y0, int w, int h);
ArtImage ART_Mirror(const ArtImage &src);
void ART_Paste(ArtImage &dst, const ArtImage &src, int x, int y);  // opaque pixels only
void ART_Trim(ArtImage &img);  // cuts transparent borders, keeping the hot spot in place

// The palette being matched and the ramps it is made of.
enum ArtRamp {
    RAMP_Skin,
    RAMP_Red,
    RAMP_Tan,
    RAMP_Grey,
    RAMP_Green,
    RAMP_Brown,
    RAMP_Olive,
    RAMP_Slate,
    RAMP_Purple,
    RAMP_Blue,
    RAMP_Fire,
    RAMP_Yellow,
    RAMP_Rust,
    RAMP_Navy,
    RAMP_Ice,
    RAMP_Count
};
struct ArtRampRange {
    int first, count;
};
extern const ArtRampRange ArtRamps[RAMP_Count];
void ART_SetPalette(const uint8_t *rgb768);
const uint8_t *ART_Palette();
int ART_Nearest(Rgb c, int ramp = -1);

// Palette-index pictures.
struct ArtIndexed {
    int width = 0, height = 0, left = 0, top = 0;
    std::vector<uint8_t> index;
    std::vector<uint8_t> opaque;
};
ArtIndexed ART_Quantize(const ArtImage &img, float dither = 0.0f);
std::vector<uint8_t> ART_EncodePatch(const ArtIndexed &pic);
std::vector<uint8_t> ART_EncodeRaw(const ArtIndexed &pic);  // width x height bytes, row by row
std::vector<uint8_t> ART_PatchOf(const ArtImage &img, float dither = 0.0f);
std::vector<uint8_t> ART_RawOf(const ArtImage &img, float dither = 0.0f);
// Decodes a picture lump back to indices (for previews and checks); false when malformed.
bool ART_DecodePatch(const std::vector<uint8_t> &lump, ArtIndexed &out);
// Writes an RGB preview of indexed pixels (transparent pixels in cyan) as a PNG file.
bool ART_WritePng(const std::string &path, const ArtIndexed &pic, const uint8_t *palette, int scale = 1);
