// art_props: the sprites of items, decorations, projectiles and effects, and the weapons in the player's hands.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "art_font.h"
#include "art_sprites.h"

namespace {

const float Pi = 3.14159265f;

// Compares the whole code, case included, so a full lump name such as PISGA0 does not match PISG.
bool Is(const char *a, const char *b) { return !strcmp(a, b); }

// Hot spot at the bottom centre: the thing stands on the floor.
void Stand(ArtImage &img) {
    // Must run after the canvas has its final size. A top of height - 2 leaves the last two rows
    // below the hot spot, so the picture sinks slightly into the floor.
    img.left = img.width / 2;
    img.top = img.height - 2;
}

// Hot spot in the middle: missiles and effects.
void Centre(ArtImage &img) {
    // The extra 4 puts the hot spot four rows below the middle, so the picture is drawn that much
    // higher than its true centre.
    img.left = img.width / 2;
    img.top = img.height / 2 + 4;
}

// Round shading across a shape, as of a cylinder lit from the left.
void Cylinder(ArtImage &img, int x0, int x1) {
    // Multiplies the colours already in columns x0 to x1 over the full height of the picture.
    // Parts that should keep their flat colour must be painted afterwards, and a second call over
    // the same columns shades them twice.
    for (int y = 0; y < img.height; y++)
        for (int x = std::max(0, x0); x <= std::min(img.width - 1, x1); x++) {
            ArtPixel &p = img.at(x, y);
            if (!p.opaque) continue;
            // Position of the pixel centre across the shape, from 0 at the left edge to 1 at the
            // right.
            float u = (x + 0.5f - x0) / std::max(1, x1 - x0 + 1);
            // The factor is 0.55 at the left edge, 1.15 in the middle and 0.35 at the right edge,
            // with its peak a little left of the middle.
            p.c = ART_Clamp(p.c * (0.55f + 0.7f * std::sin(u * Pi) - 0.2f * u));
        }
}

// Maps 0..1 to dark red, orange, yellow and near white. The three pieces meet at 0.35 and 0.7 with
// equal colours, so there is no visible step. Blast and Flame pass values outside the range and
// depend on the clamp.
Rgb Heat(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t < 0.35f) return ART_Mix(Rgb{90, 10, 0}, Rgb{220, 60, 0}, t / 0.35f);
    if (t < 0.7f) return ART_Mix(Rgb{220, 60, 0}, Rgb{255, 190, 40}, (t - 0.35f) / 0.35f);
    return ART_Mix(Rgb{255, 190, 40}, Rgb{255, 255, 220}, (t - 0.7f) / 0.3f);
}

// A flame of the given tint (tint 0 fire, 1 blue, 2 green) flickering by frame.
void Flame(ArtImage &img, float cx, float base, float w, float h, int frame, int tint) {
    // Goes over a box of width 2w and height h and keeps the pixels inside a wavy outline. The
    // frame shifts the phase of the sines and the noise, so successive frames differ in shape and
    // texture.
    for (int y = (int)(base - h); y <= (int)base; y++)
        for (int x = (int)(cx - w); x <= (int)(cx + w); x++) {
            float v = (base - y) / h;  // 0 at the base, 1 at the tip
            // The half width shrinks to 0 at the tip; the sine makes it bulge and narrow on the
            // way up.
            float half = w * (1 - v) * (0.8f + 0.4f * std::sin(v * 5 + frame * 1.7f));
            // Sideways sway, multiplied by v so that the base stays fixed on its wick or bowl
            // while the tip swings.
            float off = std::sin(v * 4 + frame * 2.1f) * w * 0.25f * v;
            // Distance from the swaying middle line, 0 at the line and 1 at the edge. The lower
            // limit of 0.5 avoids dividing by zero at the tip.
            float d = std::fabs(x + 0.5f - cx - off) / std::max(0.5f, half);
            if (d > 1) continue;
            float heat = (1 - d) * (1 - v * 0.7f) + 0.15f * ART_Rand(x, y + frame * 31, 3);
            Rgb c = Heat(heat);
            // The tints reorder the channels of the fire colour: its strong red becomes blue here
            // and green below. These numbers differ from those of Blast and Ball, where 1 is
            // violet and 3 is blue.
            if (tint == 1) c = {c.b * 0.6f + 40, c.g * 0.8f + 40, c.r};
            if (tint == 2) c = {c.b * 0.5f, c.r, c.g * 0.4f};
            img.set(x, y, c);
        }
}

// An explosion at stage t (0 flash .. 1 fading smoke) in a colour family.
void Blast(ArtImage &img, float cx, float cy, float r, float t, int tint, uint32_t seed) {
    // The cloud grows from 45% of r at t = 0 to the full r at t = 1.
    float rr = r * (0.45f + 0.55f * t);
    for (int y = (int)(cy - rr); y <= (int)(cy + rr); y++)
        for (int x = (int)(cx - rr); x <= (int)(cx + rr); x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy) / rr;
            float n = ART_Fractal(x / 5.0f, y / 5.0f, seed, 3);
            // Noise moves the cut-off distance, which makes the rim ragged instead of a circle.
            if (d > 0.75f + 0.4f * n) continue;
            // Heat falls toward the rim and with time: the centre starts near 1.3 and ends near
            // 0.3 with average noise, so the same spot goes from white to dark red.
            float heat = (1 - d) * (1.3f - t) + 0.3f * n - 0.15f;
            // Cold pixels stay transparent in the first half and turn to grey smoke in the second,
            // so smoke appears only once the blast has aged.
            if (heat < 0.12f) {
                if (t > 0.5f) img.set(x, y, Rgb{70, 60, 55} * (0.7f + 0.6f * n));
                continue;
            }
            Rgb c = Heat(heat);
            if (tint == 1) c = {c.r * 0.8f + 30, c.g * 0.5f + 20, c.r};       // violet
            if (tint == 2) c = {c.g * 0.4f, c.r * 0.95f, c.g * 0.4f};         // green
            if (tint == 3) c = {c.b * 0.5f + 30, c.g * 0.7f + 40, c.r + 20};  // blue
            img.set(x, y, c);
        }
}

// A glowing ball: a hot core in a coloured halo that flickers between frames.
void Ball(ArtImage &img, float cx, float cy, float r, int tint, int frame) {
    // Halo colours indexed by tint: 0 fire, 1 violet, 2 green, 3 blue, as in Blast, so a missile
    // and its explosion match. The index is not checked and must stay in 0..3.
    const Rgb outer[] = {{230, 70, 10}, {200, 40, 200}, {40, 200, 40}, {40, 90, 255}};
    const Rgb mid[] = {{255, 170, 40}, {255, 140, 255}, {140, 255, 120}, {130, 190, 255}};
    // Even frames shrink the ball by 8% and odd frames enlarge it by 8%.
    float wob = 1 + 0.08f * (frame % 2 ? 1 : -1);
    for (int y = (int)(cy - r - 2); y <= (int)(cy + r + 2); y++)
        for (int x = (int)(cx - r - 2); x <= (int)(cx + r + 2); x++) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / (r * wob);
            float n = ART_Fractal(x / 3.0f, y / 3.0f, 60 + frame, 2);
            // Noise shifts the distance by up to about a sixth either way, which roughens both the
            // rim and the colour bands.
            float e = d + (n - 0.5f) * 0.35f;
            if (e > 1) continue;
            // Three bands: a flat near-white core, then core to mid colour, then mid to outer
            // colour. They join without a step, since at e = 0.7 both mixes give the mid colour; e
            // = 0.85 is halfway between mid and outer.
            Rgb c = e < 0.35f  ? Rgb{255, 255, 230}
                    : e < 0.7f ? ART_Mix(mid[tint], Rgb{255, 255, 230}, (0.7f - e) / 0.35f)
                               : ART_Mix(outer[tint], mid[tint], (1 - e) / 0.3f);
            img.set(x, y, c);
        }
}

