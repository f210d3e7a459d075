// wad_reader: reads a whole WAD file into lumps, for the data tools and the tests.
#pragma once
#include <string>
#include <vector>

#include "wad_writer.h"

struct WadContents {
    bool iwad = false;
    std::vector<WadLump> lumps;  // in directory order
    // The last lump of that name (8 characters, ignoring case), or null.
    const WadLump *find(const std::string &name) const;
};

// Parses WAD bytes; false (with a message in error) when the header or directory is malformed.
bool WAD_Parse(const std::vector<uint8_t> &bytes, WadContents &out, std::string &error);
bool WAD_ReadFile(const std::string &path, WadContents &out, std::string &error);
