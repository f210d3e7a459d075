// Classic line translation: the numbered table, use-through, tags and the generalized ranges.
#include <gtest/gtest.h>

#include "p_xlat.h"

struct XlatCase {
    uint16_t flags;
    int type;
    int tag;
    int special;
    int kind;  // activation kind, -1 for no activation bits at all
    bool repeat, monsters;
    std::vector<int> args;
};

static int Kind(const Line &l) { return (l.flags & ML_SPAC_MASK) >> ML_SPAC_SHIFT; }

TEST(ClassicLines, TranslateByTable) {
    const XlatCase cases[] = {
        // Type 1 opens the line's own back sector: a0 is 0, not the tag.
        {0, 1, 9, 12, SPAC_USE, true, true, {0, 16, 150, 0, 0}},
        {0, 2, 7, 11, SPAC_CROSS, false, false, {7, 16, 0, 0, 0}},
        // Use-through only turns use lines into kind 6.
        {0x200, 31, 0, 11, SPAC_USETHROUGH, false, false, {0, 16, 0, 0, 0}},
        {0x200, 2, 4, 11, SPAC_CROSS, false, false, {4, 16, 0, 0, 0}},
        {0, 24, 3, 238, SPAC_IMPACT, false, false, {3, 8, 0, 0, 0}},
        {0, 125, 5, 70, SPAC_MCROSS, false, false, {5, 0, 0, 0, 0}},
        {0, 243, 6, 215, SPAC_CROSS, false, true, {6, 6, 0, 0, 0}},
        {0, 272, 2, 190, SPAC_CROSS, false, false, {2, 255, 1, 0, 0}},
        // Unlisted and out-of-table types do nothing.
        {0, 0, 5, 0, -1, false, false, {0, 0, 0, 0, 0}},
        {0, 270, 5, 0, -1, false, false, {0, 0, 0, 0, 0}},
        {0, 273, 5, 0, -1, false, false, {0, 0, 0, 0, 0}},
        {0, 332, 5, 0, -1, false, false, {0, 0, 0, 0, 0}},
        {0, 336, 5, 0, -1, false, false, {0, 0, 0, 0, 0}},
        {0, 0x2f80, 5, 0, -1, false, false, {0, 0, 0, 0, 0}},
        {0, -5, 5, 0, -1, false, false, {0, 0, 0, 0, 0}},
        {0, 333, 8, 190, -1, false, false, {8, 0, 0, 0, 0}},
        {0, 335, 8, 190, -1, false, false, {8, 2, 0, 0, 0}},
        // Generalized ranges are closed at the top.
        {0, 0x3000, 4, 205, SPAC_CROSS, false, false, {4, 8, 8, 0, 10}},
        {0, 0x3001, 4, 204, SPAC_CROSS, true, false, {4, 2, 4, 0, 0}},
        {0, 0x3400, 4, 204, SPAC_CROSS, false, false, {4, 2, 4, 0, 0}},
        {0, 0x3401, 4, 203, SPAC_CROSS, true, false, {4, 16, 8, 1, 0}},
        {0, 0x3800, 4, 203, SPAC_CROSS, false, false, {4, 16, 8, 1, 0}},
        {0, 0x3c00, 4, 202, SPAC_CROSS, false, false, {4, 16, 0, 0, 100}},
        {0, 0x3801 + 0x1c0 + 0x200 - 1, 4, 202, SPAC_CROSS, false, true, {4, 16, 0, 0, 101 + 0x80}},
        {0, 0x4000, 4, 202, SPAC_CROSS, false, false, {4, 16, 0, 8, 0}},
        {0, 0x6000, 4, 201, SPAC_CROSS, false, false, {4, 8, 0, 1, 0}},
        {0, 0x6001, 4, 200, SPAC_CROSS, true, false, {4, 8, 0, 1, 0}},
        // Triggers 6 and 7 act on the line's own back sector.
        {0, 0x6006, 4, 200, SPAC_USE, false, false, {0, 8, 0, 1, 0}},
        {0x200, 0x6007, 4, 200, SPAC_USETHROUGH, true, false, {0, 8, 0, 1, 0}},
        // Crusher: speed by bits 3..4, silent bit 6, monsters bit 5.
        {0, 0x2f81 + 0x18 + 0x40 + 0x20 - 1, 1, 205, SPAC_CROSS, false, true, {1, 64, 64, 1, 10}},
        // Locked door: lock 2 from bits 6..8 (whose middle bit is also the monsters bit).
        {0, 0x3801 + (2 << 6) + 0x20 - 1, 3, 202, SPAC_CROSS, false, true, {3, 16, 1, 0, 2}},
        // Floor: n = 7 gives a2 = 24; bits 10..11, 5, 6 and 12 packed into a4.
        {0,
         0x6000 + (6 << 7) + (3 << 10) + 0x20 + 0x1000,
         1,
         200,
         SPAC_CROSS,
         false,
         false,
         {1, 8, 24, 0, 3 | 8 | 16}},
    };
    for (const XlatCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags);
        Line line{};
        ClassicLine classic{c.flags, (int16_t)c.type, (int16_t)c.tag};
        P_TranslateClassicLine(&line, &classic);
        EXPECT_EQ(line.special, c.special);
        EXPECT_EQ(line.id, c.tag);
        if (c.kind < 0) {
            EXPECT_EQ(line.flags & 0xfe00, 0);
        } else {
            EXPECT_EQ(Kind(line), c.kind);
            EXPECT_EQ((line.flags & ML_REPEAT_SPECIAL) != 0, c.repeat);
            EXPECT_EQ((line.flags & ML_MONSTERSCANACTIVATE) != 0, c.monsters);
        }
        for (int i = 0; i < 5; i++) EXPECT_EQ(line.args[i], c.args[i]) << "argument " << i;
    }
}

TEST(ClassicLines, KeepTheLowFlagsOnly) {
    Line line{};
    ClassicLine classic{0xffff, 0, 0};
    P_TranslateClassicLine(&line, &classic);
    EXPECT_EQ(line.flags, 0x1ff);
}
