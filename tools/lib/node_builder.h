// node_builder: the binary space partition of a map: segs, convex subsectors and nodes.
#pragma once
#include <string>
#include <vector>

#include "map_data.h"

struct NodeSeg {
    int v1, v2;  // vertex numbers (split vertices follow the map's own)
    int angle;   // binary angle >> 16 of v1 -> v2 along the line
    int line;
    int side;    // 0 front, 1 back
    int offset;  // distance from the start of the line on this side
};

struct NodeSubsector {
    int numsegs, firstseg;
};

struct NodeNode {
    int x, y, dx, dy;  // partition: a point on it and its direction
    int bbox[2][4];    // right, left: top, bottom, left, right
    int children[2];   // right, left; NF_SUBSECTOR (p_setup.h) marks a subsector
};

struct NodeOutput {
    std::vector<MCVertex> vertices;  // the map's vertices, then the split vertices
    std::vector<NodeSeg> segs;       // grouped by subsector
    std::vector<NodeSubsector> subsectors;
    std::vector<NodeNode> nodes;  // children before parents; the root is last
};

// Cost of one split in units of imbalance when choosing a partition line.
inline constexpr int NB_SPLITCOST = 8;

// Builds the tree for the map; false with a message in error when the map cannot be
// partitioned (no lines) or the result exceeds the 15-bit limits of the lumps.
bool NB_BuildNodes(const MapData &map, NodeOutput &out, std::string &error);

// The subsector the nodes choose for the point (x, y); the point on a partition goes left.
int NB_SubsectorAt(const NodeOutput &out, double x, double y);
