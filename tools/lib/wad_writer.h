// wad_writer: builds WAD files in memory and writes them; shared by the data tools and the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WadLump {
    std::string name;  // at most 8 characters; stored upper case as given
    std::vector<uint8_t> data;
};

struct WadWriter {
    bool iwad = false;  // "IWAD" rather than "PWAD"
    std::vector<WadLump> lumps;

    void add(const std::string &name, const std::vector<uint8_t> &data = {});
    void add(const std::string &name, const std::string &text);
    void add(const std::string &name, const void *data, size_t size);
    // The file's bytes: header, lump data in order, then the directory.
    std::vector<uint8_t> bytes() const;
    // Writes to path through a temporary name; returns false on failure.
    bool write(const std::string &path) const;
};

// Little-endian appenders for building lump contents.
void PutU8(std::vector<uint8_t> &out, uint8_t v);
void PutLE16(std::vector<uint8_t> &out, int v);
void PutLE32(std::vector<uint8_t> &out, int32_t v);
void PutName8(std::vector<uint8_t> &out, const std::string &name);  // zero-padded to 8 bytes
