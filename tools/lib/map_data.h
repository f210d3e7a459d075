// map_data: one map as the compiler holds it between the text source and the map lumps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WadWriter;

struct MapVertex {
    int x, y;
};

struct MapSector {
    int floorheight = 0, ceilingheight = 128;
    std::string floorflat, ceilingflat;
    int light = 160, special = 0, tag = 0;
};

struct MapSide {
    int xoffset = 0, yoffset = 0;
    std::string upper = "-", lower = "-", middle = "-";
    int sector = -1;
};

struct MapLine {
    int v1 = -1, v2 = -1;
    int flags = 0;
    int special = 0;
    int tag = 0;                       // classic maps
    uint8_t args[5] = {0, 0, 0, 0, 0};  // extended maps
    int front = -1, back = -1;          // side numbers, -1 none
};

struct MapThing {
    int tid = 0;
    int x = 0, y = 0, z = 0;
    int angle = 0;
    int type = 0;
    int flags = 7;
    int special = 0;
    uint8_t args[5] = {0, 0, 0, 0, 0};
};

struct MapData {
    std::string name;      // the marker lump, "MAP01"
    bool extended = false;  // extended format: line arguments, thing identifiers, BEHAVIOR
    std::vector<MapVertex> vertices;
    std::vector<MapSector> sectors;
    std::vector<MapSide> sides;
    std::vector<MapLine> lines;
    std::vector<MapThing> things;
    std::vector<uint8_t> behavior;  // empty: the compiler writes a script-less BEHAVIOR
};

// Line flags of both formats.
enum {
    ML_BLOCKING = 0x1,
    ML_BLOCKMONSTERS = 0x2,
    ML_TWOSIDED = 0x4,
    ML_DONTPEGTOP = 0x8,
    ML_DONTPEGBOTTOM = 0x10,
    ML_SECRET = 0x20,
    ML_SOUNDBLOCK = 0x40,
    ML_DONTDRAW = 0x80,
    ML_MAPPED = 0x100,
    ML_REPEAT = 0x200,   // extended maps: the special stays after it ran
    ML_MONSTERS = 0x2000 // extended maps: monsters may trigger the line
};
// Extended maps: the activation kind sits in bits 10..12.
inline constexpr int ML_KIND_SHIFT = 10;
