// art_music: songs composed by rule and written in the MUS score format.
#pragma once
#include <vector>

#include "art_walls.h"

// The music lumps: title, intermission, text screens, cast call, the end, and one song per map.
void ART_BuildMusic(std::vector<ArtLump> &out);
