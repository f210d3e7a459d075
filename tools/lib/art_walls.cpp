// art_walls: wall textures (patches, PNAMES, TEXTURE1), flats, the sky, and the SWITCHES and ANIMATED lists.
#include "art_walls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "art_font.h"
#include "sample_names.h"
#include "wad_writer.h"

namespace {

const float Pi = 3.14159265f;

float Frac(float v) { return v - std::floor(v); }

// ---- Surfaces ----

// Rows of bricks; every other row shifted by half a brick. Tiles when the sizes divide the picture.
void PaintBricks(ArtImage &img, int bw, int bh, Rgb base, Rgb mortar, uint32_t seed, float moss = 0) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            int row = y / bh;
            // Odd rows are shifted by half a brick, so the brick at the right edge is cut and goes
            // on at the left one. The modulo in col gives both halves one number: in a 128 wide
            // picture with 32 wide bricks, x = 120 gives sx = 136 and col 4 % 4 = 0, the same as x
            // = 0.
            int sx = x + ((row & 1) ? bw / 2 : 0);
            int col = (sx / bw) % std::max(1, img.width / bw);
            int lx = sx % bw, ly = y % bh;
            // The last argument is the period of the noise in cells, and std::max keeps it from
            // falling to zero in a picture narrower than 6 pixels.
            float n = ART_Fractal(x / 6.0f, y / 6.0f, seed, 3, std::max(1, img.width / 6));
            // The first row and column of each brick cell are mortar, so a 32 x 16 cell shows a 31
            // x 15 brick. The continue keeps brick shading and moss off the joints.
            if (lx == 0 || ly == 0) {
                img.set(x, y, mortar * (0.8f + 0.4f * n));
                continue;
            }
            // The random value depends on the brick's column and row and not on the pixel, so a
            // whole brick gets one tone.
            float v = 0.8f + 0.35f * ART_Rand(col, row, seed + 7);
            Rgb c = base * v * (0.82f + 0.3f * n);
            if (ly == 1) c = c * 1.18f;                       // lit top edge
            if (ly == bh - 1 || lx == bw - 1) c = c * 0.72f;  // shadowed bottom and right edges
            if (ART_Rand(x, y, seed + 3) < 0.06f) c = c * 0.8f;
            if (moss > 0) {
                float m = ART_Fractal(x / 10.0f, y / 10.0f, seed + 99, 4, std::max(1, img.width / 10));
                // Moss starts where the noise passes 1 - moss and thickens by 4 per unit above it.
                // With moss at 0.35 it begins at 0.65 and hides the brick fully from 0.9.
                if (m > 1 - moss)
                    c = ART_Mix(c, Rgb{60, 100, 30} * (0.6f + 0.6f * n), std::min(1.0f, (m - 1 + moss) * 4));
            }
            img.set(x, y, c);
        }
}

// Cut stone: rows of blocks of varied widths with chiselled edges.
void PaintBlocks(ArtImage &img, int rowh, Rgb base, uint32_t seed) {
    for (int y = 0; y < img.height; y++) {
        // The cuts are worked out again for each pixel row, but they depend only on the block row
        // and the seed, so the rows of one course agree on where the joints are.
        int row = y / rowh, ly = y % rowh;
        // Block boundaries of this row.
        std::vector<int> cuts = {0};
        int pos = 0;
        while (pos < img.width) {
            // The number of cuts so far feeds the random value, which gives each block of a course
            // its own width, from 24 up to about 48 pixels.
            int w = 24 + (int)(ART_Rand(row, (int)cuts.size(), seed) * 24);
            pos += w;
            // A remainder under 16 pixels is joined to the current block, so no sliver is left at
            // the right edge: at width 128, a cut at 115 moves to 128. This also makes the last
            // cut equal the picture width, which the lookup below relies on.
            if (pos > img.width - 16) pos = img.width;
            cuts.push_back(pos);
        }
        for (int x = 0; x < img.width; x++) {
            size_t b = 0;
            while (b + 1 < cuts.size() && x >= cuts[b + 1]) b++;
            // Since x is below the last cut, the search stops with b + 1 still a valid index.
            int lx = x - cuts[b], bw = cuts[b + 1] - cuts[b];
            float n = ART_Fractal(x / 5.0f, y / 5.0f, seed + 11, 4, std::max(1, img.width / 5));
            float v = 0.85f + 0.25f * ART_Rand((int)b, row, seed + 5);
            Rgb c = base * v * (0.7f + 0.5f * n);
            // The joint is tested first and replaces the colour, so corners stay dark. The lit
            // edge comes one pixel inside it, as the joint takes up row and column 0.
            if (ly == 0 || lx == 0) c = base * 0.35f;
            else if (ly == 1 || lx == 1) c = c * 1.25f;
            else if (ly == rowh - 1 || lx == bw - 1) c = c * 0.6f;
            // Dividing y by 3 but x by 9 stretches the noise sideways, so the cracks run mostly
            // level.
            float crack = ART_Fractal(x / 9.0f, y / 3.0f, seed + 21, 3);
            // Only a thin band around the middle noise value, 0.488 to 0.512, is darkened. Such a
            // band follows a contour of the noise and so looks like a winding line. It comes after
            // the edge shading and can cross a joint.
            if (std::fabs(crack - 0.5f) < 0.012f) c = c * 0.55f;
            img.set(x, y, c);
        }
    }
}

// Relief comes from sampling one noise field twice. The difference between a point and another 8
// pixels right and about 5 down stands for the slope, so ground falling away to the lower right is
// lit and ground rising that way is shaded.
void PaintRock(ArtImage &img, Rgb base, uint32_t seed) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            float n = ART_Fractal(x / 16.0f, y / 16.0f, seed, 5, std::max(1, img.width / 16));
            float m = ART_Fractal(x / 16.0f + 0.5f, y / 16.0f + 0.3f, seed, 5, std::max(1, img.width / 16));
            // Flat ground with n = m = 0.5 gives 0.8, and a slope with n = 0.6 and m = 0.5 gives
            // 0.98. The clamp keeps steep spots from going black or far too bright.
            float shade = 0.6f + (n - m) * 1.4f + 0.4f * n;
            img.set(x, y, base * std::clamp(shade, 0.25f, 1.5f));
        }
}

void PaintMarble(ArtImage &img, Rgb base, Rgb vein, uint32_t seed) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            float n = ART_Fractal(x / 24.0f, y / 24.0f, seed, 5, std::max(1, img.width / 24));
            // Veins lie where the sine crosses zero. The noise is added to its phase, which bends
            // the slanted bands into irregular lines.
            float s = std::fabs(std::sin((x + y * 0.6f) / 11.0f + n * 9.0f));
            // The power of 0.35 lifts small values quickly, 0.1 to about 0.45, so the vein colour
            // stays in thin lines and the base fills the rest.
            Rgb c = ART_Mix(vein, base, std::pow(s, 0.35f)) * (0.85f + 0.3f * n);
            img.set(x, y, c);
        }
    // Panel border.
    int m = 6;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            // The border repeats in each 64 x 64 cell, so a wider texture shows several panels.
            // This pass darkens what the first one painted and must come after it.
            int lx = x % 64, ly = y % 64;
            if (lx < m || ly < m || lx >= 64 - m || ly >= 64 - m) {
                Rgb c = img.at(x, y).c * 0.6f;
                // These factors apply on top of the 0.6 above: the lit edge ends at 1.08 of the
                // marble and the shadowed one at 0.3.
                if (lx == 0 || ly == 0) c = c * 1.8f;
                if (lx == 63 || ly == 63) c = c * 0.5f;
                img.set(x, y, c);
            }
        }
}

// A rivet is a 2 x 2 dot with x, y as its top left pixel, lit there and dark at the lower right to
// match the lighting of the plates.
void Rivet(ArtImage &img, int x, int y, Rgb c) {
    img.set(x, y, c * 1.5f);
    img.set(x + 1, y, c * 1.1f);
    img.set(x, y + 1, c * 1.1f);
    img.set(x + 1, y + 1, c * 0.5f);
}

