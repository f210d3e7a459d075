// Line of sight: the blockmap walk against a brute-force test over every line, the reject matrix
// (set, empty, short), transferred heights and the chance of seeing an invisible target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "m_random.h"
#include "movement_level.h"
#include "p_maputl.h"
#include "p_setup.h"
#include "p_sight.h"

// Rooms of different floors and ceilings side by side, a pillar, a closed door and a window
// between two rooms whose lower part is a raised sill.
static const char *SightMap = R"(
map MAP01
format extended
sector a floor 0 ceiling 128 walls WALL1 face WALL1
  loop 0 0  0 256  128 256  128 0
  hole 48 112  48 144  80 144  80 112
sector b floor 32 ceiling 128 walls WALL1 face WALL1
  loop 128 0  128 256  192 256  192 0
sector c floor 0 ceiling 72 walls WALL1 face WALL1
  loop 192 0  192 256  320 256  320 0
sector d floor 0 ceiling 0 walls WALL1 face WALL1
  loop 320 0  320 100  384 100  384 0
sector e floor 48 ceiling 100 walls WALL1 face WALL1
  loop 320 100  320 256  384 256  384 100
sector f floor 0 ceiling 160 walls WALL1 face WALL1
  loop 384 0  384 256  700 256  700 0
)";

static Fixed U(double v) { return (Fixed)std::lround(v * FRACUNIT); }
static double D(Fixed v) { return v / 65536.0; }

// The sight rules over every line of the map in floating point: the reject matrix, transferred
// heights, then every line properly crossed by the segment between the two objects. near is set
// when the answer lies too close to a vertex or to equal slopes for fixed point to settle.
static bool BruteSight(const Actor *t1, const Actor *t2, bool *near) {
    *near = false;
    int s1 = (int)(t1->subsector->sector - sectors), s2 = (int)(t2->subsector->sector - sectors);
    long bit = (long)s1 * numsectors + s2;
    if (rejectmatrix && (bit >> 3) < rejectlength && (rejectmatrix[bit >> 3] & (1 << (bit & 7))))
        return false;
    for (int pass = 0; pass < 2; pass++) {
        const Actor *a = pass ? t2 : t1, *b = pass ? t1 : t2;
        int h = a->subsector->sector->heightsec;
        if (h < 0) continue;
        const Sector &hs = sectors[h];
        if (D(hs.floorheight) >= D(a->z) + D(a->height) && D(b->z) >= D(hs.floorheight)) return false;
        if (D(a->z) >= D(hs.ceilingheight) && D(hs.ceilingheight) >= D(b->z) + D(a->height)) return false;
    }
    double x1 = D(t1->x), y1 = D(t1->y), x2 = D(t2->x), y2 = D(t2->y);
    double z0 = D(t1->z) + D(t1->height) - D(t1->height >> 2);
    double low = D(t2->z) - z0, high = D(t2->z) + D(t2->height) - z0;
    double len = std::hypot(x2 - x1, y2 - y1);
    for (int i = 0; i < numlines; i++) {
        const Line &l = lines[i];
        double ax = D(l.v1->x), ay = D(l.v1->y), bx = D(l.v2->x), by = D(l.v2->y);
        // Sides of the line's ends against the sight line and of the sight's ends against the line.
        double c1 = (x2 - x1) * (ay - y1) - (y2 - y1) * (ax - x1);
        double c2 = (x2 - x1) * (by - y1) - (y2 - y1) * (bx - x1);
        double llen = std::hypot(bx - ax, by - ay);
        double c3 = (bx - ax) * (y1 - ay) - (by - ay) * (x1 - ax);
        double c4 = (bx - ax) * (y2 - ay) - (by - ay) * (x2 - ax);
        if (std::fabs(c1) / len < 0.5 || std::fabs(c2) / len < 0.5 || std::fabs(c3) / llen < 0.5 ||
            std::fabs(c4) / llen < 0.5) {
            if ((c1 > 0) != (c2 > 0) || (c3 > 0) != (c4 > 0)) *near = true;
        }
        if ((c1 > 0) == (c2 > 0) || (c3 > 0) == (c4 > 0)) continue;
        if (!l.backsector) return false;
        double t = c3 / (c3 - c4);
        LineGap gap = P_LineGap(&l);
        if (gap.bottom >= gap.top) return false;
        if (l.frontsector->floorheight != l.backsector->floorheight)
            low = std::max(low, (D(gap.bottom) - z0) / t);
        if (l.frontsector->ceilingheight != l.backsector->ceilingheight)
            high = std::min(high, (D(gap.top) - z0) / t);
    }
    if (std::fabs(high - low) < 0.05) *near = true;
    return low < high;
}

class SightTest : public ::testing::Test {
protected:
    void SetUp() override { LoadLevel(SightMap); }

