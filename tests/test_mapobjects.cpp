// Map objects: the state machine, motion, removal, the respawn queue and run-to-run determinism.
#include <gtest/gtest.h>

#include <cstring>

#include "c_cvars.h"
#include "g_game.h"
#include "g_rules.h"
#include "m_fixed.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

static const char *Box = R"(
map MAP01
sector room floor 0 ceiling 256 walls WALL1
  loop 0 0  0 2048  2048 2048  2048 0
thing 64 64 type 1
)";

class MapObjects : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = WriteMiniGame(MakeTempDir(), {Box});
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .cvars = true,
                                 .files = {path},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true,
                                 .map = "MAP01"}));
    }
    // A plain object in the middle of the room, away from everything.
    Actor *Spawn(Fixed z = ONFLOORZ, int type = MT_BARREL) {
        return P_SpawnActor(1024 * FRACUNIT, 1024 * FRACUNIT, z, type);
    }
};

// Spare states at the end of the table that a test may rewrite.
enum { SA = S_GLOWLIGHT, SB = S_GLOWLIGHT2, SC = S_GLOWLIGHT3 };

static int actionruns;
static void CountingAction(Actor *, Player *, WeaponOverlay *) { actionruns++; }
static void RemovingAction(Actor *a, Player *, WeaponOverlay *) {
    actionruns++;
    P_RemoveActor(a);
}

TEST_F(MapObjects, ZeroTicCycleIsWarnedOnceAndStops) {
    Actor *a = Spawn();
    States[SA] = {SPR_TROO, 0, 0, nullptr, SB, 0, 0};
    States[SB] = {SPR_TROO, 1, 0, nullptr, SA, 0, 0};
    CaptureOutput();
    EXPECT_TRUE(P_SetActorState(a, SA));
    std::string out = CapturedOutput();
    size_t first = out.find("Warning: State Cycle Detected\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("Warning: State Cycle Detected\n", first + 1), std::string::npos);
    EXPECT_EQ(a->state, &States[SB]);  // the last state reached
}

TEST_F(MapObjects, StateZeroAndActionsThatRemoveEndTheChain) {
    Actor *a = Spawn();
    EXPECT_FALSE(P_SetActorState(a, S_NULL));
    EXPECT_TRUE(P_ActorRemoved(a));
    P_RemoveActor(a);  // a second removal is harmless

    static ActionDef counting{"Counting", CountingAction}, removing{"Removing", RemovingAction};
    Actor *b = Spawn();
    States[SA] = {SPR_TROO, 0, 0, &removing, SB, 0, 0};
    States[SB] = {SPR_TROO, 1, 5, &counting, SA, 0, 0};
    actionruns = 0;
    EXPECT_FALSE(P_SetActorState(b, SA));
    EXPECT_EQ(actionruns, 1);  // nothing ran after the removal
    // A next state outside the table removes, as state 0 does.
    Actor *c = Spawn();
    States[SC] = {SPR_TROO, 0, 0, nullptr, NUMSTATES + 7, 0, 0};
    EXPECT_FALSE(P_SetActorState(c, SC));
    P_TickThinkers();
    P_TickThinkers();
}

TEST_F(MapObjects, MotionRules) {
    // Gravity: 2 units on the first tic of a fall, then 1 unit more per tic.
    Actor *a = Spawn(100 * FRACUNIT);
    a->flags &= ~MF_NOGRAVITY;
    P_MoveActorZ(a);
    EXPECT_EQ(a->velz, -2 * FRACUNIT);
    P_MoveActorZ(a);
    EXPECT_EQ(a->velz, -3 * FRACUNIT);
    for (int i = 0; i < 40 && a->z > a->floorbelow; i++) P_MoveActorZ(a);
    EXPECT_EQ(a->z, a->floorbelow);
    EXPECT_EQ(a->velz, 0);

    // The ceiling holds a rising object.
    a->z = 250 * FRACUNIT;
    a->velz = 8 * FRACUNIT;
    a->flags |= MF_NOGRAVITY;
    P_MoveActorZ(a);
    EXPECT_EQ(a->z, a->ceilingabove - a->height);
    EXPECT_EQ(a->velz, 0);

    // Friction on the floor, and the stop below the threshold.
    a->z = a->floorbelow;
    a->velx = FRACUNIT;
    a->vely = 0;
    Fixed x = a->x;
    P_MoveActorXY(a);
    EXPECT_EQ(a->x, x + FRACUNIT);
    EXPECT_EQ(a->velx, MulFixed(FRACUNIT, 0xe800));
    a->velx = 0xfff;
    P_MoveActorXY(a);
    EXPECT_EQ(a->velx, 0);

    // Fast moves are taken in halves and land where the whole move would.
    a->velx = 20 * FRACUNIT;
    x = a->x;
    P_MoveActorXY(a);
    EXPECT_EQ(a->x, x + 20 * FRACUNIT);
    // Momentum is clamped to 30 units a tic.
    a->velx = 100 * FRACUNIT;
    x = a->x;
    P_MoveActorXY(a);
    EXPECT_EQ(a->x, x + 30 * FRACUNIT);
}

TEST_F(MapObjects, RespawnQueueKeepsThe127Newest) {
    C_AssignCVar("deathmatch", "1");
    C_AssignCVar("dmflags", "16384");
    for (int i = 0; i < 129; i++) {
        Actor *item = Spawn(ONFLOORZ, MT_CLIP);
        item->spawnthing.type = 2007;
        item->spawnthing.x = (int16_t)(100 + i);
        item->spawnthing.y = 100;
        P_RemoveActor(item);
    }
    LevelTime += 2000;
    int respawned = 0;
    for (int i = 0; i < 200; i++) {
        int before = 0, after = 0;
        for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
            if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == MT_CLIP) before++;
        P_RespawnItems();
        for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
            if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == MT_CLIP) after++;
        respawned += after - before;
    }
    EXPECT_EQ(respawned, 127);
}

