// The thinker list: the walk, removal during it, additions during it, freeing on the next walk,
// and the effects of map objects in the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "m_fixed.h"
#include "mini_game.h"
#include "p_effect.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_tick.h"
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

//
// Map objects in the walk: each live one shows its effects once, after its own tic.
//

static const char *EffectsRoom = R"(
map MAP01
sector room floor 0 ceiling 256 walls WALL1
  loop 0 0  0 2048  2048 2048  2048 0
thing 64 64 type 1
)";

static int ActiveCount() {
    int n = 0;
    for (int i = ActiveParticles; i != PARTICLE_NONE && n <= NumParticles; i = Particles[i].next) n++;
    return n;
}

TEST(ThinkerEffects, EveryLiveMapObjectShowsItsEffectsOncePerTic) {
    std::string path = WriteMiniGame(MakeTempDir(), {EffectsRoom});
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {path},
                             .palette = true,
                             .graphics = true,
                             .game = true,
                             .map = "MAP01"}));
    P_FreeAllParticles();
    // Two barrels with a rocket trail (seven particles a tic each), one without effects.
    Actor *a = P_SpawnActor(1024 * FRACUNIT, 1024 * FRACUNIT, ONFLOORZ, MT_BARREL);
    Actor *b = P_SpawnActor(1200 * FRACUNIT, 1024 * FRACUNIT, ONFLOORZ, MT_BARREL);
    P_SpawnActor(1400 * FRACUNIT, 1024 * FRACUNIT, ONFLOORZ, MT_BARREL);
    a->effects = b->effects = 1;
    P_TickThinkers();
    EXPECT_EQ(ActiveCount(), 14);
    // A whole play tic shows them once too (the pool is emptied first: only this tic's count).
    P_FreeAllParticles();
    P_PlayTick();
    EXPECT_EQ(ActiveCount(), 14);
    // A removed object shows nothing, in the tic of its removal or after.
    P_RemoveActor(b);
    for (int tic = 0; tic < 2; tic++) {
        P_FreeAllParticles();
        P_PlayTick();
        EXPECT_EQ(ActiveCount(), 7) << tic;
    }
}