// Plates are shaded pixel by pixel, with rust over the edge shading, and the rivets go on last so
// that neither covers them. A rust of 0, the default, skips the rust steps.
void PaintPlates(ArtImage &img, int pw, int ph, Rgb base, uint32_t seed, float rust = 0) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            int lx = x % pw, ly = y % ph;
            // The noise is eight times longer down than across, which gives upright brush marks.
            float brush = ART_ValueNoise(x / 1.5f, y / 12.0f, seed, 0);
            float n = ART_Fractal(x / 8.0f, y / 8.0f, seed + 3, 3, std::max(1, img.width / 8));
            float v = 0.9f + 0.15f * ART_Rand(x / pw, y / ph, seed + 1);
            Rgb c = base * v * (0.85f + 0.15f * brush + 0.1f * n);
            // The two edge tests are independent, so a corner such as the lower left takes both
            // factors, 1.35 * 0.45, or about 0.61.
            if (lx == 0 || ly == 0) c = c * 1.35f;
            if (lx == pw - 1 || ly == ph - 1) c = c * 0.45f;
            if (rust > 0) {
                float r = ART_Fractal(x / 12.0f, y / 12.0f, seed + 77, 5, std::max(1, img.width / 12));
                // As with moss, the amount sets the threshold: 0.45 lets rust begin at a noise
                // value of 0.55 and cover fully from about 0.88.
                if (r > 1 - rust)
                    c = ART_Mix(c, Rgb{150, 70, 25} * (0.6f + 0.7f * n), std::min(1.0f, (r - 1 + rust) * 3));
                // Streaks come from noise 2 pixels wide and 30 tall, and only in the lower half of
                // each plate, as if rust had run down.
                if (ly > ph / 2 && ART_Fractal(x / 2.0f, y / 30.0f, seed + 5, 2) > 0.7f)
                    c = ART_Mix(c, {120, 55, 20}, 0.5f);
            }
            img.set(x, y, c);
        }
    for (int py = 0; py < img.height; py += ph)
        for (int px = 0; px < img.width; px += pw) {
            // A rivet is two pixels wide, so starting at pw - 5 leaves three pixels to the right
            // edge, the same margin as the offset of 3 on the left. The rows work the same way.
            Rivet(img, px + 3, py + 3, base);
            Rivet(img, px + pw - 5, py + 3, base);
            Rivet(img, px + 3, py + ph - 5, base);
            Rivet(img, px + pw - 5, py + ph - 5, base);
        }
}

void PaintPlanks(ArtImage &img, int pw, Rgb base, uint32_t seed) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            int plank = x / pw, lx = x % pw;
            // Each plank shifts its grain up or down by its own random amount, so the grain
            // doesn't line up across neighbouring planks.
            float off = ART_Rand(plank, 0, seed) * 40;
            float grain =
                std::sin((y + off) / 3.0f + ART_Fractal(x / 3.0f, (y + off) / 20.0f, seed + plank, 3) * 8.0f);
            float v = 0.85f + 0.25f * ART_Rand(plank, 1, seed);
            Rgb c = base * v * (0.85f + 0.12f * grain);
            if (lx == 0) c = c * 0.35f;
            else if (lx == 1) c = c * 1.2f;
            else if (lx == pw - 1) c = c * 0.7f;
            // Knots.
            float kx = plank * pw + pw * 0.5f, ky = Frac(ART_Rand(plank, 2, seed)) * img.height;
            // The two factors turn the circle d < 3 into an upright oval, 2 pixels to each side
            // and about 4 up and down. Each plank has one knot on its centre line at a random
            // height.
            float d = std::hypot((x - kx) * 1.5f, (y - ky) * 0.7f);
            if (d < 3) c = c * 0.6f;
            img.set(x, y, c);
        }
    // Nails top and bottom of each plank.
    for (int px = 0; px < img.width; px += pw) {
        // Each nail is a dark pixel with a light one beside it. In a 128 high picture they sit in
        // rows 6 and 120.
        for (int ny : {6, img.height - 8}) {
            img.set(px + pw / 2, ny, {60, 55, 50});
            img.set(px + pw / 2 + 1, ny, {140, 130, 120});
        }
    }
}

void PaintWoodPanels(ArtImage &img, Rgb base, uint32_t seed) {
    PaintPlanks(img, img.width, base, seed);
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            // The phase runs along x, so the grain lines stand upright about 16 pixels apart, and
            // the noise makes them waver.
            float grain = std::sin(x / 2.5f + ART_Fractal(x / 20.0f, y / 3.0f, seed, 3) * 6);
            img.set(x, y, base * (0.8f + 0.1f * grain));
        }
    // Two framed panels per 64 columns.
    for (int px = 0; px < img.width; px += 64)
        for (int py : {8, 72}) {
            // Each panel is 48 x 48 and leaves 8 columns free on both sides of its 64 column cell.
            // The two lie in rows 8 to 55 and 72 to 119.
            int x0 = px + 8, x1 = px + 55, y0 = py, y1 = py + 47;
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    Rgb c = img.at(x, y).c;
                    // Dark top and left edges with light bottom and right ones reverse the shading
                    // of the raised plates, so the panels look sunk into the wood.
                    if (x == x0 || y == y0) c = c * 0.55f;
                    else if (x == x1 || y == y1) c = c * 1.3f;
                    else if (x == x0 + 1 || y == y0 + 1) c = c * 0.7f;
                    else c = c * 1.08f;
                    img.set(x, y, c);
                }
        }
}

// The layers build on one another: mottled metal, then seams that scale it, then vents and lamps,
// and last the stripe, which covers whatever lies in its rows.
void PaintTech(ArtImage &img, Rgb base, uint32_t seed, bool stripe) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            float n = ART_Fractal(x / 4.0f, y / 4.0f, seed, 2, std::max(1, img.width / 4));
            img.set(x, y, base * (0.9f + 0.15f * n));
        }
    // Panels of 32 x 32 with seams.
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            int lx = x % 32, ly = y % 32;
            Rgb c = img.at(x, y).c;
            if (lx == 0 || ly == 0) c = c * 0.45f;
            else if (lx == 1 || ly == 1) c = c * 1.3f;
            else if (lx == 31 || ly == 31) c = c * 0.7f;
            img.set(x, y, c);
        }
    // Vents and little lamps on some panels.
    for (int py = 0; py < img.height; py += 32)
        for (int px = 0; px < img.width; px += 32) {
            // One random value per panel picks its fitting: below 0.35 a vent, up to 0.55 a lamp,
            // otherwise nothing. The same value also sets the lamp's colour, red below 0.45 and
            // green above.
            float r = ART_Rand(px, py, seed + 9);
            if (r < 0.35f) {
                for (int k = 0; k < 5; k++)
                    for (int x = px + 7; x < px + 25; x++) {
                        // Each of the five slots is a dark row with a light row under it, which
                        // looks like a lip catching light from above.
                        img.set(x, py + 8 + 4 * k, base * 0.25f);
                        img.set(x, py + 9 + 4 * k, base * 1.25f);
                    }
            } else if (r < 0.55f) {
                ART_FillRect(img, px + 12, py + 12, px + 19, py + 19, base * 0.4f);
                ART_FillEllipse(img, px + 16, py + 16, 3, 3, r < 0.45f ? Rgb{255, 80, 40} : Rgb{80, 255, 80},
                                0.3f);
            }
        }
    if (stripe) {
        for (int y = img.height / 2 - 3; y <= img.height / 2 + 3; y++)
            for (int x = 0; x < img.width; x++) {
                // Dividing by 3.5 while the rows reach only 3 from the middle keeps d at 0.86 or
                // less, so the outer rows don't quite reach the full blue.
                float d = std::fabs(y - img.height / 2.0f) / 3.5f;
                img.set(x, y, ART_Mix(Rgb{230, 245, 255}, Rgb{40, 90, 200}, d));
            }
    }
}

