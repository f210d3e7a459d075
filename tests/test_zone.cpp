// Zone heap: allocation, purging, merging and long random sequences checked by Z_CheckHeap.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "i_system.h"
#include "z_zone.h"

// Runs each test on a fresh 1 MiB zone and tears it down afterwards, so no block carries over
// between tests. The tests watch the allocator through free byte counts, returned addresses and
// owner pointers, and use Z_CheckHeap to verify its structure. The later death tests share the
// fixture and expect fatal exits.
class Zone : public ::testing::Test {
protected:
    void SetUp() override { Z_StartupBytes(1 << 20); }
    void TearDown() override { Z_Shutdown(); }
};

// Takes all the remaining free space, so later requests must reuse freed blocks.
static void *FillRest() { return Z_Malloc(Z_FreeBytes() - ZONE_HEADER, PU_STATIC, nullptr); }

TEST_F(Zone, FreeingBetweenTwoFreeBlocksLeavesOneFreeBlock) {
    void *a = Z_Malloc(1000, PU_STATIC, nullptr);
    void *b = Z_Malloc(1000, PU_STATIC, nullptr);
    void *c = Z_Malloc(1000, PU_STATIC, nullptr);
    FillRest();
    EXPECT_EQ(Z_FreeBytes(), 0u);
    Z_Free(a);
    Z_Free(c);
    Z_Free(b);
    Z_CheckHeap();
    // Free bytes include the headers of free blocks, and 1000 rounds up to 1008, so the total
    // stays the same whether or not the blocks merged; the request below tells the difference.
    EXPECT_EQ(Z_FreeBytes(), 3 * (1008 + ZONE_HEADER));
    // The three blocks became one: a request for all of it fits where they were.
    void *big = Z_Malloc(3 * (1008 + ZONE_HEADER) - ZONE_HEADER, PU_STATIC, nullptr);
    EXPECT_EQ(big, a);
    Z_CheckHeap();
}

TEST_F(Zone, PurgingClearsTheOwnersPointer) {
    void *cached = nullptr;
    Z_Malloc(200000, PU_CACHE, &cached);
    ASSERT_NE(cached, nullptr);
    FillRest();
    // Only purging the cached block makes room for this one.
    Z_Malloc(100000, PU_STATIC, nullptr);
    EXPECT_EQ(cached, nullptr);
    Z_CheckHeap();
}

TEST_F(Zone, SplitsOnlyAboveTheThreshold) {
    void *a = Z_Malloc(256, PU_STATIC, nullptr);
    void *b = Z_Malloc(256, PU_STATIC, nullptr);
    FillRest();
    Z_Free(a);
    Z_Free(b);
    // 512 + header free: a request 64 bytes short of it takes the whole block ...
    void *c = Z_Malloc(512 + ZONE_HEADER - 64, PU_STATIC, nullptr);
    EXPECT_EQ(c, a);
    EXPECT_EQ(Z_FreeBytes(), 0u);
    Z_Free(c);
    // ... and one 80 bytes short leaves a free block of 80 bytes.
    c = Z_Malloc(512 + ZONE_HEADER - 80, PU_STATIC, nullptr);
    EXPECT_EQ(Z_FreeBytes(), 80u);
    Z_CheckHeap();
}

TEST_F(Zone, FreeTagRangeFreesOnlyThoseTags) {
    size_t empty = Z_FreeBytes();
    Z_Malloc(100, PU_LEVEL, nullptr);
    void *st = Z_Malloc(100, PU_STATIC, nullptr);
    Z_Malloc(100, PU_LEVSPEC, nullptr);
    Z_Malloc(100, PU_SCRIPTS, nullptr);
    Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1);
    Z_CheckHeap();
    EXPECT_EQ(Z_GetTag(st), PU_STATIC);
    // The static block is the one left: 100 bytes rounded up to 112, plus its header.
    EXPECT_EQ(Z_FreeBytes(), empty - (112 + ZONE_HEADER));
}

TEST_F(Zone, LongRandomSequencesKeepTheHeapConsistent) {
    Z_StartupBytes(4 << 20);
    std::mt19937 rng(12345);
    struct Slot {
        void *p = nullptr;
        int tag = 0;
    };
    // The zone keeps the address of each slot's p as owner, so this vector must not be resized
    // while blocks are live.
    std::vector<Slot> slots(400);
    for (int step = 0; step < 40000; step++) {
        Slot &s = slots[rng() % slots.size()];
        int op = (int)(rng() % 4);
        if (!s.p) {  // empty, or purged by the zone
            size_t size = 1 + rng() % 6000;
            static const int tags[] = {PU_STATIC, PU_LEVEL, PU_CACHE};
            s.tag = tags[rng() % 3];
            Z_Malloc(size, s.tag, &s.p);
            // Filling every requested byte would damage the next header if a block were too short,
            // which Z_CheckHeap can then notice.
            memset(s.p, 0xab, size);
        } else if (op == 0) {
            Z_Free(s.p);
            s.p = nullptr;
        } else if (op == 1) {
            s.tag = s.tag == PU_CACHE ? PU_STATIC : PU_CACHE;
            Z_ChangeTag(s.p, s.tag);
        } else if (op == 2) {
            ASSERT_EQ(Z_GetTag(s.p), s.tag);
        }
        if (step % 500 == 0) Z_CheckHeap();
        if (step % 9000 == 8999) {
            Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1);
            // The tag outlives its block in a slot, so PU_LEVEL is fine here only with a cleared
            // pointer.
            for (Slot &t : slots) EXPECT_TRUE(t.tag != PU_LEVEL || t.p == nullptr);
            Z_CheckHeap();
        }
    }
    Z_CheckHeap();
}

using ZoneDeath = Zone;

TEST_F(ZoneDeath, PurgeableBlockWithoutOwnerIsRefused) {
    EXPECT_EXIT(Z_Malloc(10, PU_CACHE, nullptr), ::testing::ExitedWithCode(255),
                "an owner is required for purgable blocks");
}

TEST_F(ZoneDeath, ExhaustionReportsTheRoundedSizeWithHeader) {
    Z_StartupBytes(4096);
    // Static blocks can't be purged, so the loop ends only by the fatal exit, in the death test's
    // child process. 10 bytes round up to 16, and the header brings that to 64.
    EXPECT_EXIT(
        {
            for (;;) Z_Malloc(10, PU_STATIC, nullptr);
        },
        ::testing::ExitedWithCode(255), "failed on allocation of 64 bytes");
}

TEST_F(ZoneDeath, RequestLargerThanTheHeapIsRefused) {
    // 1 << 40 would become 0 if the size were cut to 32 bits.
    EXPECT_EXIT(Z_Malloc((size_t)1 << 40, PU_STATIC, nullptr), ::testing::ExitedWithCode(255),
                "Z_Malloc: failed on allocation");
}

TEST_F(ZoneDeath, FreeingANonBlockIsFatal) {
    // Pointing at the middle leaves zeroed array memory in front, where Z_Free looks for the
    // header.
    static int64_t fake[16];
    EXPECT_EXIT(Z_Free(&fake[8]), ::testing::ExitedWithCode(255), "without ZONEID");
}
