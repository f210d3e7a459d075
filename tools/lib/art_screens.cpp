// art_screens: the pictures around the play view: status bar and faces, fonts, menus, intermission, pages, finale.
#include "art_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "art_font.h"

namespace {

// Converts the picture at once and appends it, so pixels and the left/top offsets must be final
// before this call. The builders below add their lumps through here, and the lumps end up in call
// order.
void Add(std::vector<ArtLump> &out, const std::string &name, const ArtImage &img, float dither = 0) {
    out.push_back({name, ART_PatchOf(img, dither)});
}

// The format must hold exactly one int conversion. The buffer leaves room for 15 characters and
// snprintf cuts off anything longer, which is ample for the short lump names built here.
std::string Num(const char *fmt, int n) {
    char buf[16];
    snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

// ---- Common styles ----

ArtTextStyle RedTitle(int scale = 2) {
    ArtTextStyle st;
    st.scale = scale;
    st.top = {255, 170, 120};
    st.bottom = {170, 20, 10};
    st.outline = {30, 0, 0};
    st.bevel = true;
    return st;
}

ArtTextStyle GoldTitle(int scale = 2) {
    ArtTextStyle st;
    st.scale = scale;
    st.top = {255, 250, 170};
    st.bottom = {220, 110, 10};
    st.outline = {40, 15, 0};
    st.bevel = true;
    return st;
}

// The one colour given sets the whole style: the lower end of the letters is the same colour at 80
// percent. A soft shadow replaces the border, which suits text at normal size.
ArtTextStyle PlainText(Rgb c) {
    ArtTextStyle st;
    st.top = c;
    st.bottom = c * 0.8f;
    st.border = false;
    st.shadow = true;
    st.outline = {0, 0, 0};
    return st;
}

// A brushed-metal panel with bevelled edges.
void Panel(ArtImage &img, int x0, int y0, int x1, int y1, Rgb base, uint32_t seed, int bevel = 2) {
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            // Sampling x / 3 but y / 9 stretches the noise to three times its width in height,
            // which gives the upright brushed streaks. Noise from 0 to 1 scales the base colour by
            // 0.85 to 1.10.
            float n = ART_Fractal(x / 3.0f, y / 9.0f, seed, 3);
            img.set(x, y, base * (0.85f + 0.25f * n));
        }
    // The bevel has to follow the fill, which covers the edge pixels too and would paint over it.
    // Corners are inclusive: a 320 pixel wide bar is passed as 0 to 319.
    ART_Bevel(img, x0, y0, x1, y1, base * 1.45f, base * 0.45f, bevel);
}

// The same bevel call as in Panel, but with the dark colour given first and the bright one second.
// Swapping the two edges is what makes the area look sunk in rather than raised.
void Recess(ArtImage &img, int x0, int y0, int x1, int y1, Rgb base) {
    ART_FillRect(img, x0, y0, x1, y1, base);
    ART_Bevel(img, x0, y0, x1, y1, base * 0.4f, base * 2.2f, 1);
}

// A 320 x 200 backdrop: a gradient sky, ridges and a glow on the horizon.
void Landscape(ArtImage &img, Rgb top, Rgb horizon, Rgb ground, uint32_t seed) {
    // Works from the image's own size, so it also fills the 640 pixel wide picture in Panorama.
    // Each pixel gets a sky colour first; the ridges then cover the lower part.
    int w = img.width, h = img.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float t = (float)y / h;
            // The sky reaches the pure horizon colour at t = 0.7, which is row 140 of 200. Below
            // row 150 the nearest ridge hides it.
            Rgb c = ART_Mix(top, horizon, std::pow(t / 0.7f, 1.5f));
            // Clouds appear only where the noise exceeds 0.55, and their weight stops growing at
            // 0.6, reached at noise 0.79. The factor 1 - t thins them out towards the horizon.
            float cl = ART_Fractal(x / 40.0f, y / 12.0f, seed, 5);
            c = ART_Mix(c, horizon * 0.6f, std::clamp((cl - 0.55f) * 2.5f, 0.0f, 0.6f) * (1 - t));
            img.set(x, y, c);
        }
    // Ridges go from far to near, each filled down to the bottom edge, so a nearer one covers the
    // foot of the one behind. Reversing the order would hide the near ridges' outlines behind the
    // far ones.
    for (int layer = 0; layer < 3; layer++)
        for (int x = 0; x < w; x++) {
            // The divisor shrinks from 60 to 45 to 30, so nearer ridges have narrower bumps. Each
            // layer also reads its own noise row and seed, which keeps the three outlines from
            // following each other.
            float n = ART_Fractal(x / (60.0f - layer * 15), layer * 5.0f, seed + 10 + layer, 5);
            // For a height of 200 the base lines lie at rows 110, 130 and 150, and noise of 1
            // lifts the outline by 50, 40 and 30 rows. Far ridges therefore start higher and rise
            // more.
            int ridge = (int)(h * (0.55f + 0.1f * layer) - n * h * (0.25f - 0.05f * layer));
            // Only the start row is clamped to the picture. The shading below still measures from
            // the unclamped ridge line.
            for (int y = std::max(0, ridge); y < h; y++) {
                float d = (float)(y - ridge) / h;
                // The ground colour weighs 0.4, 0.7 and 1.0 from far to near, so distant ridges
                // take on the horizon's haze and the nearest has none. Each ridge also darkens
                // with depth below its top.
                Rgb c = ART_Mix(horizon * 0.45f, ground, 0.4f + 0.3f * layer) * (1.0f - d * 0.8f);
                img.set(x, y, c);
            }
        }
}