void PaintComputer(ArtImage &img, uint32_t seed) {
    PaintTech(img, {110, 110, 120}, seed, false);
    // Only whole 32 column units get a screen, so a narrower rest at the right keeps the plain
    // panels.
    for (int sx = 0; sx + 32 <= img.width; sx += 32) {
        // A screen with lines of text.
        int x0 = sx + 4, x1 = sx + 27, y0 = 10, y1 = 34;
        ART_FillRect(img, x0 - 1, y0 - 1, x1 + 1, y1 + 1, {30, 30, 35});
        ART_FillRect(img, x0, y0, x1, y1, {10, 25, 40});
        for (int l = 0; l < 6; l++) {
            // Each line gets its own length of 6 to about 21 pixels. The loop below also stops
            // short of the screen's right edge, so long lines are cut there.
            int len = 6 + (int)(ART_Rand(sx, l, seed) * 16);
            // About a quarter of the pixels are left out, which breaks each line into word-like
            // pieces. The six lines fall on rows 13 to 33, inside the screen that ends at row 34.
            for (int x = x0 + 2; x < std::min(x1 - 1, x0 + 2 + len); x++)
                if (ART_Rand(x, l, seed + 1) > 0.25f) img.set(x, y0 + 3 + l * 4, {90, 255, 120});
        }
        // Rows of lamps and buttons below.
        if (img.height >= 100)
            for (int r = 0; r < 4; r++)
                for (int k = 0; k < 4; k++) {
                    // One value per lamp sets its state: about three in ten are red, three yellow,
                    // two green and two unlit.
                    float v = ART_Rand(sx + k, r, seed + 2);
                    Rgb c = v < 0.3f   ? Rgb{255, 60, 40}
                            : v < 0.6f ? Rgb{255, 220, 60}
                            : v < 0.8f ? Rgb{70, 255, 90}
                                       : Rgb{70, 70, 80};
                    // Each lamp is 4 x 4 in a grid of 6 columns by 10 rows. Four of them reach
                    // column sx + 26 and so stay within their 32 column unit.
                    ART_FillRect(img, sx + 5 + k * 6, 48 + r * 10, sx + 8 + k * 6, 51 + r * 10, c);
                    img.set(sx + 5 + k * 6, 48 + r * 10, c * 1.3f);
                }
        if (img.height >= 100)
            for (int y = 92; y < 120; y += 3)
                for (int x = sx + 4; x < sx + 28; x++) img.set(x, y, {40, 40, 48});
    }
}

void PaintSupport(ArtImage &img, Rgb base) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            float u = (x + 0.5f) / img.width;
            // Half a sine wave across the width makes the strip look round, and the last term
            // darkens it to the right. The middle gets about 1.18, the left edge about 0.5 and the
            // right edge about 0.25.
            float shade = 0.5f + 0.8f * std::sin(u * Pi) - 0.25f * u;
            Rgb c = base * shade;
            if (x == 2 || x == img.width - 3) c = c * 0.6f;
            img.set(x, y, c);
        }
    // Both rivet columns leave four pixels to their edge, since a rivet at width - 6 also covers
    // width - 5.
    for (int y = 6; y < img.height; y += 16) {
        Rivet(img, 4, y, base);
        Rivet(img, img.width - 6, y, base);
    }
}

void PaintLightStrip(ArtImage &img, bool vertical) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            // d is the distance from the tube's centre line, 0 in the middle and nearly 1 at the
            // edge. It is measured across the columns for an upright strip and across the rows for
            // a level one.
            float d = vertical ? std::fabs(x + 0.5f - img.width / 2.0f) / (img.width / 2.0f)
                               : std::fabs(y + 0.5f - img.height / 2.0f) / (img.height / 2.0f);
            // The tube is white up to 0.35 and fades to a dull yellow at 0.7. Beyond that comes
            // the grey housing, which darkens towards the edge.
            Rgb c = d < 0.35f  ? Rgb{255, 255, 235}
                    : d < 0.7f ? ART_Mix(Rgb{255, 250, 200}, Rgb{200, 190, 140}, (d - 0.35f) / 0.35f)
                               : Rgb{90, 90, 100} * (1.3f - d);
            img.set(x, y, c);
        }
}

// A sliding door: riveted plates with a central seam and hazard stripes.
void PaintDoor(ArtImage &img, Rgb base, uint32_t seed) {
    // Plates as wide as the door make one band per 32 rows. The loop below reads these pixels back
    // to shade them, so the plates must come first.
    PaintPlates(img, img.width, 32, base, seed);
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            Rgb c = img.at(x, y).c;
            // Horizontal ribs.
            int ly = y % 32;
            // The rib covers rows 12 to 19 of each band, with a light top row and a dark bottom
            // row. It lies between the rivets, which are in rows 3 to 4 and 27 to 28.
            if (ly >= 12 && ly <= 19) c = c * (ly == 12 ? 1.35f : ly == 19 ? 0.5f : 0.9f);
            // Border frame.
            if (x < 4 || x >= w - 4 || y < 4) c = base * (x < 2 || y < 2 ? 1.3f : 0.6f);
            img.set(x, y, c);
        }
    }
    // Hazard stripes along the bottom edge.
    for (int y = h - 12; y < h - 2; y++)
        for (int x = 4; x < w - 4; x++) {
            // Pixels with the same x + y share a colour, so the stripes slant at 45 degrees and
            // change every 6 pixels.
            bool yellow = ((x + y) / 6) % 2 == 0;
            img.set(x, y, yellow ? Rgb{240, 200, 30} : Rgb{30, 30, 30});
        }
    // Only doors at least 128 wide get the seam of a double door. It is a dark column beside a
    // light one and stops above the hazard stripes.
    if (w >= 128) {
        for (int y = 4; y < h - 12; y++) {
            img.set(w / 2 - 1, y, base * 0.3f);
            img.set(w / 2, y, base * 1.3f);
        }
    }
}

void PaintKeyPlate(ArtImage &img, Rgb key) {
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Rgb c = key * 0.55f;
            if (x == 0 || y == 0) c = key * 1.1f;
            if (x == w - 1 || y == h - 1) c = key * 0.3f;
            img.set(x, y, c);
        }
    // A key symbol: ring and bit.
    float cx = w / 2.0f, cy = h * 0.33f;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The ring is the set of pixel centres between 2.5 and 5.5 from cx, cy. On the 24 x 40
            // plates that MakeCatalogue asks for, the centre is at 12, 13.2.
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            if (d < 5.5f && d > 2.5f) img.set(x, y, ART_Mix(key, {255, 255, 255}, 0.5f));
        }
    // The shaft starts 5 rows below the ring's centre and so overlaps its lower rim, leaving no
    // gap. The two teeth to its right are measured from the bottom of the plate.
    ART_FillRect(img, (int)cx - 1, (int)cy + 5, (int)cx + 1, h - 6, ART_Mix(key, {255, 255, 255}, 0.5f));
    ART_FillRect(img, (int)cx + 2, h - 12, (int)cx + 4, h - 10, ART_Mix(key, {255, 255, 255}, 0.5f));
    ART_FillRect(img, (int)cx + 2, h - 8, (int)cx + 4, h - 6, ART_Mix(key, {255, 255, 255}, 0.5f));
}

void PaintTrack(ArtImage &img, Rgb stripe) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            Rgb c{70, 70, 78};
            if (x == 0) c = c * 1.4f;
            if (x == img.width - 1) c = c * 0.5f;
            if (x >= 2 && x <= 5) c = c * 0.55f;
            if ((y % 16) == 0 && x >= 2 && x <= 5) c = {130, 130, 140};
            // A black stripe colour means no stripe, as the plain track passes. A coloured stripe
            // fills the groove in 8 of every 16 rows. Those include the rows of the cross ties
            // painted just before, so a coloured track shows no ties.
            if (stripe.r + stripe.g + stripe.b > 0 && x >= 2 && x <= 5 && (y / 8) % 2 == 0) c = stripe;
            img.set(x, y, c);
        }
}

void PaintStep(ArtImage &img, Rgb base, bool metal) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            // The seed is fixed, so both kinds of step share one mottling and differ only in
            // colour and ridges.
            float n = ART_Fractal(x / 4.0f, y / 4.0f, 31, 3, std::max(1, img.width / 4));
            Rgb c = base * (0.8f + 0.3f * n);
            if (y == 0) c = c * 1.4f;
            if (y == img.height - 1) c = c * 0.5f;
            // Metal gets upright ridges, every other group of 4 columns darkened, with 4 rows at
            // the top and bottom left flat.
            if (metal && y >= 4 && y <= img.height - 5 && (x / 4) % 2 == 0) c = c * 0.75f;
            img.set(x, y, c);
        }
}

// The plate of a switch: a lever and a lamp, red when off, green when on.
void PaintSwitchPlate(ArtImage &img, bool on) {
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Rgb c{95, 95, 105};
            if (x == 0 || y == 0) c = {170, 170, 180};
            if (x == w - 1 || y == h - 1) c = {40, 40, 45};
            img.set(x, y, c);
        }
    ART_FillRect(img, w / 2 - 3, 10, w / 2 + 2, h - 10, {30, 30, 34});
    // The lever always starts at the middle of the plate and only its end moves. On a plate 40
    // high the knob is at row 14 when off and 26 when on, both inside the slot.
    float ky = on ? h - 14.0f : 14.0f;
    ART_Limb(img, w / 2.0f, h / 2.0f, 2, w / 2.0f, ky, 2, {180, 180, 190});
    ART_FillEllipse(img, w / 2.0f, ky, 4, 4, {200, 40, 30}, 0.6f);
    ART_FillEllipse(img, w / 2.0f, 5, 2.5f, 2.5f, on ? Rgb{80, 255, 80} : Rgb{255, 60, 40}, 0.3f);
}

