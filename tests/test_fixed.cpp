// Fixed-point arithmetic, the trigonometric tables and the angle and distance queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "m_fixed.h"
#include "r_main.h"
#include "test_support.h"

struct BinaryCase {
    Fixed a, b, expected;
};

TEST(FixedArithmetic, MulFixedKeepsTheLowBitsOfTheShiftedProduct) {
    const BinaryCase cases[] = {
        {0x10000, 12345, 12345},
        {0x10000, -98765, -98765},
        {0x10000, INT32_MIN, INT32_MIN},
        {0x18000, 0x20000, 0x30000},  // 1.5 * 2
        {-0x10000, 0x18000, -0x18000},
        {-1, 1, -1},  // the shift is arithmetic: rounds down
        {1, 1, 0},
        {0x7fffffff, 0x7fffffff, (Fixed)0xffff0000},  // 0x3fffffff00000001 >> 16, low 32 bits
        {INT32_MIN, INT32_MIN, 0},                    // 2^62 >> 16 = 2^46: low bits are zero
        {0x1000000, 0x1000000, 0},                    // 256 * 256 wraps to 0
    };
    for (const BinaryCase &c : cases) EXPECT_EQ(MulFixed(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

TEST(FixedArithmetic, DivFixedTruncatesAndSaturates) {
    const BinaryCase cases[] = {
        {3 * FRACUNIT, 2 * FRACUNIT, 98304},
        {-3 * FRACUNIT, 2 * FRACUNIT, -98304},
        {1, 3, 21845},
        {-1, 3, -21845},  // truncated toward zero
        {1, INT32_MIN, 0},
        {0x3fff, 1, 0x3fff0000},           // the largest quotient below the limit
        {0x7fff, 1, INT32_MAX},            // (|a| >> 14) == |b|
        {0x40000000, 0x10000, INT32_MAX},  // saturates although the exact 0x40000000 fits
        {0x10000, 0, INT32_MAX},           // division by zero goes by the sign of a
        {0, 0, INT32_MAX},
        {-1, 0, INT32_MIN},
        {-0x10000, 1, INT32_MIN},
        {0x10000, -1, INT32_MIN},
        {INT32_MIN, 0x10000, INT32_MIN},  // the most negative dividend overflows ...
        {INT32_MIN, -0x10000, INT32_MAX},
        {INT32_MIN, 0x20000, INT32_MIN},
        {INT32_MIN, 0x40000, -0x20000000},  // ... unless the divisor is large enough
        {INT32_MIN, INT32_MIN, FRACUNIT},
        {INT32_MAX, INT32_MIN, -0xffff},
    };
    for (const BinaryCase &c : cases) EXPECT_EQ(DivFixed(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(FixedArithmetic, M_SlopeIndex) {
    struct Case {
        uint32_t num, den;
        int expected;
    } const cases[] = {
        {0, 511, 2048},
        {1000, 511, 2048},
        {0xffffffffu, 511, 2048},
        {65536, 65536, 2048},
        {0, 65536, 0},
        {32768, 65536, 1024},
        {1, 512, 4},
        {600, 512, 2048},             // above 1 is capped
        {0x20000000, 0x40000000, 0},  // num * 8 wraps in 32 bits
        {0x1fffffff, 0x40000000, 1023},
    };
    for (const Case &c : cases) EXPECT_EQ(M_SlopeIndex(c.num, c.den), c.expected) << c.num << " / " << c.den;
}

// FNV-1a over the entries as 32-bit words.
template <typename T>
static uint32_t Checksum(const T *table, int count) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < count; i++) {
        uint32_t v = (uint32_t)table[i];
        for (int b = 0; b < 4; b++) h = (h ^ ((v >> (8 * b)) & 0xff)) * 16777619u;
    }
    return h;
}

TEST(TrigTables, ChecksumsNeverChange) {
    EXPECT_EQ(Checksum(SineTable, FINEANGLES * 5 / 4), 981587495u);
    EXPECT_EQ(Checksum(TangentTable, FINEANGLES / 2), 4213692803u);
    EXPECT_EQ(Checksum(ArctanTable, SLOPERANGE + 1), 1440122024u);
}

// The generator uses integer arithmetic only; what it writes today is what is checked in.
TEST(TrigTables, TheGeneratorWritesTheCheckedInTables) {
    std::string source = __FILE__;
    source.replace(source.rfind("tests/test_fixed.cpp"), std::string::npos, "code/m_tables.cpp");
    std::string out = MakeTempDir() + "m_tables.cpp";
    ASSERT_EQ(std::system((DataPath("tools/gentables") + " " + out).c_str()), 0);
    std::string written = ReadFile(out), checkedin = ReadFile(source);
    ASSERT_FALSE(checkedin.empty());
    EXPECT_TRUE(written == checkedin);
}

TEST(TrigTables, KnownEntries) {
    EXPECT_EQ(SineTable[0], 25);
    EXPECT_EQ(SineTable[2047], 65535);
    EXPECT_EQ(SineTable[2048], 65535);
    EXPECT_EQ(SineTable[4096], -25);
    EXPECT_EQ(SineTable[10239], 65535);
    EXPECT_EQ(CosineTable[0], SineTable[2048]);
    EXPECT_EQ(CosineTable[0], 65535);
    EXPECT_EQ(CosineTable[4096], -65535);
    EXPECT_EQ(TangentTable[2047], -25);
    EXPECT_EQ(TangentTable[2048], 25);
    EXPECT_EQ(TangentTable[0], -170891310);
    EXPECT_EQ(TangentTable[4095], 170891310);
    EXPECT_EQ(ArctanTable[0], 0u);
    EXPECT_EQ(ArctanTable[1024], 0x12e4051du);  // atan(1/2)
    EXPECT_EQ(ArctanTable[2048], 0x1fffffffu);
}

TEST(TrigTables, SymmetriesHoldEntryByEntry) {
    for (int i = 0; i < FINEANGLES / 4; i++) EXPECT_EQ(SineTable[i], SineTable[FINEANGLES / 2 - 1 - i]) << i;
    for (int i = 0; i < FINEANGLES / 2; i++) EXPECT_EQ(SineTable[i], -SineTable[i + FINEANGLES / 2]) << i;
    for (int i = 0; i < FINEANGLES / 4; i++) EXPECT_EQ(SineTable[i], SineTable[i + FINEANGLES]) << i;
    for (int i = 0; i < FINEANGLES / 2; i++)
        EXPECT_EQ(TangentTable[i], -TangentTable[FINEANGLES / 2 - 1 - i]) << i;
    for (int i = 1; i <= SLOPERANGE; i++) EXPECT_GT(ArctanTable[i], ArctanTable[i - 1]) << i;
}

// The tables hold exact values truncated; the maths library may differ only where a value
// lies within a rounding error of an integer.
TEST(TrigTables, AgreeWithTheMathsLibrary) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < FINEANGLES * 5 / 4; i++)
        EXPECT_NEAR(SineTable[i], std::trunc(std::sin((i + 0.5) * pi / 4096) * 65536), 1) << i;
    for (int i = 0; i < FINEANGLES / 2; i++)
        EXPECT_NEAR(TangentTable[i], std::trunc(std::tan((i - 2048 + 0.5) * pi / 4096) * 65536), 1) << i;
    for (int i = 0; i <= SLOPERANGE; i++)
        EXPECT_NEAR(ArctanTable[i], std::trunc(std::atan(i / 2048.0) * 4294967295.0 / (2 * pi)), 1) << i;
}

TEST(AngleQueries, AxesAndExactDiagonals) {
    ViewX = 100 * FRACUNIT;
    ViewY = -50 * FRACUNIT;
    const int d = 37 * FRACUNIT;
    struct Case {
        Fixed dx, dy;
        Angle expected;
    } const cases[] = {
        {0, 0, 0},
        {d, 0, 0},
        {0, d, 0x3fffffffu},
        {-d, 0, 0x7fffffffu},
        {0, -d, 0xc0000000u},
        {d, d, 0x20000000u},  // on a diagonal the steeper form applies
        {-d, d, 0x5fffffffu},
        {-d, -d, 0xa0000000u},
        {d, -d, 0xdfffffffu},
        {511, 0, 0x1fffffffu},  // below 1/128 unit every slope counts as 1
        {0, 511, 0x20000000u},
        {512, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(R_AngleToPoint(ViewX + c.dx, ViewY + c.dy), c.expected) << c.dx << "," << c.dy;
        EXPECT_EQ(M_AngleBetween(-7, 9, -7 + c.dx, 9 + c.dy), c.expected) << c.dx << "," << c.dy;
        EXPECT_EQ(M_AngleOfDelta(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
    }
}

// One point in the middle of every octant and a few near its edges, against atan2.
TEST(AngleQueries, EveryOctantAgainstAFloatingReference) {
    const double turn = 4294967296.0, pi = 3.14159265358979323846;
    for (int octant = 0; octant < 8; octant++) {
        for (double frac : {0.02, 0.25, 0.5, 0.75, 0.98}) {
            double theta = (octant + frac) * pi / 4;
            double radius = 3000.0 * FRACUNIT;
            Fixed x = (Fixed)std::lround(radius * std::cos(theta)),
                  y = (Fixed)std::lround(radius * std::sin(theta));
            Angle a = M_AngleOfDelta(x, y);
            EXPECT_EQ(a >> 29, (Angle)octant) << octant << " " << frac;
            double expected = std::fmod(std::atan2((double)y, (double)x) + 2 * pi, 2 * pi) / (2 * pi) * turn;
            double diff = std::fabs((double)a - expected);
            EXPECT_LT(std::fmin(diff, turn - diff), turn / 8192) << octant << " " << frac;
        }
    }
}

TEST(AngleQueries, TheMostNegativeDifferenceIsMeasuredInItsOctant) {
    EXPECT_EQ(M_AngleOfDelta(0, INT32_MIN), 0xc0000000u);
    EXPECT_EQ(M_AngleOfDelta(INT32_MIN, 0), 0x7fffffffu);
    // Differences wrap in 32 bits: from far east to far west is a short step east.
    EXPECT_EQ(M_AngleBetween(0x7fff0000, 0, (Fixed)0x80010000, 0), 0u);
}

TEST(DistanceQuery, AgainstAFloatingReference) {
    ViewX = -1234 * FRACUNIT;
    ViewY = 777 * FRACUNIT;
    const double points[][2] = {{1, 0},          {0, 1},        {-5, 0},      {0, -5},     {3, 4},
                                {-3, 4},         {100, 100},    {-100, -100}, {1000, 1},   {1, -1000},
                                {250.5, -17.25}, {-8000, 6000}, {0.25, 0.5},  {12000, -3}, {11000, 11000}};
    for (const auto &p : points) {
        Fixed x = ViewX + (Fixed)std::lround(p[0] * FRACUNIT),
              y = ViewY + (Fixed)std::lround(p[1] * FRACUNIT);
        double expected = std::hypot(p[0], p[1]) * FRACUNIT;
        EXPECT_NEAR(R_DistanceToPoint(x, y), expected, expected * 1e-3 + 2) << p[0] << "," << p[1];
    }
}

TEST(DistanceQuery, OriginAndOverflow) {
    ViewX = 5 * FRACUNIT;
    ViewY = -5 * FRACUNIT;
    EXPECT_EQ(R_DistanceToPoint(ViewX, ViewY), 0);
    ViewX = 0;
    ViewY = 0;
    EXPECT_EQ(R_DistanceToPoint(INT32_MIN, 0), INT32_MAX);
    EXPECT_EQ(R_DistanceToPoint(0, INT32_MIN), INT32_MAX);
    EXPECT_EQ(R_DistanceToPoint(0x7fffffff, 0x7fffffff), INT32_MAX);
    // From 16384 units on the quotient does not fit and saturates.
    EXPECT_EQ(R_DistanceToPoint(20000 * FRACUNIT, 20000 * FRACUNIT), INT32_MAX);
}
