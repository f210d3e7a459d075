// fuzz_font: the HUD font, the text colour tables and the console font read from their lumps, then
// text with colour codes drawn in every way, measured and wrapped.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "hu_font.h"
#include "i_system.h"
#include "mini_game.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"
#include "w_wad.h"

// Visible characters of a line: colour codes take none.
static int Visible(const char *s) {
    int n = 0;
    for (; *s; s++) {
        if ((uint8_t)*s == TEXTCOLOR_ESCAPE) {
            if (!s[1]) break;
            s++;
        } else {
            n++;
        }
    }
    return n;
}

// Input, as chunks of a 16-bit little-endian length and that many bytes: the text, the settings
// (kind of glyph names, key colour, positions, wrap width), CONCHARS, CRGOLD, then pairs of a
// glyph's character and its picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &path = FuzzStartOnMiniBase("fuzz_font"), base = path + ".base";
    FuzzChunks in{data, size};
    std::vector<uint8_t> textbytes = in.next(), settings = in.next();
    settings.resize(8);
    std::string text(textbytes.begin(), textbytes.end());
    text.resize(strlen(text.c_str()));
    bool fonta = settings[0] & 1;
    WadWriter w;
    w.add("CONCHARS", in.next());
    w.add("CRGOLD", in.next());
    while (in.more()) {
        std::vector<uint8_t> c = in.next();
        int code = c.empty() ? '!' : HU_FONTSTART + c[0] % HU_FONTSIZE;
        char name[16];
        if (fonta) snprintf(name, sizeof(name), "FONTA%02d", code - HU_FONTSTART + 1);
        else snprintf(name, sizeof(name), "STCFN%03d", code);
        w.add(name, in.next());
    }
    if (!w.write(path)) return 0;
    // The pictures of the last input go with its directory; the base file's palette stays.
    W_Shutdown();
    const char *files[] = {base.c_str(), path.c_str(), nullptr};
    W_InitMultipleFiles(files);
    V_ResetCanvases();  // forgets which pictures were checked
    // A 640x400 screen; the palette's tables were made at the start.
    if (!V_AllocCanvas(&Screen, 640, 400, 8)) __builtin_trap();
    UiScaleX = UiScaleY = 2;
    UiWidth = 320, UiHeight = 200;

    HU_LoadFont();
    V_InitTextColors();
    V_InitConsoleFont(settings[1]);
    V_LockCanvas(&Screen);
    int x = (int8_t)settings[2] * 3, y = (int8_t)settings[3] * 2;
    for (int colour = -1; colour <= NUM_TEXTCOLORS; colour += 3) {
        V_DrawHudText(colour, x, y, text.c_str());
        V_DrawHudTextFactor(colour, x, y, text.c_str());
        V_DrawHudTextFactorTranslucent(colour, x, y, text.c_str());
        V_DrawHudTextCentered(colour, x, y, text.c_str());
    }
    V_DrawConsoleChars(x, y, text.c_str(), (int)text.size());
    V_UnlockCanvas(&Screen);
    int maxwidth = (int16_t)(settings[4] | settings[5] << 8);
    TextLine *lines = V_WrapText(maxwidth, text.c_str());
    for (TextLine *l = lines; l->width != -1; l++)
        if (l->width != V_TextWidth(l->text) || (l->width > maxwidth && Visible(l->text) > 1))
            __builtin_trap();
    V_FreeWrappedText(lines);
    return 0;
}
