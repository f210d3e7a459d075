// map_source: reads the text form of a map (sectors as outlines, line and thing statements)
// into MapData. tools/maps/FORMAT.md describes the format.
#pragma once
#include <string>

#include "map_data.h"

// Parses text (named file in messages) into map. False with "file:line: message" in error.
bool MS_ParseMap(const std::string &text, const std::string &file, MapData &map, std::string &error);

// The sector that contains the point, found by the nearest line to its right; -1 outside the map.
int MS_SectorAt(const MapData &map, double x, double y);
