// fuzz_input: the inputs of several targets as chunks, each a 16-bit little-endian length and that
// many bytes (cut short at the end of the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
