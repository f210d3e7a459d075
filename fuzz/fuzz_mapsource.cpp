// fuzz_mapsource: the map source reader, the map checks and the node builder over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "map_compile.h"
#include "map_source.h"
#include "node_builder.h"
#include "wad_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;  // keeps the quadratic parts of the builder fast
    std::string text((const char *)data, size);
    MapData map;
    std::string error;
    if (!MS_ParseMap(text, "fuzz", map, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    WadWriter wad;
    if (!MC_AddMapLumps(map, wad, error) && error.empty()) __builtin_trap();
    return 0;
}
