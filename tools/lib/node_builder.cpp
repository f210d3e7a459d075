// node_builder: the binary space partition of a map: segs, convex subsectors and nodes.
#include "node_builder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

#include "m_fixed.h"

namespace {

// A seg while the tree is built; its vertices change as it is split.
struct BuildSeg {
    int v1, v2;
    int line, side;
    int px, py, pdx, pdy;  // the line it lies on, directed so that its own side is on the right
};

// Points nearer to a partition than this (in map units) count as lying on it, so that rounded
// split vertices do not split their neighbours again.
constexpr double NB_ONLINE = 0.5;

enum { SIDE_RIGHT, SIDE_LEFT, SIDE_SPLIT };

struct Builder {
    const MapData *map;
    std::vector<MCVertex> vertices;
    std::map<std::pair<int, int>, int> vertexAt;
    std::vector<BuildSeg> segs;
    NodeOutput *out;
    std::string error;
    std::vector<int> stamp;  // per line and side: last set that tried it as a partition
    int stampCount = 0;
    int depth = 0;
};

// Deeper than this the geometry is degenerate (splits that make no headway); the builder stops.
constexpr int NB_MAXDEPTH = 4000;

Builder NB;

// Signed cross product of the partition direction and the point's offset; negative on the right.
int64_t NB_Cross(const BuildSeg &p, int x, int y) {
    return (int64_t)p.pdx * (y - p.py) - (int64_t)p.pdy * (x - p.px);
}

// -1 right, 1 left, 0 on the partition (within NB_ONLINE).
int NB_PointSide(const BuildSeg &p, int x, int y, int64_t &cross) {
    cross = NB_Cross(p, x, y);
    double c = (double)cross;
    double len2 = (double)p.pdx * p.pdx + (double)p.pdy * p.pdy;
    if (c * c <= NB_ONLINE * NB_ONLINE * len2) return 0;
    return cross < 0 ? -1 : 1;
}

// Sine of the largest angle between a piece of a split seg and its line above which the map
// loader would straighten the piece (it acts at one degree).
constexpr double NB_STRAYSINE = 0.0157;

// Extra cost of a split whose pieces stray from their line's angle.
constexpr long NB_STRAYCOST = 1000;

// True when a piece from (x, y) to the end e leaves the line's direction by too much.
bool NB_Strays(const MCVertex &la, const MCVertex &lb, int x, int y, const MCVertex &e) {
    double lx = lb.x - la.x, ly = lb.y - la.y, px = e.x - x, py = e.y - y;
    double cross = std::fabs(lx * py - ly * px);
    return cross > NB_STRAYSINE * std::hypot(lx, ly) * std::hypot(px, py);
}

// Where the partition meets the seg, rounded to whole units; false when the point falls on an
// end of the seg (the seg is then not split). stray is set when a piece would leave its line's
// angle.
bool NB_SplitPoint(const BuildSeg &p, const BuildSeg &s, int &x, int &y, bool &stray) {
    // Always measure from the lesser end so that the two sides of a line split alike.
    MCVertex a = NB.vertices[s.v1], b = NB.vertices[s.v2];
    if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
    double ca = (double)NB_Cross(p, a.x, a.y), cb = (double)NB_Cross(p, b.x, b.y);
    double t = ca / (ca - cb);
    double ex = a.x + (b.x - a.x) * t, ey = a.y + (b.y - a.y) * t;
    // Of the whole-unit points around the exact crossing, the one nearest the seg's own line
    // keeps the pieces on their line's angle (the map loader straightens segs that stray a degree
    // or more); then the one nearest the crossing.
    const MCLine &l = NB.map->lines[s.line];
    const MCVertex &la = NB.vertices[l.v1], &lb = NB.vertices[l.v2];
    double best = 1e300;
    int bx0 = (int)std::floor(ex), by0 = (int)std::floor(ey);
    for (int dy = -1; dy <= 2; dy++)
        for (int dx = -1; dx <= 2; dx++) {
            int px = bx0 + dx, py = by0 + dy;
            double offLine =
                std::fabs((double)(lb.x - la.x) * (py - la.y) - (double)(lb.y - la.y) * (px - la.x));
            double offCross = (px - ex) * (px - ex) + (py - ey) * (py - ey);
            if (offCross > 2.0) continue;
            double score = offLine * 1e6 + offCross;
            if (score < best) {
                best = score;
                x = px;
                y = py;
            }
        }
    if ((x == a.x && y == a.y) || (x == b.x && y == b.y)) return false;
    // The point must stay strictly between the ends along the seg.
    double along = (double)(x - a.x) * (b.x - a.x) + (double)(y - a.y) * (b.y - a.y);
    double len2 = (double)(b.x - a.x) * (b.x - a.x) + (double)(b.y - a.y) * (b.y - a.y);
    stray = NB_Strays(la, lb, x, y, a) || NB_Strays(la, lb, x, y, b);
    return along > 0 && along < len2;
}

// Where the seg lies against the partition; stray is set for a split with a straying piece.
int NB_Classify(const BuildSeg &p, const BuildSeg &s, bool &stray) {
    const MCVertex &a = NB.vertices[s.v1], &b = NB.vertices[s.v2];
    int64_t ca, cb;
    int sa = NB_PointSide(p, a.x, a.y, ca), sb = NB_PointSide(p, b.x, b.y, cb);
    if (sa == 0 && sb == 0) {
        // On the partition: it goes with the side it faces.
        int64_t dot = (int64_t)(b.x - a.x) * p.pdx + (int64_t)(b.y - a.y) * p.pdy;
        return dot > 0 ? SIDE_RIGHT : SIDE_LEFT;
    }
    if (sa <= 0 && sb <= 0) return SIDE_RIGHT;
    if (sa >= 0 && sb >= 0) return SIDE_LEFT;
    int x, y;
    if (!NB_SplitPoint(p, s, x, y, stray))
        return std::llabs(ca) >= std::llabs(cb) ? (ca < 0 ? SIDE_RIGHT : SIDE_LEFT)
                                                : (cb < 0 ? SIDE_RIGHT : SIDE_LEFT);
    return SIDE_SPLIT;
}

int NB_AddVertex(int x, int y) {
    auto it = NB.vertexAt.find({x, y});
    if (it != NB.vertexAt.end()) return it->second;
    NB.vertices.push_back({x, y});
    NB.vertexAt[{x, y}] = (int)NB.vertices.size() - 1;
    return (int)NB.vertices.size() - 1;
}

// Cost of the partition, or -1 when it leaves one side empty; splits and back count returned.
long NB_Cost(const BuildSeg &p, const std::vector<int> &set, long best, int &splits, int &back) {
    int right = 0, left = 0, strays = 0;
    splits = 0;
    for (int i : set) {
        bool stray = false;
        switch (NB_Classify(p, NB.segs[i], stray)) {
        case SIDE_RIGHT: right++; break;
        case SIDE_LEFT: left++; break;
        default:
            splits++;
            right++;
            left++;
            strays += stray;
            break;
        }
        if (best >= 0 && (long)splits * NB_SPLITCOST + strays * NB_STRAYCOST > best) return LONG_MAX;
    }
    back = left;
    if (left == 0 || right == 0) return -1;
    return (long)splits * NB_SPLITCOST + strays * NB_STRAYCOST + std::labs((long)right - left);
}

// The seg whose line divides the set best, or -1 when the set is convex.
int NB_ChoosePartition(const std::vector<int> &set) {
    int stampValue = ++NB.stampCount;
    // Large sets try an even sample of their lines; if none of them divides the set, all are tried.
    size_t stride = set.size() > 200 ? set.size() / 200 : 1;
    for (int pass = 0; pass < 2; pass++) {
        int bestSeg = -1;
        long bestCost = -1;
        for (size_t k = 0; k < set.size(); k += stride) {
            const BuildSeg &cand = NB.segs[set[k]];
            int key = cand.line * 2 + cand.side;
            if (NB.stamp[key] == stampValue) continue;
            NB.stamp[key] = stampValue;
            int splits, back;
            long cost = NB_Cost(cand, set, bestCost, splits, back);
            if (cost < 0 || cost == LONG_MAX) continue;
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestSeg = set[k];
            }
        }
        if (bestSeg >= 0 || stride == 1) return bestSeg;
        stride = 1;
        stampValue = ++NB.stampCount;
    }
    return -1;
}