// A stronghold on the skyline: towers with lit windows.
void Fortress(ArtImage &img, int cx, int base, uint32_t seed) {
    Rgb dark{18, 12, 14};
    // Seven towers stand 22 pixels apart around cx. Size and windows depend only on the seed and
    // position, so the same arguments give the same stronghold on each build.
    for (int t = -3; t <= 3; t++) {
        int tw = 14 + (int)(ART_Rand(t, 0, seed) * 10);
        // With a random value from 0 up to 1, the middle tower is 70 to 119 high, because it gets
        // 30 extra, while the outermost ones lose 24 and end up 16 to 65 high.
        int th = 40 + (int)(ART_Rand(t, 1, seed) * 50) - std::abs(t) * 8 + (t == 0 ? 30 : 0);
        int x0 = cx + t * 22 - tw / 2;
        ART_FillRect(img, x0, base - th, x0 + tw, base, dark);
        // Repaints the tower's own last column, so it has to come after the body.
        ART_FillRect(img, x0 + tw, base - th, x0 + tw, base, Rgb{90, 45, 35});  // lit by the glow behind
        // Battlements.
        for (int k = 0; k < tw; k += 4) ART_FillRect(img, x0 + k, base - th - 3, x0 + k + 1, base - th, dark);
        // Windows.
        for (int wy = base - th + 8; wy < base - 8; wy += 9)
            for (int wx = x0 + 3; wx < x0 + tw - 3; wx += 5)
                if (ART_Rand(wx, wy, seed + 3) < 0.35f) {
                    // Whether a window is lit and which colour it has come from two different
                    // seeds, seed + 3 and seed + 4. With one shared value, the test for being lit
                    // (below 0.35) would leave only the first colour.
                    Rgb glow = ART_Rand(wx, wy, seed + 4) < 0.5f ? Rgb{255, 180, 60} : Rgb{255, 90, 30};
                    ART_FillRect(img, wx, wy, wx + 1, wy + 2, glow);
                }
    }
    // Drawn last, this slab joins the towers into one wall and covers windows that reach below
    // base - 12. Its 80 pixels to each side take in the outer towers, whose centres lie 66 from
    // cx.
    ART_FillRect(img, cx - 80, base - 12, cx + 80, base + 30, dark);
}

// ---- Status bar ----

ArtImage Digit(int d, bool percent, bool minus) {
    // The minus sign wins over percent, and both ignore d. The cell is 14 x 16 whatever the
    // character's width, so digits side by side keep an even spacing.
    ArtImage img(14, 16);
    ArtTextStyle st = RedTitle(2);
    std::string s = minus ? "-" : percent ? "%" : std::string(1, (char)('0' + d));
    int w = ART_TextWidth(s, st);
    ART_DrawText(img, (14 - w) / 2 + 1, 0, s, st);
    return img;
}

// The 3 x 5 digits of the small numbers.
const unsigned char SmallDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// d must be 0 to 9, since it indexes the table directly. The picture is one pixel larger each way
// than the 3 x 5 digit to leave room for the shadow.
ArtImage SmallDigit(int d, Rgb c) {
    ArtImage img(4, 6);
    for (int r = 0; r < 5; r++)
        for (int b = 0; b < 3; b++)
            if ((SmallDigits[d][r] >> (2 - b)) & 1) {
                // The shadow falls one pixel right and down, on a spot the loops have yet to
                // visit. If the digit has a pixel there too, it is painted later and replaces the
                // shadow, so shadows never eat into the shape.
                img.set(b + 1, r + 1, {0, 0, 0});
                // Each row is 8 percent darker than the one above, so the last has 68 percent of
                // the colour.
                img.set(b, r, c * (1.0f - 0.08f * r));
            }
    return img;
}

// n % 3 picks blue, yellow or red, and n below 3 a card, otherwise a skull. For example, 4 gives a
// yellow skull key, matching the yellow card at 1.
ArtImage KeyIcon(int n) {
    ArtImage img(8, 7);
    Rgb c = n % 3 == 0 ? Rgb{60, 90, 255} : n % 3 == 1 ? Rgb{250, 220, 40} : Rgb{230, 40, 30};
    if (n < 3) {
        ART_FillRect(img, 0, 1, 7, 5, c * 0.8f);
        ART_Bevel(img, 0, 1, 7, 5, c * 1.3f, c * 0.4f);
        img.set(2, 3, {20, 20, 20});
        img.set(3, 3, {20, 20, 20});
    } else {
        // Skull key: a small skull in the key's colour.
        ART_FillEllipse(img, 4, 3, 3.6f, 3.2f, ART_Mix(c, {255, 255, 255}, 0.3f), 0.5f);
        img.set(2, 3, {0, 0, 0});
        img.set(5, 3, {0, 0, 0});
        img.set(3, 5, {0, 0, 0});
        img.set(4, 5, {0, 0, 0});
        img.set(3, 6, c);
        img.set(4, 6, c);
    }
    return img;
}

