// fuzz_mapinfo: the MAPINFO reader over arbitrary text, both styles and every keyword reachable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "g_level.h"
#include "i_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PrintSuppressed = true;
    // Lumps are read with a terminating zero; a zero inside ends the text there.
    std::string text((const char *)data, size);
    G_ParseMapInfo(text.c_str(), "FUZZ");
    for (int i = 0; i < NumMapInfoLevels; i++) {
        const LevelInfo &info = MapInfoLevels[i];
        if (info.mapname[8] || info.nextmap[8] || info.secretmap[8] || info.music[8] || info.skypic1[8] ||
            info.skypic2[8] || info.titlepatch[8] || info.fadetable[8] || !info.levelname)
            __builtin_trap();
    }
    G_ClearMapInfo();
    return 0;
}
