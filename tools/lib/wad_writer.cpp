// wad_writer: builds WAD files in memory and writes them; shared by the data tools and the tests.
#include "wad_writer.h"

#include <cstdio>
#include <cstring>

void PutU8(std::vector<uint8_t> &out, uint8_t v) { out.push_back(v); }

// Keeps the low 16 bits, so signed and unsigned values both work: -1 becomes FF FF, and so does
// 65535.
void PutLE16(std::vector<uint8_t> &out, int v) {
    out.push_back((uint8_t)(v & 0xff));
    out.push_back((uint8_t)((v >> 8) & 0xff));
}

void PutLE32(std::vector<uint8_t> &out, int32_t v) {
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(u >> (8 * i)));
}

// Longer names are cut at 8 bytes, and a name of exactly 8 gets no terminating zero.
void PutName8(std::vector<uint8_t> &out, const std::string &name) {
    for (size_t i = 0; i < 8; i++) out.push_back(i < name.size() ? (uint8_t)name[i] : 0);
}

void WadWriter::add(const std::string &name, const std::vector<uint8_t> &data) {
    lumps.push_back({name, data});
}

void WadWriter::add(const std::string &name, const std::string &text) {
    lumps.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
}

void WadWriter::add(const std::string &name, const void *data, size_t size) {
    const uint8_t *p = (const uint8_t *)data;
    lumps.push_back({name, std::vector<uint8_t>(p, p + size)});
}

std::vector<uint8_t> WadWriter::bytes() const {
    std::vector<uint8_t> out;
    const char *magic = iwad ? "IWAD" : "PWAD";
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)magic[i]);
    PutLE32(out, (int32_t)lumps.size());
    PutLE32(out, 0);  // directory offset, patched below
    std::vector<int32_t> offsets;
    for (const WadLump &l : lumps) {
        // Taken before the data is appended, so it is the lump's start; the first lump begins at
        // 12, just after the header.
        offsets.push_back((int32_t)out.size());
        out.insert(out.end(), l.data.begin(), l.data.end());
    }
    int32_t dir = (int32_t)out.size();
    // The directory position is known only now. With a single lump of 5 bytes it is 12 + 5 = 17,
    // stored over the placeholder as 11 00 00 00 in hex.
    for (int i = 0; i < 4; i++) out[8 + i] = (uint8_t)((uint32_t)dir >> (8 * i));
    for (size_t i = 0; i < lumps.size(); i++) {
        PutLE32(out, lumps[i].data.empty() ? 0 : offsets[i]);
        PutLE32(out, (int32_t)lumps[i].data.size());
        PutName8(out, lumps[i].name);
    }
    return out;
}

bool WadWriter::write(const std::string &path) const {
    std::vector<uint8_t> b = bytes();
    // Writing beside the target and renaming at the end means a failed write leaves an existing
    // file at path untouched.
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // Closing flushes buffered data and can fail itself. It stands before && so that the file is
    // closed even after a short write.
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        remove(tmp.c_str());
        return false;
    }
    return true;
}
