// Random streams: golden sequences by seed and stream, stream independence, counters and the packed state.
#include <gtest/gtest.h>

#include <vector>

#include "m_random.h"

// Checks the random streams through their public calls alone: byte draws, state reads, call
// counters, and packing and unpacking. Each test sets RandomSeed before M_ResetRandom, which
// derives the stream states from it and clears both counters. A draw then advances only its own
// stream, plus one of two counters: one for stream 0, one shared by streams 1 to 59. The streams
// are global, so tests that need a known state set it themselves.
static std::vector<int> Draws(int stream, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; i++) v.push_back(M_RandomByte(stream));
    return v;
}

TEST(Random, GoldenSequences) {
    struct Case {
        uint32_t seed;
        int stream;
        // For stream 0 this is (2 * seed + 1) * 69069 modulo 2^32: seed 12345 gives 24691 * 69069
        // = 0x65a61317.
        uint32_t start;
        // A draw is bits 20 to 27 of the state before it advances: 0x65a61317 yields 0x5a = 90.
        std::vector<int> draws;
        uint32_t after;
    } const cases[] = {
        {0, 0, 0x10dcd, {0, 73, 82, 157, 226, 63, 186, 244, 189, 255}, 0x8ea64bb},
        {0, 1, 0x1c587629, {197, 153, 202, 122, 120, 124, 157, 234, 84, 50}, 0x25eb9343},
        {0, 59, 0xa28bf71, {162, 38, 12, 53, 92, 222, 195, 123, 152, 41}, 0x7d0aa03},
        {12345, 0, 0x65a61317, {90, 36, 178, 211, 37, 226, 134, 226, 235, 6}, 0xf57e35d5},
        {12345, 1, 0xe80c746b, {128, 215, 36, 227, 33, 155, 196, 41, 204, 75}, 0xeb025715},
        {12345, 59, 0xd8185fc3, {129, 151, 24, 23, 207, 22, 9, 83, 84, 93}, 0x848abc65},
        {0xffffffffu, 0, 0xfffef233, {255, 183, 34, 234, 4, 49, 47, 116, 34, 190}, 0x36febed1},
        {0xffffffffu, 59, 0xf5d7408f, {93, 218, 222, 72, 245, 196, 235, 13, 1, 177}, 0xc8794891},
        // 2 * seed + 1 wraps: the top bit of the seed makes no difference.
        {0x80000000u, 0, 0x10dcd, {0, 73, 82, 157, 226, 63, 186, 244, 189, 255}, 0x8ea64bb},
    };
    for (const Case &c : cases) {
        RandomSeed = c.seed;
        M_ResetRandom();
        EXPECT_EQ(M_RandomStreamState(c.stream), c.start) << c.seed << "/" << c.stream;
        EXPECT_EQ(Draws(c.stream, 10), c.draws) << c.seed << "/" << c.stream;
        EXPECT_EQ(M_RandomStreamState(c.stream), c.after) << c.seed << "/" << c.stream;
    }
}

TEST(Random, FirstDrawWithSeedZero) {
    RandomSeed = 0;
    M_ResetRandom();
    EXPECT_EQ(M_RandomByte(0), 0);
    // The step is state * 1664525 + 2 * stream + 221297 in wrapping 32-bit arithmetic; for stream
    // 0 the middle term vanishes.
    EXPECT_EQ(M_RandomStreamState(0), 69069u * 1664525u + 221297u);
    EXPECT_EQ(M_RandomStreamState(0), 0xc495c1dau);
}

TEST(Random, StreamsAreIndependent) {
    RandomSeed = 777;
    M_ResetRandom();
    std::vector<int> alone = Draws(0, 20);
    M_ResetRandom();
    std::vector<int> mixed;
    for (int i = 0; i < 20; i++) {
        M_RandomByte(31);
        M_RandomByte(52);
        mixed.push_back(M_RandomByte(0));
    }
    EXPECT_EQ(mixed, alone);
}