// Falling water: streaks stretched downward; the noise repeats every 128 rows, so the frames
// (each a quarter of that further down) loop.
void PaintWaterfall(ArtImage &img, int frame) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            // Subtracting the shift moves the pattern down. At a height of 128 each frame moves 32
            // rows, so a fourth step would be 128 rows, or 16 noise cells of 8 rows, which is the
            // period passed below.
            float yy = y - frame * (img.height / 4.0f);
            float n = ART_Fractal(x / 4.0f, yy / 8.0f, 9, 3, 16);
            // The phase is driven mainly by x, so the bands stand upright, and the noise only
            // makes them wander.
            float streak = 0.5f + 0.5f * std::sin(x * 1.3f + n * 6);
            float v = 0.6f * n + 0.4f * streak;
            // The mix is steepened: values up to 0.4 stay deep blue and those from about 0.82 are
            // full foam.
            Rgb c = ART_Mix(Rgb{20, 50, 140}, Rgb{210, 235, 255}, std::clamp((v - 0.4f) * 2.4f, 0.0f, 1.0f));
            img.set(x, y, c);
        }
}

// Rising flames on the same repeating noise, a third of the way up per frame.
void PaintFire(ArtImage &img, int frame) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            // Adding the shift moves the pattern up, the opposite of the waterfall.
            float yy = y + frame * (img.height / 3.0f);
            float n = ART_Fractal(x / 4.0f, yy / 8.0f, 17, 4, 16);
            // The last term adds up to 0.3 towards the bottom, so the flames are hottest there.
            // With n = 0.5 the heat is 0.4 in the top row and almost 0.7 in the bottom one.
            float heat = std::clamp(n * 1.7f - 0.45f + 0.3f * y / img.height, 0.0f, 1.0f);
            // Each part of the ramp starts with the colour the part before it ended on, so no hard
            // edge shows at 0.3 or 0.7.
            Rgb c = heat < 0.3f   ? ART_Mix(Rgb{50, 5, 0}, Rgb{180, 40, 0}, heat / 0.3f)
                    : heat < 0.7f ? ART_Mix(Rgb{180, 40, 0}, Rgb{255, 160, 20}, (heat - 0.3f) / 0.4f)
                                  : ART_Mix(Rgb{255, 160, 20}, Rgb{255, 250, 180}, (heat - 0.7f) / 0.3f);
            img.set(x, y, c);
        }
}

void PaintBlink(ArtImage &img, bool lit) {
    // Both states start from the same plates and the same seed, so when the two frames alternate
    // only the lamp changes.
    PaintPlates(img, 64, 64, {90, 90, 95}, 41);
    for (int y = 8; y < 56; y++)
        for (int x = 8; x < 56; x++) {
            bool yellow = ((x + y) / 6) % 2 == 0;
            // The loop covers the square from 8 to 55, but only its top and bottom six rows are
            // striped. The middle keeps the plates as a ground for the lamp.
            if (y < 14 || y > 49) img.set(x, y, yellow ? Rgb{230, 190, 30} : Rgb{25, 25, 25});
        }
    // The dark socket is 2 pixels larger than the lamp painted over it, which leaves a rim in both
    // states.
    ART_FillEllipse(img, 32, 32, 14, 14, {50, 10, 10}, 0.4f);
    if (lit) {
        ART_FillEllipse(img, 32, 32, 12, 12, {255, 70, 40}, 0.5f);
        ART_FillEllipse(img, 29, 29, 4, 4, {255, 220, 180}, 0.2f);
    } else {
        ART_FillEllipse(img, 32, 32, 12, 12, {110, 20, 15}, 0.5f);
    }
}

// A see-through grille: only the bars are opaque.
void PaintGrate(ArtImage &img) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            int lx = x % 16, ly = y % 16;
            bool bar = lx < 3 || ly < 3;
            // Pixels that are skipped here are never painted, and that is what makes the gaps
            // see-through. Filling a background first would close the grille.
            if (!bar) continue;
            float shade = (lx == 0 || ly == 0) ? 1.3f : (lx == 2 || ly == 2) ? 0.6f : 1.0f;
            img.set(x, y, Rgb{110, 105, 100} * shade);
        }
    // The frame goes on after the bars and covers their ends, 3 columns at each side and 4 rows at
    // top and bottom.
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (x < 3 || x >= img.width - 3 || y < 4 || y >= img.height - 4) img.set(x, y, {80, 78, 75});
}

void PaintFence(ArtImage &img) {
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            // The wires are the two families of diagonals, x + y and x - y. Adding 64 keeps the
            // second sum from going negative for y up to x + 64, as the remainder in C++ takes the
            // sign of its left side: x = 0, y = 3 gives 61 % 16 = 13.
            int a = (x + y) % 16, b = (x - y + 64) % 16;
            if (a == 0 || b == 0) img.set(x, y, {150, 150, 140});
            else if (a == 1 || b == 1) img.set(x, y, {80, 80, 75});
        }
    for (int x = 0; x < img.width; x++) {
        img.set(x, 0, {120, 120, 110});
        img.set(x, 1, {70, 70, 65});
    }
}

void PaintExitSign(ArtImage &img) {
    ART_FillRect(img, 0, 0, img.width - 1, img.height - 1, {40, 10, 10});
    ART_Bevel(img, 0, 0, img.width - 1, img.height - 1, {120, 120, 120}, {30, 30, 30});
    ArtTextStyle st;
    st.top = {255, 120, 100};
    st.bottom = {255, 40, 30};
    st.outline = {80, 0, 0};
    st.border = false;
    st.shadow = false;
    st.spacing = 2;
    // The width is measured with the same style that is drawn. Changes to the spacing must come
    // before this line or the word will be off centre.
    int w = ART_TextWidth("EXIT", st);
    ART_DrawText(img, (img.width - w) / 2, 4, "EXIT", st);
}

// Skies: 256 x 128, tiling around the horizon.
void PaintSky(ArtImage &img, int kind) {
    int w = img.width, h = img.height;
    Rgb top, bottom;
    // The three skies of the table pass 0 to 2. The winter sky has no case of its own and is
    // reached through the default, which ART_BuildHolidayWalls uses with 3.
    switch (kind) {
    case 0:
        top = {40, 50, 110};
        bottom = {250, 150, 80};
        break;  // dusk
    case 1:
        top = {2, 2, 16};
        bottom = {20, 30, 70};
        break;  // night
    case 2:
        top = {70, 0, 0};
        bottom = {230, 90, 30};
        break;  // red
    default:
        top = {90, 110, 150};
        bottom = {220, 225, 235};
        break;  // winter
    }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float t = (float)y / (h - 1);
            // The power of 1.4 holds the top colour longer and gathers the change near the
            // horizon.
            Rgb c = ART_Mix(top, bottom, std::pow(t, 1.4f));
            // At 256 wide the period is 8 cells of 32 columns, exactly the picture's width, so the
            // clouds join up where the sky wraps around.
            float cl = ART_Fractal(x / 32.0f, y / 10.0f, 60 + kind, 5, w / 32);
            if (kind == 1) {
                // Stars are single pixels, picked where a random value passes 0.992, or about 1 in
                // 125. A second seed varies their brightness.
                if (ART_Rand(x, y, 5) > 0.992f) c = Rgb{255, 255, 230} * (0.6f + 0.4f * ART_Rand(x, y, 6));
            } else {
                // Noise up to 0.5 leaves clear sky and the cloud is full from about 0.83. The last
                // factor halves it down at the horizon.
                float k = std::clamp((cl - 0.5f) * 3.0f, 0.0f, 1.0f) * (1 - t * 0.5f);
                Rgb cloud = kind == 2   ? Rgb{120, 30, 20}
                            : kind == 0 ? Rgb{200, 110, 120}
                                        : Rgb{245, 245, 250};
                c = ART_Mix(c, cloud, k * 0.75f);
            }
            img.set(x, y, c);
        }
    // The moon comes after the sky and before the mountains, so a ridge that reaches it would hide
    // it.
    if (kind == 1) ART_FillEllipse(img, 180, 30, 9, 9, {250, 250, 220}, 0.25f);
    // Mountains: two ridges of periodic noise.
    for (int layer = 0; layer < 2; layer++) {
        for (int x = 0; x < w; x++) {
            float n = ART_Fractal(x / 48.0f, 3.0f + layer, 80 + layer + kind * 3, 5, w / 48);
            // The far ridge is painted first and stands higher; the near one overlaps it. With n =
            // 0.5 at a height of 128 the far ridge starts at row 62 and the near one at row 83.
            int ridge = (int)(h * (layer ? 0.78f : 0.66f) - n * h * (layer ? 0.25f : 0.35f));
            for (int y = ridge; y < h; y++) {
                float d = (float)(y - ridge) / (h - ridge + 1);
                // The far ridge is mixed from the two sky colours and looks hazy, while the near
                // one is mostly dark. So both follow the colours of the chosen sky, except in
                // winter, where the next line sets fixed ones.
                Rgb base = layer ? ART_Mix(bottom, Rgb{10, 10, 20}, 0.8f) : ART_Mix(bottom, top, 0.5f) * 0.6f;
                if (kind == 3) base = layer ? Rgb{70, 80, 100} : Rgb{150, 160, 185};
                Rgb c = base * (1.0f - 0.4f * d);
                // Snow covers the top rows of a winter ridge, more of them on higher peaks: n =
                // 0.5 gives 5 + 3 = 8 rows. It is slightly darker on the near ridge.
                if (kind == 3 && y - ridge < 5 + (int)(n * 6)) c = Rgb{240, 245, 255} * (1 - 0.2f * layer);
                img.set(x, y, c);
            }
        }
    }
}

