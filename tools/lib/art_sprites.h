// art_sprites: sprite frames for every frame and rotation that the state table uses.
#pragma once
#include <vector>

#include "art_walls.h"

// What a frame of a sprite shows, gathered from the actor and weapon tables.
enum ArtRole { ROLE_Still, ROLE_Walk, ROLE_Attack, ROLE_Pain, ROLE_Death, ROLE_Gib };
struct ArtFrame {
    ArtRole role = ROLE_Still;
    int step = 0;   // position within its run of frames
    int steps = 1;  // length of that run
    bool bright = false;
};

// Every sprite frame lump (between S_START and S_END); the palette must be set first.
void ART_BuildSprites(std::vector<ArtLump> &out);
// The holiday data file's snowy versions of the two snow-making decorations.
void ART_BuildHolidaySprites(std::vector<ArtLump> &out);

// Painters of the things that are not creatures (art_props.cpp); false when the sprite is not theirs.
bool ART_PaintProp(const char *sprite, int frame, int frames, ArtImage &img);
// The weapons in the player's hands (art_props.cpp); false when the sprite is not a weapon's.
bool ART_PaintWeapon(const char *sprite, int frame, ArtImage &img);
