// mapc: compiles map sources in the text format of tools/maps/FORMAT.md into a PWAD of map lumps.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "map_compile.h"
#include "map_source.h"
#include "sample_names.h"
#include "wad_writer.h"

static bool ReadText(const char *path, std::string &text) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // A read error also ends the loop above, so this tells it from a normal end of file; it must
    // be asked before fclose.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

int main(int argc, char **argv) {
    const char *output = nullptr;
    bool sampleNames = false;
    std::vector<const char *> inputs;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!strcmp(argv[i], "-samplenames")) sampleNames = true;
        else inputs.push_back(argv[i]);
    }
    if (!output || inputs.empty()) {
        fprintf(stderr,
                "usage: mapc [-samplenames] -o out.wad map.txt...\n"
                "  -samplenames  accept only the textures and flats of sample.wad\n");
        return 2;
    }
    // Copied into plain name lists once, before the loop, as the same lists serve every input;
    // they are consulted only with -samplenames.
    std::vector<std::string> textures, flats;
    for (const SampleTexture &t : SampleTextures) textures.push_back(t.name);
    for (const SampleFlat &f : SampleFlats) flats.push_back(f.name);
    // Shared by all inputs, so the maps' lumps gather in command-line order.
    WadWriter wad;
    for (const char *in : inputs) {
        std::string text, error;
        if (!ReadText(in, text)) {
            fprintf(stderr, "mapc: cannot read %s\n", in);
            return 1;
        }
        MapData map;
        // The chain stops at the first step that fails, and its message is printed. Parsing has to
        // come first because the checks read map, and the lumps are added last, after every check
        // has passed.
        if (!MS_ParseMap(text, in, map, error) ||
            (sampleNames && !MC_CheckNames(map, textures, flats, error)) || !MC_CheckTextures(map, error) ||
            !MC_CheckThingTypes(map, error) || !MC_AddMapLumps(map, wad, error)) {
            fprintf(stderr, "mapc: %s\n", error.c_str());
            return 1;
        }
    }
    // Reached only when every input compiled, so one bad map leaves the output file unwritten.
    // Exit status 1 means a failure like this, 2 wrong usage.
    if (!wad.write(output)) {
        fprintf(stderr, "mapc: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