// The player's face: pain 0..4; kind: 0 straight, 1 turned right, 2 turned left, 3 ouch, 4 evil grin,
// 5 rampage, 6 god, 7 dead; look -1, 0, 1 for the straight faces.
ArtImage Face(int pain, int kind, int look) {
    // Parts are painted from back to front: neck, head, helmet, eyes, nose, mouth, wounds. The
    // picture size is the same for each expression, so swapping faces does not make the head jump.
    ArtImage img(24, 29);
    float turn = kind == 1 ? 2.5f : kind == 2 ? -2.5f : 0;
    // A turned head moves by only 40 percent of the turn, while the eyes below move by the full
    // turn on top of that. For kind 1, cx is 13 and the eyes centre on 15.5, which makes the face
    // seem to rotate instead of slide.
    float cx = 12 + turn * 0.4f;
    // Pain 4 goes four fifths of the way to the darker skin. A dead face drops this and uses grey.
    Rgb skin = ART_Mix(Rgb{230, 170, 125}, Rgb{170, 110, 80}, pain / 5.0f);
    if (kind == 7) skin = {150, 140, 130};
    // Neck, head and helmet.
    ART_FillRect(img, 8, 23, 15, 28, skin * 0.7f, RAMP_Skin);
    ART_FillEllipse(img, cx, 14, 9, 12, skin, 0.55f, RAMP_Skin);
    Rgb helmet{60, 120, 50};
    for (int y = 1; y < 9; y++)
        for (int x = 2; x < 22; x++) {
            // Pixel centres are tested against an ellipse around row 9, cut off at row 8, so only
            // its upper dome becomes the helmet. The term with u brightens the left side, up to
            // 0.2 at the rim.
            float u = (x + 0.5f - cx) / 9.5f, v = (y + 0.5f - 9) / 8.0f;
            if (u * u + v * v < 1 && y < 8)
                img.set(x, y, helmet * (1.1f - 0.06f * y + 0.2f * (u < 0 ? -u : 0)));
        }
    ART_FillRect(img, 3, 7, 20, 8, helmet * 0.7f);
    // Eyes.
    float ex = cx + turn + look * 1.2f;
    // Draws one eye with its brow around column x. It is called once per eye and tells left from
    // right by comparing x with cx.
    auto eye = [&](float x) {
        if (kind == 7) {
            // Five dark pixels form a small cross in place of the eye; the early return leaves out
            // the brow as well.
            img.set((int)x - 1, 12, {30, 0, 0});
            img.set((int)x + 1, 12, {30, 0, 0});
            img.set((int)x, 13, {30, 0, 0});
            img.set((int)x - 1, 14, {30, 0, 0});
            img.set((int)x + 1, 14, {30, 0, 0});
            return;
        }
        Rgb white = kind == 6 ? Rgb{255, 230, 60} : Rgb{240, 240, 240};
        ART_FillRect(img, (int)x - 1, 12, (int)x + 1, 13, white);
        // The pupil moves at most one pixel, so it stays within the three-pixel white. A straight
        // face follows look and a turned one its direction; the god face has no pupils at all.
        if (kind != 6)
            img.set((int)x + (look > 0 || kind == 1 ? 1 : look < 0 || kind == 2 ? -1 : 0), 13, {40, 60, 140});
        // Brows: raised for ouch, angry for rampage and grin.
        int by = kind == 3 ? 9 : 10;
        for (int k = -2; k <= 2; k++) {
            // For the angry faces the half of each brow nearer the nose drops by one pixel: k > 0
            // on the left eye, k < 0 on the right. The two together form a V.
            int yy = by + ((kind == 5 || kind == 4) ? (x < cx ? (k > 0 ? 1 : 0) : (k < 0 ? 1 : 0)) : 0);
            img.set((int)x + k, yy, skin * 0.35f);
        }
    };
    eye(ex - 4);
    eye(ex + 4);
    // Nose and mouth.
    img.set((int)(cx + turn * 0.6f), 16, skin * 0.6f);
    img.set((int)(cx + turn * 0.6f), 17, skin * 0.55f);
    int mx = (int)(cx + turn * 0.5f);
    if (kind == 3) {
        ART_FillEllipse(img, mx, 21, 2.5f, 2.5f, {60, 0, 0}, 0);
    } else if (kind == 4) {
        ART_FillRect(img, mx - 4, 20, mx + 4, 21, {240, 240, 230});
        img.set(mx - 5, 19, skin * 0.4f);
        img.set(mx + 5, 19, skin * 0.4f);
        // Darker pixels in every second column of the lower row divide the white strip into teeth.
        for (int k = -4; k <= 4; k += 2) img.set(mx + k, 21, {120, 110, 100});
    } else if (kind == 5) {
        ART_FillRect(img, mx - 3, 20, mx + 3, 21, {70, 10, 10});
        ART_FillRect(img, mx - 3, 20, mx + 3, 20, {230, 230, 220});
    } else if (kind == 7) {
        ART_FillRect(img, mx - 3, 21, mx + 3, 21, {40, 0, 0});
    } else {
        // Up to pain 2 the mouth corners sit in row 20, above the line in row 21, as a slight
        // smile. From pain 3 they drop into row 21 and the mouth goes flat.
        int droop = pain >= 3 ? 1 : 0;
        ART_FillRect(img, mx - 3, 21, mx + 3, 21, skin * 0.45f);
        img.set(mx - 3, 21 - (1 - droop), skin * 0.45f);
        img.set(mx + 3, 21 - (1 - droop), skin * 0.45f);
    }
    // Wounds grow with the pain level.
    for (int k = 0; k < pain * 4 + (kind == 7 ? 10 : 0); k++) {
        // The hash takes the pain level as well as k, so each level has its own scatter of spots
        // instead of adding to the previous one's. Pain 4 on a dead face gives 4 * 4 + 10 = 26
        // tries; some may land on the same pixel.
        int x = 4 + ART_Hash(k, pain, 77) % 16, y = 9 + ART_Hash(k, pain, 78) % 14;
        // Spots outside the drawn head are dropped; otherwise blood would float beside the face
        // and get an outline of its own.
        if (img.at(x, y).opaque) img.set(x, y, Rgb{170, 20, 15} * (0.7f + 0.4f * ART_Rand(k, 0, 79)));
    }
    if (kind == 6) ART_Glow(img, cx, 13, 12, {80, 70, 0}, 1.0f);
    // Comes after everything that can change the silhouette, so the dark rim follows the finished
    // shape.
    ART_Outline(img, {20, 10, 5});
    // A patch is drawn at its position minus these offsets, so negative values move the face 5
    // pixels right and 2 down.
    img.left = -5;
    img.top = -2;
    return img;
}

ArtImage FaceBackground() {
    ArtImage img(34, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 34; x++) {
            float n = ART_Fractal(x / 4.0f, y / 4.0f, 88, 3);
            // The last term fades from 0.25 at the top to almost nothing at the bottom, so the
            // backdrop gets darker downwards beneath the noise.
            img.set(x, y, Rgb{70, 180, 60} * (0.35f + 0.35f * n + 0.25f * (1 - y / 32.0f)), RAMP_Green);
        }
    return img;
}