// ---- Flats ----

void FlatTiles(ArtImage &img, int tile, Rgb a, Rgb b, uint32_t seed, bool checker) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            int tx = x / tile, ty = y / tile, lx = x % tile, ly = y % tile;
            // Colour b is used only with checker set, on tiles whose column and row add up to an
            // odd number. Callers without it pass the same colour twice.
            Rgb c = (checker && ((tx + ty) & 1)) ? b : a;
            // A period of 16 cells of 4 pixels is exactly 64, so the mottling meets itself where
            // the flat repeats.
            float n = ART_Fractal(x / 4.0f, y / 4.0f, seed, 3, 16);
            c = c * (0.85f + 0.25f * n) * (0.92f + 0.12f * ART_Rand(tx, ty, seed));
            if (lx == 0 || ly == 0) c = c * 0.5f;
            else if (lx == 1 || ly == 1) c = c * 1.15f;
            img.set(x, y, c);
        }
}

void FlatParquet(ArtImage &img) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Blocks of 16 x 16 take turns in direction like a chessboard, and swapping along and
            // across lets one formula paint both. At x = 20, y = 5 the block is 1, 0 and lies
            // level, so along = 20, across = 5 and the strip is number 1.
            int bx = x / 16, by = y / 16;
            bool horiz = (bx + by) & 1;
            int along = horiz ? x : y, across = horiz ? y : x;
            int strip = (across % 16) / 4;
            // The second noise coordinate, strip + bx * 4 + by * 16, is different for each of the
            // 256 strips' places within the blocks, so neighbouring strips don't share their
            // grain.
            float grain =
                std::sin(along / 2.0f + ART_ValueNoise(along / 8.0f, strip + bx * 4 + by * 16, 3) * 6);
            Rgb c = Rgb{170, 110, 60} * (0.8f + 0.1f * grain + 0.12f * ART_Rand(strip, bx + by * 4, 9));
            if (across % 4 == 0) c = c * 0.6f;
            img.set(x, y, c);
        }
}

void FlatDiamond(ArtImage &img) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float n = ART_Fractal(x / 6.0f, y / 6.0f, 12, 3, 10);
            Rgb c = Rgb{120, 120, 125} * (0.8f + 0.25f * n);
            // Both sums give slanted lines that climb one row for every two columns, leaning
            // opposite ways. Adding 64 keeps b from going negative, as x is at most 63.
            int a = (x + 2 * y) % 16, b = (2 * y - x + 64) % 16;
            // Cells of 8 x 8 alternate between the two slants. Each bar is two steps of light
            // followed by one of shadow, which makes it look raised.
            if ((x / 8 + y / 8) & 1) {
                if (a < 2) c = c * 1.35f;
                else if (a < 3) c = c * 0.6f;
            } else {
                if (b < 2) c = c * 1.35f;
                else if (b < 3) c = c * 0.6f;
            }
            img.set(x, y, c);
        }
}

void FlatTechGrid(ArtImage &img, Rgb base, Rgb line) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float n = ART_Fractal(x / 4.0f, y / 4.0f, 14, 2, 16);
            Rgb c = base * (0.85f + 0.2f * n);
            int lx = x % 32, ly = y % 32;
            // The line is at full strength in the first row and column of a 32 x 32 cell and half
            // as bright in the next. The last test adds a small cross, 7 pixels long each way, at
            // the cell's centre.
            if (lx == 0 || ly == 0) c = line;
            else if (lx == 1 || ly == 1) c = line * 0.5f;
            else if ((lx == 16 && ly > 12 && ly < 20) || (ly == 16 && lx > 12 && lx < 20)) c = line * 0.8f;
            img.set(x, y, c);
        }
}

void FlatNoise(ArtImage &img, Rgb dark, Rgb light, float scale, uint32_t seed, float contrast = 1.0f) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // The period is the number of whole noise cells in 64 pixels, so a scale that divides
            // 64 repeats without a seam: scale 8 gives 8 cells.
            float n = ART_Fractal(x / scale, y / scale, seed, 5, std::max(1, (int)(64 / scale)));
            // The noise is stretched around its middle. At contrast 1 values below about 0.27 are
            // fully dark and above 0.73 fully light, while 0.5 widens that range to about 0.05 and
            // 0.95.
            float t = std::clamp(0.5f + (n - 0.5f) * 2.2f * contrast, 0.0f, 1.0f);
            Rgb c = ART_Mix(dark, light, t) * (0.92f + 0.16f * ART_Rand(x, y, seed + 1));
            img.set(x, y, c);
        }
}

void FlatGrass(ArtImage &img) {
    FlatNoise(img, {30, 70, 15}, {110, 170, 50}, 8, 21);
    for (int i = 0; i < 260; i++) {
        // The position comes from hashes of the blade's number, so the same blades appear on each
        // run. Several may land on one pixel, so at most 260 of the 4096 change.
        int x = ART_Hash(i, 0, 3) % 64, y = ART_Hash(i, 1, 3) % 64;
        img.set(x, y, ART_Rand(i, 2, 3) < 0.5f ? Rgb{150, 210, 80} : Rgb{20, 50, 10});
    }
}

void FlatCeilingPanels(ArtImage &img, Rgb base) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float n = ART_Fractal(x / 3.0f, y / 3.0f, 30, 3, 21);
            Rgb c = base * (0.88f + 0.18f * n);
            int lx = x % 32, ly = y % 32;
            if (lx == 0 || ly == 0) c = base * 0.4f;
            else if (lx == 1 || ly == 1) c = c * 1.2f;
            // The random value belongs to the panel, not the pixel, so the 4 x 4 fitting in its
            // middle is either there as a whole or missing.
            if (lx >= 14 && lx <= 17 && ly >= 14 && ly <= 17 && ART_Rand(x / 32, y / 32, 4) < 0.5f)
                c = base * 0.5f;
            img.set(x, y, c);
        }
}

void FlatBeams(ArtImage &img) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            int lx = x % 32;
            float grain = std::sin(y / 2.2f + ART_Fractal(x / 3.0f, y / 16.0f, 8, 3, 0) * 5);
            // Each 32 columns hold a beam 12 wide and 20 columns of darker boards between beams.
            // One grain serves both.
            Rgb c =
                lx < 12 ? Rgb{120, 75, 40} * (0.85f + 0.1f * grain) : Rgb{70, 60, 50} * (0.9f + 0.1f * grain);
            if (lx == 0 || lx == 11) c = c * 0.55f;
            if (lx == 1) c = c * 1.2f;
            img.set(x, y, c);
        }
}

