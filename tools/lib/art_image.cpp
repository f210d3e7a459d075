// art_image: true-colour drawing surfaces for the art generator, the palette match and the picture lump encoders.
#include "art_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Draws true-colour pictures pixel by pixel, matches them to a 256-colour palette and packs the
// result into picture lumps, raw index bytes or PNG previews. Shapes write through ArtImage::set,
// which clips and clamps, while outlining and glowing recolour pixels that are already opaque.
// ART_Quantize then turns a drawing into an ArtIndexed by asking ART_Nearest for each opaque
// pixel, and the encoders work from that indexed form alone. The palette and a cache of matches
// are shared file-level state without locking, so ART_SetPalette has to run before anything is
// quantized.
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
// t is not clamped here: values outside 0..1 extrapolate past a or b, and callers limit t or clamp
// the result where that matters.
Rgb ART_Mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
Rgb ART_Hex(uint32_t rgb) {
    return {(float)((rgb >> 16) & 255), (float)((rgb >> 8) & 255), (float)(rgb & 255)};
}
Rgb ART_Clamp(Rgb c) {
    return {std::clamp(c.r, 0.0f, 255.0f), std::clamp(c.g, 0.0f, 255.0f), std::clamp(c.b, 0.0f, 255.0f)};
}
float ART_Luma(Rgb c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

ArtImage::ArtImage(int w, int h) : width(w), height(h), px((size_t)w * h) {}

// Coordinates outside the image are ignored, so shapes may overhang the edges without their own
// clipping. The ramp is overwritten too: painting with the default -1 releases a pixel from the
// ramp it had before.
void ArtImage::set(int x, int y, Rgb c, int ramp) {
    if (!inside(x, y)) return;
    ArtPixel &p = at(x, y);
    p.c = ART_Clamp(c);
    p.opaque = true;
    p.ramp = (int8_t)ramp;
}

// Unlike set, this leaves the pixel's ramp alone, so a tint laid over a ramp-bound part is still
// matched in that ramp. A transparent pixel has no colour to mix with, so it takes c in full
// whatever alpha is.
void ArtImage::blend(int x, int y, Rgb c, float alpha) {
    if (!inside(x, y)) return;
    ArtPixel &p = at(x, y);
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (!p.opaque) {
        p.c = ART_Clamp(c);
        p.opaque = true;
        return;
    }
    p.c = ART_Clamp(ART_Mix(p.c, c, alpha));
}

// Negative coordinates wrap to large unsigned values, so they hash as well as positive ones.
// Changing any constant or shift changes every picture whose noise comes from here.
uint32_t ART_Hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ (uint32_t)x * 0x85EBCA77u ^ (uint32_t)y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Keeps 24 bits because a float holds every integer of that size exactly; dividing by 2^24 - 1
// makes both 0 and 1 reachable.
float ART_Rand(int x, int y, uint32_t seed) { return (ART_Hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }

// Blends the random values at the four lattice points around (x, y). Rounding is by floor, not by
// cast, so that fx and fy stay in 0..1 for negative coordinates as well.
float ART_ValueNoise(float x, float y, uint32_t seed, int period) {
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - x0, fy = y - y0;
    auto cell = [&](int cx, int cy) {
        if (period > 0) {
            // The remainder of a negative number is negative in C++, hence the second step: with
            // period 4, cell -1 gives -1 + 4 = 3, and cell 4 gives 0, so the right edge joins the
            // left.
            cx = ((cx % period) + period) % period;
            cy = ((cy % period) + period) % period;
        }
        return ART_Rand(cx, cy, seed);
    };
    // Smoothstep weights have zero slope at the lattice points, which hides the grid creases plain
    // linear blending would show. For example 0.25 becomes 0.0625 * 2.5 = 0.156.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = cell(x0, y0), b = cell(x0 + 1, y0), c = cell(x0, y0 + 1), d = cell(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Adds octaves of doubling frequency and halving weight, then divides by the weights used so the
// result stays in 0..1: three octaves weigh 0.5 + 0.25 + 0.125 = 0.875. octaves must be at least
// 1, or the divisor is zero.
float ART_Fractal(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0, amp = 0.5f, total = 0;
    for (int o = 0; o < octaves; o++) {
        sum += ART_ValueNoise(x, y, seed + o * 101, period) * amp;
        total += amp;
        x *= 2;
        y *= 2;
        // The coordinates have just doubled, so the period doubles with them; otherwise the finer
        // octaves would repeat at a different distance from the first.
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    return sum / total;
}

void ART_FillRect(ArtImage &img, int x0, int y0, int x1, int y1, Rgb c, int ramp) {
    for (int y = std::max(0, y0); y <= std::min(img.height - 1, y1); y++)
        for (int x = std::max(0, x0); x <= std::min(img.width - 1, x1); x++) img.set(x, y, c, ramp);
}

// Draws nested one-pixel frames from the outside inwards. The columns come after the rows and win
// the shared corners: top right ends up dark, bottom left light. Pixels are set without a ramp.
void ART_Bevel(ArtImage &img, int x0, int y0, int x1, int y1, Rgb light, Rgb dark, int width) {
    for (int w = 0; w < width; w++) {
        for (int x = x0 + w; x <= x1 - w; x++) {
            img.set(x, y0 + w, light);
            img.set(x, y1 - w, dark);
        }
        for (int y = y0 + w; y <= y1 - w; y++) {
            img.set(x0 + w, y, light);
            img.set(x1 - w, y, dark);
        }
    }
}

void ART_FillEllipse(ArtImage &img, float cx, float cy, float rx, float ry, Rgb c, float shade, int ramp) {
    if (rx <= 0 || ry <= 0) return;
    for (int y = (int)std::floor(cy - ry); y <= (int)std::ceil(cy + ry); y++)
        for (int x = (int)std::floor(cx - rx); x <= (int)std::ceil(cx + rx); x++) {
            // Tests the pixel's centre, hence the half; u and v run from -1 to 1 across the
            // ellipse, and d above 1 means outside.
            float u = (x + 0.5f - cx) / rx, v = (y + 0.5f - cy) / ry;
            float d = u * u + v * v;
            if (d > 1) continue;
            float k = 1;
            if (shade > 0) {
                // Light from the upper left.
                float z = std::sqrt(std::max(0.0f, 1 - d));
                // Treats (u, v, z) as the surface normal of a ball and takes its dot product with
                // a roughly unit-length light direction. With shade 0.5 the centre has lit 0.7 and
                // k = 0.5 + 0.5 * 0.98 = 0.99, while a fully unlit pixel gets 0.675. k can exceed
                // 1 near the highlight; set clamps the colour.
                float lit = std::max(0.0f, -0.45f * u - 0.55f * v + 0.7f * z);
                k = (1 - shade) + shade * (0.35f + 0.9f * lit);
            }
            img.set(x, y, c * k, ramp);
        }
}

// Stamps a disc about every half pixel along the segment, close enough to leave no gaps.
void ART_Line(ArtImage &img, float x0, float y0, float x1, float y1, float thick, Rgb c, int ramp) {
    float dx = x1 - x0, dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    // At least one step, so a zero-length line draws a dot instead of dividing by zero.
    int steps = std::max(1, (int)(len * 2));
    float r = thick / 2;
    for (int i = 0; i <= steps; i++) {
        float t = (float)i / steps;
        float px = x0 + dx * t, py = y0 + dy * t;
        for (int y = (int)std::floor(py - r); y <= (int)std::ceil(py + r); y++)
            for (int x = (int)std::floor(px - r); x <= (int)std::ceil(px + r); x++) {
                float ex = x + 0.5f - px, ey = y + 0.5f - py;
                // The extra 0.25 is half a pixel squared, which keeps very thin lines visible: at
                // thickness 0 the disc still has radius 0.5.
                if (ex * ex + ey * ey <= r * r + 0.25f) img.set(x, y, c, ramp);
            }
    }
}

// Even-odd scanline fill. xy holds x, y pairs and the last point joins back to the first; where
// the outline overlaps itself, doubly covered areas stay empty.
void ART_Polygon(ArtImage &img, const std::vector<float> &xy, Rgb c, int ramp) {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    float ymin = 1e9f, ymax = -1e9f;
    for (size_t i = 0; i < n; i++) {
        ymin = std::min(ymin, xy[2 * i + 1]);
        ymax = std::max(ymax, xy[2 * i + 1]);
    }
    for (int y = (int)std::floor(ymin); y <= (int)std::ceil(ymax); y++) {
        float sy = y + 0.5f;
        std::vector<float> xs;
        for (size_t i = 0; i < n; i++) {
            float ax = xy[2 * i], ay = xy[2 * i + 1];
            float bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
            // One end is inclusive and the other strict, so a vertex lying exactly on the scanline
            // is not counted twice where the outline passes through it. Horizontal edges never
            // qualify, which also keeps by - ay from being zero.
            if ((ay <= sy && by > sy) || (by <= sy && ay > sy))
                xs.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings pair up as enter and leave, and pixels whose centres lie between them are
        // painted: crossings at 2.3 and 5.7 fill x = 2 to 5.
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int x = (int)std::ceil(xs[k] - 0.5f); x <= (int)std::floor(xs[k + 1] - 0.5f); x++)
                img.set(x, y, c, ramp);
    }
}

void ART_Limb(ArtImage &img, float x0, float y0, float r0, float x1, float y1, float r1, Rgb c, int ramp) {
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    float rmax = std::max(r0, r1);
    int xa = (int)std::floor(std::min(x0, x1) - rmax), xb = (int)std::ceil(std::max(x0, x1) + rmax);
    int ya = (int)std::floor(std::min(y0, y1) - rmax), yb = (int)std::ceil(std::max(y0, y1) + rmax);
    for (int y = ya; y <= yb; y++)
        for (int x = xa; x <= xb; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            // t is the pixel's projection onto the axis, 0 at the first end and 1 at the second.
            // Clamping it rounds off the ends; when both ends coincide t stays 0 and a ball of
            // radius r0 is drawn.
            float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            float qx = x0 + dx * t, qy = y0 + dy * t;
            float r = r0 + (r1 - r0) * t;
            float ex = px - qx, ey = py - qy;
            float d = std::sqrt(ex * ex + ey * ey);
            if (d > r) continue;
            // Shade across the limb: lit from the upper left.
            float nx = r > 0 ? ex / r : 0, ny = r > 0 ? ey / r : 0;
            float z = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
            float lit = std::max(0.0f, -0.5f * nx - 0.5f * ny + 0.7f * z);
            // On the axis lit is 0.7, giving a factor of 0.975; the unlit side falls to 0.45.
            img.set(x, y, c * (0.45f + 0.75f * lit), ramp);
        }
}

// Finds the opaque pixels with a transparent or off-image neighbour on one of four sides and moves
// them 60% towards c. The silhouette does not grow, and the pixels keep their ramp.
void ART_Outline(ArtImage &img, Rgb c) {
    std::vector<bool> edge(img.px.size(), false);
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            if (!img.at(x, y).opaque) continue;
            bool e = false;
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto &k : d) {
                int nx = x + k[0], ny = y + k[1];
                if (!img.inside(nx, ny) || !img.at(nx, ny).opaque) e = true;
            }
            edge[(size_t)y * img.width + x] = e;
        }
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (edge[(size_t)y * img.width + x]) {
                ArtPixel &p = img.at(x, y);
                p.c = ART_Mix(p.c, c, 0.6f);
            }
}

void ART_Glow(ArtImage &img, float cx, float cy, float r, Rgb c, float strength) {
    for (int y = (int)(cy - r); y <= (int)(cy + r); y++)
        for (int x = (int)(cx - r); x <= (int)(cx + r); x++) {
            if (!img.inside(x, y) || !img.at(x, y).opaque) continue;
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy) / r;
            if (d >= 1) continue;
            ArtPixel &p = img.at(x, y);
            // Adds light with a quadratic falloff: halfway out, d = 0.5 leaves a quarter of the
            // strength.
            p.c = ART_Clamp(p.c + c * (strength * (1 - d) * (1 - d)));
        }
}

ArtImage ART_Scale(const ArtImage &src, int w, int h) {
    ArtImage out(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) out.at(x, y) = src.at(x * src.width / w, y * src.height / h);
    out.left = src.left * w / std::max(1, src.width);
    out.top = src.top * h / std::max(1, src.height);
    return out;
}

// The window may reach outside the source; those pixels stay transparent. Moving the hot spot by
// the window's origin keeps it on the same spot of the drawing.
ArtImage ART_Crop(const ArtImage &src, int x0, int y0, int w, int h) {
    ArtImage out(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (src.inside(x0 + x, y0 + y)) out.at(x, y) = src.at(x0 + x, y0 + y);
    out.left = src.left - x0;
    out.top = src.top - y0;
    return out;
}

ArtImage ART_Mirror(const ArtImage &src) {
    ArtImage out(src.width, src.height);
    for (int y = 0; y < src.height; y++)
        for (int x = 0; x < src.width; x++) out.at(src.width - 1 - x, y) = src.at(x, y);
    // The hot spot is mirrored as a boundary between columns, not as a pixel: in a picture 10
    // wide, left 3 becomes 7.
    out.left = src.width - src.left;
    out.top = src.top;
    return out;
}

// Copies whole pixels, ramp included, and clips at the edges of dst. Hot spots are ignored: x and
// y place the top-left corner of src.
void ART_Paste(ArtImage &dst, const ArtImage &src, int x, int y) {
    for (int sy = 0; sy < src.height; sy++)
        for (int sx = 0; sx < src.width; sx++) {
            const ArtPixel &p = src.at(sx, sy);
            if (p.opaque && dst.inside(x + sx, y + sy)) dst.at(x + sx, y + sy) = p;
        }
}

void ART_Trim(ArtImage &img) {
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (img.at(x, y).opaque) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // Nothing was opaque. One transparent pixel is kept so the picture never becomes 0 x 0, and
    // cropping at the hot spot makes left and top 0.
    if (x1 < 0) {
        img = ART_Crop(img, img.left, img.top, 1, 1);
        return;
    }
    img = ART_Crop(img, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// The palette's ramps, each from its brightest to its darkest entry.
const ArtRampRange ArtRamps[RAMP_Count] = {
    {1, 15},   {16, 32},  {48, 32},  {80, 32}, {112, 16}, {128, 16}, {144, 16}, {160, 16},
    {176, 16}, {192, 16}, {208, 16}, {224, 8}, {232, 8},  {240, 7},  {248, 7},
};

static uint8_t CurrentPalette[768];
static std::vector<int16_t> NearestCache;  // 15-bit colour -> index, unrestricted matches

void ART_SetPalette(const uint8_t *rgb768) {
    memcpy(CurrentPalette, rgb768, 768);
    // Cached indices belong to the old palette, so they are dropped; -1 marks a colour not looked
    // up yet.
    NearestCache.assign(32768, -1);
}

const uint8_t *ART_Palette() { return CurrentPalette; }

static int NearestIn(int r, int g, int b, int first, int count) {
    int best = first, bestd = 1 << 30;
    for (int i = first; i < first + count; i++) {
        // 247 and 0 are both black; 247 is kept out of pictures (it keys the console font).
        if (i == 247) continue;
        int dr = r - CurrentPalette[3 * i], dg = g - CurrentPalette[3 * i + 1],
            db = b - CurrentPalette[3 * i + 2];
        // Weighted distance: the eye is most sensitive to green.
        int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // The strict comparison lets the lowest index win when two entries are equally close.
        if (d < bestd) {
            bestd = d;
            best = i;
        }
    }
    return best;
}

int ART_Nearest(Rgb c, int ramp) {
    c = ART_Clamp(c);
    int r = (int)(c.r + 0.5f), g = (int)(c.g + 0.5f), b = (int)(c.b + 0.5f);
    // Ramp matches use the exact colour and bypass the cache, whose entries were searched over the
    // whole palette.
    if (ramp >= 0 && ramp < RAMP_Count) return NearestIn(r, g, b, ArtRamps[ramp].first, ArtRamps[ramp].count);
    // Five bits per channel form the key: (255, 128, 0) gives 31, 16, 0 and the key 32256.
    int key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    if (NearestCache.empty()) NearestCache.assign(32768, -1);
    if (NearestCache[key] < 0)
        NearestCache[key] = (int16_t)NearestIn((r & ~7) | 4, (g & ~7) | 4, (b & ~7) | 4, 0, 255);
    return NearestCache[key];
}

ArtIndexed ART_Quantize(const ArtImage &img, float dither) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    ArtIndexed out;
    out.width = img.width;
    out.height = img.height;
    out.left = img.left;
    out.top = img.top;
    out.index.assign((size_t)img.width * img.height, 0);
    out.opaque.assign((size_t)img.width * img.height, 0);
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            const ArtPixel &p = img.at(x, y);
            if (!p.opaque) continue;
            Rgb c = p.c;
            if (dither > 0) {
                // Turns the 4 x 4 threshold into an offset centred on zero: dither 16 gives -7.5
                // to +7.5. The same offset goes to all three channels, shifting brightness rather
                // than hue before the match.
                float d = ((bayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f) * dither;
                c = c + Rgb{d, d, d};
            }
            out.index[(size_t)y * img.width + x] = (uint8_t)ART_Nearest(c, p.ramp);
            out.opaque[(size_t)y * img.width + x] = 1;
        }
    return out;
}

// Writes an 8-byte header, a table of four-byte column offsets, then each column as a list of
// posts, the vertical runs of opaque pixels. Gaps between posts are what makes a pixel
// transparent.
std::vector<uint8_t> ART_EncodePatch(const ArtIndexed &pic) {
    std::vector<uint8_t> out;
    auto le16 = [&](int v) {
        out.push_back((uint8_t)(v & 255));
        out.push_back((uint8_t)((v >> 8) & 255));
    };
    le16(pic.width);
    le16(pic.height);
    le16(pic.left);
    le16(pic.top);
    size_t table = out.size();
    // Reserves the table first, because a column's offset, counted from the start of the lump, is
    // known only when the column is written.
    out.resize(out.size() + 4 * (size_t)pic.width);
    for (int x = 0; x < pic.width; x++) {
        uint32_t off = (uint32_t)out.size();
        for (int i = 0; i < 4; i++) out[table + 4 * x + i] = (uint8_t)(off >> (8 * i));
        int y = 0;
        while (y < pic.height) {
            if (!pic.opaque[(size_t)y * pic.width + x]) {
                y++;
                continue;
            }
            int start = y;
            // Posts start above row 255 and hold at most 128 pixels.
            while (y < pic.height && y - start < 128 && pic.opaque[(size_t)y * pic.width + x]) y++;
            out.push_back((uint8_t)start);
            out.push_back((uint8_t)(y - start));
            // A padding byte goes before and after the pixels, here copies of the first and last
            // one, so a post takes 4 + length bytes. A column of 200 opaque pixels becomes posts
            // at row 0 with 128 pixels and at row 128 with 72.
            out.push_back(pic.index[(size_t)start * pic.width + x]);
            for (int k = start; k < y; k++) out.push_back(pic.index[(size_t)k * pic.width + x]);
            out.push_back(pic.index[(size_t)(y - 1) * pic.width + x]);
        }
        // Ends the column; a fully transparent column consists of this byte alone.
        out.push_back(255);
    }
    return out;
}

// The opaque mask is dropped, so transparent pixels come out as index 0.
std::vector<uint8_t> ART_EncodeRaw(const ArtIndexed &pic) { return pic.index; }

std::vector<uint8_t> ART_PatchOf(const ArtImage &img, float dither) {
    return ART_EncodePatch(ART_Quantize(img, dither));
}

std::vector<uint8_t> ART_RawOf(const ArtImage &img, float dither) {
    return ART_EncodeRaw(ART_Quantize(img, dither));
}

// Every read is checked against the lump size first. On false, out may already hold a partly
// decoded picture, so callers should not use it.
bool ART_DecodePatch(const std::vector<uint8_t> &lump, ArtIndexed &out) {
    if (lump.size() < 8) return false;
    auto s16 = [&](size_t o) { return (int)(int16_t)(lump[o] | (lump[o + 1] << 8)); };
    int w = s16(0), h = s16(2);
    // Limits the size before allocating and makes sure the whole offset table is present before
    // the loop reads it.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || lump.size() < 8 + 4 * (size_t)w) return false;
    out.width = w;
    out.height = h;
    out.left = s16(4);
    out.top = s16(6);
    out.index.assign((size_t)w * h, 0);
    out.opaque.assign((size_t)w * h, 0);
    for (int x = 0; x < w; x++) {
        size_t p = lump[8 + 4 * x] | (lump[9 + 4 * x] << 8) | (lump[10 + 4 * x] << 16) |
                   ((size_t)lump[11 + 4 * x] << 24);
        for (;;) {
            if (p >= lump.size()) return false;
            int top = lump[p];
            if (top == 255) break;
            if (p + 1 >= lump.size()) return false;
            int len = lump[p + 1];
            // Covers the two header bytes, both padding bytes and the pixels. Rows below the
            // picture are skipped further down, but their bytes are still stepped over.
            if (p + 4 + len > lump.size()) return false;
            for (int k = 0; k < len; k++)
                if (top + k < h) {
                    out.index[(size_t)(top + k) * w + x] = lump[p + 3 + k];
                    out.opaque[(size_t)(top + k) * w + x] = 1;
                }
            p += 4 + len;
        }
    }
    return true;
}

// PNG with stored (uncompressed) deflate blocks: enough for previews.
static uint32_t Crc32(const uint8_t *d, size_t n, uint32_t crc = 0) {
    // Inverting on entry and exit lets an earlier result be passed back in as crc to continue over
    // more data.
    crc = ~crc;
    for (size_t i = 0; i < n; i++) {
        crc ^= d[i];
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Builds the whole file in memory: scaled RGB rows, wrapped in a zlib stream, wrapped in chunks.
// scale must be at least 1 and repeats each pixel that many times both ways.
bool ART_WritePng(const std::string &path, const ArtIndexed &pic, const uint8_t *palette, int scale) {
    int w = pic.width * scale, h = pic.height * scale;
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; y++) {
        // Each PNG row starts with a filter byte; 0 means unfiltered.
        raw.push_back(0);
        for (int x = 0; x < w; x++) {
            size_t i = (size_t)(y / scale) * pic.width + x / scale;
            // An empty mask means every pixel is opaque.
            if (pic.opaque.empty() || pic.opaque[i]) {
                const uint8_t *c = palette + 3 * pic.index[i];
                raw.insert(raw.end(), c, c + 3);
            } else {
                raw.push_back(0);
                raw.push_back(160);
                raw.push_back(160);
            }
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block has a 16-bit length, so longer data is split. Each block carries a
        // last-block flag, the length and its complement, low byte first; the do loop writes one
        // block even when there is no data.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back((uint8_t)(n & 255));
        z.push_back((uint8_t)(n >> 8));
        z.push_back((uint8_t)(~n & 255));
        z.push_back((uint8_t)((~n >> 8) & 255));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, which closes the zlib stream with the high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    uint32_t adler = (b << 16) | a;
    for (int i = 3; i >= 0; i--) z.push_back((uint8_t)(adler >> (8 * i)));

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char *type, const std::vector<uint8_t> &data) {
        uint32_t n = (uint32_t)data.size();
        for (int i = 3; i >= 0; i--) file.push_back((uint8_t)(n >> (8 * i)));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        file.insert(file.end(), body.begin(), body.end());
        // The checksum covers the chunk type and data but not the length, which counts the data
        // alone.
        uint32_t crc = Crc32(body.data(), body.size());
        for (int i = 3; i >= 0; i--) file.push_back((uint8_t)(crc >> (8 * i)));
    };
    std::vector<uint8_t> ihdr;
    for (int v : {w, h})
        for (int i = 3; i >= 0; i--) ihdr.push_back((uint8_t)((uint32_t)v >> (8 * i)));
    // Bit depth 8 and colour type 2 (RGB), then the standard compression and filter methods and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
    // The file is closed even after a short write, and a failing close counts as failure because
    // buffered bytes may only reach the disk then.
    return (fclose(f) == 0) && ok;
}
