// Map tools: the text format, the checks, the node builder against brute force, blockmap, reject
// and the compiled sample maps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "m_fixed.h"
#include "map_compile.h"
#include "map_source.h"
#include "node_builder.h"
#include "p_info.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_poly.h"
#include "p_setup.h"
#include "r_data.h"
#include "v_palette.h"
#include "test_support.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// Builds the path from `__FILE__` by cutting at the last slash, so a file compiled as
// `tests/test_maptools.cpp` gives `tests/../tools/maps/map01.txt` for `map01.txt`. The result
// follows the spelling the compiler was given: if that was relative, the test must run from the
// directory it is relative to.
static std::string SourcePath(const std::string &name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../tools/maps/" + name;
}

// For sources that must parse. A failure is recorded with `EXPECT_TRUE`, which does not stop the
// test, so the caller still gets whatever the parser had put into the map. The name `test.txt` is
// what the parser quotes in its messages.
static MapData Parse(const std::string &text) {
    MapData map;
    std::string error;
    EXPECT_TRUE(MS_ParseMap(text, "test.txt", map, error)) << error;
    return map;
}

// Runs the map checks only when the text has parsed, so the message can come from either stage. An
// empty result means that neither stage reported anything, which makes a search for the expected
// message fail in the calling test.
static std::string ParseError(const std::string &text) {
    MapData map;
    std::string error;
    if (MS_ParseMap(text, "test.txt", map, error) && !MC_CheckMap(map, error)) return error;
    return error;
}

// Reads a map source from disk. The emptiness check separates a missing or unreadable file from a
// parse error, and the full path is passed on so that messages name the real file.
static MapData ParseFile(const std::string &path) {
    std::string text = ReadFile(path);
    EXPECT_FALSE(text.empty()) << path;
    MapData map;
    std::string error;
    EXPECT_TRUE(MS_ParseMap(text, path, map, error)) << error;
    return map;
}

