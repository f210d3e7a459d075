// Fuzzes texture, sprite and colormap loading: the input is cut into the lumps of one WAD
// (PNAMES, TEXTURE1, TEXTURE2, four patches, COLORMAP, colormap and sprite lumps), which is
// loaded; then every texture column is read as the drawers read it and every sprite cached.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "i_system.h"
#include "test_support.h"
#include "p_info.h"
#include "r_data.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

static std::string path;

static int32_t LE(const std::vector<uint8_t> &b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) v |= (uint32_t)b[at + i] << 8 * i;
    return bytes == 2 ? (int16_t)v : (int32_t)v;
}

// The area of the textures a lump declares, so that inputs asking for more memory than the
// fuzzer's heap holds are left out (the engine ends with an allocation error on those).
static double TextureArea(const std::vector<uint8_t> &lump) {
    if (lump.size() < 4) return 0;
    int32_t count = LE(lump, 0, 4);
    double area = 0;
    for (int32_t i = 0; i >= 0 && i < count && 8 + 4 * (size_t)i <= lump.size(); i++) {
        int32_t ofs = LE(lump, 4 + 4 * (size_t)i, 4);
        if (ofs < 0 || (size_t)ofs + 22 > lump.size()) break;
        int32_t width = LE(lump, ofs + 12, 2), height = LE(lump, ofs + 14, 2),
                patches = LE(lump, ofs + 20, 2);
        if (width <= 0 || height <= 0) continue;  // loaded as an empty 1x1 texture
        area += (double)(width + 2) * (height + 2) + 64.0 * (patches > 0 ? patches : 0);
    }
    return area;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        StartEngine({.zone = 128 << 20});
        PrintSuppressed = true;
        path = "/tmp/fuzz_textures_" + std::to_string(getpid()) + ".wad";
        return true;
    }();
    (void)ready;

    FuzzChunks in{data, size};
    WadWriter w;
    std::vector<uint8_t> pnames = in.next(), tex1 = in.next(), tex2 = in.next();
    if (TextureArea(tex1) + TextureArea(tex2) > 4e6) return 0;
    w.add("PNAMES", pnames);
    w.add("TEXTURE1", tex1);
    if (!tex2.empty()) w.add("TEXTURE2", tex2);
    for (const char *name : {"P0", "P1", "P2", "P3"}) w.add(name, in.next());
    w.add("COLORMAP", in.next());
    w.add("C_START");
    w.add("FOGMAP", in.next());
    w.add("C_END");
    w.add("S_START");
    while (in.more()) {
        std::vector<uint8_t> name = in.next();
        std::string n(name.begin(), name.begin() + (name.size() < 8 ? name.size() : 8));
        w.add(std::string(n.c_str()), in.next());  // cut at the first zero byte
    }
    w.add("S_END");
    if (!w.write(path)) return 0;

    const char *files[] = {path.c_str(), nullptr};
    W_InitMultipleFiles(files);
    if (!R_TryLoadGraphics()) {
        unsigned sum = 0;
        for (int t = 0; t < NumTextures; t++) {
            for (int x = 0; x < Textures[t]->width; x++) {
                const byte *col = R_TextureColumn(t, x);
                for (int i = 0; i <= DrawHeightMask; i++) sum += col[i];
                for (const byte *p = col - 3; *p != 0xFF; p += p[1] + 4)
                    for (int i = 0; i < p[1]; i++) sum += p[3 + i];
            }
        }
        R_FindTexture("P0");
        R_FindColormap("FOGMAP");
        R_ColormapColor(1);
        R_LoadBaseColormap("FOGMAP");
        if (!R_TryLoadSpriteDefs(SpriteNames, 2))
            for (int s = 0; s < NumSprites; s++) R_CacheSpriteFrames(s);
        if (sum == 0x12345678) __builtin_trap();  // keeps the reads
    }
    R_FreeGraphics();
    W_Shutdown();
    return 0;
}