    // An object at (x, y) standing h units above its floor.
    Actor *At(double x, double y, double h) {
        Actor *a = P_SpawnActor(U(x), U(y), ONFLOORZ, MT_POSSESSED);
        a->z += U(h);
        return a;
    }

    // Random pairs over the whole map compared with the brute-force rules; returns how many
    // could be compared.
    int CompareRandomPairs(unsigned seed, int count, int *seen) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> xs(3, 697), ys(3, 253), hs(0, 40);
        int compared = 0;
        *seen = 0;
        Actor *a = At(10, 10, 0), *b = At(20, 20, 0);
        for (int i = 0; i < count; i++) {
            for (Actor *t : {a, b}) {
                P_UnlinkActor(t);
                t->x = U(xs(rng));
                t->y = U(ys(rng));
                P_LinkActor(t);
                t->z = t->subsector->sector->floorheight + U(hs(rng));
            }
            bool near;
            bool expect = BruteSight(a, b, &near);
            if (near) continue;
            compared++;
            if (expect) ++*seen;
            EXPECT_EQ(P_CanSee(a, b, true), expect) << D(a->x) << "," << D(a->y) << "," << D(a->z) << " -> "
                                                    << D(b->x) << "," << D(b->y) << "," << D(b->z);
        }
        return compared;
    }
};

TEST_F(SightTest, AgreesWithEveryLineTestedOneByOne) {
    int seen;
    int compared = CompareRandomPairs(1234, 4000, &seen);
    EXPECT_GT(compared, 3000);
    // Both answers occur often: the map is neither all open nor all closed.
    EXPECT_GT(seen, compared / 10);
    EXPECT_LT(seen, compared * 9 / 10);
}

TEST_F(SightTest, WithAnEmptyRejectTheWalkAloneDecides) {
    static byte zeros[64];
    rejectmatrix = zeros;
    rejectlength = sizeof(zeros);
    int seen;
    EXPECT_GT(CompareRandomPairs(99, 2000, &seen), 1500);
}

TEST_F(SightTest, CasesOfHeightsAndWalls) {
    struct Case {
        double x1, y1, h1, x2, y2, h2;
        bool seen;
    } cases[] = {
        {10, 10, 0, 120, 20, 0, true},       // open room
        {20, 128, 0, 110, 128, 0, false},    // the pillar between
        {20, 128, 0, 110, 60, 0, true},      // past the pillar
        {10, 128, 0, 500, 30, 0, false},     // the closed door
        {250, 200, 0, 690, 200, 0, false},   // near the sill (floor 48) it hides the floor beyond
        {250, 200, 0, 690, 200, 40, true},   // but not what stands higher
        {10, 200, 0, 600, 200, 0, true},     // from afar the sill hides less
        {10, 200, 0, 600, 200, 102, false},  // and the low ceiling of c hides what is high
        {360, 200, 0, 500, 200, 40, true},   // from the window itself
        {150, 128, 0, 10, 30, 0, true},      // down from the raised strip
    };
    for (const Case &c : cases) {
        Actor *a = At(c.x1, c.y1, c.h1), *b = At(c.x2, c.y2, c.h2);
        bool near;
        EXPECT_EQ(BruteSight(a, b, &near), c.seen) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        EXPECT_EQ(P_CanSee(a, b, true), c.seen) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        P_RemoveActor(a);
        P_RemoveActor(b);
    }
}

TEST_F(SightTest, TheRejectMatrixHidesOnlyThePairItMarks) {
    Actor *a = At(10, 10, 0), *a2 = At(120, 20, 0), *c = At(250, 128, 0);
    int sa = (int)(a->subsector->sector - sectors), sc = (int)(c->subsector->sector - sectors);
    std::vector<byte> matrix((size_t)(numsectors * numsectors + 7) / 8, 0);
    rejectmatrix = matrix.data();
    rejectlength = (int)matrix.size();
    bool near;
    bool walk = BruteSight(a2, c, &near);
    EXPECT_TRUE(P_CanSee(a, a2, true));
    int bit = sa * numsectors + sa;
    matrix[bit >> 3] |= (byte)(1 << (bit & 7));
    EXPECT_FALSE(P_CanSee(a, a2, true));  // even within one sector
    bit = sc * numsectors + sa;
    EXPECT_EQ(P_CanSee(c, a2, true), walk);
    EXPECT_EQ(P_CanSee(a2, c, true), walk);
    matrix[bit >> 3] |= (byte)(1 << (bit & 7));
    EXPECT_FALSE(P_CanSee(c, a2, true));
    EXPECT_EQ(P_CanSee(a2, c, true), walk) << "the matrix is read one way round";
}