void FlatLight(ArtImage &img, bool round, Rgb glow) {
    FlatTechGrid(img, {60, 60, 70}, {30, 30, 36});
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Measuring from pixel centres to 32 makes the lamp symmetric, as the middle of a 64
            // wide flat lies between two pixels.
            float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
            // The round lamp has a radius of 26. For the square one the larger of the two
            // distances is used, which gives a square reaching 24 pixels to each side.
            float d = round ? std::hypot(dx, dy) / 26.0f : std::max(std::fabs(dx), std::fabs(dy)) / 24.0f;
            // Inside, white fades to the glow colour at the edge. A dark rim about 3 pixels wide
            // follows, and outside it the grid painted first remains.
            if (d < 1) img.set(x, y, ART_Mix(Rgb{255, 255, 245}, glow, std::pow(d, 1.5f)));
            else if (d < 1.12f) img.set(x, y, {50, 50, 56});
        }
}

void FlatExitPad(ArtImage &img) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            bool yellow = ((x + y) / 8) % 2 == 0;
            Rgb c = yellow ? Rgb{230, 190, 30} : Rgb{30, 30, 30};
            // The striped ground is painted over the whole flat and the dark red field replaces
            // all but a frame 8 pixels wide.
            if (x >= 8 && x < 56 && y >= 8 && y < 56) c = Rgb{70, 20, 20};
            img.set(x, y, c);
        }
    ArtTextStyle st;
    st.top = {255, 120, 100};
    st.bottom = {255, 40, 30};
    st.border = false;
    st.shadow = false;
    st.spacing = 2;
    ART_DrawText(img, 32 - ART_TextWidth("EXIT", st) / 2, 28, "EXIT", st);
}

void FlatLiquid(ArtImage &img, int frame, int frames, Rgb dark, Rgb light, uint32_t seed, float sharp) {
    // The frames are spread evenly over a full turn, with three frames at 0, 120 and 240 degrees.
    // The step after the last would be the first frame again, so the animation has no jump.
    float a = 2 * Pi * frame / frames;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Two noise layers drifting around a circle so that the last frame leads back to the first.
            float ox = 4 * std::cos(a), oy = 4 * std::sin(a);
            // ox / 4 is just the cosine, so the layer circles with a radius of one noise cell, or
            // 16 pixels. The period of 4 cells is 64 pixels and keeps the flat seamless.
            float n1 = ART_Fractal(x / 16.0f + ox / 4, y / 16.0f + oy / 4, seed, 4, 4);
            // This layer runs a quarter turn ahead of the first, so the two slide across each
            // other and the pattern changes shape instead of only moving.
            float n2 = ART_Fractal(x / 16.0f - oy / 4 + 0.5f, y / 16.0f + ox / 4, seed + 50, 4, 4);
            // The sine folds the sum of the layers into several light and dark bands, which gives
            // the curling lines of a liquid.
            float v = std::sin((n1 + n2) * Pi * 3);
            float t = std::clamp(0.5f + v * 0.5f, 0.0f, 1.0f);
            // A power above 1 darkens the middle tones and leaves thin bright lines. A t of 0.5
            // becomes 0.35 with 1.5 and 0.18 with 2.5.
            t = std::pow(t, sharp);
            img.set(x, y, ART_Mix(dark, light, t));
        }
}

void FlatSky(ArtImage &img) {
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            img.set(x, y,
                    ART_Mix(Rgb{40, 60, 140}, Rgb{90, 120, 200}, ART_Fractal(x / 8.0f, y / 8.0f, 2, 3, 8)));
}

// ---- The texture table ----

struct PatchDef {
    std::string name;
    int w, h;
    // Called once by ART_BuildWalls with a fresh picture of w x h. Pixels it leaves alone stay as
    // they were in that new picture, which the grille and the fence rely on.
    std::function<void(ArtImage &)> paint;
};

// One patch placed in a texture, with x, y as its top left corner. The patch goes by name here and
// becomes a number only when TEXTURE1 is written.
struct TexPart {
    std::string patch;
    int x, y;
};

struct TexDef {
    std::string name;
    // Drawn in this order, so a plate must come after the wall it sits on.
    std::vector<TexPart> parts;
};

struct Catalogue {
    // The position in this list becomes the patch number in PNAMES and TEXTURE1.
    std::vector<PatchDef> patches;
    std::vector<TexDef> textures;
};

// Texture name -> the patch painting of a single-patch texture.
std::function<void(ArtImage &)> SinglePainter(const std::string &n) {
    if (n == "NULLTEX") return [](ArtImage &i) { FlatTiles(i, 32, {255, 0, 255}, {0, 0, 0}, 1, true); };
    if (n == "BRICK1") return [](ArtImage &i) { PaintBricks(i, 32, 16, {150, 60, 40}, {110, 100, 90}, 1); };
    if (n == "BRICK2") return [](ArtImage &i) { PaintBricks(i, 32, 16, {120, 85, 55}, {80, 75, 70}, 2); };
    if (n == "BRICKMOS")
        return [](ArtImage &i) { PaintBricks(i, 32, 16, {130, 70, 50}, {90, 95, 80}, 3, 0.35f); };
    if (n == "STONE1") return [](ArtImage &i) { PaintBlocks(i, 32, {135, 135, 130}, 4); };
    if (n == "STONE2") return [](ArtImage &i) { PaintRock(i, {120, 95, 70}, 5); };
    if (n == "MARBLE1") return [](ArtImage &i) { PaintMarble(i, {40, 120, 50}, {190, 235, 180}, 6); };
    if (n == "STONEGRN") return [](ArtImage &i) { PaintBlocks(i, 32, {100, 120, 100}, 7); };
    if (n == "METAL1") return [](ArtImage &i) { PaintPlates(i, 64, 32, {120, 125, 135}, 8); };
    if (n == "METAL2") return [](ArtImage &i) { PaintPlates(i, 64, 32, {110, 105, 100}, 9, 0.45f); };
    if (n == "METALBIG") return [](ArtImage &i) { PaintPlates(i, 64, 64, {140, 145, 155}, 10); };
    if (n == "WOOD1") return [](ArtImage &i) { PaintPlanks(i, 16, {150, 100, 55}, 11); };
    if (n == "WOOD2") return [](ArtImage &i) { PaintWoodPanels(i, {140, 90, 50}, 12); };
    if (n == "TECH1") return [](ArtImage &i) { PaintTech(i, {120, 120, 125}, 13, false); };
    if (n == "TECH2") return [](ArtImage &i) { PaintTech(i, {95, 105, 125}, 14, true); };
    // Both names share a painter and a seed. They can differ only through the size given in the
    // table, as the lamps below the screens appear from a height of 100.
    if (n == "COMPUTE1" || n == "COMPUTE2") return [](ArtImage &i) { PaintComputer(i, 15); };
    if (n == "SUPPORT1") return [](ArtImage &i) { PaintSupport(i, {120, 120, 130}); };
    if (n == "SUPPORT2") return [](ArtImage &i) { PaintPlanks(i, 32, {120, 80, 45}, 16); };
    if (n == "LITE1") return [](ArtImage &i) { PaintLightStrip(i, true); };
    if (n == "LITE2") return [](ArtImage &i) { PaintLightStrip(i, false); };
    if (n == "DOOR1" || n == "DOOR2") return [](ArtImage &i) { PaintDoor(i, {130, 130, 140}, 17); };
    if (n == "EXITDOOR")
        return [](ArtImage &i) {
            PaintDoor(i, {110, 100, 95}, 18);
            ART_FillEllipse(i, 32, 24, 6, 6, {255, 60, 40}, 0.4f);
        };
    if (n == "DOORTRAK") return [](ArtImage &i) { PaintTrack(i, {0, 0, 0}); };
    if (n == "DOORSTOP") return [](ArtImage &i) { PaintSupport(i, {100, 100, 110}); };
    if (n == "DOORRTRK") return [](ArtImage &i) { PaintTrack(i, {220, 30, 30}); };
    if (n == "DOORBTRK") return [](ArtImage &i) { PaintTrack(i, {40, 60, 230}); };
    if (n == "DOORYTRK") return [](ArtImage &i) { PaintTrack(i, {240, 210, 30}); };
    if (n == "STEP1") return [](ArtImage &i) { PaintStep(i, {120, 120, 128}, true); };
    if (n == "STEP2") return [](ArtImage &i) { PaintStep(i, {130, 125, 115}, false); };
    // The rfind call with position 0 tests for a prefix. The digit after it is the frame, counted
    // from 1 in the name and from 0 in the painter: WFALL1 gives 0.
    if (n.rfind("WFALL", 0) == 0) {
        int f = n[5] - '1';
        return [f](ArtImage &i) { PaintWaterfall(i, f); };
    }
    if (n.rfind("FIREWAL", 0) == 0) {
        int f = n[7] - '1';
        return [f](ArtImage &i) { PaintFire(i, f); };
    }
    if (n == "BLINK1") return [](ArtImage &i) { PaintBlink(i, true); };
    if (n == "BLINK2") return [](ArtImage &i) { PaintBlink(i, false); };
    if (n == "GRATE1") return [](ArtImage &i) { PaintGrate(i); };
    if (n == "FENCE1") return [](ArtImage &i) { PaintFence(i); };
    if (n == "EXITSIGN") return [](ArtImage &i) { PaintExitSign(i); };
    if (n.rfind("SKY", 0) == 0) {
        int k = n[3] - '1';
        return [k](ArtImage &i) { PaintSky(i, k); };
    }
    // An unknown name gives an empty function, and calling that in ART_BuildWalls throws
    // std::bad_function_call. A new single-patch texture in the table therefore needs a branch
    // here.
    return nullptr;
}

