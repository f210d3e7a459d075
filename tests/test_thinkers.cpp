// The thinker list: the walk, removal during it, additions during it, freeing on the next walk.
#include <gtest/gtest.h>

#include <vector>

#include "p_mobj.h"
#include "test_support.h"
#include "z_zone.h"

struct Counter {
    Thinker thinker;
    int id;
    int runs;
};

static std::vector<int> order;
static Counter *spawnfrom;  // this one links a new thinker the first time it runs
static Counter *retireother;

static void CounterThink(Thinker *t);

static Counter *NewCounter(int id) {
    Counter *c = (Counter *)Z_Malloc(sizeof(Counter), PU_LEVSPEC, nullptr);
    c->id = id;
    c->runs = 0;
    c->thinker.function = CounterThink;
    P_LinkThinker(&c->thinker);
    return c;
}

static void CounterThink(Thinker *t) {
    Counter *c = (Counter *)t;
    c->runs++;
    order.push_back(c->id);
    if (c == spawnfrom) {
        spawnfrom = nullptr;
        NewCounter(100 + c->id);
    }
    if (retireother && c->id == 2) {
        P_RetireThinker(&retireother->thinker);
        retireother = nullptr;
    }
}

class Thinkers : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngine({.zone = 1 << 20});
        order.clear();
    }
};

TEST_F(Thinkers, WalkRunsInOrderAndAddsRunInTheSameWalk) {
    Counter *a = NewCounter(1);
    NewCounter(2);
    NewCounter(3);
    spawnfrom = a;
    P_TickThinkers();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 101}));
}

TEST_F(Thinkers, RetiredThinkersAreSkippedAndFreedOnTheNextWalk) {
    Counter *b = NewCounter(1);
    NewCounter(2);
    NewCounter(3);
    retireother = b;  // thinker 2 retires thinker 1, which has already run in this walk
    size_t freebefore = Z_FreeBytes();
    P_TickThinkers();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Still allocated after the walk that retired it ...
    EXPECT_EQ(Z_FreeBytes(), freebefore);
    EXPECT_TRUE(P_ThinkerIsRetired(&b->thinker));
    order.clear();
    P_TickThinkers();
    // ... and gone after the next one.
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_GT(Z_FreeBytes(), freebefore);
    int count = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) count++;
    EXPECT_EQ(count, 2);
}

TEST_F(Thinkers, NullFunctionIsSkippedButKept) {
    Counter *a = NewCounter(1);
    a->thinker.function = nullptr;
    NewCounter(2);
    P_TickThinkers();
    P_TickThinkers();
    EXPECT_EQ(order, (std::vector<int>{2, 2}));
    EXPECT_EQ(thinkercap.next, &a->thinker);
}