struct BuildResult {
    int child;
    int bbox[4];
};

void NB_BoxAdd(int box[4], const MCVertex &v) {
    box[0] = std::max(box[0], v.y);
    box[1] = std::min(box[1], v.y);
    box[2] = std::min(box[2], v.x);
    box[3] = std::max(box[3], v.x);
}

BuildResult NB_MakeSubsector(const std::vector<int> &set) {
    BuildResult r;
    r.bbox[0] = r.bbox[3] = INT_MIN;
    r.bbox[1] = r.bbox[2] = INT_MAX;
    NodeSubsector ss{(int)set.size(), (int)NB.out->segs.size()};
    for (int i : set) {
        const BuildSeg &s = NB.segs[i];
        const MCLine &l = NB.map->lines[s.line];
        const MCVertex &start = NB.vertices[s.side ? l.v2 : l.v1];
        const MCVertex &a = NB.vertices[s.v1], &b = NB.vertices[s.v2];
        NodeSeg seg;
        seg.v1 = s.v1;
        seg.v2 = s.v2;
        seg.line = s.line;
        seg.side = s.side;
        Angle ang = M_AngleBetween(start.x * FRACUNIT, start.y * FRACUNIT, (start.x + s.pdx) * FRACUNIT,
                                   (start.y + s.pdy) * FRACUNIT);
        seg.angle = (int)(ang >> 16);
        seg.offset = (int)std::llround(std::hypot((double)a.x - start.x, (double)a.y - start.y));
        NB.out->segs.push_back(seg);
        NB_BoxAdd(r.bbox, a);
        NB_BoxAdd(r.bbox, b);
    }
    NB.out->subsectors.push_back(ss);
    r.child = ((int)NB.out->subsectors.size() - 1) | NF_SUBSECTOR;
    return r;
}