// ---- Items ----

void Sphere(ArtImage &img, Rgb c, int frame, bool face) {
    // Like the painters below, it replaces img with a new canvas, so a caller's own additions have
    // to come after the call.
    img = ArtImage(26, 30);
    // Frames 0 to 3 give radius factors 1, 1.06, 1 and 0.94, a pulse that repeats every four
    // frames.
    float pulse = 1 + 0.06f * std::sin(frame * Pi / 2);
    ART_FillEllipse(img, 13, 14, 11 * pulse, 11 * pulse, c, 0.7f);
    ART_FillEllipse(img, 9, 10, 3, 3, ART_Mix(c, {255, 255, 255}, 0.8f), 0);
    if (face) {
        img.set(10, 13, c * 0.3f);
        img.set(16, 13, c * 0.3f);
        ART_FillRect(img, 11, 18, 15, 18, c * 0.35f);
    }
    ART_Glow(img, 13, 14, 13, c * 0.5f, 0.6f + 0.2f * (frame % 2));
    Stand(img);
}

void Armor(ArtImage &img, Rgb c, int frame) {
    img = ArtImage(32, 22);
    // Outline as x, y pairs, clockwise from the left shoulder and symmetric about column 16.
    std::vector<float> vest = {4, 4, 12, 2, 20, 2, 28, 4, 27, 14, 22, 20, 10, 20, 5, 14};
    ART_Polygon(img, vest, c);
    ART_FillEllipse(img, 16, 4, 4, 2.5f, {20, 20, 20}, 0);
    // Shading comes before the chest plate, which therefore keeps an even, brighter colour.
    Cylinder(img, 4, 28);
    ART_FillRect(img, 14, 8, 17, 17, c * 1.3f);
    // Frame 0 is plain and later frames glow, so the item blinks when the frames alternate.
    if (frame) ART_Glow(img, 16, 10, 16, {60, 60, 60}, 1);
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

// Both shapes share the glow and outline steps below; in the skull the colour c fills the eye
// sockets, in the card it is the body.
void Key(ArtImage &img, Rgb c, int frame, bool skull) {
    if (skull) {
        img = ArtImage(16, 16);
        ART_FillEllipse(img, 8, 7, 6.5f, 6, {220, 215, 200}, 0.6f);
        ART_FillRect(img, 5, 10, 11, 14, Rgb{220, 215, 200} * 0.9f);
        ART_FillEllipse(img, 5.5f, 7, 1.8f, 2, c, 0);
        ART_FillEllipse(img, 10.5f, 7, 1.8f, 2, c, 0);
    } else {
        img = ArtImage(14, 18);
        ART_FillRect(img, 2, 2, 11, 15, c * 0.8f);
        ART_Bevel(img, 2, 2, 11, 15, c * 1.3f, c * 0.4f);
        ART_FillRect(img, 5, 5, 8, 7, {30, 30, 30});
    }
    if (frame) ART_Glow(img, 7, 8, 10, c * 0.5f, 1);
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

void Crate(ArtImage &img, int w, int h, Rgb c, Rgb stripe) {
    // Leaves a free column on each side and a free row at the bottom for the outline. With w = 24
    // and h = 12 the canvas is 26 by 18, the front covers rows 8 to 16 and the stripe rows 12 to
    // 14.
    img = ArtImage(w + 2, h + 6);
    // Top face in perspective, then the front.
    ART_Polygon(img, {3, 4, (float)w - 1, 4, (float)w + 1, 8, 1, 8}, c * 1.25f);
    ART_FillRect(img, 1, 8, w, h + 4, c);
    ART_Bevel(img, 1, 8, w, h + 4, c * 1.3f, c * 0.5f);
    ART_FillRect(img, 1, 8 + (h - 4) / 2, w, 10 + (h - 4) / 2, stripe);
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

void Bottle(ArtImage &img, Rgb liquid, int frame) {
    img = ArtImage(14, 20);
    ART_FillEllipse(img, 7, 13, 5.5f, 6, {170, 190, 200}, 0.6f);
    ART_FillRect(img, 5, 2, 8, 8, {170, 190, 200});
    // Painted over the glass, so the glass shows as a rim around it; the brightness swings between
    // 0.7 and 1 of the liquid colour over four frames.
    ART_FillEllipse(img, 7, 14, 4, 4.5f, liquid * (0.85f + 0.15f * std::sin(frame * Pi / 2)), 0.5f);
    ART_FillRect(img, 5, 1, 8, 2, {110, 70, 40});
    ART_Glow(img, 7, 13, 8, liquid * 0.3f, frame % 2 ? 0.8f : 0.3f);
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

void Medkit(ArtImage &img, bool big) {
    int w = big ? 28 : 16, h = big ? 18 : 11;
    // The stripe has the colour of the box and so disappears. The cross must follow this call,
    // because Crate creates the canvas and its width gives the centre.
    Crate(img, w, h, {225, 225, 220}, {225, 225, 220});
    int cx = img.width / 2, cy = 8 + h / 2;
    int a = big ? 5 : 3;
    ART_FillRect(img, cx - a, cy - 1, cx + a, cy + 1, {210, 20, 20});
    ART_FillRect(img, cx - 1, cy - a, cx + 1, cy + a, {210, 20, 20});
}

void FloorGun(ArtImage &img, int len, Rgb body, Rgb accent, int barrels) {
    img = ArtImage(len + 4, 16);
    ART_FillRect(img, 2, 6, len - 6, 10, body);
    // Each further barrel sits two rows higher: rows 4 and 5, then 2 and 3. A third would use the
    // top rows, and a fourth would start above the canvas.
    for (int b = 0; b < barrels; b++) ART_FillRect(img, len / 2, 4 - 2 * b, len + 2, 5 - 2 * b, body * 0.8f);
    ART_FillRect(img, 4, 10, 10, 14, accent);
    ART_FillRect(img, len / 3, 10, len / 3 + 3, 13, body * 0.6f);
    ART_Bevel(img, 2, 6, len - 6, 10, body * 1.4f, body * 0.5f);
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

// ---- Decorations ----

void Pillar(ArtImage &img, int w, int h, Rgb c, int cap) {
    // The shaft is w columns wide from column 4; the base and the top slab stick out two columns
    // on each side, leaving two more for the outline.
    img = ArtImage(w + 8, h + 4);
    ART_FillRect(img, 4, 6, w + 3, h + 1, c);
    Cylinder(img, 4, w + 3);
    ART_FillRect(img, 2, h - 2, w + 5, h + 3, c * 0.7f);
    ART_FillRect(img, 2, 2, w + 5, 6, c * 0.8f);
    // Covers the full height, so the shaft is shaded a second time and gets darker edges than the
    // base and the top slab.
    Cylinder(img, 2, w + 5);
    // Comes after the shading, so the skull keeps its own colours.
    if (cap == 1) {  // a skull on top
        ART_FillEllipse(img, (w + 8) / 2.0f, 5, 5, 4.5f, {220, 210, 190}, 0.6f);
        img.set((w + 8) / 2 - 2, 5, {20, 0, 0});
        img.set((w + 8) / 2 + 2, 5, {20, 0, 0});
    }
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

// The head takes the top 24 rows whatever the height: the flame starts at row 21 and is 20 high,
// so its tip reaches row 1. The tint uses the numbers of Flame.
void Torch(ArtImage &img, int tall, int tint, int frame) {
    int h = tall ? 64 : 36;
    img = ArtImage(20, h + 24);
    ART_FillRect(img, 8, 24, 11, h + 22, {90, 80, 70});
    Cylinder(img, 8, 11);
    ART_FillRect(img, 5, 20, 14, 25, {110, 100, 90});
    Flame(img, 10, 21, 6, 20, frame, tint);
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

void TechLamp(ArtImage &img, int tall, int frame) {
    int h = tall ? 72 : 48;
    img = ArtImage(20, h + 4);
    ART_FillRect(img, 8, 14, 11, h, {120, 120, 130});
    Cylinder(img, 8, 11);
    ART_FillRect(img, 4, h - 3, 15, h + 1, {90, 90, 100});
    // Frames 0 to 3 give 0.85, 1, 0.85 and 0.7.
    float pulse = 0.85f + 0.15f * std::sin(frame * Pi / 2);
    ART_FillEllipse(img, 10, 8, 7, 7, Rgb{230, 240, 255} * pulse, 0.3f);
    ART_Glow(img, 10, 8, 9, {60, 70, 90}, 1);
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

// Paints a pine if big or snowy, otherwise a bare, burnt trunk with three branches. The snow, the
// lights and the star belong to the snowy form.
void Tree(ArtImage &img, bool big, bool snowy) {
    int h = big ? 100 : 64;
    img = ArtImage(big ? 64 : 40, h + 2);
    float cx = img.width / 2.0f;
    ART_FillRect(img, (int)cx - 3, h - 18, (int)cx + 2, h, {90, 60, 35});
    if (snowy || big) {
        for (int tier = 0; tier < 4; tier++) {
            // Four triangles, each wider than the one above. They start 0.2 h apart but are 0.32 h
            // tall, so they overlap: at h = 100 the first spans rows 5 to 37 and the second rows
            // 25 to 57.
            float top = h * 0.05f + tier * h * 0.2f, bottom = top + h * 0.32f,
                  half = img.width * (0.18f + 0.09f * tier);
            ART_Polygon(img, {cx, top, cx + half, bottom, cx - half, bottom}, {30, 90, 40});
            if (snowy)
                ART_Polygon(img,
                            {cx, top, cx + half * 0.55f, top + (bottom - top) * 0.45f, cx - half * 0.55f,
                             top + (bottom - top) * 0.5f},
                            {240, 245, 255});
        }
        // Speckles the tree in blocks of 2 by 2 pixels, since x / 2 and y / 2 are whole numbers.
        // It runs before the lights and the star are added, so those keep their full colour.
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++)
                if (img.at(x, y).opaque)
                    img.at(x, y).c = ART_Clamp(img.at(x, y).c * (0.8f + 0.35f * ART_Rand(x / 2, y / 2, 5)));
        if (snowy) {
            // Lights on the branches.
            const Rgb lights[] = {{255, 60, 40}, {255, 220, 60}, {80, 140, 255}};
            for (int k = 0; k < 12; k++) {
                int x = (int)(cx + (ART_Rand(k, 0, 8) - 0.5f) * img.width * 0.6f),
                    y = (int)(h * (0.25f + 0.6f * ART_Rand(k, 1, 8)));
                // The bounds test must come before img.at. Spots that miss the tree are skipped,
                // so fewer than twelve lights may show.
                if (img.inside(x, y) && img.at(x, y).opaque) img.set(x, y, lights[k % 3]);
            }
            ART_FillEllipse(img, cx, h * 0.05f, 3, 3, {255, 230, 80}, 0.2f);
        }
    } else {
        // A dead, burnt tree.
        ART_Limb(img, cx, h, 3, cx, h * 0.2f, 1.5f, {70, 50, 35});
        ART_Limb(img, cx, h * 0.5f, 2, cx + 12, h * 0.3f, 0.8f, {70, 50, 35});
        ART_Limb(img, cx, h * 0.6f, 2, cx - 11, h * 0.35f, 0.8f, {70, 50, 35});
        ART_Limb(img, cx, h * 0.35f, 1.5f, cx + 7, h * 0.12f, 0.6f, {70, 50, 35});
    }
    ART_Outline(img, {10, 15, 10});
    Stand(img);
}

// A figure hanging from the ceiling or fixed on a stake: limp and dark.
void Hanging(ArtImage &img, int variant, bool stake) {
    // The variant chooses the form: a remainder of 2 on division by 3 gives three heads, anything
    // else a body, which has legs when the variant is even. So 0 has legs, 1 has none, 2 is heads
    // and 4 has legs again.
    int h = stake ? 64 : 68;
    img = ArtImage(32, h + 2);
    Rgb skin{190, 130, 100}, cloth{70, 90, 50};
    if (stake) ART_FillRect(img, 15, 10, 16, h, {110, 90, 60});
    else ART_FillRect(img, 15, 0, 16, 8, {80, 70, 60});
    // Row at which the figure starts: just below the rope, or near the top of the stake so that
    // the stake runs behind the body.
    float top = stake ? 4 : 8;
    if (variant % 3 != 2) {
        ART_FillEllipse(img, 16, top + 5, 4.5f, 5, skin, 0.6f);
        ART_Limb(img, 16, top + 12, 5, 16, top + 30, 4.5f, cloth);
        ART_Limb(img, 11, top + 14, 2, 9, top + 30, 1.6f, skin);
        ART_Limb(img, 21, top + 14, 2, 23, top + 30, 1.6f, skin);
        if (variant % 2 == 0) {
            ART_Limb(img, 14, top + 30, 2.5f, 13, top + 50, 2, cloth * 0.8f);
            ART_Limb(img, 18, top + 30, 2.5f, 19, top + 50, 2, cloth * 0.8f);
        }
        // Blood spots placed by a hash of spot number and variant, so a variant gets the same
        // spots each time it is built.
        for (int k = 0; k < 6; k++)
            img.set(12 + ART_Hash(k, variant, 3) % 9, (int)top + 14 + ART_Hash(k, variant, 4) % 20,
                    {150, 15, 10});
    } else {
        // Heads on a stake.
        for (int k = 0; k < 3; k++)
            ART_FillEllipse(img, 10 + 6 * k, top + 6 + (k % 2) * 4, 4.5f, 5, skin * (0.9f + 0.05f * k), 0.6f);
    }
    ART_Outline(img, {10, 5, 5});
    Stand(img);
}

// Paints a single candle, or with bra set a stand with three. The stand adds the column of each
// candle to the frame, so the three flames differ in shape.
void Candle(ArtImage &img, bool bra, int frame) {
    if (!bra) {
        img = ArtImage(8, 16);
        ART_FillRect(img, 2, 6, 5, 15, {230, 220, 190});
        Cylinder(img, 2, 5);
        Flame(img, 3.5f, 6, 2, 5, frame, 0);
    } else {
        img = ArtImage(28, 60);
        ART_FillRect(img, 13, 14, 14, 58, {160, 130, 60});
        ART_FillRect(img, 8, 56, 19, 59, {140, 110, 50});
        ART_FillRect(img, 3, 14, 24, 15, {160, 130, 60});
        for (int x : {4, 13, 23}) {
            ART_FillRect(img, x - 1, 8, x + 1, 13, {230, 220, 190});
            Flame(img, x + 0.5f, 8, 2, 6, frame + x, 0);
        }
    }
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

// The burning form has a taller canvas and starts ten rows lower, which makes room for the flame:
// its base is at row 15 and its height 14. The frame matters only for that flame.
void Barrel(ArtImage &img, bool burning, int frame) {
    img = ArtImage(24, burning ? 46 : 34);
    int top = burning ? 12 : 2;
    ART_FillRect(img, 2, top + 2, 21, img.height - 2, burning ? Rgb{90, 80, 70} : Rgb{60, 130, 50});
    Cylinder(img, 2, 21);
    for (int y : {top + 8, img.height - 8}) ART_FillRect(img, 2, y, 21, y + 1, {40, 40, 40});
    ART_FillEllipse(img, 12, top + 2, 10, 2.5f, burning ? Rgb{40, 20, 10} : Rgb{120, 255, 90}, 0.2f);
    if (burning) Flame(img, 12, top + 3, 9, 14, frame, 0);
    ART_Outline(img, {10, 10, 10});
    Stand(img);
}

// ---- The weapons ----

// A hand seen from behind, gripping: knuckles and fingers, the green sleeve below.
void Hand(ArtImage &img, float x, float y, float w) {
    // All measures scale with w, and x, y is the middle of the back of the hand. The sleeve is
    // painted first so that the hand covers its upper end. The ramp arguments tie the parts to the
    // green and skin ramps.
    ART_Limb(img, x, y + w * 0.6f, w * 0.85f, x + w * 0.35f, y + w * 3.2f, w * 1.05f, Rgb{50, 110, 40},
             RAMP_Green);
    ART_FillEllipse(img, x, y, w, w * 0.75f, {215, 160, 120}, 0.6f, RAMP_Skin);
    for (int k = -1; k <= 2; k++) {
        // Four lines spaced 0.42 w apart: for w = 10 they lie at -6.2, -2, 2.2 and 6.4 from x.
        float fx = x + k * w * 0.42f - w * 0.2f;
        ART_Line(img, fx, y - w * 0.45f, fx, y + w * 0.1f, 1.0f, Rgb{150, 100, 70}, RAMP_Skin);
    }
    ART_Limb(img, x - w * 0.9f, y + w * 0.2f, w * 0.28f, x - w * 0.4f, y - w * 0.55f, w * 0.22f,
             {225, 170, 130}, RAMP_Skin);
}

// A barrel in first person: a trapezoid narrowing away from the viewer, lit along one side,
// with its bore at the far end and a sight on top.
void Barrel1P(ArtImage &img, float cx, float bottom, float top, float wBottom, float wTop, Rgb c) {
    // wTop and wBottom are half widths, so the far end spans cx - wTop to cx + wTop.
    ART_Polygon(img, {cx - wTop, top, cx + wTop, top, cx + wBottom, bottom, cx - wBottom, bottom}, c);
    // Shades everything already painted in these columns, over all rows. That is why the weapons
    // paint their hands after the barrel and the receiver, and why a receiver painted first is
    // shaded again by its barrel.
    Cylinder(img, (int)(cx - wBottom), (int)(cx + wBottom));
    // The highlight, the bore and the sight follow the shading and so keep their colours.
    ART_Line(img, cx - wTop * 0.4f, top + 2, cx - wBottom * 0.4f, bottom, 1.0f, c * 1.6f);
    ART_FillEllipse(img, cx, top, wTop, wTop * 0.45f, {15, 15, 15}, 0);
    ART_FillRect(img, (int)cx - 1, (int)top - 3, (int)cx, (int)top, c * 1.2f);
}

// The body of a gun behind its barrel: a bevelled block, wider toward the viewer.
void Receiver(ArtImage &img, float cx, float top, float bottom, float wTop, float wBottom, Rgb c) {
    // Same trapezoid and shading as Barrel1P, with a bright upper edge in place of the bore and
    // sight; cx is the middle and the widths are again halves.
    ART_Polygon(img, {cx - wTop, top, cx + wTop, top, cx + wBottom, bottom, cx - wBottom, bottom}, c);
    Cylinder(img, (int)(cx - wBottom), (int)(cx + wBottom));
    ART_Line(img, cx - wTop, top, cx + wTop, top, 1.0f, c * 1.5f);
}

// Places a weapon picture in the view: centred, its bottom at row 200 (at rest the overlay is 32
// units down, and a picture row r is drawn at view row r - top + 32).
void PlaceWeapon(ArtImage &img) {
    // Needs the final canvas size. A picture 120 wide gets left = -100 and so starts at view
    // column 100, centred on 160.
    img.left = -(160 - img.width / 2);
    // With a height of 120, top is -48, and the last row, 119, is drawn at 119 + 48 + 32 = 199, so
    // the picture ends at the bottom of the view.
    img.top = img.height - 168;
}

// Places a flash picture so that its centre is at view row r (the weapon pictures end at row 200).
void PlaceFlash(ArtImage &img, int r) {
    img.left = -(160 - img.width / 2);
    // Solves the same formula for the middle row: with r = 100 and a height of 50, top is -43, and
    // row 25 is drawn at 25 + 43 + 32 = 100.
    img.top = 32 - r + img.height / 2;
}

// Seven rays, flattened to 0.7 vertically and turned by 0.4 radians per frame, with a blast over
// their middle. Later frames use a later blast stage, so the cloud gets wider and cooler. The tint
// numbers are those of Blast.
void MuzzleFlash(ArtImage &img, float cx, float cy, float r, int tint, int frame) {
    for (int k = 0; k < 7; k++) {
        float a = k * 2 * Pi / 7 + frame * 0.4f;
        ART_Line(img, cx, cy, cx + std::cos(a) * r, cy + std::sin(a) * r * 0.7f, 2.5f,
                 tint == 3   ? Rgb{150, 190, 255}
                 : tint == 2 ? Rgb{150, 255, 130}
                             : Rgb{255, 200, 60});
    }
    Blast(img, cx, cy, r * 0.75f, 0.05f + 0.15f * frame, tint, 90 + frame);
}

}  // namespace

// Finds the sprite by its four-letter code s and paints frame f, counted from 0. On a match img
// holds the new picture with its offsets set and the result is true; for an unknown code img is
// left untouched and the result is false.
bool ART_PaintWeapon(const char *s, int f, ArtImage &img) {
    if (Is(s, "PUNG")) {
        img = ArtImage(150, 90);
        // The right fist moves up by reach and inward by 0.8 of it. Frame 2 is the full punch, at
        // 86, 32 instead of 110, 62; later frames draw it partly back.
        float reach = f == 0 ? 0 : f == 1 ? 14 : f == 2 ? 30 : 22;
        Hand(img, 40, 60, 16);
        Hand(img, 110 - reach * 0.8f, 62 - reach, 18);
        PlaceWeapon(img);
        return true;
    }
    if (Is(s, "PISG") || Is(s, "PISF")) {
        img = ArtImage(80, 100);
        if (Is(s, "PISF")) {
            img = ArtImage(40, 40);
            MuzzleFlash(img, 20, 20, 18, 0, 0);
            // Centres the flash on the muzzle: the gun picture is 100 high and ends at view row
            // 200, so its barrel top at row 30 appears at 130. The other weapons derive their rows
            // the same way, so moving a muzzle means changing its flash row too.
            PlaceFlash(img, 130);
            return true;
        }
        // Smaller rows are higher, so the recoil lifts the gun by 8 and then 4 rows. The receiver
        // keeps its lower edge at row 100, which avoids a gap at the bottom of the view.
        float kick = f == 1 ? 8 : f == 2 ? 4 : 0;
        Receiver(img, 40, 56 - kick, 100, 12, 16, {55, 55, 62});
        Barrel1P(img, 40, 70 - kick, 30 - kick, 11, 7, {80, 80, 90});
        Hand(img, 40, 84 - kick, 15);
        PlaceWeapon(img);
        return true;
    }
    if (Is(s, "SHTG") || Is(s, "SHTF")) {
        if (Is(s, "SHTF")) {
            img = ArtImage(60, 50);
            MuzzleFlash(img, 30, 25, 24, 0, f);
            PlaceFlash(img, 100);
            return true;
        }
        img = ArtImage(110, 120);
        // Slides the wooden grip toward the viewer by 10, 18 and 8 rows in frames 1 to 3; the hand
        // adds the same amount and stays on it.
        float pump = f == 1 ? 10 : f == 2 ? 18 : f == 3 ? 8 : 0;
        // While pumping, the gun moves 6 columns to the right and its muzzle 6 rows down.
        float tilt = f >= 1 && f <= 3 ? 6 : 0;
        Receiver(img, 55 + tilt, 80, 120, 14, 20, {55, 55, 62});
        Barrel1P(img, 55 + tilt, 110, 20 + tilt, 12, 5, {60, 60, 68});
        ART_Polygon(img,
                    {44 + tilt, 60 + pump, 66 + tilt, 60 + pump, 70 + tilt, 88 + pump, 40 + tilt, 88 + pump},
                    {120, 80, 45});
        Hand(img, 55 + tilt, 80 + pump, 13);
        PlaceWeapon(img);
        return true;
    }
    if (Is(s, "SHT2")) {
        img = ArtImage(130, 120);
        // A: ready, B: fire, C..: open, load, close.
        float drop = (f >= 2 && f <= 7) ? 20.0f + (f == 4 || f == 5 ? 15 : 0) : 0;
        float kick = f == 1 ? 6 : 0;
        // In frames 2 to 7 drop lowers the muzzle from row 24 to 44, or to 59 in frames 4 and 5,
        // while the near end stays at row 112. The shortened barrels look tipped open.
        Receiver(img, 65, 90 + drop * 0.5f, 120, 20, 26, {110, 75, 45});
        for (int b = -1; b <= 1; b += 2)
            Barrel1P(img, 65 + b * 10, 112 - kick, 24 + drop - kick, 10, 5, {60, 60, 68});
        // The loading frames add a second hand and two shells, 20 columns to the left of their
        // barrels.
        if (f >= 4 && f <= 6) {
            for (int b = -1; b <= 1; b += 2)
                ART_FillEllipse(img, 65 + b * 10 - 20, 90, 4, 6, {200, 30, 20}, 0.5f);
            Hand(img, 40, 96, 12);
        }
        Hand(img, 75, 100 - kick, 14);
        PlaceWeapon(img);
        return true;
    }
    if (Is(s, "CHGG") || Is(s, "CHGF")) {
        if (Is(s, "CHGF")) {
            img = ArtImage(50, 44);
            MuzzleFlash(img, 25, 22, 20, 0, f);
            PlaceFlash(img, 110);
            return true;
        }
        img = ArtImage(120, 120);
        // Four barrels 8 columns apart in alternating light and dark. Adding f swaps the shades on
        // each frame, which looks like spinning even though nothing moves.
        for (int b = 0; b < 4; b++) {
            float x = 60 + (b - 1.5f) * 8;
            Barrel1P(img, x, 110, 30, 5, 3, ((b + f) % 2) ? Rgb{90, 90, 100} : Rgb{55, 55, 62});
        }
        ART_FillRect(img, 38, 70, 82, 78, {80, 80, 90});
        Receiver(img, 60, 84, 120, 22, 30, {60, 60, 68});
        Hand(img, 45, 100, 13);
        Hand(img, 78, 102, 13);
        PlaceWeapon(img);
        return true;
    }
    if (Is(s, "MISG") || Is(s, "MISF")) {
        if (Is(s, "MISF")) {
            img = ArtImage(70, 60);
            // The radius shrinks by 3 per frame, from 28 in frame 0 to 25 in frame 1.
            MuzzleFlash(img, 35, 30, 28 - f * 3, 0, f);
            PlaceFlash(img, 106);
            return true;
        }
        img = ArtImage(120, 120);
        float kick = f == 1 ? 8 : 0;
        Barrel1P(img, 60, 118, 26 - kick, 22, 14, {80, 95, 70});
        ART_FillEllipse(img, 60, 26 - kick, 11, 5, {20, 20, 20}, 0);
        Hand(img, 60, 104, 14);
        PlaceWeapon(img);
        return true;
    }
    if (Is(s, "SAWG")) {
        img = ArtImage(130, 120);
        float shake = (f % 2) * 2;
        ART_Polygon(img, {50 + shake, 20, 70 + shake, 20, 76 + shake, 80, 44 + shake, 80}, {170, 170, 180});
        for (int y = 22; y < 80; y += 4) {
            // The teeth are 4 rows apart, and f & 2 moves them by 2 rows in frames 2 and 3, half a
            // spacing, so the chain seems to run.
            img.set(43 + (int)shake + (y * 6 / 80), y + (f & 2), {240, 240, 240});
            img.set(76 + (int)shake - (y * 6 / 80), y + (f & 2), {240, 240, 240});
        }
        ART_FillRect(img, 38, 78, 92, 104, {200, 80, 30});
        Cylinder(img, 38, 92);
        Hand(img, 60, 104, 14);
        PlaceWeapon(img);
        return true;
    }
    if (Is(s, "PLSG") || Is(s, "PLSF") || Is(s, "BFGG") || Is(s, "BFGF")) {
        // One of the four names has matched by now, so the first letter tells the two weapons
        // apart and the fourth tells the flash from the gun.
        bool bfg = s[0] == 'B';
        if (s[3] == 'F') {
            img = ArtImage(60, 50);
            MuzzleFlash(img, 30, 25, bfg ? 26 : 20, bfg ? 2 : 3, f);
            PlaceFlash(img, 110);
            return true;
        }
        img = ArtImage(bfg ? 150 : 120, 120);
        float cx = img.width / 2.0f;
        Barrel1P(img, cx, 118, 30, bfg ? 34 : 20, bfg ? 22 : 10, bfg ? Rgb{80, 90, 80} : Rgb{70, 80, 110});
        ART_FillEllipse(img, cx, 30, bfg ? 14 : 6, bfg ? 6 : 3, bfg ? Rgb{120, 255, 100} : Rgb{140, 180, 255},
                        0.2f);
        // Frame 1 lights up the front of the barrel.
        if (f == 1) ART_Glow(img, cx, 40, 30, bfg ? Rgb{40, 120, 30} : Rgb{40, 60, 140}, 1);
        Hand(img, cx, 106, 14);
        PlaceWeapon(img);
        return true;
    }
    return false;
}

// Looks s up first in the table of shots, then in the chain of single codes, and near the end by
// prefix for the numbered families. The result and the handling of img on an unknown code are as
// in ART_PaintWeapon.
bool ART_PaintProp(const char *s, int f, int frames, ArtImage &img) {
    // Progress through the animation from 0 to 1, used by the fogs and the fire; a single frame
    // counts as 0 instead of dividing by zero.
    float t = frames > 1 ? (float)f / (frames - 1) : 0;
    // Projectiles and effects.
    struct Shot {
        const char *name;
        // Width of the effect in pixels, its colour by the tint numbers of Ball and Blast, and the
        // frame at which Blast takes over; with flying at 0 the first frame already explodes.
        int size, tint, flying;  // frames before the explosion
    };
    static const Shot shots[] = {
        {"BAL1", 20, 0, 2}, {"BAL2", 22, 1, 2}, {"BAL7", 24, 2, 2}, {"PLSS", 14, 3, 2}, {"PLSE", 24, 3, 0},
        {"MISL", 40, 0, 1}, {"BFS1", 36, 2, 2}, {"BFE1", 60, 2, 0}, {"BFE2", 30, 2, 0}, {"FATB", 24, 0, 2},
        {"FBXP", 40, 0, 0}, {"MANF", 24, 0, 2}, {"APLS", 16, 2, 2}, {"APBX", 26, 2, 0}, {"BEXP", 56, 0, 1},
    };
    for (const Shot &sh : shots) {
        if (!Is(s, sh.name)) continue;
        // Four spare pixels on each side leave room for the wobble of Ball and the ragged rim of
        // Blast.
        int sz = sh.size + 8;
        img = ArtImage(sz, sz);
        if (f < sh.flying) {
            // The rocket in flight replaces the square canvas with a narrow one, nose up and
            // exhaust at the bottom; its later frames explode on the large canvas.
            if (Is(s, "MISL")) {
                img = ArtImage(12, 24);
                ART_FillRect(img, 4, 4, 7, 19, {160, 160, 170});
                Cylinder(img, 4, 7);
                ART_Polygon(img, {4, 4, 8, 4, 6, 0}, {200, 40, 30});
                Flame(img, 6, 23, 3, 5, 0, 0);
            } else if (Is(s, "BEXP")) {
                // Barrel sets its own size and floor hot spot, so this case returns before Centre
                // can overwrite them.
                Barrel(img, false, 0);
                ART_Glow(img, img.width / 2.0f, img.height / 2.0f, 20, {80, 60, 0}, 1);
                return true;
            } else {
                Ball(img, sz / 2.0f, sz / 2.0f, sh.size / 2.0f, sh.tint, f);
            }
        } else {
            // Spreads the remaining frames over 0..1: with flying = 2 and frames = 5, frames 2, 3
            // and 4 give 0, 0.5 and 1. A lone explosion frame gives 0, since the divisor is held
            // at 1.
            float st = sh.flying < frames ? (float)(f - sh.flying) / std::max(1, frames - sh.flying - 1) : 1;
            Blast(img, sz / 2.0f, sz / 2.0f, sz / 2.0f, st, sh.tint, 50 + f);
        }
        Centre(img);
        // Replaces both offsets from Centre, so that the explosion stands on the floor like the
        // barrel it follows.
        if (Is(s, "BEXP")) Stand(img);
        return true;
    }
    if (Is(s, "BLUD")) {
        img = ArtImage(10, 12);
        // One drop fewer and smaller ones per frame: four in frame 0, one in frame 3.
        for (int k = 0; k < 4 - f; k++)
            ART_FillEllipse(img, 3 + k * 1.5f, 3 + k * 2.2f, 2.2f - 0.3f * f, 2.2f - 0.3f * f, {170, 10, 8},
                            0.5f);
        Centre(img);
        return true;
    }
    if (Is(s, "PUFF")) {
        img = ArtImage(16, 16);
        if (f == 0) {
            ART_FillEllipse(img, 8, 8, 3, 3, {255, 250, 200}, 0);
            ART_Glow(img, 8, 8, 6, {120, 100, 40}, 1);
        } else {
            // Smoke made of four balls that spread, rise by a row and darken with each frame.
            float r = 2.5f + f * 1.5f;
            for (int k = 0; k < 4; k++)
                ART_FillEllipse(img, 8 + std::cos(k * 1.6f) * r * 0.4f, 8 - f - std::sin(k * 1.6f) * r * 0.4f,
                                r * 0.6f, r * 0.6f, Rgb{170, 170, 165} * (1.0f - 0.15f * f), 0.5f);
        }
        Centre(img);
        return true;
    }
    if (Is(s, "TFOG") || Is(s, "IFOG")) {
        bool tele = s[0] == 'T';
        img = ArtImage(40, 60);
        // 0 at the first and last frame and 1 in the middle, so the cloud swells and then
        // collapses.
        float phase = std::sin(t * Pi);
        for (int k = 0; k < 40; k++) {
            // The random values depend on the spark number k alone, so each spark keeps its place
            // between frames, while t * 4 turns the whole cloud.
            float a = ART_Rand(k, 0, 9) * 2 * Pi + t * 4;
            float r = (tele ? 14 : 10) * (0.3f + phase * ART_Rand(k, 1, 9));
            float y = 56 - ART_Rand(k, 2, 9) * (tele ? 52 : 36) * (0.4f + 0.6f * phase);
            Rgb c = tele ? Rgb{120, 255, 120} : Rgb{140, 200, 255};
            ART_FillEllipse(img, 20 + std::cos(a) * r, y, 1.5f, 1.5f,
                            ART_Mix(c, {255, 255, 255}, ART_Rand(k, 3, 9)), 0);
        }
        ART_Glow(img, 20, 40, 20, tele ? Rgb{20, 80, 20} : Rgb{20, 40, 90}, phase);
        Stand(img);
        return true;
    }
    if (Is(s, "FIRE")) {
        img = ArtImage(40, 70);
        // The flame narrows from a half width of 18 to 11. Its height starts near 45, peaks at 60
        // when t = 0.3 and settles at 24 from t = 0.8 on.
        Flame(img, 20, 68, 14 * (1 - 0.5f * t) + 4,
              60 * (0.4f + 0.6f * std::sin(Pi * std::min(1.0f, t + 0.2f))), f, 0);
        Stand(img);
        return true;
    }
    if (Is(s, "BOSF")) {
        img = ArtImage(30, 30);
        // Turns the square by 22.5 degrees per frame; after four frames it has turned by 90 and
        // looks as it did at first, so a loop of four has no jump.
        float a = f * Pi / 8;
        std::vector<float> sq;
        for (int k = 0; k < 4; k++) {
            sq.push_back(15 + std::cos(a + k * Pi / 2) * 11);
            sq.push_back(15 + std::sin(a + k * Pi / 2) * 11);
        }
        ART_Polygon(img, sq, {150, 130, 120});
        ART_Glow(img, 15, 15, 14, {120, 40, 20}, 1);
        Centre(img);
        return true;
    }
    if (Is(s, "BBRN")) {
        img = ArtImage(100, 80);
        ART_FillEllipse(img, 50, 44, 42, 32, {220, 140, 130}, 0.6f);
        // The veins are random in k but not in f, so they stay in place and only the glow changes
        // between frames.
        for (int k = 0; k < 30; k++)
            ART_Line(img, 20 + ART_Rand(k, 0, 2) * 60, 20 + ART_Rand(k, 1, 2) * 50,
                     20 + ART_Rand(k, 2, 2) * 60, 20 + ART_Rand(k, 3, 2) * 50, 1.5f, {150, 80, 80});
        if (f) ART_Glow(img, 50, 44, 40, {120, 0, 0}, 1);
        ART_Outline(img, {30, 10, 10});
        Stand(img);
        return true;
    }
    // Items.
    if (Is(s, "ARM1")) {
        Armor(img, {60, 170, 60}, f);
        return true;
    }
    if (Is(s, "ARM2")) {
        Armor(img, {60, 90, 220}, f);
        return true;
    }
    if (Is(s, "BON1")) {
        Bottle(img, {60, 110, 255}, f);
        return true;
    }
    if (Is(s, "BON2")) {
        // A small helmet: the upper half of a shell with a rim.
        img = ArtImage(16, 12);
        for (int y = 1; y <= 8; y++)
            for (int x = 1; x <= 14; x++) {
                // Coordinates relative to the middle of the rim, scaled so that the shell is a
                // unit circle; y ends at 8, which keeps the upper half. The shade drops to the
                // right and downward, from 0.9 at the crown to 0.35 at the right end of the rim.
                float u = (x - 7.5f) / 6.5f, v = (y - 8.5f) / 7.5f;
                if (u * u + v * v <= 1)
                    img.set(x, y, Rgb{70, 160, 60} * (1.15f - 0.5f * (u + 1) * 0.5f - 0.3f * (v + 1)));
            }
        ART_FillRect(img, 0, 8, 15, 9, {50, 120, 40});
        if (f % 2) ART_Glow(img, 6, 4, 6, {80, 80, 80}, 1);
        ART_Outline(img, {10, 10, 10});
        Stand(img);
        return true;
    }
    if (Is(s, "BKEY") || Is(s, "BSKU")) {
        // The second letter separates the skull codes from the card codes, here BSKU from BKEY;
        // the other two colours work the same way.
        Key(img, {50, 80, 255}, f, s[1] == 'S');
        return true;
    }
    if (Is(s, "RKEY") || Is(s, "RSKU")) {
        Key(img, {230, 30, 30}, f, s[1] == 'S');
        return true;
    }
    if (Is(s, "YKEY") || Is(s, "YSKU")) {
        Key(img, {250, 220, 40}, f, s[1] == 'S');
        return true;
    }
    if (Is(s, "STIM")) {
        Medkit(img, false);
        return true;
    }
    if (Is(s, "MEDI")) {
        Medkit(img, true);
        return true;
    }
    if (Is(s, "SOUL")) {
        Sphere(img, {60, 110, 255}, f, true);
        return true;
    }
    if (Is(s, "PINV")) {
        Sphere(img, {60, 230, 60}, f, false);
        return true;
    }
    if (Is(s, "PINS")) {
        Sphere(img, {230, 50, 50}, f, true);
        return true;
    }
    if (Is(s, "MEGA")) {
        Sphere(img, {240, 210, 60}, f, true);
        return true;
    }
    if (Is(s, "PSTR")) {
        Crate(img, 18, 14, {30, 30, 30}, {30, 30, 30});
        // The cross goes on after Crate, which would otherwise wipe it with its new canvas.
        ART_FillRect(img, 8, 12, 12, 18, {220, 20, 20});
        ART_FillRect(img, 6, 14, 14, 16, {220, 20, 20});
        return true;
    }
    if (Is(s, "SUIT")) {
        img = ArtImage(24, 52);
        ART_FillEllipse(img, 12, 7, 6, 6, {90, 200, 90}, 0.6f);
        ART_FillEllipse(img, 12, 7, 4, 3, {170, 230, 255}, 0.3f);
        ART_Limb(img, 12, 16, 7, 12, 32, 6, {80, 180, 70});
        ART_Limb(img, 6, 17, 2.5f, 4, 32, 2, {80, 180, 70});
        ART_Limb(img, 18, 17, 2.5f, 20, 32, 2, {80, 180, 70});
        ART_Limb(img, 9, 34, 3, 9, 50, 2.5f, {70, 160, 60});
        ART_Limb(img, 15, 34, 3, 15, 50, 2.5f, {70, 160, 60});
        ART_Outline(img, {10, 20, 10});
        Stand(img);
        return true;
    }
    if (Is(s, "PMAP")) {
        img = ArtImage(24, 22);
        ART_FillRect(img, 2, 2, 21, 19, {40, 60, 40});
        ART_Bevel(img, 2, 2, 21, 19, {150, 150, 150}, {50, 50, 50});
        // The frame is part of the random input, so the lines on the screen change from frame to
        // frame.
        for (int k = 0; k < 6; k++)
            ART_Line(img, 4 + ART_Rand(k, 0, f) * 15, 4 + ART_Rand(k, 1, f) * 13, 4 + ART_Rand(k, 2, f) * 15,
                     4 + ART_Rand(k, 3, f) * 13, 1, {100, 255, 100});
        Stand(img);
        return true;
    }
    if (Is(s, "PVIS")) {
        img = ArtImage(24, 12);
        ART_FillRect(img, 2, 4, 21, 6, {40, 40, 40});
        ART_FillEllipse(img, 7, 6, 4, 4, {60, 200, 60}, 0.4f);
        ART_FillEllipse(img, 17, 6, 4, 4, {60, 200, 60}, 0.4f);
        if (f) ART_Glow(img, 12, 6, 10, {40, 100, 40}, 1);
        ART_Outline(img, {10, 10, 10});
        Stand(img);
        return true;
    }
    if (Is(s, "CLIP")) {
        Crate(img, 6, 12, {90, 90, 60}, {200, 170, 60});
        return true;
    }
    if (Is(s, "AMMO")) {
        Crate(img, 24, 12, {90, 100, 60}, {200, 170, 60});
        return true;
    }
    if (Is(s, "ROCK")) {
        img = ArtImage(10, 28);
        ART_FillRect(img, 3, 6, 6, 26, {150, 150, 160});
        Cylinder(img, 3, 6);
        ART_Polygon(img, {3, 6, 7, 6, 5, 1}, {200, 40, 30});
        ART_Outline(img, {10, 10, 10});
        Stand(img);
        return true;
    }
    if (Is(s, "BROK")) {
        Crate(img, 30, 14, {110, 80, 50}, {200, 40, 30});
        return true;
    }
    if (Is(s, "CELL")) {
        Crate(img, 12, 8, {50, 120, 80}, {140, 255, 190});
        return true;
    }
    if (Is(s, "CELP")) {
        Crate(img, 22, 16, {50, 120, 80}, {140, 255, 190});
        return true;
    }
    if (Is(s, "SHEL")) {
        img = ArtImage(16, 12);
        // Four shells side by side, each three columns wide with a gap of one, red above and brass
        // below.
        for (int k = 0; k < 4; k++) {
            ART_FillRect(img, 1 + 4 * k, 2, 3 + 4 * k, 8, {200, 30, 20});
            ART_FillRect(img, 1 + 4 * k, 8, 3 + 4 * k, 10, {220, 180, 60});
        }
        ART_Outline(img, {10, 10, 10});
        Stand(img);
        return true;
    }
    if (Is(s, "SBOX")) {
        Crate(img, 28, 12, {140, 40, 30}, {220, 180, 60});
        return true;
    }
    if (Is(s, "BPAK")) {
        img = ArtImage(22, 24);
        ART_FillEllipse(img, 11, 13, 9, 10, {120, 100, 60}, 0.6f);
        ART_FillRect(img, 5, 6, 16, 9, {90, 75, 45});
        ART_FillRect(img, 7, 14, 14, 19, {100, 85, 50});
        ART_Outline(img, {10, 10, 10});
        Stand(img);
        return true;
    }
    if (Is(s, "BFUG")) {
        FloorGun(img, 56, {70, 90, 70}, {120, 255, 100}, 1);
        return true;
    }
    if (Is(s, "MGUN")) {
        FloorGun(img, 54, {80, 80, 90}, {60, 60, 60}, 2);
        return true;
    }
    if (Is(s, "CSAW")) {
        FloorGun(img, 56, {200, 80, 30}, {170, 170, 180}, 1);
        return true;
    }
    if (Is(s, "LAUN")) {
        FloorGun(img, 60, {80, 95, 70}, {60, 60, 60}, 1);
        return true;
    }
    if (Is(s, "PLAS")) {
        FloorGun(img, 54, {70, 80, 110}, {140, 180, 255}, 1);
        return true;
    }
    if (Is(s, "SHOT")) {
        FloorGun(img, 60, {70, 70, 78}, {120, 80, 45}, 1);
        return true;
    }
    if (Is(s, "SGN2")) {
        FloorGun(img, 56, {70, 70, 78}, {120, 80, 45}, 2);
        return true;
    }
    // Decorations.
    if (Is(s, "COLU")) {
        TechLamp(img, 1, 0);
        return true;
    }
    if (Is(s, "TLMP")) {
        TechLamp(img, 1, f);
        return true;
    }
    if (Is(s, "TLP2")) {
        TechLamp(img, 0, f);
        return true;
    }
    if (Is(s, "SMT2") || Is(s, "SMIT")) {
        img = ArtImage(30, 48);
        ART_Polygon(img, {15, 2, 26, 46, 4, 46}, Is(s, "SMIT") ? Rgb{120, 90, 60} : Rgb{120, 120, 115});
        Cylinder(img, 4, 26);
        ART_Outline(img, {10, 10, 10});
        Stand(img);
        return true;
    }
    if (Is(s, "COL1")) {
        Pillar(img, 16, 52, {60, 150, 70}, 0);
        return true;
    }
    if (Is(s, "COL2")) {
        Pillar(img, 16, 36, {60, 150, 70}, 0);
        return true;
    }
    if (Is(s, "COL3")) {
        Pillar(img, 16, 52, {170, 50, 40}, 0);
        return true;
    }
    if (Is(s, "COL4")) {
        Pillar(img, 16, 36, {170, 50, 40}, 0);
        return true;
    }
    if (Is(s, "COL6")) {
        Pillar(img, 16, 40, {170, 50, 40}, 1);
        return true;
    }
    if (Is(s, "COL5")) {
        Pillar(img, 16, 40, {60, 150, 70}, 0);
        // The heart grows by one pixel of radius per frame. It is painted over the finished
        // pillar, whose canvas and hot spot stay valid because the size does not change.
        ART_FillEllipse(img, 12, 20, 4 + f, 4 + f, {200, 20, 30}, 0.5f);
        return true;
    }
    if (Is(s, "ELEC")) {
        Pillar(img, 20, 100, {120, 120, 135}, 0);
        // The bands follow the shading and outline of Pillar, so they keep an even, bright colour;
        // they repeat every 12 rows from row 10 to row 94.
        for (int y = 10; y < 100; y += 12) ART_FillRect(img, 10, y, 17, y + 2, {120, 200, 255});
        return true;
    }
    if (Is(s, "CAND")) {
        Candle(img, false, 0);
        return true;
    }
    if (Is(s, "CBRA")) {
        Candle(img, true, 0);
        return true;
    }
    if (Is(s, "TRE1")) {
        Tree(img, false, false);
        return true;
    }
    if (Is(s, "TRE2")) {
        Tree(img, true, false);
        return true;
    }
    if (Is(s, "TBLU")) {
        Torch(img, 1, 1, f);
        return true;
    }
    if (Is(s, "TGRN")) {
        Torch(img, 1, 2, f);
        return true;
    }
    if (Is(s, "TRED")) {
        Torch(img, 1, 0, f);
        return true;
    }
    if (Is(s, "SMBT")) {
        Torch(img, 0, 1, f);
        return true;
    }
    if (Is(s, "SMGT")) {
        Torch(img, 0, 2, f);
        return true;
    }
    if (Is(s, "SMRT")) {
        Torch(img, 0, 0, f);
        return true;
    }
    if (Is(s, "CEYE")) {
        img = ArtImage(20, 56);
        ART_FillRect(img, 9, 18, 10, 54, {100, 80, 60});
        ART_FillEllipse(img, 10, 10, 8, 8, {230, 230, 220}, 0.6f);
        // The pupil looks left, ahead and right in frames 0, 1 and 2, at columns 8, 10 and 12.
        ART_FillEllipse(img, 10 + (f - 1) * 2, 10, 3.5f, 3.5f, {200, 30, 30}, 0.3f);
        ART_Outline(img, {10, 10, 10});
        Stand(img);
        return true;
    }
    if (Is(s, "FSKU")) {
        img = ArtImage(30, 56);
        // The flame is painted first so that the skull covers its base.
        Flame(img, 15, 24, 10, 22, f, 0);
        ART_FillEllipse(img, 15, 30, 9, 8, {220, 215, 200}, 0.6f);
        img.set(12, 30, {20, 0, 0});
        img.set(18, 30, {20, 0, 0});
        Stand(img);
        return true;
    }
    if (Is(s, "BAR1")) {
        Barrel(img, false, f);
        return true;
    }
    if (Is(s, "FCAN")) {
        Barrel(img, true, f);
        return true;
    }
    // The fourth character is taken as a digit that selects the variant of Hanging, so the code
    // must have at least four characters.
    if (!strncmp(s, "GOR", 3)) {
        Hanging(img, s[3] - '0' + f, false);
        return true;
    }
    if (!strncmp(s, "HDB", 3)) {
        Hanging(img, s[3] - '0', false);
        return true;
    }
    if (!strncmp(s, "POL", 3)) {
        Hanging(img, s[3] - '0' + f, true);
        return true;
    }
    if (Is(s, "POB1") || Is(s, "POB2") || Is(s, "BRS1")) {
        img = ArtImage(40, 12);
        ART_FillEllipse(img, 20, 6, Is(s, "POB2") ? 10 : 18, 4, {130, 10, 8}, 0.4f);
        if (Is(s, "BRS1")) ART_FillEllipse(img, 20, 4, 5, 3, {200, 130, 120}, 0.5f);
        Stand(img);
        return true;
    }
    if (!strncmp(s, "GIB", 3)) {
        img = ArtImage(16, 10);
        int k = s[3] - '0';
        // The digit sets the size and the colour: 5 gives radii 4 and 3.5 in dark red, since 5 % 4
        // and 5 % 2 are both 1. Even digits are pale.
        ART_FillEllipse(img, 8, 6, 3.0f + k % 4, 2.5f + k % 2, k % 2 ? Rgb{170, 20, 15} : Rgb{200, 140, 120},
                        0.6f);
        ART_Outline(img, {30, 5, 5});
        Stand(img);
        return true;
    }
    if (Is(s, "UNKN")) {
        // A question mark drawn as text, standing on the floor like an item.
        img = ART_TextPicture(
            "?", ArtTextStyle{3, {255, 80, 200}, {160, 20, 120}, {20, 0, 20}, true, true, 1, -1, true});
        Stand(img);
        return true;
    }
    if (Is(s, "TLGL")) {
        img = ArtImage(20, 20);
        ART_FillEllipse(img, 10, 10, 5 + f * 0.6f, 5 + f * 0.6f, {255, 250, 220}, 0.2f);
        ART_Glow(img, 10, 10, 9, {120, 110, 60}, 1);
        Centre(img);
        return true;
    }
    return false;
}

// Appends two finished lumps to out. Their names are a sprite code, the frame letter A and
// rotation 0, using codes that ART_PaintProp would paint as a staked and a hanging figure.
void ART_BuildHolidaySprites(std::vector<ArtLump> &out) {
    // The two snow makers: a lit, snowy pine on the floor and a hanging wreath with bells.
    ArtImage tree;
    Tree(tree, true, true);
    out.push_back({"POL2A0", ART_PatchOf(tree)});
    ArtImage wreath(32, 54);
    ART_FillRect(wreath, 15, 0, 16, 20, {200, 30, 30});
    // Balls of radius 4 on a circle of radius 10. Their centres are about 2.6 pixels apart, so
    // they merge into a closed ring, and random brightness keeps it from looking flat.
    for (int k = 0; k < 24; k++) {
        float a = k * 2 * Pi / 24;
        ART_FillEllipse(wreath, 16 + std::cos(a) * 10, 34 + std::sin(a) * 10, 4, 4,
                        Rgb{40, 120, 50} * (0.8f + 0.4f * ART_Rand(k, 0, 4)), 0.5f);
    }
    // Six berries on the same circle, painted after the leaves so that they lie on top.
    for (int k = 0; k < 6; k++) {
        float a = k * 2 * Pi / 6 + 0.3f;
        ART_FillEllipse(wreath, 16 + std::cos(a) * 10, 34 + std::sin(a) * 10, 1.8f, 1.8f, {230, 30, 30},
                        0.3f);
    }
    ART_FillEllipse(wreath, 12, 47, 3, 3, {240, 200, 60}, 0.6f);
    ART_FillEllipse(wreath, 20, 47, 3, 3, {240, 200, 60}, 0.6f);
    ART_Polygon(wreath, {10, 22, 16, 26, 22, 22, 16, 30}, {220, 30, 30});
    // Comes after the bells and the bow, so that the outline follows the complete shape; the
    // offsets are set before the picture is converted to a patch.
    ART_Outline(wreath, {10, 20, 10});
    Stand(wreath);
    out.push_back({"GOR5A0", ART_PatchOf(wreath)});
}