void StatusBarPicture(ArtImage &bar) {
    Rgb metal{95, 90, 85};
    // The whole bar is covered first; the section panels then leave single columns of this metal
    // showing between them as dividers.
    Panel(bar, 0, 0, 319, 31, metal, 5, 1);
    // Section i covers the columns strictly between seps[i] and seps[i + 1]: the first runs from 1
    // to 47. The loop's limit of 8 is the length of this array, so the two must change together.
    const int seps[] = {0, 48, 104, 143, 178, 236, 249, 319};
    for (int i = 0; i + 1 < 8; i++) {
        if (i == 2 || i == 3) continue;  // the arms panel and the face have pictures of their own
        Panel(bar, seps[i] + 1, 1, seps[i + 1] - 1, 30, metal, 6 + i, 2);
    }
    ArtTextStyle label = PlainText({225, 215, 190});
    label.ramp = -1;
    // Centres a label between two columns: a text 20 wide between 0 and 48 starts at (48 - 20) / 2
    // = 14. Row 23 lies just below the recesses, which end at row 21, and ArmsPanel uses the same
    // row for its own label.
    auto centred = [&](int x0, int x1, const char *t) {
        int w = ART_TextWidth(t, label);
        ART_DrawText(bar, (x0 + x1 - w) / 2, 23, t, label);
    };
    Recess(bar, 4, 2, 45, 21, {30, 25, 22});
    Recess(bar, 50, 2, 101, 21, {30, 25, 22});
    Recess(bar, 180, 2, 233, 21, {30, 25, 22});
    centred(0, 48, "AMMO");
    centred(48, 104, "HEALTH");
    centred(178, 236, "ARMOR");
    // Key boxes.
    for (int k = 0; k < 3; k++) Recess(bar, 238, 2 + 10 * k, 247, 10 + 10 * k, {25, 22, 20});
    // Ammunition table: an icon per type, then current / maximum (bullets, shells, cells, rockets).
    const int rows[] = {5, 11, 23, 17};
    // The index follows the order of ammunition types, not the order on screen. Cells (i = 2) go
    // to row 23 and rockets (i = 3) to row 17, so rockets appear above cells.
    for (int i = 0; i < 4; i++) {
        int y = rows[i];
        // Each well is 7 rows high but the lines are 6 apart, so neighbours share one edge row.
        // The icon is drawn after its well, clear of that shared row.
        Recess(bar, 251, y - 1, 317, y + 5, {30, 25, 22});
        switch (i) {
        case 0:
            for (int k = 0; k < 4; k++) ART_FillRect(bar, 254 + 4 * k, y, 255 + 4 * k, y + 4, {230, 190, 60});
            break;
        case 1:
            for (int k = 0; k < 3; k++) {
                ART_FillRect(bar, 254 + 5 * k, y, 256 + 5 * k, y + 3, {200, 40, 30});
                ART_FillRect(bar, 254 + 5 * k, y + 4, 256 + 5 * k, y + 4, {220, 180, 60});
            }
            break;
        case 2:
            ART_FillRect(bar, 254, y, 268, y + 4, {60, 200, 120});
            ART_FillRect(bar, 256, y + 1, 266, y + 3, {150, 255, 200});
            break;
        default:
            ART_FillRect(bar, 256, y + 1, 268, y + 3, {150, 150, 150});
            ART_FillRect(bar, 253, y + 1, 255, y + 3, {220, 60, 30});
            break;
        }
        // Four pixels running down to the left make the slash between the current and the maximum
        // amount.
        for (int k = 0; k < 4; k++) bar.set(297 - k, y + k, {200, 190, 160});
    }
}

ArtImage ArmsPanel() {
    ArtImage img(40, 32);
    Panel(img, 0, 0, 39, 31, {95, 90, 85}, 12, 2);
    // Six wells in two rows of three: n = 4 gives x = 19, y = 14. They are left empty here; the
    // digits are separate lumps.
    for (int n = 0; n < 6; n++) {
        int x = 7 + (n % 3) * 12, y = 4 + (n / 3) * 10;
        Recess(img, x - 2, y - 2, x + 5, y + 7, {30, 25, 22});
    }
    ArtTextStyle label = PlainText({225, 215, 190});
    ART_DrawText(img, (40 - ART_TextWidth("ARMS", label)) / 2, 23, "ARMS", label);
    return img;
}

// ---- Pages ----

ArtImage TitlePage(bool holiday) {
    ArtImage img(320, 200);
    if (holiday) Landscape(img, {20, 30, 70}, {170, 180, 220}, {230, 235, 250}, 301);
    else Landscape(img, {25, 5, 10}, {230, 90, 30}, {40, 20, 15}, 300);
    // Both versions use the same seed, so the stronghold is identical. It must be drawn before the
    // snow, which covers its base from row 150 down.
    Fortress(img, 160, 150, 7);
    if (holiday) {
        // Snow on the ground and in the air.
        for (int y = 150; y < 200; y++)
            for (int x = 0; x < 320; x++)
                img.set(x, y, Rgb{225, 232, 245} * (0.85f + 0.15f * ART_Fractal(x / 9.0f, y / 4.0f, 5, 3)));
        // Positions come from a hash of k with fixed keys, so the snowfall is the same on each
        // build. Every third flake is two pixels wide.
        for (int k = 0; k < 500; k++) {
            int x = ART_Hash(k, 1, 9) % 320, y = ART_Hash(k, 2, 9) % 200;
            img.set(x, y, {255, 255, 255});
            if (k % 3 == 0) img.set(x + 1, y, {230, 235, 250});
        }
    }
    // The logo lies where the main menu draws its own, so that the two cover each other.
    ART_Paste(img, ART_TextPicture("VELKA", GoldTitle(5)), 94, 2);
    ArtTextStyle sub = holiday ? RedTitle(1) : GoldTitle(1);
    const char *line = holiday ? "HOLIDAY EDITION" : "A FREE SAMPLE GAME";
    ART_DrawText(img, (320 - ART_TextWidth(line, sub)) / 2 + 9, 46, line, sub);
    ArtTextStyle foot = PlainText({230, 220, 200});
    const char *press = "PRESS ESCAPE FOR THE MENU";
    ART_DrawText(img, (320 - ART_TextWidth(press, foot)) / 2, 186, press, foot);
    return img;
}

// The text is neither wrapped nor checked for length; the caller splits it to fit. Lines start at
// row 44 and are 11 apart, so ten lines put the last at row 143, inside the frame that ends at
// 193. An empty string leaves a blank row.
ArtImage TextPage(const std::string &title, const std::vector<std::string> &lines, uint32_t seed) {
    ArtImage img(320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            float n = ART_Fractal(x / 24.0f, y / 24.0f, seed, 5);
            img.set(x, y, ART_Mix(Rgb{20, 14, 12}, Rgb{70, 40, 25}, n));
        }
    ART_Bevel(img, 6, 6, 313, 193, {120, 80, 50}, {10, 5, 5}, 2);
    ArtTextStyle head = GoldTitle(2);
    ART_DrawText(img, (320 - ART_TextWidth(title, head)) / 2, 14, title, head);
    ArtTextStyle body = PlainText({235, 225, 200});
    int y = 44;
    for (const std::string &l : lines) {
        ART_DrawText(img, 20, y, l, body);
        y += 11;
    }
    return img;
}

