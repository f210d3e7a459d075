// art_sound: synthesized sound effects in the classic digital format, SNDINFO, SNDSEQ and SNDCURVE.
#pragma once
#include <string>
#include <vector>

#include "art_walls.h"

// Logical sound name -> sound lump, as SNDINFO lists them.
struct ArtSoundName {
    const char *logical;
    const char *lump;
};
extern const ArtSoundName ArtSoundNames[];
extern const int ArtSoundNameCount;

// The sound lumps of the game (one per distinct lump of ArtSoundNames).
void ART_BuildSounds(std::vector<ArtLump> &out);
std::string ART_MakeSndinfo();
std::string ART_MakeSndseq();
std::vector<uint8_t> ART_MakeSndcurve();
std::vector<uint8_t> ART_MakeEmptySound();  // "dsempty": a few samples of silence