// A dead monster comes back by the respawn setting of the new game (skill 4 or the dmflags bit
// when the game began), not by the dmflags bit of the moment.
TEST_F(MapObjects, DeadMonstersRespawnByTheGamesSetting) {
    struct Case {
        bool respawn;
        const char *dmflags;
        bool back;
    } cases[] = {{true, "0", true}, {false, "8192", false}, {false, "0", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dmflags);
        RespawnMonsters = c.respawn;
        C_AssignCVar("dmflags", c.dmflags);
        Actor *a = Spawn(ONFLOORZ, MT_TROOP);
        a->spawnthing.type = 3001;
        a->spawnthing.x = 512;
        a->spawnthing.y = 512;
        States[SA] = {SPR_TROO, 0, -1, nullptr, SA, 0, 0};
        P_SetActorState(a, SA);
        for (LevelTime = 0; LevelTime < 3000 && !P_ActorRemoved(a); LevelTime++) P_ActorThink(a);
        EXPECT_EQ(P_ActorRemoved(a), c.back);
        P_TickThinkers();
    }
    RespawnMonsters = false;
}

// Map angles in degrees: things face the eighth of a turn below, a spark spot the exact angle.
TEST_F(MapObjects, SpawnAnglesFromTheRecord) {
    struct Case {
        int row;
        int16_t degrees;
        Angle angle;
    } cases[] = {{MT_BARREL, 100, ANG90},
                 {MT_BARREL, 44, 0},
                 {MT_SPARK, 90, ANG90},
                 {MT_SPARK, 100, (Angle)((100ll << 32) / 360)},
                 {MT_SPARK, 270, ANG270}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.degrees);
        MapThing mt = {};
        mt.x = mt.y = 512;
        mt.angle = c.degrees;
        mt.flags = 7;
        Actor *a = P_SpawnFromRecord(c.row, &mt);
        EXPECT_EQ(a->angle, c.angle);
    }
}

TEST_F(MapObjects, FreedObjectsLeaveNoReferences) {
    Actor *a = Spawn();
    Actor *b = Spawn();
    b->target = a;
    b->tracer = a;
    P_RemoveActor(a);
    P_TickThinkers();  // a is freed here
    EXPECT_EQ(b->target, nullptr);
    EXPECT_EQ(b->tracer, nullptr);
}

TEST(Determinism, TwoRunsGiveTheSameDigests) {
    std::string dir = MakeTempDir();
    for (int run = 0; run < 2; run++) {
        RunResult r =
            RunVelka({"-iwad", DataPath("sample.wad"), "-seed", "77", "-digest",
                      dir + "digest" + std::to_string(run), "+map", "MAP01", "+wait", "60", "+quit"},
                     60);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    std::string a = ReadFile(dir + "digest0"), b = ReadFile(dir + "digest1");
    EXPECT_GT(a.size(), 40u * 10);
    EXPECT_EQ(a, b);
}

// Puffs and blood are game objects on every node: the view's choice of sprites or particles
// changes what is drawn, never the game state.
TEST(Determinism, PuffAndBloodSettingsKeepTheGame) {
    std::string dir = MakeTempDir();
    const char *settings[3][2] = {{"0", "0"}, {"1", "2"}, {"1", "1"}};
    std::string digests[3];
    for (int run = 0; run < 3; run++) {
        std::string path = dir + "digest" + std::to_string(run);
        RunResult r = RunVelka({"-iwad",
                                DataPath("sample.wad"),
                                "-seed",
                                "3",
                                "-digest",
                                path,
                                "+set",
                                "cl_pufftype",
                                settings[run][0],
                                "+set",
                                "cl_bloodtype",
                                settings[run][1],
                                "+map",
                                "MAP01",
                                "+wait",
                                "5",
                                "++attack",
                                "+wait",
                                "60",
                                "+quit"},
                               60);
        ASSERT_EQ(r.status, 0) << r.output;
        digests[run] = ReadFile(path);
    }
    EXPECT_GT(digests[0].size(), 40u * 10);
    EXPECT_EQ(digests[1], digests[0]);
    EXPECT_EQ(digests[2], digests[0]);
}
