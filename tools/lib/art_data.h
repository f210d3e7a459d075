// art_data: assembles the three generated data files from the art, sound and music generators.
#pragma once
#include <string>

#include "wad_writer.h"

struct ArtData {
    WadWriter engine;   // velka.wad
    WadWriter holiday;  // QUIL00.wad
    WadWriter sample;   // sample.wad, an IWAD
};

// Builds all three; the map lumps of mapsPath (a WAD) go into sample.wad when that file exists.
ArtData ART_BuildAll(const std::string &mapsPath);
// Writes PNG pictures of the title page, the status bar, menus, textures, flats and sprites into dir.
// The desktop icon: the player's face, 64x64.
bool ART_WriteIcon(const ArtData &data, const std::string &path);
bool ART_WritePreviews(const ArtData &data, const std::string &dir);
