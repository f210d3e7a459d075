// art_data: assembles the three generated data files from the art, sound and music generators.
#include "art_data.h"

#include <cstdio>

#include "art_font.h"
#include "art_image.h"
#include "art_music.h"
#include "art_palette.h"
#include "art_screens.h"
#include "art_sound.h"
#include "art_sprites.h"
#include "art_walls.h"
#include "wad_reader.h"

namespace {

void AddAll(WadWriter &wad, const std::vector<ArtLump> &lumps) {
    for (const ArtLump &l : lumps) wad.add(l.name, l.data);
}

// The map lumps of the sample maps, merged in front of the pictures.
void AddMaps(WadWriter &wad, const std::string &path) {
    if (path.empty()) return;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return;
    fclose(f);
    WadContents maps;
    std::string error;
    if (!WAD_ReadFile(path, maps, error)) {
        fprintf(stderr, "mkdata: %s\n", error.c_str());
        return;
    }
    for (const WadLump &l : maps.lumps) wad.add(l.name, l.data);
}

}  // namespace

ArtData ART_BuildAll(const std::string &mapsPath) {
    ArtData d;
    d.sample.iwad = true;
    std::vector<uint8_t> base = ART_BasePalette();
    ART_SetPalette(base.data());

    // velka.wad: what the engine itself needs whatever the game.
    std::vector<ArtLump> engine;
    engine.push_back({"CONCHARS", ART_MakeConchars()});
    for (const ArtTextColor &tc : ArtTextColors) engine.push_back({tc.lump, ART_MakeTextColor(base, tc)});
    ART_SetPalette(base.data());
    ART_BuildEngineMenus(engine);
    ART_BuildEngineScreens(engine);
    AddAll(d.engine, engine);
    d.engine.add("SNDCURVE", ART_MakeSndcurve());
    d.engine.add("DSEMPTY", ART_MakeEmptySound());
    d.engine.add("SNDINFO", ART_MakeSndinfo());
    d.engine.add("SNDSEQ", ART_MakeSndseq());
    d.engine.add("X11R6RGB", ART_MakeX11Colors());

    // sample.wad.
    WadWriter &s = d.sample;
    s.add("PLAYPAL", ART_MakePlaypal(base));
    s.add("COLORMAP", ART_MakeColormap(base));
    ART_SetPalette(base.data());
    AddMaps(s, mapsPath);
    ArtWalls walls = ART_BuildWalls();
    s.add("TEXTURE1", walls.texture1);
    s.add("PNAMES", walls.pnames);
    s.add("SWITCHES", walls.switches);
    s.add("ANIMATED", walls.animated);
    d.engine.add("SWITCHES", walls.switches);
    d.engine.add("ANIMATED", walls.animated);
    std::vector<ArtLump> pics;
    ART_BuildStatusBar(pics);
    ART_BuildFonts(pics);
    ART_BuildMenus(pics);
    ART_BuildIntermission(pics);
    ART_BuildPages(pics);
    AddAll(s, pics);
    std::vector<ArtLump> audio;
    ART_BuildSounds(audio);
    ART_BuildMusic(audio);
    AddAll(s, audio);
    AddAll(s, walls.patches);
    std::vector<ArtLump> sprites;
    ART_BuildSprites(sprites);
    s.add("S_START");
    AddAll(s, sprites);
    s.add("S_END");
    s.add("F_START");
    AddAll(s, walls.flats);
    s.add("F_END");
    s.add("C_START");
    s.add("WATERMAP", ART_MakeTintedColormap(base, 80, 140, 255));
    s.add("C_END");

    // QUIL00.wad: the holiday edition's title page and winter sky.
    std::vector<ArtLump> holiday;
    ART_BuildHolidayScreens(holiday);
    ART_BuildHolidayWalls(holiday);
    AddAll(d.holiday, holiday);
    std::vector<ArtLump> holidaySprites;
    ART_BuildHolidaySprites(holidaySprites);
    d.holiday.add("S_START");
    AddAll(d.holiday, holidaySprites);
    d.holiday.add("S_END");
    return d;
}

bool ART_WritePreviews(const ArtData &data, const std::string &dir) {
    const WadLump *pal = nullptr;
    for (const WadLump &l : data.sample.lumps)
        if (l.name == "PLAYPAL") pal = &l;
    if (!pal) return false;
    bool inFlats = false;
    for (const WadWriter *w : {&data.engine, &data.holiday, &data.sample}) {
        std::string prefix = w == &data.engine ? "velka_" : w == &data.holiday ? "quil_" : "";
        for (const WadLump &l : w->lumps) {
            if (l.name == "F_START") inFlats = true;
            if (l.name == "F_END") inFlats = false;
            ArtIndexed pic;
            if (inFlats && l.data.size() == 4096) {
                pic.width = pic.height = 64;
                pic.index = l.data;
                pic.opaque.assign(4096, 1);
            } else if (!ART_DecodePatch(l.data, pic) || l.name == "PLAYPAL" || l.name == "COLORMAP") {
                continue;
            }
            int scale = pic.width <= 64 && pic.height <= 64 ? 4 : 2;
            if (!ART_WritePng(dir + "/" + prefix + l.name + ".png", pic, pal->data.data(), scale)) return false;
        }
    }
    return true;
}