ArtImage Panorama(int half) {
    // Two halves of one wide picture: the left half is PFUB2, the right half PFUB1.
    ArtImage wide(640, 200);
    // The whole wide picture is drawn again for each half. The seam only matches because size,
    // colours and seeds are fixed, so nothing here may depend on half.
    Landscape(wide, {10, 20, 60}, {250, 170, 90}, {60, 40, 30}, 500);
    Fortress(wide, 470, 140, 11);
    ART_FillEllipse(wide, 150, 70, 22, 22, {255, 230, 160}, 0.1f);
    // The sun at column 150 falls in the left half and the stronghold at 470 in the right one, at
    // column 150 there. Any value of half other than 2 gives the right half.
    return ART_Crop(wide, half == 2 ? 0 : 320, 0, 320, 200);
}

ArtImage EndOverlay(int stage) {
    static const char *const text = "THE END";
    // Letters shown at each stage. The count 4 is left out because it would add only the space and
    // repeat the picture of stage 3; stage 4 goes straight to "THE E".
    int letters[] = {0, 1, 2, 3, 5, 6, 7};
    ArtImage img(104, 32);
    ArtTextStyle st = RedTitle(3);
    // Stages above 6 show the full text. Stage 0 gives an empty string and so a blank picture of
    // the same size.
    std::string s = std::string(text).substr(0, letters[std::min(stage, 6)]);
    if (!s.empty()) ART_DrawText(img, 0, 4, s, st);
    return img;
}

// The two versions differ only in the eyes and their glow, so switching between them makes the
// skull blink without moving.
ArtImage Skull(bool lit) {
    ArtImage img(16, 19);
    Rgb bone{220, 210, 190};
    ART_FillEllipse(img, 8, 7, 7.5f, 7, bone, 0.6f);
    ART_FillRect(img, 4, 12, 11, 17, bone * 0.9f);
    for (int x = 5; x <= 10; x += 2) ART_FillRect(img, x, 15, x, 17, bone * 0.4f);
    Rgb eye = lit ? Rgb{255, 60, 20} : Rgb{40, 0, 0};
    ART_FillEllipse(img, 5, 8, 2.2f, 2.5f, eye, 0.2f);
    ART_FillEllipse(img, 11, 8, 2.2f, 2.5f, eye, 0.2f);
    img.set(8, 11, bone * 0.3f);
    if (lit) {
        ART_Glow(img, 5, 8, 4, {120, 30, 0}, 1);
        ART_Glow(img, 11, 8, 4, {120, 30, 0}, 1);
    }
    ART_Outline(img, {20, 10, 5});
    return img;
}

}  // namespace

void ART_BuildStatusBar(std::vector<ArtLump> &out) {
    ArtImage bar(320, 32);
    StatusBarPicture(bar);
    // The large pictures pass a dither strength; digits, keys and faces leave it at 0 and stay
    // free of dither noise.
    Add(out, "STBAR", bar, 2);
    Add(out, "STARMS", ArmsPanel(), 2);
    for (int d = 0; d < 10; d++) {
        Add(out, Num("STTNUM%d", d), Digit(d, false, false));
        // Yellow and grey versions of one shape, so a number can change colour in place without
        // shifting.
        Add(out, Num("STYSNUM%d", d), SmallDigit(d, {255, 220, 60}));
        Add(out, Num("STGNUM%d", d), SmallDigit(d, {150, 150, 150}));
    }
    Add(out, "STTPRCNT", Digit(0, true, false));
    Add(out, "STTMINUS", Digit(0, false, true));
    for (int k = 0; k < 6; k++) Add(out, Num("STKEYS%d", k), KeyIcon(k));
    // One picture stored under two names, so that a lookup of either finds it.
    Add(out, "STFBANY", FaceBackground());
    Add(out, "STPBANY", FaceBackground());
    // Each of the five pain levels gets eight faces: three straight ones and five expressions. The
    // straight ones end in pain, then look + 1, so STFST21 is pain 2 looking ahead.
    for (int j = 0; j < 5; j++) {
        for (int k = 0; k < 3; k++)
            Add(out, "STFST" + std::to_string(j) + std::to_string(k), Face(j, 0, k - 1));
        // The 0 after %d is a literal part of the name: pain 3 gives STFTR30.
        Add(out, Num("STFTR%d0", j), Face(j, 1, 0));
        Add(out, Num("STFTL%d0", j), Face(j, 2, 0));
        Add(out, Num("STFOUCH%d", j), Face(j, 3, 0));
        Add(out, Num("STFEVL%d", j), Face(j, 4, 0));
        Add(out, Num("STFKILL%d", j), Face(j, 5, 0));
    }
    // Pain 0 keeps the god face free of wounds, while the dead face takes the highest level and
    // its extra spots.
    Add(out, "STFGOD0", Face(0, 6, 0));
    Add(out, "STFDEAD0", Face(4, 7, 0));
}

void ART_BuildFonts(std::vector<ArtLump> &out) {
    // The glyphs run from '!' to '_', so there is none for the space or for lower-case letters.
    // The number in the name is the character code, padded to three digits.
    for (int c = 33; c <= 95; c++) Add(out, Num("STCFN%.3d", c), ART_HudGlyph(c));
    // This font counts from 1 at '!' instead, so 'A', code 65, becomes FONTB33.
    for (int c = 33; c <= 95; c++) Add(out, Num("FONTB%02d", c - 32), ART_BigGlyph(c));
    for (int d = 0; d < 10; d++) Add(out, Num("AMMNUM%d", d), SmallDigit(d, {200, 200, 200}));
}

