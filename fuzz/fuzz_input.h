// fuzz_input: what several targets share: their inputs as chunks, each a 16-bit little-endian
// length and that many bytes (cut short at the end of the input), and a headless engine started
// once on the small base data file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "i_system.h"
#include "mini_game.h"
#include "test_support.h"

struct FuzzChunks {
    const uint8_t *data;
    size_t size, pos = 0;
    bool more() const { return pos < size; }
    std::vector<uint8_t> next() {
        size_t len = 0;
        if (pos + 2 <= size) len = data[pos] | data[pos + 1] << 8;
        pos = pos + 2 < size ? pos + 2 : size;
        if (len > size - pos) len = size - pos;
        std::vector<uint8_t> out(data + pos, data + pos + len);
        pos += len;
        return out;
    }
};

// Starts the engine headless on the small base data file, once per process; the path the target
// writes its own data file to.
inline const std::string &FuzzStartOnMiniBase(const char *target) {
    static const std::string path = [&] {
        std::string stem = std::string("/tmp/") + target + "_" + std::to_string(getpid()) + ".wad";
        WadWriter b;
        AddMiniBaseLumps(b);
        if (!b.write(stem + ".base") || !StartEngine({.zone = 8 << 20,
                                                      .headless = true,
                                                      .cvars = true,
                                                      .files = {stem + ".base"},
                                                      .palette = true}))
            __builtin_trap();
        PrintSuppressed = true;
        return stem;
    }();
    return path;
}