TEST_F(SightTest, AShortRejectReadsNothingPastItsEnd) {
    // One byte covers only the first eight pairs; the others are decided by the walk.
    byte *one = (byte *)malloc(1);
    one[0] = 0xff;
    rejectmatrix = one;
    rejectlength = 1;
    Actor *c = At(250, 128, 0), *c2 = At(300, 30, 0);
    ASSERT_GT((c->subsector->sector - sectors) * numsectors, 8);
    EXPECT_TRUE(P_CanSee(c, c2, true));
    rejectmatrix = nullptr;
    free(one);
}

TEST_F(SightTest, TransferredHeightsHideAcrossTheFakeFloorAndCeiling) {
    // Sector f takes the heights of sector d, made a fake floor at 64 and a fake ceiling at 120.
    Actor *probe = At(500, 128, 0), *probe2 = At(350, 50, 0);
    Sector *f = probe->subsector->sector, *d = probe2->subsector->sector;
    P_RemoveActor(probe);
    P_RemoveActor(probe2);
    d->floorheight = 64 * FRACUNIT;
    d->ceilingheight = 120 * FRACUNIT;
    f->heightsec = (int)(d - sectors);
    struct Case {
        double h1, h2, height2;  // heights above the floor of f; the other's height
        bool seen;
    } cases[] = {
        {0, 0, 56, true},      // both under the fake floor
        {0, 70, 56, false},    // the looker (56 high) under it, the other above it
        {0, 64, 56, false},    // the other's feet on it
        {0, 63, 56, true},     // just under it
        {70, 0, 56, false},    // the same the other way round
        {125, 0, 56, false},   // the looker over the fake ceiling, the other under it
        {125, 70, 16, true},   // 70 + the looker's 56 passes 120: the other's own 16 does not count
        {125, 125, 56, true},  // both over it
    };
    for (const Case &c : cases) {
        Actor *a = At(450, 128, c.h1), *b = At(600, 128, c.h2);
        b->height = U(c.height2);
        bool near;
        EXPECT_EQ(BruteSight(a, b, &near), c.seen) << c.h1 << " " << c.h2;
        EXPECT_EQ(P_CanSee(a, b, true), c.seen) << c.h1 << " " << c.h2;
        P_RemoveActor(a);
        P_RemoveActor(b);
    }
}

TEST_F(SightTest, AnInvisibleTargetIsSeenOneTimeInFiveFromStream42) {
    Actor *a = At(10, 10, 0), *b = At(120, 20, 0);
    b->alpha = 0;
    RandomSeed = 5;
    M_ResetRandom();
    int seen = 0;
    for (int i = 0; i < 2560; i++) seen += P_CanSee(a, b, false);
    // 51 of 256 draws are at most 50.
    EXPECT_GT(seen, 2560 * 51 / 256 - 120);
    EXPECT_LT(seen, 2560 * 51 / 256 + 120);
    // Drawn from stream 42 only, and never with the ignore-range flag or a visible target.
    M_ResetRandom();
    uint32_t before = M_RandomStreamState(42);
    int calls = M_RandomCallsOtherStreams();
    EXPECT_TRUE(P_CanSee(a, b, true));
    b->alpha = 1;
    EXPECT_TRUE(P_CanSee(a, b, false));
    EXPECT_EQ(M_RandomStreamState(42), before);
    EXPECT_EQ(M_RandomCallsOtherStreams(), calls);
    b->alpha = 0;
    P_CanSee(a, b, false);
    EXPECT_NE(M_RandomStreamState(42), before);
    EXPECT_EQ(M_RandomCallsOtherStreams(), (calls + 1) & 255);
}

TEST_F(SightTest, AnEndOutsideTheBlockmapIsNotSeen) {
    Actor *a = At(10, 10, 0), *b = At(120, 20, 0);
    EXPECT_TRUE(P_CanSee(a, b, true));
    b->x = bmaporgx - 10 * FRACUNIT;  // placed off the grid (its links stay where they were)
    EXPECT_FALSE(P_CanSee(a, b, true));
    EXPECT_FALSE(P_CanSee(b, a, true));
}

// A corridor 70 blocks long with a pillar near its far end.
static const char *LongMap = R"(
map MAP01
format extended
sector hall floor 0 ceiling 128 walls WALL1 face WALL1
  loop 0 0  0 256  9000 256  9000 0
  hole 8800 64  8800 192  8832 192  8832 64
)";

TEST(LongSight, AWallMoreThan64BlocksAwayStillHides) {
    LoadLevel(LongMap);
    Actor *a = P_SpawnActor(U(50), U(128.5), ONFLOORZ, MT_POSSESSED);
    Actor *b = P_SpawnActor(U(8950), U(128.5), ONFLOORZ, MT_POSSESSED);
    Actor *c = P_SpawnActor(U(8700), U(128.5), ONFLOORZ, MT_POSSESSED);
    EXPECT_FALSE(P_CanSee(a, b, true));
    EXPECT_FALSE(P_CanSee(b, a, true));
    EXPECT_TRUE(P_CanSee(a, c, true));
    EXPECT_TRUE(P_CanSee(c, a, true));
}