void ART_BuildMenus(std::vector<ArtLump> &out) {
    // Text and style must stay equal to the logo in TitlePage, which lies underneath when the menu
    // opens over the title. A change to only one of them would show as a double image.
    Add(out, "M_KRAG", ART_TextPicture("VELKA", GoldTitle(5)));
    const struct {
        const char *name, *text;
    } items[] = {
        {"M_NGAME", "NEW GAME"},
        {"M_LOADG", "LOAD GAME"},
        {"M_SAVEG", "SAVE GAME"},
        {"M_OPTION", "OPTIONS"},
        {"M_RDTHIS", "READ THIS!"},
        {"M_QUITG", "QUIT GAME"},
        {"M_PSETUP", "PLAYER SETUP"},
        {"M_EPISOD", "WHICH EPISODE?"},
        {"M_EPI1", "THE OUTPOST"},
        {"M_EPI2", "THE DEPTHS"},
        {"M_EPI3", "THE CITADEL"},
        {"M_EPI4", "THE FROZEN GATE"},
        {"M_NEWG", "NEW GAME"},
        {"M_SKILL", "CHOOSE YOUR SKILL:"},
        {"M_JKILL", "A WALK IN THE PARK"},
        {"M_ROUGH", "GO EASY ON ME"},
        {"M_HURT", "A FAIR FIGHT"},
        {"M_ULTRA", "NO MERCY"},
        {"M_NMARE", "NIGHTMARE!"},
        {"M_PAUSE", "PAUSED"},
    };
    ArtTextStyle item = RedTitle(2);
    item.shadow = false;
    item.bevel = false;
    for (const auto &it : items) Add(out, it.name, ART_TextPicture(it.text, item));
    Add(out, "M_SKULL1", Skull(true));
    Add(out, "M_SKULL2", Skull(false));
}

void ART_BuildEngineMenus(std::vector<ArtLump> &out) {
    const struct {
        const char *name, *text;
    } titles[] = {
        {"M_OPTTTL", "OPTIONS"},     {"M_CONTRO", "CONTROLS"},   {"M_GMPLAY", "GAMEPLAY"},
        {"M_VIDEO", "DISPLAY"},      {"M_VIDMOD", "VIDEO MODE"}, {"M_MESS", "MESSAGES"},
        {"M_PSTTL", "PLAYER SETUP"},
    };
    for (const auto &t : titles) Add(out, t.name, ART_TextPicture(t.text, RedTitle(2)));
    ArtImage box(80, 85);
    Panel(box, 0, 0, 79, 84, {80, 75, 70}, 21, 3);
    Recess(box, 4, 4, 75, 80, {10, 8, 8});
    Add(out, "M_PBOX", box);
    // Left end, repeatable middle, right end and thumb of a slider. They share the height of 11,
    // so they line up when drawn at the same row.
    ArtImage l(8, 11), m(8, 11), r(8, 11), c(6, 11);
    for (ArtImage *p : {&l, &m, &r}) {
        ART_FillRect(*p, 0, 2, 7, 8, {40, 35, 30});
        for (int x = 0; x < 8; x++) {
            p->set(x, 2, {150, 140, 120});
            p->set(x, 8, {20, 18, 15});
        }
        // Marks sit in every odd column. As the piece is 8 wide, the next one continues the
        // two-pixel rhythm without a visible joint.
        for (int x = 1; x < 8; x += 2) p->set(x, 5, {90, 85, 75});
    }
    // The end caps cover rows 1 to 9, one more than the track above and below. The left one is
    // light and the right one dark, as if lit from the left.
    for (int y = 1; y <= 9; y++) {
        l.set(0, y, {150, 140, 120});
        l.set(1, y, {110, 100, 90});
        r.set(7, y, {20, 18, 15});
        r.set(6, y, {60, 55, 50});
    }
    ART_FillRect(c, 0, 0, 5, 10, {220, 60, 30});
    ART_Bevel(c, 0, 0, 5, 10, {255, 180, 120}, {100, 20, 10});
    Add(out, "LSLIDE", l);
    Add(out, "MSLIDE", m);
    Add(out, "RSLIDE", r);
    Add(out, "CSLIDE", c);
    ArtImage cur(8, 8);
    // The numbers are x, y pairs: (0, 0), (7, 4) and (0, 8) make a triangle pointing right.
    ART_Polygon(cur, {0, 0, 7, 4, 0, 8}, {255, 90, 40});
    ART_Outline(cur, {60, 10, 0});
    Add(out, "LITLCURS", cur);
}

void ART_BuildIntermission(std::vector<ArtLump> &out) {
    ArtImage bg(320, 200);
    Landscape(bg, {10, 15, 30}, {90, 110, 160}, {30, 35, 45}, 400);
    // A faint grid, as on a map table.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            if (x % 32 == 0 || y % 32 == 0) bg.set(x, y, bg.at(x, y).c * 1.25f);
    Add(out, "INTERPIC", bg, 3);
    for (int e = 0; e < 3; e++) {
        ArtImage map(320, 200);
        // The three maps share their colours and differ only through the seed, which changes the
        // ridges and clouds.
        Landscape(map, {30, 20, 15}, {160, 120, 80}, {50, 40, 30}, 410 + e);
        Add(out, Num("WIMAP%d", e), map, 3);
    }
    const struct {
        const char *name, *text;
    } words[] = {
        {"WIOSTK", "KILLS"},    {"WIOSTI", "ITEMS"},    {"WIOSTS", "SCRT"},  {"WISCRT2", "SECRET"},
        {"WIFRGS", "FRAGS"},    {"WITIME", "TIME"},     {"WIPAR", "PAR"},    {"WISUCKS", "SUCKS"},
        {"WIKILRS", "KILLERS"}, {"WIVCTMS", "VICTIMS"}, {"WIMSTT", "TOTAL"}, {"WIENTER", "ENTERING"},
        {"WIF", "FINISHED"},
    };
    for (const auto &w : words) Add(out, w.name, ART_TextPicture(w.text, RedTitle(2)));
    for (int d = 0; d < 10; d++) {
        // Same cell and centring as the status bar's large digits, so columns of figures stay
        // aligned.
        ArtImage img(14, 16);
        ArtTextStyle st = RedTitle(2);
        std::string s(1, (char)('0' + d));
        ART_DrawText(img, (14 - ART_TextWidth(s, st)) / 2 + 1, 0, s, st);
        Add(out, Num("WINUM%d", d), img);
    }
    Add(out, "WIMINUS", ART_TextPicture("-", RedTitle(2)));
    Add(out, "WIPCNT", ART_TextPicture("%", RedTitle(2)));
    Add(out, "WICOLON", ART_TextPicture(":", RedTitle(2)));
    ArtImage splat(16, 12);
    ART_FillEllipse(splat, 8, 6, 7, 5, {170, 20, 15}, 0.5f);
    for (int k = 0; k < 6; k++)
        ART_FillEllipse(splat, 2 + ART_Hash(k, 0, 5) % 12, 1 + ART_Hash(k, 1, 5) % 10, 1.5f, 1.5f,
                        {150, 15, 10}, 0);
    // The offsets are the centre of the blot, so it lands centred on the point it is drawn at.
    splat.left = 8;
    splat.top = 6;
    Add(out, "WISPLAT", splat);
    for (int side = 0; side < 2; side++) {
        // Side 0 points right with its tip at (40, 8), side 1 left with its tip at (0, 8).
        ArtImage arrow(40, 16);
        std::vector<float> pts = side ? std::vector<float>{0, 8, 14, 0, 14, 5, 40, 5, 40, 11, 14, 11, 14, 16}
                                      : std::vector<float>{40, 8, 26, 0, 26, 5, 0, 5, 0, 11, 26, 11, 26, 16};
        ART_Polygon(arrow, pts, {255, 220, 60});
        ART_Outline(arrow, {90, 40, 0});
        // The offsets put the anchor on the tip in both cases. Either arrow can thus mark the same
        // spot, with its shaft to one side or the other.
        arrow.left = side ? 0 : 40;
        arrow.top = 8;
        Add(out, Num("WIURH%d", side), arrow);
    }
}

