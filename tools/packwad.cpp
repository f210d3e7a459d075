// packwad: writes a copy of a WAD file with more lumps added at its end (the sample game's demos).
#include <cstdio>
#include <cstring>
#include <string>

#include "wad_reader.h"

static bool ReadBytes(const char *path, std::vector<uint8_t> &out) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// packwad OUT.wad IN.wad NAME=FILE ...: IN's lumps in their order, then each FILE as lump NAME.
int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: packwad OUT.wad IN.wad [NAME=FILE ...]\n");
        return 2;
    }
    WadContents in;
    std::string error;
    if (!WAD_ReadFile(argv[2], in, error)) {
        fprintf(stderr, "packwad: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    WadWriter out;
    out.iwad = in.iwad;
    for (const WadLump &l : in.lumps) out.add(l.name, l.data);
    for (int i = 3; i < argc; i++) {
        const char *eq = strchr(argv[i], '=');
        std::vector<uint8_t> data;
        if (!eq || eq == argv[i] || eq - argv[i] > 8) {
            fprintf(stderr, "packwad: %s is not NAME=FILE with a name of 1 to 8 characters\n", argv[i]);
            return 2;
        }
        if (!ReadBytes(eq + 1, data)) {
            fprintf(stderr, "packwad: cannot read %s\n", eq + 1);
            return 1;
        }
        out.add(std::string(argv[i], eq - argv[i]), data);
    }
    if (!out.write(argv[1])) {
        fprintf(stderr, "packwad: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