// Distance from a point to a line of the map.
static double DistanceToLine(const MapData &map, const MCLine &l, double x, double y) {
    const MCVertex &a = map.vertices[l.v1], &b = map.vertices[l.v2];
    double dx = b.x - a.x, dy = b.y - a.y;
    // Projects the point on the line as a fraction of its length, then clamps to 0..1 so that
    // beyond an end the distance is to that end. For a line (0,0)-(0,64) and the point (3,80), t
    // is 1.25, clamped to 1, and the distance is hypot(3,16). A line without length would divide
    // by zero, which is why the map check runs first in `CheckNodes`.
    double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

// Cross product of the seg's direction with the point's offset: negative on its right (inside).
static double SegCross(const NodeOutput &n, const NodeSeg &s, double x, double y) {
    const MCVertex &a = n.vertices[s.v1], &b = n.vertices[s.v2];
    // The cast comes before the multiplication so that the products are formed in double and
    // cannot overflow an int. For a seg (0,0)-(0,64) and the point (10,5) the result is 0*5 -
    // 64*10 = -640, and divided by the seg's length it is -10: ten units on the inner side.
    return (double)(b.x - a.x) * (y - a.y) - (double)(b.y - a.y) * (x - a.x);
}

// Divisor that turns the result of `SegCross` into a distance in map units, so that one tolerance
// fits short and long segs alike.
static double SegLength(const NodeOutput &n, const NodeSeg &s) {
    const MCVertex &a = n.vertices[s.v1], &b = n.vertices[s.v2];
    return std::hypot((double)b.x - a.x, (double)b.y - a.y);
}

// Everything the nodes promise, checked the slow way.
static void CheckNodes(const MapData &map, int step) {
    // The checks need a valid map, since they index vertices, sides and sectors without testing
    // the numbers again. An `ASSERT` in this helper leaves only the helper; the test that called
    // it goes on with its next statement.
    NodeOutput n;
    std::string error;
    ASSERT_TRUE(MC_CheckMap(map, error)) << error;
    ASSERT_TRUE(NB_BuildNodes(map, n, error)) << error;
    ASSERT_FALSE(n.subsectors.empty());
    // The map's own vertices come first and keep their places.
    for (size_t i = 0; i < map.vertices.size(); i++) {
        // Lines refer to vertices by index, so a builder that reordered them would bend the map.
        // The coverage check below also relies on this, as it measures seg ends from the output
        // list against line ends from the map's list.
        EXPECT_EQ(n.vertices[i].x, map.vertices[i].x);
        EXPECT_EQ(n.vertices[i].y, map.vertices[i].y);
    }

    // Subsectors are convex (every seg end on the inner side of every other seg, within the
    // rounding of split vertices to whole units), of one sector, and tile the segs in order.
    int nextSeg = 0;
    // Each subsector must start where the one before it ended and hold at least one seg. Together
    // with the final comparison of `nextSeg` with the number of segs, this proves that no seg is
    // left out or shared by two subsectors.
    for (size_t i = 0; i < n.subsectors.size(); i++) {
        const NodeSubsector &ss = n.subsectors[i];
        ASSERT_EQ(ss.firstseg, nextSeg);
        ASSERT_GT(ss.numsegs, 0);
        nextSeg += ss.numsegs;
        const NodeSeg &first = n.segs[ss.firstseg];
        const MCLine &fl = map.lines[first.line];
        // A seg has no sector of its own: it is found through its line, taking the back side when
        // `side` is set. The first seg sets the sector that the others in the subsector are
        // compared with.
        int sector = map.sides[first.side ? fl.back : fl.front].sector;
        for (int a = ss.firstseg; a < ss.firstseg + ss.numsegs; a++) {
            const MCLine &l = map.lines[n.segs[a].line];
            EXPECT_EQ(map.sides[n.segs[a].side ? l.back : l.front].sector, sector) << "subsector " << i;
            for (int b = ss.firstseg; b < ss.firstseg + ss.numsegs; b++) {
                for (int v : {n.segs[b].v1, n.segs[b].v2}) {
                    // Signed distance of a seg end from the infinite line through seg `a`. Inner
                    // points give negative values of any size, so only the positive side is
                    // limited. Each pair is tested both ways, because a convex outline needs every
                    // seg to have all the others on its inner side.
                    double d =
                        SegCross(n, n.segs[a], n.vertices[v].x, n.vertices[v].y) / SegLength(n, n.segs[a]);
                    EXPECT_LT(d, 1.5) << "subsector " << i << " is not convex";
                }
            }
        }
    }
    EXPECT_EQ(nextSeg, (int)n.segs.size());

    // Segs cover each side of each line exactly once: pieces along the line, in order, without
    // gaps or overlaps, and with offsets measured from the start of that side.
    for (size_t li = 0; li < map.lines.size(); li++) {
        const MCLine &l = map.lines[li];
        for (int side = 0; side < 2; side++) {
            // A negative index means that the line has no such side, so no segs are looked for. In
            // a valid map this skips the back of one-sided walls.
            if ((side ? l.back : l.front) < 0) continue;
            // The back side runs against the line, from v2 to v1. Swapping the ends here lets the
            // code below treat both sides alike, with distances counted from the start of the side
            // in question.
            const MCVertex &s = map.vertices[side ? l.v2 : l.v1], &e = map.vertices[side ? l.v1 : l.v2];
            double len = std::hypot((double)e.x - s.x, (double)e.y - s.y);
            std::vector<std::pair<double, double>> pieces;
            for (const NodeSeg &seg : n.segs) {
                if (seg.line != (int)li || seg.side != side) continue;
                // Distance of a vertex along the side, by projection on its direction. On a side
                // (0,0)-(0,64) a vertex at (0,40) gives 40*64/64 = 40. A split vertex rounded
                // slightly off the line is projected back on it, so its sideways error does not
                // count as a gap.
                auto along = [&](int v) {
                    return ((n.vertices[v].x - s.x) * (double)(e.x - s.x) +
                            (n.vertices[v].y - s.y) * (double)(e.y - s.y)) /
                           len;
                };
                double t1 = along(seg.v1), t2 = along(seg.v2);
                // The loader moves a vertex when a seg's own direction is a degree or more off
                // its stored angle; rounded split vertices must never come that close.
                const MCVertex &p = n.vertices[seg.v1], &q = n.vertices[seg.v2];
                // The map holds whole units while the angle function works on fixed-point
                // coordinates, hence the scaling of all four values by `FRACUNIT`.
                Angle own = M_AngleBetween(p.x * FRACUNIT, p.y * FRACUNIT, q.x * FRACUNIT, q.y * FRACUNIT);
                // The stored seg angle is the upper 16 bits of a full angle. The unsigned
                // subtraction wraps, so directions on either side of zero still compare closely:
                // 0x00010000 against a stored 0xFFFF gives 0x00020000, not almost a full turn. The
                // next line turns a difference past half a turn into its distance the other way.
                uint32_t d = own - ((uint32_t)seg.angle << 16);
                if ((int32_t)d < 0) d = 0u - d;
                // The shift reduces the difference to 8192 steps per turn, and the integer
                // division to whole degrees. 22 steps give 7920/8192 = 0 and pass; 23 steps give
                // 8280/8192 = 1 and fail.
                EXPECT_EQ((d >> 19) * 360 / 8192, 0u) << "seg of line " << li << " is off its angle";
                EXPECT_LT(t1, t2) << "seg runs against its line side";
                // The offset is stored in whole units while the projected start is exact, so the
                // two may differ by up to one unit.
                EXPECT_NEAR(seg.offset, t1, 1.0);
                pieces.push_back({t1, t2});
            }
            // This has to stop the function: `front()` and `back()` on an empty vector below would
            // be undefined.
            ASSERT_FALSE(pieces.empty()) << "line " << li << " side " << side << " has no seg";
            // Segs appear in subsector order, not in order along the line. Sorting by start puts
            // neighbouring pieces side by side, so one pass finds gaps and overlaps.
            std::sort(pieces.begin(), pieces.end());
            // The two outer ends are the line's own vertices, which are not rounded, so they must
            // match almost exactly. The joints between pieces are split vertices and get a
            // tolerance of a whole unit.
            EXPECT_NEAR(pieces.front().first, 0.0, 1e-9);
            EXPECT_NEAR(pieces.back().second, len, 1e-9);
            for (size_t k = 1; k < pieces.size(); k++)
                EXPECT_NEAR(pieces[k].first, pieces[k - 1].second, 1.0);
        }
    }

    // Every point of a grid inside the map lands in a subsector of its own sector that contains it.
    int minx = INT32_MAX, maxx = INT32_MIN, miny = INT32_MAX, maxy = INT32_MIN;
    for (const MCVertex &v : map.vertices) {
        minx = std::min(minx, v.x);
        maxx = std::max(maxx, v.x);
        miny = std::min(miny, v.y);
        maxy = std::max(maxy, v.y);
    }
    int tested = 0;
    // Vertices have whole coordinates and `step` is whole, so the half-unit start keeps each
    // sample off every vertex and off walls that run along an axis. The caller picks the step to
    // suit the map: each sample is measured against all lines, so large maps use a coarser grid.
    for (double y = miny + 0.5; y < maxy; y += step)
        for (double x = minx + 0.5; x < maxx; x += step) {
            int sector = MS_SectorAt(map, x, y);
            if (sector < 0) continue;
            bool nearLine = false;
            // Points within two units of a line are left out. Split vertices are rounded, so there
            // the builder's partition and the source outline may place a point on different sides
            // without either being wrong.
            for (const MCLine &l : map.lines)
                if (DistanceToLine(map, l, x, y) < 2.0) nearLine = true;
            if (nearLine) continue;
            // The range is asserted before the number is used as an index. After that the point
            // must have the right sector and lie inside the subsector's segs, because a wrong
            // branch in the tree could still end in another subsector of the same sector.
            int ss = NB_SubsectorAt(n, x, y);
            ASSERT_GE(ss, 0);
            ASSERT_LT(ss, (int)n.subsectors.size());
            const NodeSubsector &sub = n.subsectors[ss];
            const NodeSeg &first = n.segs[sub.firstseg];
            const MCLine &fl = map.lines[first.line];
            EXPECT_EQ(map.sides[first.side ? fl.back : fl.front].sector, sector) << "point " << x << "," << y;
            for (int k = sub.firstseg; k < sub.firstseg + sub.numsegs; k++)
                EXPECT_LT(SegCross(n, n.segs[k], x, y) / SegLength(n, n.segs[k]), 1.0)
                    << "point " << x << "," << y << " lies outside its subsector " << ss;
            tested++;
        }
    // Guards against an empty pass: with a step too coarse, or with each sample close to a line,
    // the loop would otherwise succeed without having tested a single point.
    EXPECT_GT(tested, 0);
}

// The hole has no sector inside it, so its four edges are one-sided walls. None of them runs along
// an axis, and the room around them is not convex, which forces splits. Used both in `NodeCases`
// and by the test that counts the splits.
static const char *const RoomWithPillar = R"(
map MAP01
sector room floor 0 ceiling 128 walls STONE1
  loop 0 0  0 512  512 512  512 0
  hole 200 180  300 250  260 330  170 290
)";

// Table of shapes that make the builder split, nest and cope with diagonals.
static const char *const NodeCases[] = {
    RoomWithPillar,
    // A star: deeply non-convex, diagonal walls everywhere.
    R"(
map MAP01
sector star walls STONE1
  loop 0 300  80 80  300 0  80 -80  0 -300  -80 -80  -300 0  -80 80
)",
    // Rooms inside rooms, steps, a window and a sliver of a sector between two others.
    R"(
map MAP01
sector outer floor 0 ceiling 200 walls STONE1
  loop -400 -400  -400 400  400 400  400 -400
  hole -200 -200  -200 200  200 200  200 -200
sector inner floor 24 ceiling 160 walls BRICK1
  loop -200 -200  -200 200  200 200  200 -200
  hole -50 -60  -50 60  70 60  70 -60
sector island floor 48 ceiling 120 walls METAL1
  loop -50 -60  -50 60  70 60  70 -60
sector window floor 40 ceiling 100 walls STONE1
  loop 400 -20  400 20  416 20  416 -20
sector beyond floor 0 ceiling 200 walls STONE1
  loop 416 -300  416 300  700 300  700 -300
)",
};