void ART_BuildPages(std::vector<ArtLump> &out) {
    Add(out, "TITLEPIC", TitlePage(false), 4);
    const std::vector<std::string> credits = {
        "VELKA IS A FREE ENGINE FOR CLASSIC",
        "FIRST-PERSON ACTION GAMES.",
        "",
        "THIS SAMPLE GAME WAS MADE BY A PROGRAM:",
        "EVERY WALL, MONSTER, SOUND AND SONG",
        "IS GENERATED WHEN THE ENGINE IS BUILT.",
        "",
        "SHARE AND ENJOY.",
    };
    Add(out, "CREDIT", TextPage("CREDITS", credits, 601), 3);
    const std::vector<std::string> help = {
        "ARROWS OR W A S D    MOVE AND TURN",
        "CTRL OR MOUSE 1      FIRE",
        "SPACE                OPEN DOORS, USE SWITCHES",
        "1 - 8                CHOOSE A WEAPON",
        "TAB                  MAP",
        "` (BACKQUOTE)        CONSOLE",
        "ESCAPE               MENU",
        "",
        "FIND THE KEYS, OPEN THE DOORS,",
        "AND REACH THE EXIT SWITCH.",
    };
    Add(out, "HELP", TextPage("HOW TO PLAY", help, 602), 3);
    // The help pages share one text; only the seed of the background differs.
    Add(out, "HELP1", TextPage("HOW TO PLAY", help, 603), 3);
    Add(out, "HELP2", TextPage("HOW TO PLAY", help, 604), 3);
    ArtImage victory(320, 200);
    Landscape(victory, {40, 60, 120}, {255, 200, 120}, {60, 70, 40}, 610);
    Add(out, "VICTORY2", victory, 4);
    ArtImage endpic(320, 200);
    Landscape(endpic, {5, 5, 20}, {100, 40, 90}, {20, 10, 25}, 611);
    Fortress(endpic, 220, 160, 13);
    Add(out, "ENDPIC", endpic, 4);
    ArtImage boss(320, 200);
    Landscape(boss, {40, 0, 0}, {160, 40, 10}, {30, 5, 0}, 612);
    Add(out, "BOSSBACK", boss, 4);
    Add(out, "PFUB1", Panorama(1), 4);
    Add(out, "PFUB2", Panorama(2), 4);
    // One lump for each of the seven stages in EndOverlay's table, from blank to the full text.
    for (int s = 0; s <= 6; s++) Add(out, Num("END%d", s), EndOverlay(s));
    // The frame around a reduced view: 8 x 8 pieces.
    const char *names[8] = {"brdr_tl", "brdr_t",  "brdr_tr", "brdr_l",
                            "brdr_r",  "brdr_bl", "brdr_b",  "brdr_br"};
    for (int i = 0; i < 8; i++) {
        ArtImage p(8, 8);
        Rgb light{170, 160, 140}, dark{30, 25, 20}, mid{90, 85, 75};
        // The names run row by row: three top pieces, left and right, three bottom pieces. These
        // tests depend on that order, so reordering the names would put edges on the wrong sides.
        bool top = i < 3, bottom = i >= 5, left = i == 0 || i == 3 || i == 5,
             right = i == 2 || i == 4 || i == 7;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                Rgb c = mid;
                // The frame lies on the view's side of each piece.
                if (top && y >= 5) c = y == 5 ? light : dark;
                // Where two edges meet in a corner piece, the later test wins, so the left and
                // right rules override the top and bottom ones.
                if (bottom && y <= 2) c = y == 2 ? dark : light;
                if (left && x >= 5) c = x == 5 ? light : dark;
                if (right && x <= 2) c = x == 2 ? dark : light;
                p.set(x, y, c);
            }
        // An offset of 8 moves a top or left piece out by its full size, so that it ends where the
        // view begins. Right and bottom pieces already start at the view's edge and need none.
        if (top) p.top = 8;
        if (left) p.left = 8;
        Add(out, names[i], p);
    }
    ArtImage advisor(100, 30);
    Panel(advisor, 0, 0, 99, 29, {60, 60, 70}, 620, 2);
    ArtTextStyle st = PlainText({255, 220, 120});
    ART_DrawText(advisor, 6, 5, "FOR PLAYERS", st);
    ART_DrawText(advisor, 6, 16, "OF ALL AGES", st);
    Add(out, "ADVISOR", advisor);
}

