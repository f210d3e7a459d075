// art_screens: the pictures around the play view: status bar and faces, fonts, menus, intermission, pages, finale.
#pragma once
#include <string>
#include <vector>

#include "art_walls.h"

// Each appends its lumps; the palette must be set first.
void ART_BuildStatusBar(std::vector<ArtLump> &out);    // STBAR, STARMS, digits, keys, faces, face backgrounds
void ART_BuildFonts(std::vector<ArtLump> &out);        // STCFN033..095, FONTB01..63, AMMNUM0..9
void ART_BuildMenus(std::vector<ArtLump> &out);        // the game's picture menus (M_KRAG, M_NGAME ...)
void ART_BuildEngineMenus(std::vector<ArtLump> &out);  // the engine's option menus, sliders and cursors
void ART_BuildIntermission(std::vector<ArtLump> &out);  // INTERPIC and the WI pictures
void ART_BuildPages(std::vector<ArtLump> &out);  // title, credit and help pages, finale pictures, border
void ART_BuildEngineScreens(std::vector<ArtLump> &out);   // CONBACK, crosshairs, TELEICON
void ART_BuildHolidayScreens(std::vector<ArtLump> &out);  // the holiday title page

// The sample game's levels: names for MAPINFO and their title pictures (CWILV00 ...).
struct ArtLevel {
    const char *map, *name, *next, *sky, *music;
    int par;
};
extern const ArtLevel ArtLevels[3];
void ART_BuildLevelTitles(std::vector<ArtLump> &out);
std::string ART_MakeMapinfo();