TEST(Random, EqualStatesInTwoStreamsDivergeByIndex) {
    byte packed[RANDOMSTATESIZE] = {};
    // States are packed as four little-endian bytes, so this sets each one to 0x55.
    for (int i = 0; i < NUMRANDOMSTREAMS; i++) packed[4 * i] = 0x55;
    ASSERT_TRUE(M_UnpackRandomState(packed));
    // Both draws come from the old, equal states; only the states stored afterwards differ, by 2 *
    // stream.
    EXPECT_EQ(M_RandomByte(3), M_RandomByte(7));
    EXPECT_EQ(M_RandomStreamState(3), 0x55u * 1664525u + 6u + 221297u);
    EXPECT_EQ(M_RandomStreamState(7), 0x55u * 1664525u + 14u + 221297u);
}

TEST(Random, CallCountersWrapAndReset) {
    RandomSeed = 1;
    M_ResetRandom();
    for (int i = 0; i < 255; i++) M_RandomByte(0);
    EXPECT_EQ(M_RandomCallsStreamZero(), 255);
    EXPECT_EQ(M_RandomCallsOtherStreams(), 0);
    M_RandomByte(0);
    EXPECT_EQ(M_RandomCallsStreamZero(), 0);
    for (int i = 1; i < NUMRANDOMSTREAMS; i++) M_RandomByte(i);
    EXPECT_EQ(M_RandomCallsOtherStreams(), 59);
    // The index cycles through 1 to 59, so stream 0 is never drawn and the shared counter goes
    // from 59 to 259, which wraps to 3.
    for (int i = 0; i < 200; i++) M_RandomByte(1 + i % 59);
    EXPECT_EQ(M_RandomCallsOtherStreams(), (59 + 200) % 256);
    M_ResetRandom();
    EXPECT_EQ(M_RandomCallsStreamZero(), 0);
    EXPECT_EQ(M_RandomCallsOtherStreams(), 0);
}

TEST(Random, PackedStateRoundTrips) {
    RandomSeed = 4242;
    M_ResetRandom();
    Draws(0, 7);
    Draws(17, 3);
    byte packed[RANDOMSTATESIZE];
    M_PackRandomState(packed);
    // Little-endian stream 0 state first, the counters last.
    uint32_t s0 = M_RandomStreamState(0);
    EXPECT_EQ(packed[0], (byte)s0);
    EXPECT_EQ(packed[3], (byte)(s0 >> 24));
    // Sixty states of four bytes fill bytes 0 to 239; the two counters follow at 240 and 244.
    EXPECT_EQ(packed[240], 7);
    EXPECT_EQ(packed[244], 3);
    std::vector<int> expected = Draws(17, 10);
    // Discards the live states, so the matching draws below can only come from the packed copy.
    M_ResetRandom();
    ASSERT_TRUE(M_UnpackRandomState(packed));
    EXPECT_EQ(M_RandomCallsStreamZero(), 7);
    EXPECT_EQ(M_RandomCallsOtherStreams(), 3);
    EXPECT_EQ(Draws(17, 10), expected);
}

TEST(Random, UnpackRefusesBadCounters) {
    RandomSeed = 9;
    M_ResetRandom();
    uint32_t before = M_RandomStreamState(5);
    byte packed[RANDOMSTATESIZE] = {};
    packed[241] = 1;  // stream-0 counter 256
    EXPECT_FALSE(M_UnpackRandomState(packed));
    // Clears the first fault so that the second counter alone causes the next refusal.
    packed[241] = 0;
    packed[247] = 0x80;
    EXPECT_FALSE(M_UnpackRandomState(packed));
    // The packed states are all zero, so a refused load that had already written stream 5 would
    // show here.
    EXPECT_EQ(M_RandomStreamState(5), before);
}

TEST(Random, AStreamOutOfRangeIsFatal) {
    // The exit happens in a child process, so the test run goes on; 60 is the first index past the
    // last stream.
    EXPECT_EXIT(M_RandomByte(60), testing::ExitedWithCode(255), "M_RandomByte: stream 60 out of range");
    EXPECT_EXIT(M_RandomByte(-1), testing::ExitedWithCode(255), "M_RandomByte: stream -1 out of range");
}