void ART_BuildEngineScreens(std::vector<ArtLump> &out) {
    ArtImage back(320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            float n = ART_Fractal(x / 20.0f, y / 20.0f, 700, 5);
            Rgb c = ART_Mix(Rgb{8, 10, 18}, Rgb{30, 40, 60}, n);
            if (x % 40 == 0 || y % 40 == 0) c = c * 1.4f;
            back.set(x, y, c);
        }
    // Only the size of the gold style is wanted. The colours become dim blues close to the
    // backdrop and the bevel goes, so the word stays faint behind the console text.
    ArtTextStyle st = GoldTitle(6);
    st.top = {70, 80, 110};
    st.bottom = {30, 35, 55};
    st.outline = {5, 5, 10};
    st.bevel = false;
    ART_DrawText(back, (320 - ART_TextWidth("VELKA", st)) / 2, 120, "VELKA", st);
    Add(out, "CONBACK", back, 3);
    // Crosshairs 1..8: cross, small cross, X, diamond, dot, box, angle, large cross with a ring.
    for (int n = 1; n <= 8; n++) {
        // An odd size gives a true middle pixel at (7, 7), around which the shapes are built.
        ArtImage x(15, 15);
        Rgb c{230, 230, 230};
        switch (n) {
        case 1:
            ART_FillRect(x, 7, 2, 7, 12, c);
            ART_FillRect(x, 2, 7, 12, 7, c);
            x.set(7, 7, {0, 0, 0});
            // Both bars cross the middle pixel, so it is made transparent again afterwards and the
            // aiming point stays visible.
            x.at(7, 7).opaque = false;
            break;
        case 2:
            ART_FillRect(x, 7, 4, 7, 10, c);
            ART_FillRect(x, 4, 7, 10, 7, c);
            break;
        case 3:
            for (int k = 3; k <= 11; k++)
                if (k != 7) {
                    x.set(k, k, c);
                    x.set(k, 14 - k, c);
                }
            break;
        case 4:
            for (int k = 0; k < 4; k++) {
                x.set(7 + k, 3 + k, c);
                x.set(7 - k, 3 + k, c);
                x.set(7 + k, 11 - k, c);
                x.set(7 - k, 11 - k, c);
            }
            break;
        case 5: ART_FillRect(x, 6, 6, 8, 8, c); break;
        case 6: ART_Bevel(x, 4, 4, 10, 10, c, c); break;
        case 7:
            ART_FillRect(x, 7, 7, 12, 7, c);
            ART_FillRect(x, 7, 2, 7, 7, c);
            break;
        default:
            for (int y = 0; y < 15; y++)
                for (int xx = 0; xx < 15; xx++) {
                    // Pixels whose distance from the middle is within 0.6 of 6 form a ring about
                    // one pixel thick. The four arms then cross it and stop short of the centre.
                    float d = std::hypot(xx - 7.0f, y - 7.0f);
                    if (std::fabs(d - 6) < 0.6f) x.set(xx, y, c);
                }
            ART_FillRect(x, 7, 0, 7, 4, c);
            ART_FillRect(x, 7, 10, 7, 14, c);
            ART_FillRect(x, 0, 7, 4, 7, c);
            ART_FillRect(x, 10, 7, 14, 7, c);
            break;
        }
        // These offsets name the middle of the full 15 x 15 picture, so they are set before
        // trimming. Afterwards the size depends on the shape, and 7 would no longer fit them all.
        x.left = 7;
        x.top = 7;
        ART_Trim(x);
        Add(out, Num("XHAIR%d", n), x);
    }
    ArtImage tele(64, 32);
    Panel(tele, 0, 0, 63, 31, {40, 50, 90}, 710, 2);
    for (int y = 4; y < 28; y++)
        for (int xx = 4; xx < 60; xx++) {
            // Distance scaled by the half axes 26 and 11, so 1 is the rim of the ellipse. It also
            // serves as the mix weight, fading from white in the centre to blue at the rim.
            float d = std::hypot((xx - 32) / 26.0f, (y - 16) / 11.0f);
            if (d < 1) tele.set(xx, y, ART_Mix(Rgb{255, 255, 255}, Rgb{60, 120, 255}, d));
        }
    tele.left = 32;
    tele.top = 16;
    Add(out, "TELEICON", tele);
}

// Uses the same lump name as ART_BuildPages, so it belongs in a list of its own. Added to the same
// list, the name would occur twice.
void ART_BuildHolidayScreens(std::vector<ArtLump> &out) { Add(out, "TITLEPIC", TitlePage(true), 4); }

// clang-format off
const ArtLevel ArtLevels[3] = {
    {"MAP01", "First Steps", "MAP02", "SKY1", "D_RUNNIN", 30},
    {"MAP02", "The Sprawl", "MAP03", "SKY2", "D_STALKS", 600},
    {"MAP03", "The Vault", "EndGameC", "SKY3", "D_COUNTD", 90},
};
// clang-format on

void ART_BuildLevelTitles(std::vector<ArtLump> &out) {
    // Numbered from 0, so MAP01 has CWILV00. ART_MakeMapinfo builds its titlepatch names from the
    // same index, and both loops must cover the table's three entries.
    for (int i = 0; i < 3; i++) {
        std::string upper = ArtLevels[i].name;
        // The cast matters because toupper is undefined for negative values other than EOF, which
        // a plain char may hold. The mixed-case name in the table stays as it is for the mapinfo.
        for (char &c : upper) c = (char)toupper((unsigned char)c);
        Add(out, Num("CWILV%02d", i), ART_TextPicture(upper, RedTitle(2)));
    }
}

std::string ART_MakeMapinfo() {
    // The three sample levels: names, title pictures, skies, music and par times; the last one ends
    // the game with the cast call.
    std::string s = "; The levels of the sample game.\n";
    char buf[256];
    for (int i = 0; i < 3; i++) {
        const ArtLevel &l = ArtLevels[i];
        // A level takes about 130 of the 256 bytes; a much longer entry would be cut off without
        // notice. Names go between quotes unescaped, so they must not contain one. The secret exit
        // leads to the same place as the normal one.
        snprintf(buf, sizeof buf,
                 "\nmap %s \"%s\"\nlevelnum %d\ntitlepatch CWILV%02d\nnext %s\nsecretnext %s\nsky1 %s 0\n"
                 "cluster 5\npar %d\nmusic %s\n",
                 l.map, l.name, i + 1, i, l.next, l.next, l.sky, l.par, l.music);
        s += buf;
    }
    return s;
}
