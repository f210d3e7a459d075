// Fuzzing the colour database parser (X11R6RGB lumps) and colour text.
#include <cstdint>
#include <cstring>
#include <string>

#include "v_palette.h"

// Input: a colour name, a zero byte, then the database text. The whole input,
// cut at its first zero, is also parsed as colour text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t *zero = (const uint8_t *)memchr(data, 0, size);
    std::string name(data, zero ? zero : data + size);
    const char *text = zero ? (const char *)zero + 1 : "";
    size_t length = zero ? size - (size_t)(zero + 1 - data) : 0;
    // The parser gets exactly the bytes of the text, with nothing readable after them.
    char *copy = new char[length ? length : 1];
    memcpy(copy, text, length);
    int rgb[3];
    if (V_FindColorName(copy, length, name.c_str(), rgb)) {
        for (int c : rgb)
            if (c < 0 || c > 255) __builtin_trap();
    }
    delete[] copy;

    static uint32_t colours[256];
    static Palette palette;
    if (!palette.colours) {
        for (int i = 0; i < 256; i++) colours[i] = (uint32_t)i * 0x010101u ^ (uint32_t)(i & 7) << 21;
        palette.colours = colours;
        palette.count = 256;
    }
    uint32_t c = V_ParseColor(nullptr, name.c_str());
    if (c > 0xffffff) __builtin_trap();
    if (V_ParseColor(&palette, name.c_str()) > 255) __builtin_trap();
    return 0;
}
