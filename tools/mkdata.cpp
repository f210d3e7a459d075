// mkdata: builds the engine's data file velka.wad, the holiday data file QUIL00.wad and the sample game sample.wad.
#include <cstdio>
#include <cstring>
#include <string>

#include "art_data.h"
#include "art_palette.h"

// Every picture, sound and song is generated here; only the map lumps come from another file.
int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: mkdata OUTDIR [--maps MAPS.wad] [--preview DIR]\n");
        return 2;
    }
    std::string out = argv[1], maps, preview;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--maps")) maps = argv[i + 1];
        else if (!strcmp(argv[i], "--preview")) preview = argv[i + 1];
        else {
            fprintf(stderr, "mkdata: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    ArtData data = ART_BuildAll(maps);
    // The engine's own files name the palette their pictures are drawn in, so that over a game of
    // another palette the engine translates them to that game's nearest colours.
    data.engine.add("FILEPAL", ART_BasePalette());
    data.holiday.add("FILEPAL", ART_BasePalette());
    if (!preview.empty() && !ART_WritePreviews(data, preview)) {
        fprintf(stderr, "mkdata: could not write previews to %s\n", preview.c_str());
        return 1;
    }
    const struct {
        const WadWriter &wad;
        const char *name;
    } files[] = {{data.engine, "velka.wad"}, {data.holiday, "QUIL00.wad"}, {data.sample, "sample.wad"}};
    for (const auto &f : files) {
        std::string path = out + "/" + f.name;
        if (!f.wad.write(path)) {
            fprintf(stderr, "mkdata: could not write %s\n", path.c_str());
            return 1;
        }
    }
    if (!ART_WriteIcon(data, out + "/velka.png")) {
        fprintf(stderr, "mkdata: could not write %s/velka.png\n", out.c_str());
        return 1;
    }
    return 0;
}
