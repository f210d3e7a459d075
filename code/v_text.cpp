// v_text: HUD text with colour codes, text measuring and wrapping, text colours, and the 8x8 console font.
#include "v_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "hu_font.h"
#include "i_system.h"
#include "m_alloc.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Draws the HUD's coloured text, measures and wraps it, and draws console characters from a font
// unpacked in advance. The HUD entry points share one routine, which walks the string, switches
// the global TextColorTable at colour codes and hands each glyph to the drawer for its scaling
// mode. Measuring uses the same glyph widths and skips the same codes, so wrapping agrees with
// unscaled drawing. Colour tables live in the palette module's translation block, which must exist
// before they are filled. Each console character row holds eight colour indices followed by eight
// mask bytes, which the console drawer combines with the screen.
byte ConsoleFont[256][8][16];

//
// Text colours: the tables sit behind the eleven translations of the palette module.
//

// Null until the palette module has made the translations.
static byte *V_TextColorBlock() { return ColorTranslations ? V_Translation(TRANSLATION_TEXT0) : nullptr; }

// Does nothing while the translations do not exist, so it has to run after they are made.
void V_InitTextColors() {
    static const char *const names[NUM_TEXTCOLORS] = {"CRBRICK",  "CRTAN",    "CRGRAY", "CRGREEN",
                                                      "CRBROWN",  "CRGOLD",   "CRRED",  "CRBLUE2",
                                                      "CRORANGE", "CRYELLOW", "CRBLUE"};
    byte *block = V_TextColorBlock();
    if (!block) return;
    for (int i = 0; i < NUM_TEXTCOLORS; i++) {
        byte *table = block + i * 256;
        // Starting from the identity mapping leaves text in its own colours when the lump is
        // missing or shorter than the 256 bytes copied below.
        for (int c = 0; c < 256; c++) table[c] = (byte)c;
        int lump = W_CheckNumForName(names[i]);
        if (lump < 0 || W_LumpLength(lump) < 256) {
            C_DevPrint("V_InitTextColors: no colour table %s\n", names[i]);
            continue;
        }
        memcpy(table, W_CachePicture(lump, PU_CACHE, PIC_COLORTABLE), 256);
    }
}

// Out-of-range colours fall back to red; the result is null until the translations exist.
const byte *V_TextColor(int colour) {
    if (colour < 0 || colour >= NUM_TEXTCOLORS) colour = CR_RED;
    byte *block = V_TextColorBlock();
    return block ? block + colour * 256 : nullptr;
}

//
// HUD text.
//

enum { TEXT_PLAIN, TEXT_FACTOR, TEXT_CENTERED };

static void V_DrawText(int kind, int mode, int colour, int x, int y, const char *string) {
    // With the base colour held to 0..9, the '+' code below yields 0..8.
    if (colour < 0 || colour > 9) colour = CR_RED;
    TextColorTable = V_TextColor(colour);
    // Centred text keeps a step of 1 because its x stays in 320-wide coordinates and is scaled
    // separately for the edge test.
    int sx = kind == TEXT_FACTOR ? UiScaleX : 1, sy = kind == TEXT_FACTOR ? UiScaleY : 1;
    int startx = x;
    // Reading unsigned bytes keeps characters above 127 positive for the glyph lookup and for
    // toupper.
    for (const byte *s = (const byte *)string; *s;) {
        int c = *s++;
        if (c == TEXTCOLOR_ESCAPE) {
            int code = toupper(*s);
            if (!code) break;
            s++;
            if (code >= 'A' && code <= 'I') TextColorTable = V_TextColor(code - 'A');
            else if (code == '+') TextColorTable = V_TextColor(colour == 0 ? 8 : colour - 1);
            else if (code == '-') TextColorTable = V_TextColor(colour);
            continue;
        }
        if (c == '\n') {
            x = startx;
            y += 9 * sy;
            continue;
        }
        const Patch *glyph = HU_Glyph(c);
        if (!glyph) {
            x += 4 * sx;
            continue;
        }
        // The glyph's right edge in screen pixels. Centred: with UiScaleX 2, a 640-wide screen, x
        // 100 and width 8, it is 2 * (108 - 160) + 320 = 216.
        int end = kind == TEXT_CENTERED ? UiScaleX * (x + glyph->width - 160) + Screen.width / 2
                                        : x + glyph->width * sx;
        if (end > Screen.width) break;
        if (kind == TEXT_PLAIN) V_DrawWrapper(mode, x, y, &Screen, glyph);
        else if (kind == TEXT_FACTOR) V_DrawPatchFactor(mode, x, y, &Screen, glyph);
        else V_DrawPatchCentered(mode, x, y, &Screen, glyph);
        x += glyph->width * sx;
    }
}