// Patch names must not collide with other lumps of the base data (flats share some texture names).
std::string PatchName(const std::string &tex) { return tex == "STEP1" ? "STEP1W" : tex; }

Catalogue MakeCatalogue() {
    Catalogue cat;
    std::map<std::string, int> have;
    auto addPatch = [&](const std::string &name, int w, int h, std::function<void(ArtImage &)> f) {
        // The first definition of a name wins and later ones are dropped, whatever their size or
        // painter. This lets many switches share one base and one pair of plates.
        if (have.count(name)) return;
        have[name] = (int)cat.patches.size();
        cat.patches.push_back({name, w, h, std::move(f)});
    };
    // Switch bases and key colours.
    auto switchBase = [](const std::string &tex) {
        // The base is chosen by a part of the switch's name, in this order. A name with none of
        // the four words gets the exit door, which also brings the exit sign further down.
        if (tex.find("BRICK") != std::string::npos) return std::string("BRICK2");
        if (tex.find("METAL") != std::string::npos) return std::string("METAL1");
        if (tex.find("TECH") != std::string::npos) return std::string("TECH2");
        if (tex.find("STONE") != std::string::npos) return std::string("STONEGRN");
        return std::string("EXITDOOR");
    };
    for (const SampleTexture &t : SampleTextures) {
        std::string n = t.name;
        TexDef def{n, {}};
        if (t.kind == SK_Switch) {
            std::string base = switchBase(n);
            // The third character tells the two states apart, 1 for off and 2 for on, and the
            // SWITCHES list below uses it the same way.
            bool on = n[2] == '2';
            addPatch(PatchName(base), 64, 128, SinglePainter(base));
            std::string plate = on ? "SWPLATE2" : "SWPLATE1";
            addPatch(plate, 24, 40, [on](ArtImage &i) { PaintSwitchPlate(i, on); });
            // The 24 x 40 plate at 20, 44 is centred on the 64 x 128 base: 20 + 24 + 20 = 64 and
            // 44 + 40 + 44 = 128.
            def.parts = {{PatchName(base), 0, 0}, {plate, 20, 44}};
            if (base == "EXITDOOR") {
                addPatch("EXITSIGN", 64, 16, SinglePainter("EXITSIGN"));
                def.parts.push_back({"EXITSIGN", 0, 20});
            }
        } else if (n == "DOORRED" || n == "DOORBLU" || n == "DOORYEL") {
            addPatch("DOOR1", 128, 128, SinglePainter("DOOR1"));
            Rgb key = n == "DOORRED"   ? Rgb{220, 30, 30}
                      : n == "DOORBLU" ? Rgb{40, 70, 240}
                                       : Rgb{240, 210, 30};
            // The fifth letter of the name, R, B or Y, ends the plate's name, so each key colour
            // gets a patch of its own.
            std::string plate = "KEYPL" + n.substr(4, 1);
            addPatch(plate, 24, 40, [key](ArtImage &i) { PaintKeyPlate(i, key); });
            // The one plate patch is used twice, centred in each 64 wide half of the door: the
            // second is at 64 + 20 = 84.
            def.parts = {{"DOOR1", 0, 0}, {plate, 20, 40}, {plate, 84, 40}};
        } else if (n == "BRICKLIT") {
            addPatch("BRICK1", 128, 128, SinglePainter("BRICK1"));
            addPatch("WALLLAMP", 24, 24, [](ArtImage &i) {
                ART_FillEllipse(i, 12, 12, 11.5f, 11.5f, {60, 55, 50}, 0.6f);
                ART_FillEllipse(i, 12, 12, 8, 8, {255, 230, 150}, 0.35f);
                ART_FillEllipse(i, 10, 10, 3, 3, {255, 255, 240}, 0);
            });
            def.parts = {{"BRICK1", 0, 0}, {"WALLLAMP", 52, 40}};
        } else {
            addPatch(PatchName(n), t.width, t.height, SinglePainter(n));
            def.parts = {{PatchName(n), 0, 0}};
        }
        cat.textures.push_back(def);
    }
    return cat;
}

std::vector<uint8_t> MakeFlat(const std::string &n) {
    ArtImage img(64, 64);
    // The order of the tests matters: the exact name RROCK is handled here before the prefix test
    // further down, which reads a seventh character. A name that matches nothing gets a loud
    // magenta and black check.
    if (n == "-NOFLAT-") FlatTiles(img, 32, {255, 0, 255}, {20, 20, 20}, 1, true);
    else if (n == "FLOOR1") FlatTiles(img, 16, {150, 105, 70}, {150, 105, 70}, 2, false);
    else if (n == "FLOOR2") FlatTiles(img, 16, {160, 160, 160}, {80, 80, 85}, 3, true);
    else if (n == "FLOOR3") FlatParquet(img);
    else if (n == "FLOOR4") FlatDiamond(img);
    else if (n == "FLOOR5") FlatTechGrid(img, {50, 60, 90}, {110, 140, 220});
    else if (n == "FLOOR7_2") FlatTiles(img, 32, {70, 75, 95}, {70, 75, 95}, 4, false);
    else if (n == "GRNROCK") FlatNoise(img, {20, 50, 25}, {90, 130, 80}, 10, 5);
    else if (n == "RROCK") FlatNoise(img, {60, 30, 15}, {150, 90, 55}, 10, 6);
    else if (n == "GRASS1") FlatGrass(img);
    else if (n == "DIRT1") FlatNoise(img, {70, 50, 30}, {140, 110, 75}, 6, 7, 0.7f);
    else if (n == "SNOW1") FlatNoise(img, {190, 205, 225}, {250, 252, 255}, 12, 8, 0.6f);
    else if (n == "STEP1") FlatDiamond(img);
    else if (n == "STEPTOP") FlatTiles(img, 32, {135, 130, 120}, {135, 130, 120}, 9, false);
    else if (n == "TLITE1") FlatLight(img, true, {90, 120, 255});
    else if (n == "EXITPAD") FlatExitPad(img);
    else if (n == "CEIL1") FlatCeilingPanels(img, {130, 130, 135});
    else if (n == "CEIL2") FlatBeams(img);
    else if (n == "CEIL3") FlatNoise(img, {55, 50, 48}, {95, 90, 85}, 6, 10, 0.5f);
    else if (n == "CEILLITE") FlatLight(img, false, {200, 190, 140});
    else if (n == "CEILSTON") FlatTiles(img, 32, {110, 108, 100}, {95, 92, 88}, 11, true);
    else if (n == "DOORTOP") FlatTechGrid(img, {100, 100, 108}, {60, 60, 66});
    else if (n.rfind("NUKAGE", 0) == 0)
        FlatLiquid(img, n[6] - '1', 3, {20, 90, 10}, {150, 255, 90}, 12, 1.5f);
    else if (n.rfind("FWATER", 0) == 0)
        FlatLiquid(img, n[6] - '1', 4, {10, 30, 110}, {120, 170, 255}, 13, 1.8f);
    else if (n.rfind("LAVA", 0) == 0) FlatLiquid(img, n[4] - '1', 4, {120, 20, 0}, {255, 230, 80}, 14, 2.5f);
    else if (n == "F_SKY1" || n == "F_SKY") FlatSky(img);
    // The finale backgrounds.
    else if (n == "SLIME16") FlatNoise(img, {20, 40, 15}, {80, 130, 60}, 16, 15);
    else if (n.rfind("RROCK", 0) == 0)
        FlatNoise(img, {50, 25, 15}, {140, 80, 50}, 6 + (n[6] - '0'), 16 + n[6]);
    else if (n == "FLOOR4_8") FlatTechGrid(img, {70, 70, 80}, {40, 40, 46});
    else if (n == "SFLR6_1") FlatDiamond(img);
    else if (n.rfind("MFLR8_", 0) == 0) FlatNoise(img, {60, 55, 50}, {120, 110, 100}, 8, 17 + n[6]);
    else FlatTiles(img, 32, {200, 0, 200}, {0, 0, 0}, 1, true);
    return ART_RawOf(img, 4.0f);
}

