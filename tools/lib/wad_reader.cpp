// wad_reader: reads a whole WAD file into lumps, for the data tools and the tests.
#include "wad_reader.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 does not
// fit a signed int. Bytes 00 01 00 00 give 256.
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

}  // namespace

const WadLump *WadContents::find(const std::string &name) const {
    // The index is tested before it is decremented, so an empty list ends at once and the unsigned
    // counter is never used after wrapping.
    for (size_t i = lumps.size(); i-- > 0;)
        if (!strcasecmp(lumps[i].name.c_str(), name.substr(0, 8).c_str())) return &lumps[i];
    return nullptr;
}

bool WAD_Parse(const std::vector<uint8_t> &bytes, WadContents &out, std::string &error) {
    out = WadContents();
    if (bytes.size() < 12 || (memcmp(bytes.data(), "IWAD", 4) && memcmp(bytes.data(), "PWAD", 4))) {
        error = "WAD_Parse: not a WAD file";
        return false;
    }
    out.iwad = bytes[0] == 'I';
    uint32_t count = Le32(&bytes[4]), dir = Le32(&bytes[8]);
    // Dividing the remaining space avoids overflow in 16 * count. With 44 bytes and dir 28, (44 -
    // 28) / 16 allows one entry. Testing dir first keeps the subtraction from wrapping.
    if (dir > bytes.size() || count > (bytes.size() - dir) / 16) {
        error = "WAD_Parse: directory outside the file";
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *e = &bytes[dir + 16 * i];
        uint32_t pos = Le32(e), size = Le32(e + 4);
        // Size is checked first so that the subtraction cannot wrap; adding pos and size in 32
        // bits could.
        if (size > bytes.size() || pos > bytes.size() - size) {
            error = "WAD_Parse: lump outside the file";
            return false;
        }
        WadLump l;
        // A name of 8 characters has no terminating zero, so the scan also stops at 8.
        size_t n = 0;
        while (n < 8 && e[8 + n]) n++;
        l.name.assign((const char *)e + 8, n);
        l.data.assign(bytes.begin() + pos, bytes.begin() + pos + size);
        out.lumps.push_back(std::move(l));
    }
    return true;
}

bool WAD_ReadFile(const std::string &path, WadContents &out, std::string &error) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "WAD_ReadFile: cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return WAD_Parse(bytes, out, error);
}