// A field of irregular polygons (pillars and raised sectors) at odd angles: many splits of
// diagonal lines, where rounded split vertices could bend segs off their lines.
static std::string OddPolygonField() {
    // A small linear congruential generator with a fixed seed, so each run builds from the same
    // number sequence. Unsigned arithmetic makes the wrap well defined, and the result is taken
    // from the upper bits because the low bits of such a generator repeat after short periods.
    unsigned seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 16) % (unsigned)n);
    };
    std::string outer =
        "map MAP01\nsector outer walls STONE1\n loop -2000 -2000 -2000 2000 2000 2000 2000 -2000\n";
    std::string inner;
    for (int i = 0; i < 12; i++)
        for (int j = 0; j < 12; j++) {
            // Centres lie 320 apart with up to 20 units of jitter, so neighbours are at least 280
            // apart, while two radii reach at most 130 + 130 = 260. The polygons therefore stay
            // clear of each other, and the outermost reach 1760 + 20 + 130 = 1910, inside the wall
            // at 2000. Check both sums before changing a number here.
            int cx = -1760 + i * 320 + rnd(41) - 20, cy = -1760 + j * 320 + rnd(41) - 20;
            int n = 5 + rnd(9), r = 40 + rnd(91);
            double a0 = rnd(1000) / 1000.0;
            std::string pts;
            for (int k = 0; k < n; k++) {
                double a = a0 + 6.283185307179586 * k / n;
                // Rounding the corners to whole units is what gives the edges their odd slopes.
                // The points go round by increasing angle, so they do not cross.
                pts += " " + std::to_string((int)std::lround(cx + r * std::cos(a))) + " " +
                       std::to_string((int)std::lround(cy + r * std::sin(a)));
            }
            // Each polygon is cut out of the outer sector, and where `i + j` is odd the same
            // points also outline a raised sector, whose edges then become two-sided. The rest
            // stay solid pillars. Two strings are kept because the holes must follow the outer
            // sector's statement before another sector begins.
            outer += " hole" + pts + "\n";
            if ((i + j) % 2)
                inner += "sector s" + std::to_string(i) + "_" + std::to_string(j) +
                         " floor 16 walls METAL1\n loop" + pts + "\n";
        }
    return outer + inner;
}

TEST(NodeBuilder, OddAnglesKeepSegsOnTheirLines) {
    MapData map = Parse(OddPolygonField());
    // With 5 to 13 corners per polygon the total depends on the generator. The bound makes sure
    // that a change to the field does not quietly turn this into a small test.
    ASSERT_GT(map.lines.size(), 1000u);
    CheckNodes(map, 23);
}

TEST(NodeBuilder, GridPointsLandInTheirSubsectors) {
    for (const char *text : NodeCases) {
        SCOPED_TRACE(text);
        CheckNodes(Parse(text), 7);
    }
}

TEST(NodeBuilder, SampleMapsAgainstBruteForce) {
    // Hand-written sources, sampled more coarsely than the small cases but still finely enough to
    // reach narrow rooms.
    CheckNodes(ParseFile(SourcePath("map01.txt")), 16);
    CheckNodes(ParseFile(SourcePath("map03.txt")), 16);
}

TEST(NodeBuilder, LargeGeneratedMapAgainstBruteForce) {
    // The size bounds make sure that the generated file really is the large case before the slow
    // check is run on it.
    MapData map = ParseFile(DataPath("gen/map02.txt"));
    EXPECT_GT(map.lines.size(), 3000u);
    EXPECT_GT(map.sectors.size(), 400u);
    CheckNodes(map, 61);
}

TEST(NodeBuilder, SplitsSegsAndAddsVertices) {
    // A pillar in the middle of a room cannot be enclosed without cutting the outer walls.
    MapData map = Parse(RoomWithPillar);
    NodeOutput n;
    std::string error;
    ASSERT_TRUE(NB_BuildNodes(map, n, error)) << error;
    EXPECT_GT(n.nodes.size(), 0u);
    // Each wall of this map is one-sided and so needs one seg when whole. More segs than lines can
    // thus only mean that at least one wall was cut.
    EXPECT_GT(n.segs.size(), map.lines.size());
    EXPECT_GE(n.vertices.size(), map.vertices.size());
    // The root's boxes hold the whole map.
    const NodeNode &root = n.nodes.back();
    // Each of the root's two children has its own box, so one of them alone may cover just part of
    // the room. Joined, entry 0 must reach 512 and entry 1 must reach 0, the limits of the
    // outline. The root is the last node in the list.
    EXPECT_EQ(std::max(root.bbox[0][0], root.bbox[1][0]), 512);
    EXPECT_EQ(std::min(root.bbox[0][1], root.bbox[1][1]), 0);
}

TEST(NodeBuilder, ConvexRoomIsOneSubsector) {
    MapData map = Parse("map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\n");
    NodeOutput n;
    std::string error;
    ASSERT_TRUE(NB_BuildNodes(map, n, error)) << error;
    // Nothing needs dividing here, so the tree is empty and the single subsector is the whole
    // result. Code that walks the nodes has to cope with having no root.
    EXPECT_EQ(n.nodes.size(), 0u);
    ASSERT_EQ(n.subsectors.size(), 1u);
    EXPECT_EQ(n.subsectors[0].numsegs, 4);
}

TEST(MapSource, SharedEdgesBecomeTwoSidedLines) {
    MapData map = Parse(R"(
map MAP07
set WALL BRICK1
sector low floor 0 ceiling 128 floorflat FLOOR2 ceilingflat CEIL3 light 144 special 9 tag 3 walls $WALL
  loop 0 0  0 256  256 256  256 0
sector high floor 32 ceiling 96 walls METAL1 face STEP1
  loop 256 64  256 192  320 192  320 64
line 256 192 256 64 special 88 tag 5 front.lower WOOD1
thing 32 32 type 1 angle 90
)");
    EXPECT_EQ(map.name, "MAP07");
    ASSERT_EQ(map.sectors.size(), 2u);
    EXPECT_EQ(map.sectors[0].floorflat, "FLOOR2");
    EXPECT_EQ(map.sectors[0].light, 144);
    EXPECT_EQ(map.sectors[0].special, 9);
    EXPECT_EQ(map.sectors[0].tag, 3);
    // The low room's east wall is cut where the high sector meets it.
    EXPECT_EQ(map.lines.size(), 4u + 2u + 3u);
    int twoSided = 0;
    for (const MCLine &l : map.lines) {
        if (l.back < 0) {
            EXPECT_EQ(l.flags, ML_BLOCKING);
            // Sector 0 is the low room, whose texture came through `$WALL`, so this also proves
            // that a name defined with `set` is replaced by its value.
            EXPECT_EQ(map.sides[l.front].middle, map.sides[l.front].sector ? "METAL1" : "BRICK1");
            continue;
        }
        twoSided++;
        EXPECT_EQ(l.flags, ML_TWOSIDED);
        // The statement ran from (256,192) to (256,64): the front is on its right, the low room.
        EXPECT_EQ(map.vertices[l.v1].y, 192);
        EXPECT_EQ(map.sides[l.front].sector, 0);
        // The texture named in the line statement wins over the one the sectors would give.
        EXPECT_EQ(map.sides[l.front].lower, "WOOD1");
        // A side's upper part takes its texture from the sector opposite: the low room's side
        // shows the high sector's `face`, and the high sector's side shows the low room's `walls`,
        // as that one gives no `face`.
        EXPECT_EQ(map.sides[l.front].upper, "STEP1");
        EXPECT_EQ(map.sides[l.back].upper, "BRICK1");
        EXPECT_EQ(map.sides[l.back].middle, "-");
        EXPECT_EQ(l.special, 88);
        EXPECT_EQ(l.tag, 5);
    }
    // Without this count the checks inside the branch could be skipped altogether and the test
    // would still pass.
    EXPECT_EQ(twoSided, 1);
    ASSERT_EQ(map.things.size(), 1u);
    EXPECT_EQ(map.things[0].type, 1);
    EXPECT_EQ(map.things[0].angle, 90);
    // The statement gives no flags, so 7 is the default for a thing in the classic format.
    EXPECT_EQ(map.things[0].flags, 7);
}