BuildResult NB_Build(std::vector<int> &set) {
    if (NB.depth >= NB_MAXDEPTH) {
        NB.error = "NB_BuildNodes: the partition does not converge (degenerate lines?)";
        return NB_MakeSubsector(set);
    }
    int pick = NB_ChoosePartition(set);
    if (pick < 0) return NB_MakeSubsector(set);
    BuildSeg p = NB.segs[pick];
    std::vector<int> right, left;
    for (int i : set) {
        bool stray = false;
        switch (NB_Classify(p, NB.segs[i], stray)) {
        case SIDE_RIGHT: right.push_back(i); break;
        case SIDE_LEFT: left.push_back(i); break;
        default: {
            int x, y;
            NB_SplitPoint(p, NB.segs[i], x, y, stray);
            int v = NB_AddVertex(x, y);
            BuildSeg tail = NB.segs[i];
            tail.v1 = v;
            NB.segs[i].v2 = v;
            NB.segs.push_back(tail);
            int t = (int)NB.segs.size() - 1;
            int64_t c;
            bool headRight =
                NB_PointSide(p, NB.vertices[NB.segs[i].v1].x, NB.vertices[NB.segs[i].v1].y, c) < 0;
            (headRight ? right : left).push_back(i);
            (headRight ? left : right).push_back(t);
            break;
        }
        }
    }
    std::vector<int>().swap(set);
    NodeNode node;
    node.x = p.px;
    node.y = p.py;
    node.dx = p.pdx;
    node.dy = p.pdy;
    NB.depth++;
    BuildResult r = NB_Build(right);
    BuildResult l = NB_Build(left);
    NB.depth--;
    node.children[0] = r.child;
    node.children[1] = l.child;
    BuildResult res;
    for (int k = 0; k < 4; k++) {
        node.bbox[0][k] = r.bbox[k];
        node.bbox[1][k] = l.bbox[k];
    }
    res.bbox[0] = std::max(r.bbox[0], l.bbox[0]);
    res.bbox[1] = std::min(r.bbox[1], l.bbox[1]);
    res.bbox[2] = std::min(r.bbox[2], l.bbox[2]);
    res.bbox[3] = std::max(r.bbox[3], l.bbox[3]);
    NB.out->nodes.push_back(node);
    res.child = (int)NB.out->nodes.size() - 1;
    return res;
}

}  // namespace

bool NB_BuildNodes(const MapData &map, NodeOutput &out, std::string &error) {
    NB = Builder();
    NB.map = &map;
    NB.out = &out;
    out = NodeOutput();
    NB.vertices = map.vertices;
    for (size_t i = 0; i < map.vertices.size(); i++)
        NB.vertexAt.emplace(std::make_pair(map.vertices[i].x, map.vertices[i].y), (int)i);
    NB.stamp.assign(map.lines.size() * 2, 0);
    std::vector<int> all;
    for (size_t i = 0; i < map.lines.size(); i++) {
        const MCLine &l = map.lines[i];
        const MCVertex &a = map.vertices[l.v1], &b = map.vertices[l.v2];
        if (l.front >= 0) {
            NB.segs.push_back({l.v1, l.v2, (int)i, 0, a.x, a.y, b.x - a.x, b.y - a.y});
            all.push_back((int)NB.segs.size() - 1);
        }
        if (l.back >= 0) {
            NB.segs.push_back({l.v2, l.v1, (int)i, 1, b.x, b.y, a.x - b.x, a.y - b.y});
            all.push_back((int)NB.segs.size() - 1);
        }
    }
    if (all.empty()) {
        error = "NB_BuildNodes: the map has no lines";
        return false;
    }
    NB_Build(all);
    if (!NB.error.empty()) {
        error = NB.error;
        return false;
    }
    out.vertices = NB.vertices;
    if (out.vertices.size() > 32767 || out.segs.size() > 32767 || out.subsectors.size() > 32767 ||
        out.nodes.size() > 32767) {
        error = "NB_BuildNodes: the map needs " + std::to_string(out.vertices.size()) + " vertices, " +
                std::to_string(out.segs.size()) + " segs, " + std::to_string(out.subsectors.size()) +
                " subsectors and " + std::to_string(out.nodes.size()) + " nodes; at most 32767 of each fit";
        return false;
    }
    return true;
}

int NB_SubsectorAt(const NodeOutput &out, double x, double y) {
    if (out.nodes.empty()) return 0;
    int n = (int)out.nodes.size() - 1;
    for (;;) {
        const NodeNode &node = out.nodes[n];
        double cross = (double)node.dx * (y - node.y) - (double)node.dy * (x - node.x);
        int child = node.children[cross < 0 ? 0 : 1];
        if (child & NF_SUBSECTOR) return child & ~NF_SUBSECTOR;
        n = child;
    }
}