// Names in SWITCHES and ANIMATED take nine bytes, filled up with zeros. A name of up to eight
// characters therefore always ends in a zero.
void PutName9(std::vector<uint8_t> &out, const std::string &name) {
    for (size_t i = 0; i < 9; i++) out.push_back(i < name.size() ? (uint8_t)name[i] : 0);
}

}  // namespace

// Patches come first because TEXTURE1 refers to them by number, and the catalogue must stay as it
// is between the two steps. The flats, SWITCHES and ANIMATED don't depend on those numbers.
ArtWalls ART_BuildWalls() {
    ArtWalls walls;
    Catalogue cat = MakeCatalogue();
    std::map<std::string, int> index;
    // PNAMES holds a count and then the names, in the same order as walls.patches. One number
    // therefore finds both the name and the picture.
    PutLE32(walls.pnames, (int32_t)cat.patches.size());
    for (size_t i = 0; i < cat.patches.size(); i++) {
        const PatchDef &p = cat.patches[i];
        ArtImage img(p.w, p.h);
        p.paint(img);
        walls.patches.push_back({p.name, ART_PatchOf(img, 3.0f)});
        PutName8(walls.pnames, p.name);
        index[p.name] = (int)i;
    }
    // TEXTURE1: count, offsets, records.
    std::vector<uint8_t> records;
    std::vector<int32_t> offsets;
    // Offsets count from the start of the lump, so they must include the count and the offset
    // table. With two textures the head is 12 bytes. A first record with one patch takes 22 + 10 =
    // 32, so the second starts at 44.
    size_t head = 4 + 4 * cat.textures.size();
    for (const TexDef &t : cat.textures) {
        offsets.push_back((int32_t)(head + records.size()));
        // The size comes from the sample table again. The search succeeds because MakeCatalogue
        // took its names from the same table.
        const SampleTexture *info = nullptr;
        for (const SampleTexture &s : SampleTextures)
            if (t.name == s.name) info = &s;
        PutName8(records, t.name);
        PutLE32(records, 0);
        PutLE16(records, info->width);
        PutLE16(records, info->height);
        PutLE32(records, 0);
        PutLE16(records, (int)t.parts.size());
        for (const TexPart &part : t.parts) {
            PutLE16(records, part.x);
            PutLE16(records, part.y);
            // at() throws when a texture names a patch that was never added, so a wrong name stops
            // the build here.
            PutLE16(records, index.at(part.patch));
            // These two values fill up the ten bytes of a patch entry. ART_ComposeTexture steps
            // over them.
            PutLE16(records, 1);
            PutLE16(records, 0);
        }
    }
    PutLE32(walls.texture1, (int32_t)cat.textures.size());
    for (int32_t o : offsets) PutLE32(walls.texture1, o);
    walls.texture1.insert(walls.texture1.end(), records.begin(), records.end());

    for (const SampleFlat &f : SampleFlats) walls.flats.push_back({f.name, MakeFlat(f.name)});

    // SWITCHES: every off/on pair, available from the first level of the commercial kind (byte 1).
    for (const SampleTexture &t : SampleTextures) {
        std::string n = t.name;
        // Only the off textures start a pair. The name of the on texture is built from it by
        // swapping the prefix, so both must be in the table.
        if (t.kind != SK_Switch || n[2] != '1') continue;
        PutName9(walls.switches, n);
        PutName9(walls.switches, "SW2" + n.substr(3));
        // The two bytes form one 16 bit number with the low byte first, here 1.
        PutU8(walls.switches, 1);
        PutU8(walls.switches, 0);
    }
    // A record is 9 + 9 + 2 = 20 bytes, and one made up of zeros ends the list.
    walls.switches.insert(walls.switches.end(), 20, 0);

    // ANIMATED: kind, last, first, speed.
    struct Anim {
        int kind;
        const char *last, *first;
        int speed;
    };
    // Kind 1 marks wall textures and 0 flats. Only the two ends of a run are named, so the frames
    // between them depend on the order in which the sample tables list them.
    const Anim anims[] = {
        {1, "WFALL4", "WFALL1", 6},   {1, "FIREWAL3", "FIREWAL1", 6}, {1, "BLINK2", "BLINK1", 16},
        {0, "NUKAGE3", "NUKAGE1", 8}, {0, "FWATER4", "FWATER1", 8},   {0, "LAVA4", "LAVA1", 8},
    };
    for (const Anim &a : anims) {
        PutU8(walls.animated, (uint8_t)a.kind);
        PutName9(walls.animated, a.last);
        PutName9(walls.animated, a.first);
        PutLE32(walls.animated, a.speed);
    }
    // A kind of 255 ends the list; no names or speed follow it.
    PutU8(walls.animated, 255);
    return walls;
}

// Reads back what ART_BuildWalls wrote and pastes the patches into one picture. It returns false
// for an unknown name or a patch that can't be decoded, and in the second case out may already be
// partly filled.
bool ART_ComposeTexture(const ArtWalls &walls, const std::string &name, ArtIndexed &out) {
    const uint8_t *t = walls.texture1.data();
    auto le32 = [&](size_t o) {
        // The top byte is cast to unsigned before the shift, because moving a byte of 128 or more
        // into the sign bit of an int would overflow.
        return (int32_t)(t[o] | t[o + 1] << 8 | t[o + 2] << 16 | (uint32_t)t[o + 3] << 24);
    };
    // The cast to int16_t keeps the sign, so a patch may start left of or above the texture.
    auto le16 = [&](size_t o) { return (int)(int16_t)(t[o] | t[o + 1] << 8); };
    int count = le32(0);
    for (int i = 0; i < count; i++) {
        size_t r = le32(4 + 4 * i);
        // An eight character name has no ending zero in the record, so the comparison stops after
        // eight at the latest.
        if (strncmp((const char *)t + r, name.c_str(), 8) != 0) continue;
        // Offsets in the record: 8 bytes of name, 4 of zeros, width at 12, height at 14, 4 more
        // zeros, the number of patches at 20 and the first patch entry at 22.
        out.width = le16(r + 12);
        out.height = le16(r + 14);
        out.left = out.top = 0;
        // The picture starts fully see-through, so places that no patch covers stay that way.
        out.index.assign((size_t)out.width * out.height, 0);
        out.opaque.assign((size_t)out.width * out.height, 0);
        int parts = le16(r + 20);
        for (int p = 0; p < parts; p++) {
            size_t q = r + 22 + 10 * p;
            ArtIndexed pic;
            if (!ART_DecodePatch(walls.patches.at(le16(q + 4)).data, pic)) return false;
            for (int y = 0; y < pic.height; y++)
                for (int x = 0; x < pic.width; x++) {
                    int X = le16(q) + x, Y = le16(q + 2) + y;
                    // Parts that stick out are cut off, and see-through pixels are skipped so that
                    // an earlier patch shows through a later one.
                    if (X < 0 || Y < 0 || X >= out.width || Y >= out.height ||
                        !pic.opaque[(size_t)y * pic.width + x])
                        continue;
                    out.index[(size_t)Y * out.width + X] = pic.index[(size_t)y * pic.width + x];
                    out.opaque[(size_t)Y * out.width + X] = 1;
                }
        }
        return true;
    }
    return false;
}

// Adds to the caller's list without clearing it. The patch has the same name and size as the first
// sky, so it can stand in for that one while the texture record stays as it is.
void ART_BuildHolidayWalls(std::vector<ArtLump> &patches) {
    // The holiday edition's winter evening over the first sky.
    ArtImage sky(256, 128);
    PaintSky(sky, 3);
    patches.push_back({"SKY1", ART_PatchOf(sky, 3.0f)});
}