// A line statement inside a room makes a trigger line with the room on both sides.
TEST(MapSource, TriggerLinesInsideASector) {
    MapData map = Parse(R"(
map MAP01
sector room walls STONE1 tag 2
  loop 0 0  0 256  256 256  256 0
sector other walls STONE1
  loop 256 0  256 256  400 256  400 0
line 64 200 192 200 special 38 tag 2
)");
    // The two rooms have 4 + 4 walls, less one for the shared edge at x 256, and the trigger line
    // makes 8. It was added last, which is why `back()` finds it.
    ASSERT_EQ(map.lines.size(), 8u);
    const MCLine &l = map.lines.back();
    EXPECT_EQ(l.special, 38);
    EXPECT_EQ(l.flags, ML_TWOSIDED);
    EXPECT_EQ(map.sides[l.front].sector, 0);
    EXPECT_EQ(map.sides[l.back].sector, 0);
    // Front on the right of (64,200) -> (192,200).
    EXPECT_EQ(map.vertices[l.v1].x, 64);
    std::string error;
    EXPECT_TRUE(MC_CheckMap(map, error)) << error;
    EXPECT_TRUE(MC_CheckTextures(map, error)) << error;
    // The trigger line ends in open floor instead of meeting a wall, so the node checks run on
    // this map too: the segs of such a line must still be covered on both sides.
    CheckNodes(map, 9);
    // One that touches a wall, crosses into the next room or lies outside is refused.
    for (const char *bad :
         {"line 0 100 100 100 special 1", "line 200 100 300 100 special 1", "line 500 10 600 10 special 1"}) {
        // The rooms span x 0..256 and 256..400. The first line starts on the wall at x 0, the
        // second passes through the edge at 256, and the third lies beyond 400. All three share
        // one message, so the test looks for its wording and not for a place.
        error = ParseError(std::string("map MAP01\nsector a walls STONE1\n loop 0 0 0 256 256 256 256 0\n"
                                       "sector b walls STONE1\n loop 256 0 256 256 400 256 400 0\n") +
                           bad + "\n");
        EXPECT_NE(error.find("does not lie wholly inside one sector"), std::string::npos)
            << bad << ": " << error;
    }
}

TEST(MapSource, NumbersAreDecimalOrHexadecimal) {
    MapData map = Parse(
        "map MAP01\nsector a light 010 special 0x10\n loop 0 0 0 64 64 64 64 0\nthing 8 8 type 1 angle "
        "-0x5A\n");
    // A leading zero does not mean octal: `010` is 10, not 8. Only the `0x` prefix changes the
    // base, also after a minus sign, so `-0x5A` is -90.
    EXPECT_EQ(map.sectors[0].light, 10);
    EXPECT_EQ(map.sectors[0].special, 16);
    EXPECT_EQ(map.things[0].angle, -90);
    EXPECT_NE(ParseError("map MAP01\nsector a tag -0x2\n loop 0 0 0 64 64 64 64 0\n").find("out of range"),
              std::string::npos);
    // The whole word must be a number. Reading `1e3` as 1 and leaving the rest would hide a typing
    // error in the source.
    EXPECT_NE(ParseError("map MAP01\nsector a light 1e3\n").find("expected a number, found \"1e3\""),
              std::string::npos);
}

TEST(MapSource, ExtendedLinesAndThings) {
    MapData map = Parse(R"(
map MAP03
format extended
sector a
  loop 0 0  0 128  128 128  128 0
line 0 0 0 128 special 80 args 1 0 2 3 4 trigger use repeat monsters
thing 64 64 type 3004 tid 7 z 16 special 72 args 1 2 3 4 5 angle 45 ambush
)");
    EXPECT_TRUE(map.extended);
    const MCLine *l = nullptr;
    for (const MCLine &x : map.lines)
        if (x.special) l = &x;
    ASSERT_NE(l, nullptr);
    // A one-sided wall blocks as usual. `repeat` and `monsters` each add a flag, while `use` is
    // the value 1 in the activation field, which has to be shifted into place because that field
    // holds a number and not single bits.
    EXPECT_EQ(l->flags, ML_BLOCKING | ML_REPEAT_SPECIAL | ML_MONSTERSCANACTIVATE | (1 << ML_SPAC_SHIFT));
    EXPECT_EQ(std::vector<int>(l->args, l->args + 5), (std::vector<int>{1, 0, 2, 3, 4}));
    const MCThing &t = map.things[0];
    EXPECT_EQ(t.tid, 7);
    EXPECT_EQ(t.z, 16);
    EXPECT_EQ(t.special, 72);
    EXPECT_EQ(t.args[4], 5);
    // `ambush` adds 8 to the extended format's default of 0x7E7; the other keys of the statement
    // leave the flags alone.
    EXPECT_EQ(t.flags, 0x7E7 | 8);

    WadWriter wad;
    std::string error;
    ASSERT_TRUE(MC_AddMapLumps(map, wad, error)) << error;
    // The marker, the ten lumps of a classic map and `BEHAVIOR`, which the extended format adds at
    // the end as number 11.
    ASSERT_EQ(wad.lumps.size(), 12u);
    EXPECT_EQ(wad.lumps[11].name, "BEHAVIOR");
    EXPECT_EQ(wad.lumps[11].data, MC_EmptyBehavior());
    // The length 4 is given explicitly because the header contains a zero byte, at which a plain
    // string literal would end.
    EXPECT_EQ(std::string(wad.lumps[11].data.begin(), wad.lumps[11].data.begin() + 4),
              std::string("ACS\0", 4));
    EXPECT_EQ(wad.lumps[1].data.size(), 20u);                     // one thing of 20 bytes
    EXPECT_EQ(wad.lumps[2].data.size(), 16u * map.lines.size());  // lines of 16 bytes
    const std::vector<uint8_t> &th = wad.lumps[1].data;
    // The fields are little-endian and these values fit in one byte, so looking at the low byte is
    // enough. The arguments are single bytes from 15 to 19.
    EXPECT_EQ(th[0], 7);    // thing identifier
    EXPECT_EQ(th[6], 16);   // height
    EXPECT_EQ(th[14], 72);  // special
    EXPECT_EQ(th[19], 5);   // last argument
}

