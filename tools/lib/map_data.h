// map_data: one map as the compiler holds it between the text source and the map lumps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "p_setup.h"  // the line flag bits

struct WadWriter;

struct MCVertex {
    int x, y;
};

struct MCSector {
    int floorheight = 0, ceilingheight = 128;
    std::string floorflat, ceilingflat;
    int light = 160, special = 0, tag = 0;
};

struct MCSide {
    int xoffset = 0, yoffset = 0;
    std::string upper = "-", lower = "-", middle = "-";
    int sector = -1;
};

struct MCLine {
    int v1 = -1, v2 = -1;
    int flags = 0;
    int special = 0;
    int tag = 0;                        // classic maps
    uint8_t args[5] = {0, 0, 0, 0, 0};  // extended maps
    int front = -1, back = -1;          // side numbers, -1 none
};

struct MCThing {
    int tid = 0;
    int x = 0, y = 0, z = 0;
    int angle = 0;
    int type = 0;
    int flags = 7;
    int special = 0;
    uint8_t args[5] = {0, 0, 0, 0, 0};
};

struct MapData {
    std::string name;       // the marker lump, "MAP01"
    bool extended = false;  // extended format: line arguments, thing identifiers, BEHAVIOR
    std::vector<MCVertex> vertices;
    std::vector<MCSector> sectors;
    std::vector<MCSide> sides;
    std::vector<MCLine> lines;
    std::vector<MCThing> things;
    std::vector<uint8_t> behavior;  // empty: the compiler writes a script-less BEHAVIOR
};