void V_DrawHudText(int colour, int x, int y, const char *string) {
    V_DrawText(TEXT_PLAIN, DM_TRANSLATED, colour, x, y, string);
}
void V_DrawHudTextFactor(int colour, int x, int y, const char *string) {
    V_DrawText(TEXT_FACTOR, DM_TRANSLATED, colour, x, y, string);
}
void V_DrawHudTextFactorTranslucent(int colour, int x, int y, const char *string) {
    V_DrawText(TEXT_FACTOR, DM_TRANSTRANSLUCENT, colour, x, y, string);
}
void V_DrawHudTextCentered(int colour, int x, int y, const char *string) {
    V_DrawText(TEXT_CENTERED, DM_TRANSLATED, colour, x, y, string);
}

// The fallback of 4 must match the gap V_DrawText leaves for a missing glyph.
static int V_CharWidth(int c) {
    const Patch *glyph = HU_Glyph(c);
    return glyph ? glyph->width : 4;
}

// Unscaled width of a single line: a newline is measured like any other character.
int V_TextWidth(const char *string) {
    int width = 0;
    for (const byte *s = (const byte *)string; *s; s++) {
        if (*s == TEXTCOLOR_ESCAPE) {
            if (!s[1]) break;
            s++;
            continue;
        }
        width += V_CharWidth(*s);
    }
    return width;
}

//
// Wrapping.
//

static bool V_IsWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct LineList {
    TextLine *lines;
    int count, capacity;
};

// Adds [start, end) with trailing white space trimmed.
static void V_AddLine(LineList *list, const char *start, const char *end) {
    while (end > start && V_IsWhite((byte)end[-1])) end--;
    // Room for this line and for the terminator V_WrapText writes after the last one.
    if (list->count + 2 > list->capacity) {
        list->capacity = list->capacity ? list->capacity * 2 : 8;
        list->lines = (TextLine *)M_Realloc(list->lines, sizeof(TextLine) * list->capacity);
    }
    size_t len = (size_t)(end - start);
    char *text = (char *)M_Alloc(len + 1);
    memcpy(text, start, len);
    text[len] = 0;
    list->lines[list->count].width = V_TextWidth(text);
    list->lines[list->count].text = text;
    list->count++;
}

// Returns an array ended by width -1, to be released with V_FreeWrappedText. Breaks fall at the
// last white space that fits, or inside a word that has none before it.
TextLine *V_WrapText(int maxwidth, const char *string) {
    LineList list = {nullptr, 0, 0};
    const char *start = string;
    while (*start == ' ' || *start == '\t') start++;
    const char *space = nullptr;  // start of the last run of white space on this line
    int width = 0;
    const char *p = start;
    while (*p) {
        int c = (byte)*p;
        if (c == TEXTCOLOR_ESCAPE) {
            // Colour codes stay in the line but add no width.
            p += p[1] ? 2 : 1;
            continue;
        }
        int cw = V_CharWidth(c);
        if (c == '\n' || width + cw > maxwidth) {
            // With letters 8 wide, spaces 4 and maxwidth 40, "ab cdef" overflows at 'e' (36 + 8),
            // so the line ends at the space and "cdef" is measured afresh.
            const char *end = c == '\n' ? p : (space && space > start ? space : p);
            if (end == start && c != '\n')
                end = p + 1;  // a character wider than the line still goes somewhere
            V_AddLine(&list, start, end);
            // The break consumes the white space after it, one newline included.
            start = end;
            while (*start == ' ' || *start == '\t' || *start == '\r') start++;
            // Taking one newline at most preserves blank lines: "a\n\nb" gives "a", "" and "b".
            if (*start == '\n') start++;
            while (*start == ' ' || *start == '\t' || *start == '\r') start++;
            p = start;
            space = nullptr;
            width = 0;
            continue;
        }
        if (V_IsWhite(c) && (p == start || !V_IsWhite((byte)p[-1]))) space = p;
        width += cw;
        p++;
    }
    // The remainder becomes a line if it holds anything but white space.
    for (const char *q = start; *q; q++) {
        if (!V_IsWhite((byte)*q)) {
            V_AddLine(&list, start, p);
            break;
        }
    }
    // Text without lines still yields an array for the terminator.
    if (!list.lines) list.lines = (TextLine *)M_Alloc(sizeof(TextLine));
    list.lines[list.count].width = -1;
    list.lines[list.count].text = nullptr;
    return list.lines;
}