TEST(MapSource, ClassicLumpsByteByByte) {
    MapData map = Parse(R"(
map MAP01
sector a floor -8 ceiling 72 floorflat FLOOR4 ceilingflat CEIL2 light 200 special 17 tag 4 walls WOOD1
  loop 0 0  0 64  64 64  64 0
line 0 0 0 64 special 11 tag 2 front.xoff 16 front.yoff -4
thing 32 16 type 2012 angle 180 flags 12
)");
    WadWriter wad;
    std::string error;
    ASSERT_TRUE(MC_AddMapLumps(map, wad, error)) << error;
    const char *order[] = {"MAP01",    "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                           "SSECTORS", "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP"};
    ASSERT_EQ(wad.lumps.size(), 11u);
    // Order matters as much as content: map lumps are found by their distance from the marker, as
    // the round-trip test below also does.
    for (int i = 0; i < 11; i++) EXPECT_EQ(wad.lumps[i].name, order[i]);
    // Five 16-bit little-endian fields: x, y, angle, type and flags. The type 2012 is stored as
    // 220 and 7, since 7*256 + 220 = 2012.
    EXPECT_EQ(wad.lumps[1].data, (std::vector<uint8_t>{32, 0, 16, 0, 180, 0, 2012 & 255, 2012 >> 8, 12, 0}));
    // The floor of -8 becomes F8 FF in two's complement. Flat names fill eight bytes and are
    // padded with zeros, so the record is always 26 bytes long.
    std::vector<uint8_t> sector = {0xF8, 0xFF, 72,  0,   'F', 'L', 'O', 'O', 'R', '4', 0, 0, 'C',
                                   'E',  'I',  'L', '2', 0,   0,   0,   200, 0,   17,  0, 4, 0};
    EXPECT_EQ(wad.lumps[8].data, sector);
    ASSERT_EQ(wad.lumps[2].data.size(), 14u * 4);
    ASSERT_EQ(wad.lumps[3].data.size(), 30u * 4);
    bool found = false;
    for (size_t i = 0; i < map.lines.size(); i++) {
        const uint8_t *l = &wad.lumps[2].data[i * 14];
        // Finds the line by its special instead of by a fixed index, so the test does not depend
        // on the order in which the parser stores the walls. `found` below makes sure that the
        // body ran.
        if (l[6] != 11) continue;
        found = true;
        EXPECT_EQ(l[8], 2);            // tag
        EXPECT_EQ(l[4], ML_BLOCKING);  // flags
        EXPECT_EQ(l[12], 0xFF);        // no back side
        // Byte 10 is the low byte of the front side's number, which suffices with four sides. Each
        // side record takes 30 bytes.
        const uint8_t *s = &wad.lumps[3].data[l[10] * 30];
        EXPECT_EQ(s[0], 16);
        // The vertical offset -4 as the low byte of a 16-bit value.
        EXPECT_EQ(s[2], 0xFC);
        EXPECT_EQ(std::string((const char *)s + 20, 5), "WOOD1");
        EXPECT_EQ(std::string((const char *)s + 4, 2), std::string("-\0", 2));
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(wad.lumps[9].data, std::vector<uint8_t>{0});  // one sector sees itself
    EXPECT_EQ(wad.lumps[6].data.size(), 4u);                // a single convex subsector
}

// Each malformed source is refused with a message that names the place.
TEST(MapSource, BadSourcesAreRefusedWithTheirPlace) {
    struct Case {
        const char *text, *message;
    } cases[] = {
        {"map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\nbogus 1\n",
         "test.txt:4: unknown statement \"bogus\""},
        {"map MAP01\nsector a wibble 3\n", "test.txt:2: unknown sector key \"wibble\""},
        {"map MAP01\nsector a light 300\n", "300 is out of range 0..255"},
        {"map MAP01\nsector a walls $NOPE\n", "unknown name $NOPE"},
        {"map MAP01\nsector a walls VERYLONGNAME\n", "longer than 8 characters"},
        {"map MAP01\nsector a\n", "sector a has no outline"},
        {"map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\nline 0 0 0 64 args 1 2 3 4 5\n",
         "classic maps give a line a tag"},
        {"map MAP01\nformat extended\nsector a\n loop 0 0 0 64 64 64 64 0\nline 0 0 0 64 tag 3\n",
         "extended maps give a line arguments"},
        {"map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\nline 0 100 0 164 special 1\n",
         "test.txt:4: no line lies along (0,100)-(0,164)"},
        {"map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\nthing 500 500 type 1\n",
         "test.txt:4: thing at (500,500) lies outside the map"},
        {"map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\nsector b\n loop 16 16 16 32 32 32 32 16\n",
         "sector a overlaps the corner (16,16)"},
        {"map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\nsector b\n loop 0 0 0 64 64 64 64 0\n",
         "sectors a and b overlap along"},
        {"map MAP01\nsector a\n loop 0 20 0 40 100 40 100 20\nsector b\n loop 40 0 40 100 60 100 60 0\n",
         "crosses or overlaps"},
        {"sector a\n loop 0 0 0 64 64 0\n", "no \"map\" statement"},
        {"map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\n hole 32 32 32 48 100 48\n",
         "test.txt:4: the hole's corner (100,48) lies outside"},
    };
    for (const Case &c : cases) {
        std::string error = ParseError(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << "source:\n" << c.text << "\nerror: " << error;
    }
}

// Maps built by hand, broken in each way the checks must catch.
TEST(MapCheck, RefusesOpenSectorsCrossingLinesAndBadReferences) {
    // Two rooms joined at x 64 are the smallest map with both one-sided and two-sided lines. It
    // must pass the checks itself, otherwise a refusal below would prove nothing about the damage
    // done.
    MapData good =
        Parse("map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\nsector b\n loop 64 0 64 64 128 64 128 0\n");
    std::string error;
    ASSERT_TRUE(MC_CheckMap(good, error)) << error;
    struct Case {
        void (*breakIt)(MapData &);
        const char *message;
    } cases[] = {
        {[](MapData &m) { m.lines.pop_back(); }, "is not closed at"},
        {[](MapData &m) { m.sides[0].sector = 9; }, "side 0 refers to sector 9"},
        {[](MapData &m) { m.lines[1].v2 = 99; }, "line 1 refers to a vertex"},
        {[](MapData &m) { m.lines[2].front = -1; }, "has no front side"},
        {[](MapData &m) { m.lines[0].back = 77; }, "refers to back side 77"},
        {[](MapData &m) { m.lines[0].flags |= ML_TWOSIDED; }, "has the two-sided flag but no back side"},
        {[](MapData &m) { m.lines[0].v2 = m.lines[0].v1; }, "has no length"},
        {[](MapData &m) { m.vertices[1].x = 100; }, "crosses or overlaps"},
        {[](MapData &m) { m.sectors.push_back(MCSector()); }, "sector 2 has no lines"},
    };
    for (const Case &c : cases) {
        // Each case damages a fresh copy, so faults do not add up, and the message is cleared so
        // that text left by the case before cannot satisfy the search.
        MapData m = good;
        c.breakIt(m);
        error.clear();
        EXPECT_FALSE(MC_CheckMap(m, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A crossing names both lines with their ends.
    MapData m = good;
    m.vertices[1].x = 100;
    MC_CheckMap(m, error);
    EXPECT_NE(error.find("line 0 (0,0)-(100,64)"), std::string::npos) << error;
}

TEST(MapCheck, UnknownTextureAndFlatNames) {
    // No ceiling flat is given, so the map uses the default `CEIL1`. That is why the last check
    // fails once `CEIL1` is missing from the list of known flats.
    MapData map = Parse("map MAP01\nsector a floorflat FLOOR1 walls BRICK1\n loop 0 0 0 64 64 64 64 0\n");
    std::string error;
    EXPECT_TRUE(MC_CheckNames(map, {"BRICK1"}, {"FLOOR1", "CEIL1"}, error)) << error;
    EXPECT_FALSE(MC_CheckNames(map, {"STONE1"}, {"FLOOR1", "CEIL1"}, error));
    EXPECT_NE(error.find("unknown texture BRICK1"), std::string::npos) << error;
    EXPECT_FALSE(MC_CheckNames(map, {"BRICK1"}, {"FLOOR1"}, error));
    EXPECT_NE(error.find("unknown flat CEIL1"), std::string::npos) << error;
}

// Untextured wall parts that can be seen are holes in the view.
TEST(MapCheck, VisibleWallPartsNeedTextures) {
    for (const char *name : {"map01.txt", "map03.txt"}) {
        std::string error;
        EXPECT_TRUE(MC_CheckTextures(ParseFile(SourcePath(name)), error)) << error;
    }
    std::string error;
    EXPECT_TRUE(MC_CheckTextures(ParseFile(DataPath("gen/map02.txt")), error)) << error;
    // In the second case b's floor is 8 units above a's, so a step shows on a's side, the front of
    // a line running from (64,64) down to (64,0). In the third both sectors have the same default
    // heights, but b carries a tag, and the upper part is still required.
    struct Case {
        const char *text, *message;
    } cases[] = {
        {"map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\n", "line 0 (0,0)-(0,64) has no middle texture"},
        {"map MAP01\nsector a walls STONE1\n loop 0 0 0 64 64 64 64 0\nsector b walls STONE1 floor 8\n loop "
         "64 0 64 64 128 64 128 0\n"
         "line 64 64 64 0 front.lower -\n",
         "has no lower texture on its front side"},
        {"map MAP01\nsector a walls STONE1\n loop 0 0 0 64 64 64 64 0\nsector b walls STONE1 tag 3\n loop 64 "
         "0 64 64 128 64 128 0\n"
         "line 64 64 64 0 front.upper -\n",
         "has no upper texture on its front side"},
    };
    for (const Case &c : cases) {
        error.clear();
        EXPECT_FALSE(MC_CheckTextures(Parse(c.text), error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Two skies meeting need no upper texture; equal floors need no lower one.
    MapData skies = Parse(
        "map MAP01\nsector a walls STONE1 ceiling 200 ceilingflat F_SKY1\n loop 0 0 0 64 64 64 64 0\n"
        "sector b walls STONE1 ceilingflat F_SKY1\n loop 64 0 64 64 128 64 128 0\nline 0 0 0 1 special 0\n");
    // A middle texture of `-` marks the sides of openings here. Removing their other textures
    // leaves the check nothing to accept but the rules themselves: the ceilings differ, yet both
    // are sky.
    for (MCSide &s : skies.sides)
        if (s.middle == "-") s.upper = s.lower = "-";
    EXPECT_TRUE(MC_CheckTextures(skies, error)) << error;
}

TEST(Blockmap, EveryBlockALineTouchesListsIt) {
    MapData map = ParseFile(SourcePath("map01.txt"));
    std::vector<uint8_t> bm = MC_BuildBlockmap(map);
    // Reads the n-th 16-bit little-endian word. The result is unsigned, so the origin, which may
    // be negative, is cast back to `int16_t` below, while list ends still compare as 0xFFFF.
    auto word = [&](size_t i) { return (int)(bm[2 * i] | (bm[2 * i + 1] << 8)); };
    int ox = (int16_t)word(0), oy = (int16_t)word(1), w = word(2), h = word(3);
    int minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
    for (const MCVertex &v : map.vertices) {
        minx = std::min(minx, v.x);
        miny = std::min(miny, v.y);
        maxx = std::max(maxx, v.x);
        maxy = std::max(maxy, v.y);
    }
    EXPECT_EQ(ox, minx);
    EXPECT_EQ(oy, miny);
    // Equals the span divided by 128, rounded down, plus one. A span of exactly 128 gives 2
    // columns, because a point on the far edge already belongs to the second.
    EXPECT_EQ(w, (maxx - minx + 128) >> 7);
    EXPECT_EQ(h, (maxy - miny + 128) >> 7);
    auto listed = [&](int block, int line) {
        for (size_t i = word(4 + block); word(i) != 0xFFFF; i++)
            if (i > (size_t)word(4 + block) && word(i) == line) return true;
        return false;
    };
    for (size_t li = 0; li < map.lines.size(); li++) {
        const MCVertex &a = map.vertices[map.lines[li].v1], &b = map.vertices[map.lines[li].v2];
        // The step of 1/256 is exact in binary, so t reaches 1.0 and both ends are tested. This
        // shows that sampled blocks list the line; it does not object to extra entries, nor does
        // it see a corner clipped between two samples.
        for (double t = 0; t <= 1.0; t += 1.0 / 256) {
            double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
            int c = (int)std::floor((x - ox) / 128), r = (int)std::floor((y - oy) / 128);
            ASSERT_TRUE(c >= 0 && c < w && r >= 0 && r < h);
            EXPECT_TRUE(listed(r * w + c, (int)li))
                << "line " << li << " missing from block " << c << "," << r;
        }
    }
    // Each list starts with the conventional 0.
    for (int b = 0; b < w * h; b++) EXPECT_EQ(word(word(4 + b)), 0);
}

// A corridor that turns back on itself: the rooms at its two ends share no line of sight, while
// rooms in a row all see each other.
TEST(Reject, NoStraightLineThroughTheChainMeansHidden) {
    MapData map = Parse(R"(
map MAP01
sector a
  loop 0 0  0 40  100 40  100 0
sector b
  loop 100 0  100 140  140 140  140 0
sector c
  loop 0 100  0 140  100 140  100 100
sector d
  loop 140 0  140 40  400 40  400 0
sector e
  loop 400 0  400 40  800 40  800 0
)");
    std::vector<uint8_t> reject = MC_BuildReject(map);
    int n = 5;
    // The table is a row of bits, sector s1 times the sector count plus s2, lowest bit first. For
    // s1 = 2 and s2 = 4 that is bit 14: byte 1, bit 6. A set bit means hidden.
    auto blocked = [&](int s1, int s2) { return (reject[(s1 * n + s2) >> 3] >> ((s1 * n + s2) & 7)) & 1; };
    // a-b-d-e lie in a row along y 0..40; c, above a, sees d steeply across b but not a or the far room e.
    const int hidden[][2] = {{0, 2}, {2, 4}};
    // All 25 pairs are compared, including each sector with itself, so a table that hides too much
    // fails just as one that hides too little. A listed pair is expected hidden in both
    // directions.
    for (int s1 = 0; s1 < n; s1++)
        for (int s2 = 0; s2 < n; s2++) {
            bool expect = false;
            for (const auto &h : hidden)
                expect = expect || (h[0] == s1 && h[1] == s2) || (h[0] == s2 && h[1] == s1);
            EXPECT_EQ(blocked(s1, s2), expect) << s1 << " " << s2;
        }
}

// Brute force on the sample maps: between any two points that a straight line joins without
// crossing a one-sided wall, the reject table must allow sight.
TEST(Reject, NeverHidesWhatAStraightLineCanSee) {
    for (const char *name : {"map01.txt", "map03.txt"}) {
        MapData map = ParseFile(SourcePath(name));
        std::vector<uint8_t> reject = MC_BuildReject(map);
        size_t n = map.sectors.size();
        size_t hiddenBits = 0;
        for (uint8_t b : reject) hiddenBits += __builtin_popcount(b);
        // A table of zeros hides nothing and would pass the rest of the test without being tested.
        EXPECT_GT(hiddenBits, 0u) << name;
        std::vector<std::pair<double, double>> points;
        std::vector<int> pointsectors;
        for (double y = -300.5; y < 1300; y += 37)
            for (double x = -300.5; x < 1300; x += 37) {
                int s = MS_SectorAt(map, x, y);
                if (s < 0) continue;
                points.push_back({x, y});
                pointsectors.push_back(s);
            }
        // Tells whether the segment between two points cuts a one-sided wall: the points must lie
        // on different sides of the wall, and the wall's ends on different sides of the segment.
        // Openings never block here, whatever their heights, so sight is judged from above only.
        auto crossesWall = [&](double ax, double ay, double bx, double by) {
            for (const MCLine &l : map.lines) {
                if (l.back >= 0) continue;
                const MCVertex &p = map.vertices[l.v1], &q = map.vertices[l.v2];
                auto side = [](double x1, double y1, double x2, double y2, double x, double y) {
                    return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
                };
                double d1 = side(p.x, p.y, q.x, q.y, ax, ay), d2 = side(p.x, p.y, q.x, q.y, bx, by);
                double d3 = side(ax, ay, bx, by, p.x, p.y), d4 = side(ax, ay, bx, by, q.x, q.y);
                if (((d1 < 0) != (d2 < 0)) && ((d3 < 0) != (d4 < 0))) return true;
            }
            return false;
        };
        int checked = 0;
        for (size_t i = 0; i < points.size(); i++)
            for (size_t j = i + 1; j < points.size(); j++) {
                size_t bit = (size_t)pointsectors[i] * n + pointsectors[j];
                // Only pairs marked hidden can prove the table wrong. Pairs that it allows need no
                // check, since allowing sight where a wall stands in the way is permitted.
                if (!((reject[bit >> 3] >> (bit & 7)) & 1)) continue;
                checked++;
                EXPECT_TRUE(crossesWall(points[i].first, points[i].second, points[j].first, points[j].second))
                    << name << ": sector " << pointsectors[j] << " is hidden from sector " << pointsectors[i]
                    << " but visible between " << points[i].first << "," << points[i].second << " and "
                    << points[j].first << "," << points[j].second;
            }
        EXPECT_GT(checked, 0) << name;
    }
}

TEST(Reject, SectorsWithoutAnOpeningCannotSeeEachOther) {
    MapData map = Parse(R"(
map MAP01
sector a
  loop 0 0  0 64  64 64  64 0
sector b
  loop 64 0  64 64  128 64  128 0
sector c
  loop 300 0  300 64  364 64  364 0
)");
    std::vector<uint8_t> reject = MC_BuildReject(map);
    // Three sectors need 3*3 = 9 bits, which round up to two bytes.
    ASSERT_EQ(reject.size(), 2u);  // 9 bits
    auto blocked = [&](int s1, int s2) { return (reject[(s1 * 3 + s2) >> 3] >> ((s1 * 3 + s2) & 7)) & 1; };
    // Sector c stands apart at x 300, while a and b share the open edge at x 64. A pair is
    // therefore hidden exactly when one of the two is c; c still sees itself.
    for (int s1 = 0; s1 < 3; s1++)
        for (int s2 = 0; s2 < 3; s2++) EXPECT_EQ(blocked(s1, s2), (s1 == 2) != (s2 == 2)) << s1 << " " << s2;
}

TEST(MapCompile, SameSourceGivesTheSameBytes) {
    std::string text = ReadFile(SourcePath("map01.txt"));
    std::vector<uint8_t> first;
    for (int pass = 0; pass < 2; pass++) {
        // Map and writer are created anew in each pass, so nothing carries over from the first.
        // The whole file is compared, which also covers the order of lumps and any padding bytes.
        MapData map;
        std::string error;
        ASSERT_TRUE(MS_ParseMap(text, "map01.txt", map, error)) << error;
        WadWriter wad;
        ASSERT_TRUE(MC_AddMapLumps(map, wad, error)) << error;
        if (pass == 0) first = wad.bytes();
        else EXPECT_EQ(wad.bytes(), first);
    }
}

// The generated file holds each sample map with its lumps in order; read back through the WAD
// file system.
TEST(MapCompile, SampleMapsWadRoundTrip) {
    StartEngine({.zone = 8 << 20, .files = {DataPath("gen/samplemaps.wad")}});
    const char *lumps[] = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                           "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};
    for (const char *name : {"MAP01", "MAP02", "MAP03"}) {
        int marker = W_CheckNumForName(name);
        ASSERT_GE(marker, 0) << name;
        EXPECT_EQ(W_LumpLength(marker), 0);
        for (int i = 0; i < 10; i++) {
            EXPECT_TRUE(W_LumpNameIs(marker + 1 + i, lumps[i])) << name << " " << lumps[i];
            EXPECT_GT(W_LumpLength(marker + 1 + i), 0) << name << " " << lumps[i];
        }
    }
    // Only MAP03 is in the extended format.
    EXPECT_FALSE(W_LumpNameIs(W_CheckNumForName("MAP01") + 11, "BEHAVIOR"));
    EXPECT_FALSE(W_LumpNameIs(W_CheckNumForName("MAP02") + 11, "BEHAVIOR"));
    int map03 = W_CheckNumForName("MAP03");
    EXPECT_TRUE(W_LumpNameIs(map03 + 11, "BEHAVIOR"));
    EXPECT_EQ(W_LumpLength(map03 + 1) % 20, 0);
    EXPECT_EQ(W_LumpLength(map03 + 2) % 16, 0);
    // MAP01 as compiled here equals MAP01 in the file.
    MapData map = ParseFile(SourcePath("map01.txt"));
    WadWriter wad;
    std::string error;
    ASSERT_TRUE(MC_AddMapLumps(map, wad, error)) << error;
    int marker = W_CheckNumForName("MAP01");
    for (int i = 1; i <= 10; i++) {
        // The buffer is given the lump's full length before the read, which writes straight into
        // it. The index i serves both sides because the writer's lump 0 is the marker as well.
        std::vector<uint8_t> data((size_t)W_LumpLength(marker + i));
        W_ReadLump(marker + i, data.data());
        EXPECT_EQ(data, wad.lumps[i].data) << wad.lumps[i].name;
    }
}

TEST(MapCheck, UnknownThingTypes) {
    MapData map = Parse(
        "map MAP01\nsector a\n loop 0 0 0 64 64 64 64 0\nthing 8 8 type 1\nthing 16 16 type 3004\n"
        "thing 20 20 type 1403\nthing 24 24 type 14020\nthing 32 32 type 9300\n");
    std::string error;
    EXPECT_TRUE(MC_CheckThingTypes(map, error)) << error;
    // The map is altered after parsing, so the failure comes from this check and not from the
    // parser. The message counts things from 0 and adds the position, which is easier to find in a
    // source.
    map.things[1].type = 4321;
    EXPECT_FALSE(MC_CheckThingTypes(map, error));
    EXPECT_NE(error.find("thing 1 at (16,16) has the unknown type 4321"), std::string::npos) << error;
}

// Every thing of the sample maps is a start, a polyobject spot or a row of the actor table.
TEST(MapCompile, SampleMapThingsAreKnownTypes) {
    for (const std::string &path :
         {SourcePath("map01.txt"), DataPath("gen/map02.txt"), SourcePath("map03.txt")}) {
        MapData map = ParseFile(path);
        int monsters = 0;
        for (const MCThing &t : map.things) {
            // Starts and polyobject spots are handled by number and need no row in the actor
            // table, so they are passed over before the search.
            if ((t.type >= 1 && t.type <= 4) || t.type == 11 || (t.type >= 9300 && t.type <= 9302)) continue;
            const ActorDef *def = nullptr;
            for (const ActorDef &d : ActorDefs)
                if (d.doomednum == t.type) def = &d;
            // Must stop the test here, because the next line reads the flags through `def`.
            ASSERT_NE(def, nullptr) << path << ": type " << t.type;
            monsters += (def->flags & MF_COUNTKILL) != 0;
        }
        if (map.name == "MAP02") EXPECT_GE(monsters, 300) << path;
        else EXPECT_GE(monsters, 5) << path;
    }
}

// The generated field can be walked everywhere: no step between neighbours exceeds 24 units and
// every opening is tall enough for the player.
TEST(MapCompile, GeneratedMapIsWalkable) {
    MapData map = ParseFile(DataPath("gen/map02.txt"));
    for (size_t i = 0; i < map.lines.size(); i++) {
        const MCLine &l = map.lines[i];
        // One-sided walls have no neighbour to step to, and their back index of -1 could not be
        // used to look up a side.
        if (l.back < 0) continue;
        const MCSector &a = map.sectors[map.sides[l.front].sector],
                       &b = map.sectors[map.sides[l.back].sector];
        // The absolute difference covers walking in either direction across the line.
        EXPECT_LE(std::abs(a.floorheight - b.floorheight), 24) << "line " << i;
        // The opening runs from the higher floor to the lower ceiling. Floors at 0 and 24 with
        // ceilings at 128 and 96 leave 96 - 24 = 72 units.
        EXPECT_GE(std::min(a.ceilingheight, b.ceilingheight) - std::max(a.floorheight, b.floorheight), 56)
            << "line " << i;
    }
}

// The sample maps in sample.wad load without a complaint: every texture, flat and thing type is
// known, no seg is straightened (the vertices stay as compiled, but for those of polyobjects,
// which move to their spots), the reject table is not empty, and the nodes put each player start
// in the sector that holds it.
TEST(SampleMaps, LoadWithoutComplaint) {
    ASSERT_TRUE(StartEngine({.zone = 64 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad")},
                             .palette = true,
                             .graphics = true,
                             .sprites = true}));
    struct Sample {
        const char *name;
        std::string source;
        bool extended;
    } samples[] = {{"MAP01", SourcePath("map01.txt"), false},
                   {"MAP02", DataPath("gen/map02.txt"), false},
                   {"MAP03", SourcePath("map03.txt"), true}};
    for (const Sample &sm : samples) {
        SCOPED_TRACE(sm.name);
        MapData map = ParseFile(sm.source);
        // Capturing starts after the source has been parsed and ends right after the load, so only
        // the loader's own messages are searched for complaints.
        CaptureOutput();
        P_OpenMap(sm.name, 0);
        std::string out = CapturedOutput();
        for (const char *complaint :
             {"not found", "Unknown type", "has no frames", "Reject matrix is empty", "out of range"})
            EXPECT_EQ(out.find(complaint), std::string::npos) << out;
        EXPECT_EQ(ExtendedMap, sm.extended);
        EXPECT_EQ(numsectors, (int)map.sectors.size());
        // The node builder adds segs and split vertices but no lines, sides or sectors, so these
        // counts must match the source exactly. Vertices are compared with the compiled lump
        // instead.
        EXPECT_EQ(numlines, (int)map.lines.size());
        EXPECT_EQ(numsides, (int)map.sides.size());
        int marker = W_GetNumForName(sm.name);
        std::vector<uint8_t> vx((size_t)W_LumpLength(marker + 4));
        W_ReadLump(marker + 4, vx.data());
        ASSERT_EQ(numvertexes, (int)vx.size() / 4);
        // Marks the vertices that belong to polyobjects. The pointer difference from the start of
        // the array gives the index, and v1 of each seg is enough when the segs form a closed
        // loop.
        std::vector<bool> moved((size_t)numvertexes);
        for (int p = 0; p < NumPolyObjects; p++)
            for (int k = 0; k < PolyObjects[p].numsegs; k++)
                moved[(size_t)(PolyObjects[p].segs[k]->v1 - vertexes)] = true;
        for (int i = 0; i < numvertexes; i++) {
            if (moved[(size_t)i]) continue;
            // Joins two little-endian bytes and casts to 16 bits so that negative coordinates keep
            // their sign.
            int16_t x = (int16_t)(vx[4 * i] | (vx[4 * i + 1] << 8)),
                    y = (int16_t)(vx[4 * i + 2] | (vx[4 * i + 3] << 8));
            ASSERT_EQ(vertexes[i].x, x * FRACUNIT) << "vertex " << i << " was moved";
            ASSERT_EQ(vertexes[i].y, y * FRACUNIT) << "vertex " << i << " was moved";
        }
        ASSERT_TRUE(playerstartfound[0]);
        for (int p = 0; p < 4; p++) {
            const MapThing &st = playerstarts[p];
            Subsector *ss = P_SubsectorAt(st.x * FRACUNIT, st.y * FRACUNIT);
            // The loader's answer, as a sector index from pointer subtraction, is compared with
            // one worked out from the source. The quarter unit keeps the second lookup from
            // falling exactly on a line or corner at whole coordinates.
            EXPECT_EQ(ss->sector - sectors, MS_SectorAt(map, st.x + 0.25, st.y + 0.25)) << "start " << p;
        }
        EXPECT_GE(numdeathmatchstarts, 1);
    }
}
