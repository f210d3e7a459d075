// art_walls: wall textures (patches, PNAMES, TEXTURE1), flats, the sky, and the SWITCHES and ANIMATED lists.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "art_image.h"

struct ArtLump {
    std::string name;
    std::vector<uint8_t> data;
};

struct ArtWalls {
    std::vector<ArtLump> patches;  // wall patches, in PNAMES order
    std::vector<uint8_t> pnames;
    std::vector<uint8_t> texture1;
    std::vector<ArtLump> flats;  // F_START..F_END contents, in order
    std::vector<uint8_t> switches;
    std::vector<uint8_t> animated;
};

// Paints everything; the palette must be set (ART_SetPalette) first.
ArtWalls ART_BuildWalls();
// Composes a texture of TEXTURE1 from its patches (for previews and checks); false when unknown.
bool ART_ComposeTexture(const ArtWalls &walls, const std::string &name, ArtIndexed &out);
// The wall patches that the holiday data file puts over the base data's (a winter sky).
void ART_BuildHolidayWalls(std::vector<ArtLump> &patches);