void V_FreeWrappedText(TextLine *lines) {
    if (!lines) return;
    for (TextLine *l = lines; l->width != -1; l++) free(l->text);
    free(lines);
}

//
// The console font.
//

void V_InitConsoleFont(int keycolour) {
    Canvas scratch = {};
    if (!V_AllocCanvas(&scratch, 128, 128, 8)) I_DieWithError("Could not create console characters");
    V_LockCanvas(&scratch);
    // Pixels the picture leaves undrawn keep the key colour and become transparent below.
    V_FillArea(0, 0, 128, 128, &scratch, (uint32_t)keycolour);
    const Patch *chars = V_CachePatchName("CONCHARS", PU_CACHE);
    if (!chars) C_Print(PRINT_HIGH, "V_InitConsoleFont: no usable CONCHARS picture\n");
    V_DrawWrapper(DM_NORMAL, 0, 0, &scratch, chars);
    for (int n = 0; n < 256; n++) {
        for (int r = 0; r < 8; r++) {
            // The picture is a 16 by 16 grid of 8x8 cells: character 65 starts at x 8, y 32.
            const byte *src = scratch.buffer + (size_t)((n / 16) * 8 + r) * scratch.pitch + (n % 16) * 8;
            for (int i = 0; i < 8; i++) {
                bool key = src[i] == keycolour;
                ConsoleFont[n][r][i] = key ? 0 : src[i];
                // A transparent pixel needs colour 0 with mask 0xFF, so that the AND keeps the
                // screen pixel and the XOR leaves it unchanged.
                ConsoleFont[n][r][8 + i] = key ? 0xFF : 0;
            }
        }
    }
    V_UnlockCanvas(&scratch);
    V_FreeCanvas(&scratch);
}

void V_DrawConsoleChars(int x, int y, const char *string, int length) {
    if (!Screen.buffer || y < 0 || y > Screen.height - 8 || (!Screen.is8bit && !V_Palette32)) return;
    const byte *s = (const byte *)string;
    // Characters not wholly on the screen at the left are skipped.
    for (; x < 0 && length > 0 && *s; x += 8, length--) s++;
    // Rounds down to a multiple of four. From x -13, two characters are skipped, giving 3, and
    // drawing starts at 0.
    x &= ~3;
    for (; length > 0 && *s && x + 8 <= Screen.width; length--, s++, x += 8) {
        byte *dest = Screen.buffer + (size_t)y * Screen.pitch + (size_t)x * Screen.bytesperpixel;
        for (int r = 0; r < 8; r++, dest += Screen.pitch) {
            const byte *row = ConsoleFont[*s][r];
            if (Screen.is8bit) {
                for (int half = 0; half < 8; half += 4) {
                    uint32_t d, colour, mask;
                    // Four pixels are combined at once; memcpy avoids any alignment demand on the
                    // pointers.
                    memcpy(&d, dest + half, 4);
                    memcpy(&colour, row + half, 4);
                    memcpy(&mask, row + 8 + half, 4);
                    d = (d & mask) ^ colour;
                    memcpy(dest + half, &d, 4);
                }
            } else {
                uint32_t *d = (uint32_t *)dest;
                for (int i = 0; i < 8; i++) {
                    // The mask byte is widened to a whole 32-bit pixel, and the index goes through
                    // the current palette at draw time.
                    uint32_t mask = row[8 + i] ? 0xFFFFFFFFu : 0,
                             colour = row[8 + i] ? 0 : V_Palette32[row[i]];
                    d[i] = (d[i] & mask) ^ colour;
                }
            }
        }
    }
}
