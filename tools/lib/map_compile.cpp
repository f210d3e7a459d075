// map_compile: checks a map and writes its lumps (nodes, blockmap and reject built here) into a WAD.
#include "map_compile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "p_info.h"
#include "wad_writer.h"

namespace {

std::string MC_Where(const MapData &map, int line) {
    const MCLine &l = map.lines[line];
    const MCVertex &a = map.vertices[l.v1], &b = map.vertices[l.v2];
    return "line " + std::to_string(line) + " (" + std::to_string(a.x) + "," + std::to_string(a.y) + ")-(" +
           std::to_string(b.x) + "," + std::to_string(b.y) + ")";
}

int MC_Orient(const MCVertex &a, const MCVertex &b, const MCVertex &c) {
    int64_t v = (int64_t)(b.x - a.x) * (c.y - a.y) - (int64_t)(b.y - a.y) * (c.x - a.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// c lies on segment ab (collinear and within its box, ends included).
bool MC_OnSegment(const MCVertex &a, const MCVertex &b, const MCVertex &c) {
    return MC_Orient(a, b, c) == 0 && std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= c.y && c.y <= std::max(a.y, b.y);
}

bool MC_Same(const MCVertex &a, const MCVertex &b) { return a.x == b.x && a.y == b.y; }

// Two lines meet other than at a shared end.
bool MC_LinesClash(const MCVertex &a, const MCVertex &b, const MCVertex &c, const MCVertex &d) {
    int o1 = MC_Orient(a, b, c), o2 = MC_Orient(a, b, d), o3 = MC_Orient(c, d, a), o4 = MC_Orient(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    // An end of one on the other, away from the ends they share.
    if (!MC_Same(c, a) && !MC_Same(c, b) && MC_OnSegment(a, b, c)) return true;
    if (!MC_Same(d, a) && !MC_Same(d, b) && MC_OnSegment(a, b, d)) return true;
    if (!MC_Same(a, c) && !MC_Same(a, d) && MC_OnSegment(c, d, a)) return true;
    if (!MC_Same(b, c) && !MC_Same(b, d) && MC_OnSegment(c, d, b)) return true;
    // The same two ends twice.
    return (MC_Same(a, c) && MC_Same(b, d)) || (MC_Same(a, d) && MC_Same(b, c));
}

bool MC_CheckReferences(const MapData &map, std::string &error) {
    int nv = (int)map.vertices.size(), ns = (int)map.sides.size(), nsec = (int)map.sectors.size();
    for (size_t i = 0; i < map.vertices.size(); i++) {
        const MCVertex &v = map.vertices[i];
        if (v.x < -32768 || v.x > 32767 || v.y < -32768 || v.y > 32767) {
            error = "vertex " + std::to_string(i) + " lies outside the 16-bit map area";
            return false;
        }
    }
    for (size_t i = 0; i < map.sides.size(); i++) {
        if (map.sides[i].sector < 0 || map.sides[i].sector >= nsec) {
            error = "side " + std::to_string(i) + " refers to sector " + std::to_string(map.sides[i].sector) +
                    ", which does not exist";
            return false;
        }
    }
    for (size_t i = 0; i < map.lines.size(); i++) {
        const MCLine &l = map.lines[i];
        std::string n = "line " + std::to_string(i);
        if (l.v1 < 0 || l.v1 >= nv || l.v2 < 0 || l.v2 >= nv) {
            error = n + " refers to a vertex that does not exist";
            return false;
        }
        std::string where = MC_Where(map, (int)i);
        const MCVertex &a = map.vertices[l.v1], &b = map.vertices[l.v2];
        if (MC_Same(a, b)) {
            error = where + " has no length";
            return false;
        }
        if (std::abs(b.x - a.x) > 32767 || std::abs(b.y - a.y) > 32767) {
            error = where + " is longer than a partition can hold";
            return false;
        }
        if (l.front < 0 || l.front >= ns) {
            error = where + " has no front side";
            return false;
        }
        if (l.back < -1 || l.back >= ns) {
            error = where + " refers to back side " + std::to_string(l.back) + ", which does not exist";
            return false;
        }
        if ((l.back >= 0) != ((l.flags & ML_TWOSIDED) != 0)) {
            error = where + (l.back >= 0 ? " has a back side but lacks the two-sided flag"
                                         : " has the two-sided flag but no back side");
            return false;
        }
    }
    for (size_t i = 0; i < map.things.size(); i++) {
        const MCThing &t = map.things[i];
        if (t.x < -32768 || t.x > 32767 || t.y < -32768 || t.y > 32767) {
            error = "thing " + std::to_string(i) + " lies outside the 16-bit map area";
            return false;
        }
    }
    return true;
}

bool MC_CheckCrossings(const MapData &map, std::string &error) {
    // Lines are sorted into 256-unit cells; pairs that share a cell are tested once.
    std::map<std::pair<int, int>, std::vector<int>> cells;
    for (size_t i = 0; i < map.lines.size(); i++) {
        const MCVertex &a = map.vertices[map.lines[i].v1], &b = map.vertices[map.lines[i].v2];
        for (int cx = std::min(a.x, b.x) >> 8; cx <= std::max(a.x, b.x) >> 8; cx++)
            for (int cy = std::min(a.y, b.y) >> 8; cy <= std::max(a.y, b.y) >> 8; cy++)
                cells[{cx, cy}].push_back((int)i);
    }
    std::vector<int> tested(map.lines.size(), -1);
    for (size_t i = 0; i < map.lines.size(); i++) {
        const MCVertex &a = map.vertices[map.lines[i].v1], &b = map.vertices[map.lines[i].v2];
        for (int cx = std::min(a.x, b.x) >> 8; cx <= std::max(a.x, b.x) >> 8; cx++)
            for (int cy = std::min(a.y, b.y) >> 8; cy <= std::max(a.y, b.y) >> 8; cy++)
                for (int j : cells[{cx, cy}]) {
                    if (j <= (int)i || tested[j] == (int)i) continue;
                    tested[j] = (int)i;
                    const MCVertex &c = map.vertices[map.lines[j].v1], &d = map.vertices[map.lines[j].v2];
                    if (MC_LinesClash(a, b, c, d)) {
                        error = MC_Where(map, (int)i) + " crosses or overlaps " + MC_Where(map, j);
                        return false;
                    }
                }
    }
    return true;
}

bool MC_CheckClosed(const MapData &map, std::string &error) {
    // Walking each sector's sides with the sector on the right, every vertex is left as often as
    // it is reached.
    std::map<std::pair<int, int>, std::pair<int, int>> balance;  // (sector, vertex) -> out - in, a line there
    for (size_t i = 0; i < map.lines.size(); i++) {
        const MCLine &l = map.lines[i];
        int fs = map.sides[l.front].sector;
        balance[{fs, l.v1}].first++;
        balance[{fs, l.v2}].first--;
        balance[{fs, l.v1}].second = balance[{fs, l.v2}].second = (int)i;
        if (l.back >= 0) {
            int bs = map.sides[l.back].sector;
            balance[{bs, l.v2}].first++;
            balance[{bs, l.v1}].first--;
            balance[{bs, l.v1}].second = balance[{bs, l.v2}].second = (int)i;
        }
    }
    for (const auto &[key, value] : balance) {
        if (value.first != 0) {
            const MCVertex &v = map.vertices[key.second];
            error = "sector " + std::to_string(key.first) + " is not closed at (" + std::to_string(v.x) +
                    "," + std::to_string(v.y) + "), at " + MC_Where(map, value.second);
            return false;
        }
    }
    std::vector<bool> used(map.sectors.size(), false);
    for (const MCSide &s : map.sides) used[s.sector] = true;
    for (size_t i = 0; i < used.size(); i++) {
        if (!used[i]) {
            error = "sector " + std::to_string(i) + " has no lines";
            return false;
        }
    }
    return true;
}

void MC_PutName(std::vector<uint8_t> &out, const std::string &name) {
    std::string up = name;
    for (char &c : up) c = (char)toupper((unsigned char)c);
    PutName8(out, up);
}

}  // namespace

bool MC_CheckMap(const MapData &map, std::string &error) {
    if (map.lines.empty() || map.sectors.empty()) {
        error = "the map has no lines or no sectors";
        return false;
    }
    return MC_CheckReferences(map, error) && MC_CheckCrossings(map, error) && MC_CheckClosed(map, error);
}

std::vector<uint8_t> MC_BuildBlockmap(const MapData &map) {
    int minx = map.vertices[0].x, maxx = minx, miny = map.vertices[0].y, maxy = miny;
    for (const MCVertex &v : map.vertices) {
        minx = std::min(minx, v.x);
        maxx = std::max(maxx, v.x);
        miny = std::min(miny, v.y);
        maxy = std::max(maxy, v.y);
    }
    int width = (maxx - minx + 128) >> 7, height = (maxy - miny + 128) >> 7;
    std::vector<std::vector<int>> blocks((size_t)width * height);
    for (size_t i = 0; i < map.lines.size(); i++) {
        const MCVertex &a = map.vertices[map.lines[i].v1], &b = map.vertices[map.lines[i].v2];
        int c0 = (std::min(a.x, b.x) - minx) >> 7, c1 = (std::max(a.x, b.x) - minx) >> 7;
        int r0 = (std::min(a.y, b.y) - miny) >> 7, r1 = (std::max(a.y, b.y) - miny) >> 7;
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++) {
                // The line touches the block (edges included) unless all four corners lie strictly
                // on one side of it.
                int x0 = minx + c * 128, y0 = miny + r * 128;
                MCVertex corners[4] = {{x0, y0}, {x0 + 128, y0}, {x0, y0 + 128}, {x0 + 128, y0 + 128}};
                int pos = 0, neg = 0;
                for (const MCVertex &k : corners) {
                    int o = MC_Orient(a, b, k);
                    pos += o > 0;
                    neg += o < 0;
                }
                if (pos == 4 || neg == 4) continue;
                blocks[(size_t)r * width + c].push_back((int)i);
            }
    }
    std::vector<uint8_t> out;
    PutLE16(out, minx);
    PutLE16(out, miny);
    PutLE16(out, width);
    PutLE16(out, height);
    std::vector<uint8_t> lists;
    size_t listStart = 4 + blocks.size();
    std::map<std::vector<int>, size_t> shared;
    std::vector<size_t> offsets;
    for (const std::vector<int> &b : blocks) {
        auto it = shared.find(b);
        if (it != shared.end()) {
            offsets.push_back(it->second);
            continue;
        }
        size_t at = listStart + lists.size() / 2;
        shared[b] = at;
        offsets.push_back(at);
        PutLE16(lists, 0);
        for (int line : b) PutLE16(lists, line);
        PutLE16(lists, 0xFFFF);
    }
    for (size_t o : offsets) PutLE16(out, (int)o);
    out.insert(out.end(), lists.begin(), lists.end());
    return out;
}

namespace {

// Sight between sectors, found by portal stabbing. Heights are ignored (doors and lifts move),
// and so are the walls inside a sector, so the result only ever errs towards "visible": a sector
// is hidden from another only when no straight line can pass, in the right direction, through
// every two-sided line of any chain of sectors leading from one to the other.
//
// The lines that cross a portal from its entry side are a half-plane condition on the line's
// parameters. Lines are written in four frames (mostly along x or along y, travelling either
// way) as y = m x + c or x = m y + c with |m| <= 1, so each frame's set of candidate lines is a
// convex polygon in (m, c) that every portal of the chain clips.
struct RejectPortal {
    int id;  // this line crossed this way
    int line;
    int to;                // sector entered
    MCVertex left, right;  // the ends on the traveller's left and right
};

typedef std::vector<std::pair<double, double>> RejectPolygon;

// Keeps the part of the polygon where a*m + b*c + k >= REJECT_MARGIN: the line passes a portal
// at least that far inside its ends, so that lines grazing along a portal do not count.
constexpr double REJECT_MARGIN = 0.01;

// Portal steps one sector's search may take; past it every sector joined to it counts as seen.
constexpr long REJECT_BUDGET = 5000;

void MC_ClipPolygon(const RejectPolygon &in, double a, double b, double k, RejectPolygon &out) {
    out.clear();
    size_t n = in.size();
    for (size_t i = 0; i < n; i++) {
        const auto &p = in[i], &q = in[(i + 1) % n];
        double fp = a * p.first + b * p.second + k - REJECT_MARGIN;
        double fq = a * q.first + b * q.second + k - REJECT_MARGIN;
        if (fp >= 0) out.push_back(p);
        if ((fp >= 0) != (fq >= 0)) {
            double t = fp / (fp - fq);
            out.push_back({p.first + (q.first - p.first) * t, p.second + (q.second - p.second) * t});
        }
    }
}

// The half-plane of frame f for "point on the traveller's left" (side 1) or right (side -1).
void MC_FrameConstraint(int frame, const MCVertex &v, int side, double &a, double &b, double &k) {
    // Frames 0, 1: y = m x + c travelling +x / -x; frames 2, 3: x = m y + c travelling +y / -y.
    double along = frame < 2 ? v.x : v.y, across = frame < 2 ? v.y : v.x;
    // across - m * along - c is positive on the left when travelling +x, and on the right when
    // travelling +y (x grows to the right of a traveller going up).
    int sign = (frame == 0 || frame == 3) ? 1 : -1;
    sign *= side;
    a = -along * sign;
    b = -1.0 * sign;
    k = across * sign;
}

struct RejectSearch {
    const std::vector<std::vector<RejectPortal>> *portals;
    std::vector<uint8_t> seen;     // sectors seen from the source
    std::vector<uint8_t> onChain;  // lines crossed by the current chain (a line is crossed once)
    // Per portal, the sets of lines already followed through it: a chain that arrives with a set
    // inside one of them can see nothing new (a line crosses each portal once, so the earlier
    // chain's own lines cannot stop it).
    std::vector<std::vector<std::array<RejectPolygon, 4>>> followed;
    long budget;
};

// Every point of the convex polygon in lies inside the convex polygon out (anticlockwise).
bool MC_PolygonInside(const RejectPolygon &in, const RejectPolygon &out) {
    if (in.empty()) return true;
    if (out.size() < 3) return false;
    for (size_t i = 0; i < out.size(); i++) {
        const auto &a = out[i], &b = out[(i + 1) % out.size()];
        double ex = b.first - a.first, ey = b.second - a.second;
        for (const auto &p : in) {
            double px = p.first - a.first, py = p.second - a.second;
            if (ex * py - ey * px < -1e-9 * std::hypot(ex, ey) * std::hypot(px, py)) return false;
        }
    }
    return true;
}

bool MC_AlreadyFollowed(RejectSearch &rs, int portal, const RejectPolygon state[4]) {
    std::vector<std::array<RejectPolygon, 4>> &list = rs.followed[portal];
    for (const auto &old : list) {
        bool inside = true;
        for (int f = 0; f < 4 && inside; f++) inside = MC_PolygonInside(state[f], old[f]);
        if (inside) return true;
    }
    if (list.size() < 8) list.push_back({state[0], state[1], state[2], state[3]});
    return false;
}

void MC_RejectWalk(RejectSearch &rs, int sector, const RejectPolygon state[4]) {
    for (const RejectPortal &p : (*rs.portals)[sector]) {
        if (rs.onChain[p.line]) continue;
        if (rs.budget <= 0) return;
        rs.budget--;
        RejectPolygon next[4];
        bool open = false;
        for (int f = 0; f < 4; f++) {
            if (state[f].empty()) continue;
            double a, b, k;
            RejectPolygon tmp;
            MC_FrameConstraint(f, p.left, 1, a, b, k);
            MC_ClipPolygon(state[f], a, b, k, tmp);
            MC_FrameConstraint(f, p.right, -1, a, b, k);
            MC_ClipPolygon(tmp, a, b, k, next[f]);
            open = open || !next[f].empty();
        }
        if (!open) continue;
        rs.seen[p.to] = 1;
        if (MC_AlreadyFollowed(rs, p.id, next)) continue;
        rs.onChain[p.line] = 1;
        MC_RejectWalk(rs, p.to, next);
        rs.onChain[p.line] = 0;
    }
}

}  // namespace

std::vector<uint8_t> MC_BuildReject(const MapData &map) {
    size_t n = map.sectors.size();
    // Sectors joined by any opening, for the fall-back when a search runs too long.
    std::vector<int> group(n);
    for (size_t i = 0; i < n; i++) group[i] = (int)i;
    auto find = [&](int s) {
        while (group[s] != s) s = group[s] = group[group[s]];
        return s;
    };
    std::vector<std::vector<RejectPortal>> portals(n);
    for (size_t li = 0; li < map.lines.size(); li++) {
        const MCLine &l = map.lines[li];
        if (l.back < 0) continue;
        int fs = map.sides[l.front].sector, bs = map.sides[l.back].sector;
        const MCVertex &v1 = map.vertices[l.v1], &v2 = map.vertices[l.v2];
        // Walking from the front (right of v1 -> v2) to the back, v1 is on the left.
        portals[fs].push_back({(int)li * 2, (int)li, bs, v1, v2});
        portals[bs].push_back({(int)li * 2 + 1, (int)li, fs, v2, v1});
        int a = find(fs), b = find(bs);
        if (a != b) group[std::max(a, b)] = std::min(a, b);
    }
    const double big = 1e6;
    RejectPolygon box = {{-1, -big}, {1, -big}, {1, big}, {-1, big}};
    std::vector<std::vector<uint8_t>> seen(n);
    for (size_t s1 = 0; s1 < n; s1++) {
        RejectSearch rs;
        rs.portals = &portals;
        rs.seen.assign(n, 0);
        rs.seen[s1] = 1;
        rs.budget = REJECT_BUDGET;
        RejectPolygon start[4] = {box, box, box, box};
        rs.onChain.assign(map.lines.size(), 0);
        rs.followed.assign(map.lines.size() * 2, {});
        MC_RejectWalk(rs, (int)s1, start);
        if (rs.budget <= 0)
            for (size_t s2 = 0; s2 < n; s2++) rs.seen[s2] = rs.seen[s2] || find((int)s2) == find((int)s1);
        seen[s1] = rs.seen;
    }
    std::vector<uint8_t> out((n * n + 7) / 8, 0);
    for (size_t s1 = 0; s1 < n; s1++)
        for (size_t s2 = 0; s2 < n; s2++)
            if (!seen[s1][s2] && !seen[s2][s1]) {
                size_t bit = s1 * n + s2;
                out[bit >> 3] |= (uint8_t)(1 << (bit & 7));
            }
    return out;
}

std::vector<uint8_t> MC_ThingsLump(const MapData &map) {
    std::vector<uint8_t> out;
    for (const MCThing &t : map.things) {
        if (map.extended) {
            PutLE16(out, t.tid);
            PutLE16(out, t.x);
            PutLE16(out, t.y);
            PutLE16(out, t.z);
            PutLE16(out, t.angle);
            PutLE16(out, t.type);
            PutLE16(out, t.flags);
            PutU8(out, (uint8_t)t.special);
            for (uint8_t a : t.args) PutU8(out, a);
        } else {
            PutLE16(out, t.x);
            PutLE16(out, t.y);
            PutLE16(out, t.angle);
            PutLE16(out, t.type);
            PutLE16(out, t.flags);
        }
    }
    return out;
}

std::vector<uint8_t> MC_LinesLump(const MapData &map) {
    std::vector<uint8_t> out;
    for (const MCLine &l : map.lines) {
        PutLE16(out, l.v1);
        PutLE16(out, l.v2);
        PutLE16(out, l.flags);
        if (map.extended) {
            PutU8(out, (uint8_t)l.special);
            for (uint8_t a : l.args) PutU8(out, a);
        } else {
            PutLE16(out, l.special);
            PutLE16(out, l.tag);
        }
        PutLE16(out, l.front);
        PutLE16(out, l.back);
    }
    return out;
}

std::vector<uint8_t> MC_SidesLump(const MapData &map) {
    std::vector<uint8_t> out;
    for (const MCSide &s : map.sides) {
        PutLE16(out, s.xoffset);
        PutLE16(out, s.yoffset);
        MC_PutName(out, s.upper);
        MC_PutName(out, s.lower);
        MC_PutName(out, s.middle);
        PutLE16(out, s.sector);
    }
    return out;
}

std::vector<uint8_t> MC_SectorsLump(const MapData &map) {
    std::vector<uint8_t> out;
    for (const MCSector &s : map.sectors) {
        PutLE16(out, s.floorheight);
        PutLE16(out, s.ceilingheight);
        MC_PutName(out, s.floorflat);
        MC_PutName(out, s.ceilingflat);
        PutLE16(out, s.light);
        PutLE16(out, s.special);
        PutLE16(out, s.tag);
    }
    return out;
}

std::vector<uint8_t> MC_VertexesLump(const NodeOutput &built) {
    std::vector<uint8_t> out;
    for (const MCVertex &v : built.vertices) {
        PutLE16(out, v.x);
        PutLE16(out, v.y);
    }
    return out;
}

std::vector<uint8_t> MC_SegsLump(const NodeOutput &built) {
    std::vector<uint8_t> out;
    for (const NodeSeg &s : built.segs) {
        PutLE16(out, s.v1);
        PutLE16(out, s.v2);
        PutLE16(out, s.angle);
        PutLE16(out, s.line);
        PutLE16(out, s.side);
        PutLE16(out, s.offset);
    }
    return out;
}

std::vector<uint8_t> MC_SubsectorsLump(const NodeOutput &built) {
    std::vector<uint8_t> out;
    for (const NodeSubsector &s : built.subsectors) {
        PutLE16(out, s.numsegs);
        PutLE16(out, s.firstseg);
    }
    return out;
}

std::vector<uint8_t> MC_NodesLump(const NodeOutput &built) {
    std::vector<uint8_t> out;
    for (const NodeNode &n : built.nodes) {
        PutLE16(out, n.x);
        PutLE16(out, n.y);
        PutLE16(out, n.dx);
        PutLE16(out, n.dy);
        for (int side = 0; side < 2; side++)
            for (int k = 0; k < 4; k++) PutLE16(out, n.bbox[side][k]);
        PutLE16(out, n.children[0]);
        PutLE16(out, n.children[1]);
    }
    return out;
}

std::vector<uint8_t> MC_EmptyBehavior() {
    std::vector<uint8_t> out = {'A', 'C', 'S', 0};
    PutLE32(out, 8);  // the directory follows the header
    PutLE32(out, 0);  // no scripts
    PutLE32(out, 0);  // no strings
    return out;
}

bool MC_AddMapLumps(const MapData &map, WadWriter &wad, std::string &error) {
    std::string why;
    if (!MC_CheckMap(map, why)) {
        error = map.name + ": " + why;
        return false;
    }
    NodeOutput built;
    if (!NB_BuildNodes(map, built, why)) {
        error = map.name + ": " + why;
        return false;
    }
    std::vector<uint8_t> blocks = MC_BuildBlockmap(map);
    if (blocks.size() / 2 > 65535) {
        error = map.name + ": the blockmap needs " + std::to_string(blocks.size() / 2) +
                " words; at most 65535 fit";
        return false;
    }
    wad.add(map.name);
    wad.add("THINGS", MC_ThingsLump(map));
    wad.add("LINEDEFS", MC_LinesLump(map));
    wad.add("SIDEDEFS", MC_SidesLump(map));
    wad.add("VERTEXES", MC_VertexesLump(built));
    wad.add("SEGS", MC_SegsLump(built));
    wad.add("SSECTORS", MC_SubsectorsLump(built));
    wad.add("NODES", MC_NodesLump(built));
    wad.add("SECTORS", MC_SectorsLump(map));
    wad.add("REJECT", MC_BuildReject(map));
    wad.add("BLOCKMAP", blocks);
    if (map.extended) wad.add("BEHAVIOR", map.behavior.empty() ? MC_EmptyBehavior() : map.behavior);
    return true;
}

bool MC_CheckNames(const MapData &map, const std::vector<std::string> &textures,
                   const std::vector<std::string> &flats, std::string &error) {
    auto known = [](const std::vector<std::string> &list, const std::string &name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (size_t i = 0; i < map.sides.size(); i++) {
        const MCSide &s = map.sides[i];
        for (const std::string *name : {&s.upper, &s.lower, &s.middle}) {
            if (*name == "-" || known(textures, *name)) continue;
            error = map.name + ": side " + std::to_string(i) + " names the unknown texture " + *name;
            for (size_t l = 0; l < map.lines.size(); l++)
                if (map.lines[l].front == (int)i || map.lines[l].back == (int)i)
                    error += " (" + MC_Where(map, (int)l) + ")";
            return false;
        }
    }
    for (size_t i = 0; i < map.sectors.size(); i++) {
        const MCSector &s = map.sectors[i];
        for (const std::string *name : {&s.floorflat, &s.ceilingflat}) {
            if (known(flats, *name)) continue;
            error = map.name + ": sector " + std::to_string(i) + " names the unknown flat " + *name;
            return false;
        }
    }
    return true;
}

bool MC_CheckTextures(const MapData &map, std::string &error) {
    auto sky = [](const std::string &flat) { return flat.rfind("F_SKY", 0) == 0; };
    // Sectors that may move: tagged ones and those a line opens as a door or lift from its back.
    std::vector<bool> moves(map.sectors.size(), false);
    for (size_t i = 0; i < map.sectors.size(); i++) moves[i] = map.sectors[i].tag != 0;
    for (const MCLine &l : map.lines)
        if (l.special && l.back >= 0) moves[map.sides[l.back].sector] = true;
    for (size_t i = 0; i < map.lines.size(); i++) {
        const MCLine &l = map.lines[i];
        if (l.back < 0) {
            if (map.sides[l.front].middle == "-") {
                error = map.name + ": " + MC_Where(map, (int)i) + " has no middle texture";
                return false;
            }
            continue;
        }
        for (int k = 0; k < 2; k++) {
            const MCSide &side = map.sides[k ? l.back : l.front];
            const MCSector &own = map.sectors[side.sector];
            int otherIndex = map.sides[k ? l.front : l.back].sector;
            if (otherIndex == side.sector) break;  // a line inside one sector shows nothing
            const MCSector &other = map.sectors[otherIndex];
            bool upper = (other.ceilingheight < own.ceilingheight || moves[otherIndex]) &&
                         !(sky(own.ceilingflat) && sky(other.ceilingflat));
            bool lower = other.floorheight > own.floorheight || moves[otherIndex];
            const char *part = upper && side.upper == "-"   ? "upper"
                               : lower && side.lower == "-" ? "lower"
                                                            : nullptr;
            if (part) {
                error = map.name + ": " + MC_Where(map, (int)i) + " has no " + part + " texture on its " +
                        (k ? "back" : "front") + " side";
                return false;
            }
        }
    }
    return true;
}

bool MC_CheckThingTypes(const MapData &map, std::string &error) {
    auto known = [](int t) {
        if ((t >= 1 && t <= 4) || (t >= 4001 && t <= 4004) || t == 11) return true;  // starts
        if ((t >= 1400 && t <= 1409) || t == 1411) return true;                      // sound sequences
        if ((t >= 9300 && t <= 9302) || (t >= 3000 && t <= 3002)) return true;       // polyobject spots
        if ((t >= 14001 && t <= 14064) || (t >= 9027 && t <= 9033)) return true;     // ambient, fountains
        for (const ActorDef &d : ActorDefs)
            if (d.doomednum == t) return true;
        return false;
    };
    for (size_t i = 0; i < map.things.size(); i++) {
        const MCThing &t = map.things[i];
        if (known(t.type)) continue;
        error = map.name + ": thing " + std::to_string(i) + " at (" + std::to_string(t.x) + "," +
                std::to_string(t.y) + ") has the unknown type " + std::to_string(t.type);
        return false;
    }
    return true;
}
