// map_compile: checks a map and writes its lumps (nodes, blockmap and reject built here) into a WAD.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "map_data.h"
#include "node_builder.h"

// Structural checks: references in range, lines of non-zero length inside the 16-bit format,
// no two lines crossing or overlapping, every sector closed. False with a message naming the
// line, side or sector at fault.
bool MC_CheckMap(const MapData &map, std::string &error);

// Blocks of 128 units from the lowest vertex; each list is 0, the lines touching the block, 0xFFFF.
// Blocks with equal lists share one.
std::vector<uint8_t> MC_BuildBlockmap(const MapData &map);

// Bit (s1 * numsectors + s2) set when s2 can never be seen from s1: no straight line passes
// through the two-sided lines of any chain of sectors between them. Heights are ignored, since
// doors and lifts move; a search that runs too long counts every sector joined to s1 as seen.
std::vector<uint8_t> MC_BuildReject(const MapData &map);

// The lump bytes of one map.
std::vector<uint8_t> MC_ThingsLump(const MapData &map);
std::vector<uint8_t> MC_LinesLump(const MapData &map);
std::vector<uint8_t> MC_SidesLump(const MapData &map);
std::vector<uint8_t> MC_SectorsLump(const MapData &map);
std::vector<uint8_t> MC_VertexesLump(const NodeOutput &nodes);
std::vector<uint8_t> MC_SegsLump(const NodeOutput &nodes);
std::vector<uint8_t> MC_SubsectorsLump(const NodeOutput &nodes);
std::vector<uint8_t> MC_NodesLump(const NodeOutput &nodes);
std::vector<uint8_t> MC_EmptyBehavior();

// Checks the map, builds its nodes and appends the marker and every data lump in their fixed
// order (BEHAVIOR last, extended maps only).
bool MC_AddMapLumps(const MapData &map, WadWriter &wad, std::string &error);

// Every texture and flat name of the map is "-" (textures only) or one of the given names.
// False with a message naming the side or sector.
bool MC_CheckNames(const MapData &map, const std::vector<std::string> &textures,
                   const std::vector<std::string> &flats, std::string &error);

// Every wall part that can be seen has a texture: the middle of one-sided lines, and on
// two-sided lines the upper and lower parts wherever the sector across has a lower ceiling (not
// both sky) or a higher floor, or can get one because it moves (a tagged sector or a door). False
// with a message naming the line and side.
bool MC_CheckTextures(const MapData &map, std::string &error);

// Every thing's type is a start, a map-only marker (sound sequences, polyobject spots, ambient
// sounds, particle fountains) or the thing number of a row of the actor table. False with a
// message naming the thing.
bool MC_CheckThingTypes(const MapData &map, std::string &error);
