// r_skins: player skins: the skin table with the built-in look, the sprite table's start-up and skin lookup by name.
#pragma once
#include "m_types.h"

struct PlayerSkin {
    char name[17];   // compared ignoring case on 16 characters
    char face[4];    // prefix of the status-bar faces; empty: the standard faces
    int32_t sprite;  // in the sprite table
    int32_t nspace;  // WAD namespace of the skin's lumps; 0 for the built-in skin
};

extern PlayerSkin *Skins;
extern int NumSkins;

// Start-up: the sprite records, the sprite table and skin 0 ("Base").
void R_InitSkinsAndSprites(const char *const *spritenames);
// The first skin of that name, else 0.
int R_SkinNumber(const char *name);
int R_SkinSprite(int skin);  // the sprite a player's body shows; the player sprite outside the table
// The name of a skin; outside the table "base", which R_SkinNumber reads as skin 0.
const char *R_SkinName(int skin);
