// Monster behaviour on small levels: looking and hearing, the chase directions, every kind of
// attack with fixed seeds, infighting, doors, the special deaths, the boss brain, skill 4.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "c_cvars.h"
#include "d_iwad.h"
#include "d_player.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "m_fixed.h"
#include "m_random.h"
#include "mini_game.h"
#include "p_enemy.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "p_setup.h"
#include "p_sight.h"
#include "p_spec.h"
#include "p_tick.h"
#include "p_user.h"
#include "s_sound.h"
#include "test_support.h"

// A hall with a block in it, three boss-brain targets, and beside it rooms joined by a high slot
// (noise passes, sight does not) and by lines that block sound, and a door between two rooms.
static const char *Level = R"(
map MAP01
format extended
sector hall floor 0 ceiling 256 walls WALL1 face WALL1
  loop 0 0  0 1024  1024 1024  1024 0
  hole 600 480  600 544  664 544  664 480
sector r1 floor 0 ceiling 128 walls WALL1 face WALL1
  loop 1200 0  1200 256  1456 256  1456 0
sector slot floor 100 ceiling 128 walls WALL1 face WALL1
  loop 1456 0  1456 256  1488 256  1488 0
sector r2 floor 0 ceiling 128 walls WALL1 face WALL1
  loop 1488 0  1488 256  1744 256  1744 0
sector r3 floor 0 ceiling 128 walls WALL1 face WALL1
  loop 1744 0  1744 256  2000 256  2000 0
sector r4 floor 0 ceiling 128 walls WALL1 face WALL1
  loop 2000 0  2000 256  2256 256  2256 0
line 1744 0 1744 256 blocksound
line 2000 0 2000 256 blocksound
sector d1 floor 0 ceiling 128 walls WALL1 face WALL1
  loop 1200 1000  1200 1256  1456 1256  1456 1000
sector door floor 0 ceiling 0 walls WALL1 face DOOR1
  loop 1456 1000  1456 1256  1472 1256  1472 1000
sector d2 floor 0 ceiling 128 walls WALL1 face WALL1
  loop 1472 1000  1472 1256  1728 1256  1728 1000
line 1456 1256 1456 1000 special 12 args 0 16 150 0 0 trigger use monsters repeat
line 1472 1000 1472 1256 special 12 args 0 16 150 0 0 trigger use monsters repeat
sector patrol floor 0 ceiling 128 walls WALL1 face WALL1
  loop 2400 0  2400 512  2912 512  2912 0
sector lift floor 64 ceiling 64 tag 666 walls WALL1 face WALL1
  loop 2400 512  2400 576  2464 576  2464 512
thing 2450 100 type 3001 special 229 args 0 1 0 0 0
thing 2700 100 type 9024 tid 1 args 2 0 0 0 0
thing 2700 400 type 9024 tid 2 args 0 0 0 0 0
thing 100 100 type 1
thing 900 100 type 87
thing 900 300 type 87
thing 900 500 type 87
)";

// Converts whole map units to fixed point. Both uses of brackets matter: U(64 + 20) becomes 84
// units because the argument is bracketed, and the outer cast applies to the finished product.
#define U(v) ((Fixed)((v)*FRACUNIT))

// Counts calls of the exit sink. It lives outside the fixture because the sink is a plain function
// with no object to reach, so Load sets it back to 0, and tests that loop over cases do so again
// before each action.
static int exits;
static void CountExit(int) { exits++; }

// The fixture gives each test a freshly opened copy of the level with one player in it. Tests
// place actors by hand, work out the expected result from random numbers read ahead of time, and
// then call one action routine directly, so the outcome does not depend on how many tics a state
// lasts.
class MonsterTest : public ::testing::Test {
protected:
    // The player slot stays at the same address for the whole run, so it can be set once here. The
    // body is a level actor that opening the map creates, so Load fetches it again each time.
    Player *p = &players[0];
    Actor *body = nullptr;

    void SetUp() override { Load(); }
    // Starts the engine and opens the map. The player must be marked as in the game and reset
    // before P_OpenMap, since that call is what gives him a body. The ASSERT lines leave only this
    // function, so a test that calls Load itself carries on after a failure here.
    void Load() {
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .cvars = true,
                                 .files = {WriteMiniGame(MakeTempDir(), {Level})},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true}));
        P_InitMessages();
        PlayerInGame[0] = true;
        P_ResetPlayer(0);
        P_OpenMap("MAP01", 0);
        body = p->body;
        ASSERT_NE(body, nullptr);
        memset(&p->cmd, 0, sizeof(p->cmd));
        exits = 0;
        P_SetLevelExitSink(CountExit);
        // Seeding comes last, so whatever the engine start and the map load drew from the streams
        // cannot shift the numbers a test sees.
        Seed(1);
    }
    // A test that expects a fatal error arms the jump. It is disarmed here so that the next test
    // does not inherit it.
    void TearDown() override { ErrorJumpArmed = false; }

    static void Seed(uint32_t seed) {
        RandomSeed = seed;
        M_ResetRandom();
    }
    // The skill setting is latched: assigning it only stores the new value, and C_ApplyLatched
    // puts it into effect. The deathmatch and dmflags settings used below are assigned without
    // that second step.
    static void SetSkill(const char *skill) {
        C_AssignCVar("skill", skill);
        C_ApplyLatched();
    }
    // Puts an actor somewhere else without a collision check. It must be unlinked while its old
    // coordinates still hold and linked again after the change, because the links depend on
    // position. The heights are read from the subsector found by the new link, using only the
    // sector under the actor's centre. Velocity is left alone.
    static void Move(Actor *a, int x, int y) {
        P_UnlinkActor(a);
        a->x = U(x);
        a->y = U(y);
        P_LinkActor(a);
        a->floorbelow = a->subsector->sector->floorheight;
        a->ceilingabove = a->subsector->sector->ceilingheight;
        a->z = a->floorbelow;
    }
    static Actor *Spawn(int type, int x, int y) { return P_SpawnActor(U(x), U(y), ONFLOORZ, type); }
    // Runs an action on an actor outside its state sequence. The state changes only if the routine
    // itself changes it, and the two further arguments are null.
    static void Act(int action, Actor *a) { ActionDefs[action].func(a, nullptr, nullptr); }
    // The next n numbers of a stream, leaving every stream as it was.
    static std::vector<int> Peek(int stream, int n) {
        byte saved[RANDOMSTATESIZE];
        // The whole random state is packed, not just the stream being read, and put back
        // afterwards. The action called next therefore draws exactly the numbers returned here,
        // which is how the tests predict damage and choices.
        M_PackRandomState(saved);
        std::vector<int> v;
        for (int i = 0; i < n; i++) v.push_back(M_RandomByte(stream));
        M_UnpackRandomState(saved);
        return v;
    }
    // Walks the thinker list from its head, so the result is in order of creation. Tests rely on
    // this when they take back() as the newest actor or compare missiles in launch order. Actors
    // already removed but still in the list are skipped.
    static std::vector<Actor *> OfType(int type) {
        std::vector<Actor *> v;
        for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
            if (P_ThinkerIsActor(t) && !P_ThinkerIsRetired(t) && ((Actor *)t)->type == type)
                v.push_back((Actor *)t);
        return v;
    }
    void Tics(int n) {
        for (int i = 0; i < n; i++) P_PlayTick();
    }
    // Takes twelve table entries from the see state as the run: with a see state of 100, states
    // 100 to 111 pass. It goes by position in the table and does not follow the links between
    // states.
    static bool InRun(const Actor *a) {
        int s = (int)(a->state - States), first = a->info->seestate;
        return s >= first && s < first + 12;
    }
};

//
// Every action of the table has its routine.
//
TEST_F(MonsterTest, EveryStateActionHasItsRoutine) {
    for (int s = 0; s < NUMSTATES; s++) {
        const ActionDef *a = States[s].action;
        if (!a || !a->name) continue;  // the two unnamed routines belong to the sound and particle code
        EXPECT_NE(a->func, nullptr) << "state " << s << " action " << (a->name ? a->name : "(unnamed)");
    }
    // The first loop reaches only actions that some state uses. This one goes through the named
    // actions themselves, so a routine missing from an action without a state is found too.
    for (int i = ACT_NONE + 1; i <= NUMNAMEDACTIONS; i++)
        EXPECT_NE(ActionDefs[i].func, nullptr) << ActionDefs[i].name;
}

//
// Looking and hearing.
//
TEST_F(MonsterTest, AheadOrWithin64UnitsBehindIsSeen) {
    struct Case {
        int px, py;  // the player; the monster stands at (300, 800) facing east
        bool allaround, found;
    } cases[] = {
        {500, 800, false, true}, {236, 800, false, true}, {235, 800, false, false},
        {235, 800, true, true},  {300, 950, false, true}, {100, 900, false, false},
    };
    // The pair at x 236 and 235 sits on either side of the limit: 300 - 236 = 64 is still noticed
    // from behind, 65 is not unless the search is all around. The player at (300, 950) stands at
    // exactly a right angle, which still counts as ahead.
    for (const Case &c : cases) {
        Actor *m = Spawn(MT_POSSESSED, 300, 800);
        m->angle = 0;
        m->lookindex = 0;
        Move(body, c.px, c.py);
        EXPECT_EQ(P_SeekPlayers(m, c.allaround), c.found) << c.px << "," << c.py;
        EXPECT_EQ(m->target, c.found ? body : nullptr);
        P_RemoveActor(m);
    }
}

TEST_F(MonsterTest, PlayersThatCannotBeTargetedAreSkipped) {
    Actor *m = Spawn(MT_POSSESSED, 300, 800);
    Move(body, 500, 800);
    struct Case {
        int cheats, health, lookindex;
        bool found;
    } cases[] = {
        {0, 100, 0, true},  {CF_NOTARGET, 100, 0, false}, {0, 0, 0, false},
        {0, 100, 1, false},  // the search starting at slot 1 comes round to its stop at slot 0
        {0, 100, 8, true},   // an index out of range (a stored one) counts from slot 0
    };
    // The search is all around in these cases, so the facing plays no part. The target has to be
    // cleared each time because a failed search leaves the old one in place and the next case
    // would start with it.
    for (const Case &c : cases) {
        m->target = nullptr;
        m->lookindex = c.lookindex;
        p->cheats = c.cheats;
        p->health = c.health;
        EXPECT_EQ(P_SeekPlayers(m, true), c.found) << c.cheats << " " << c.health << " " << c.lookindex;
    }
    // A failed search keeps the target it had, or takes the goal.
    Actor *spot = Spawn(MT_PATROLPOINT, 300, 300);
    p->cheats = CF_NOTARGET;
    m->target = nullptr;
    m->goal = spot;
    m->lookindex = 0;
    // No player qualifies here, yet the call returns true: falling back to the goal counts as
    // having found a target.
    EXPECT_TRUE(P_SeekPlayers(m, true));
    EXPECT_EQ(m->target, spot);
    // With nobody in the game the search ends.
    PlayerInGame[0] = false;
    // The goal is cleared along with the target, otherwise the search would fall back to it again
    // and return true.
    m->target = nullptr;
    m->goal = nullptr;
    EXPECT_FALSE(P_SeekPlayers(m, true));
}

TEST_F(MonsterTest, NoiseSpreadsThroughOpeningsAndOneSoundBlockingLine) {
    Move(body, 1300, 128);  // r1
    P_RaiseAlarm(body, body);
    struct Case {
        int x;
        int depth;  // soundtraversed, 0 when the noise did not get there
    } cases[] = {{1300, 1}, {1470, 1}, {1600, 1}, {1850, 2}, {2100, 0}, {500, 0}};
    // The flood marks the sectors it reaches with a common stamp, read here from the room the
    // noise started in. A sector with a different stamp was not reached, whatever its other sound
    // fields hold. The monster is spawned only to look up its sector.
    int stamp = Spawn(MT_POSSESSED, 1300, 128)->subsector->sector->visitstamp;
    // From r1 the noise passes the slot into r2 at depth 1. Crossing the blocking line at x 1744
    // raises the depth to 2 in r3, and the second such line at x 2000 stops it before r4. The hall
    // shares no opening with these rooms.
    for (const Case &c : cases) {
        Actor *probe = Spawn(MT_POSSESSED, c.x, c.x < 1200 ? 500 : 128);
        Sector *s = probe->subsector->sector;
        bool reached = s->visitstamp == stamp && s->soundtarget == body;
        EXPECT_EQ(reached ? s->soundtraversed : 0, c.depth) << c.x;
    }
    // A player with the no-target cheat makes no noise that wakes anything.
    Actor *probe = Spawn(MT_POSSESSED, 500, 500);
    Sector *hall = probe->subsector->sector;
    Move(body, 500, 600);
    p->cheats = CF_NOTARGET;
    P_RaiseAlarm(body, body);
    // The first alarm never reached the hall, so its sound target was still null before this one.
    // A null here therefore shows that the cheat kept the alarm silent.
    EXPECT_EQ(hall->soundtarget, nullptr);
}

TEST_F(MonsterTest, FiringMakesNoiseThatAClosedDoorStops) {
    Move(body, 1300, 1128);  // d1, beside the closed door
    // The probes only give access to the sectors of the two rooms. Between them the door has its
    // floor and ceiling both at 0, which leaves no gap for the noise to pass.
    Actor *probe1 = Spawn(MT_POSSESSED, 1300, 1200), *probe2 = Spawn(MT_POSSESSED, 1600, 1128);
    P_StartFiring(p);
    EXPECT_EQ(probe1->subsector->sector->soundtarget, body);
    EXPECT_EQ(probe2->subsector->sector->soundtarget, nullptr);
}

TEST_F(MonsterTest, AMonsterWalksItsPatrolFromPointToPoint) {
    std::vector<Actor *> points = OfType(MT_PATROLPOINT);
    ASSERT_EQ(points.size(), 2u);
    // The guard is recognised by its special, so it must be found before the first look, which
    // uses the special up and sets it to 0.
    Actor *guard = nullptr;
    for (Actor *a : OfType(MT_TROOP))
        if (a->special == 229) guard = a;
    ASSERT_NE(guard, nullptr);
    Act(ACT_Look, guard);
    EXPECT_EQ(guard->special, 0);
    EXPECT_EQ(guard->goal, points[0]);
    EXPECT_EQ(guard->target, points[0]);
    EXPECT_TRUE(InRun(guard));
    // It walks to the first point, which names the second as the next.
    for (int i = 0; i < 35 * 30 && guard->goal == points[0]; i++) P_PlayTick();
    // The loop above ends when the goal changes or after 1050 tics, which is 30 seconds at 35 a
    // second. A guard that gets stuck therefore arrives here with its old goal and fails the test
    // instead of hanging it.
    EXPECT_EQ(guard->goal, points[1]);
    EXPECT_LT(P_ApproxDist(guard->x - points[0]->x, guard->y - points[0]->y), U(60));
    // The second names none: the patrol ends there.
    for (int i = 0; i < 35 * 30 && guard->goal == points[1]; i++) P_PlayTick();
    EXPECT_EQ(guard->goal, nullptr);
    EXPECT_LT(P_ApproxDist(guard->x - points[1]->x, guard->y - points[1]->y), U(60));
}

TEST_F(MonsterTest, AnAmbushMonsterDoesNotWakeFromNoiseAlone) {
    Move(body, 1600, 128);  // r2, out of sight of r1 behind the slot
    Actor *quiet = Spawn(MT_POSSESSED, 1300, 100), *ambush = Spawn(MT_POSSESSED, 1300, 160);
    ambush->flags |= MF_AMBUSH;
    // If the player could be seen from here, the ambush monster would wake by sight and the test
    // would say nothing about noise.
    ASSERT_FALSE(P_CanSee(ambush, body, true));
    P_RaiseAlarm(body, body);
    Act(ACT_Look, quiet);
    Act(ACT_Look, ambush);
    EXPECT_EQ(quiet->target, body);
    EXPECT_TRUE(InRun(quiet));
    EXPECT_EQ(ambush->state, &States[S_POSS_STND]);
    // In sight it wakes.
    Move(body, 1400, 160);
    // No new alarm is raised: the sector still holds the sound target from before, and the clear
    // view is the only thing that has changed.
    Act(ACT_Look, ambush);
    EXPECT_TRUE(InRun(ambush));
}

TEST_F(MonsterTest, AMonsterWakesShootsAndKillsAPlayerWhoStandsStill) {
    Actor *m = Spawn(MT_POSSESSED, 400, 100);
    m->angle = ANG180;
    Move(body, 100, 100);
    CaptureOutput();
    // Runs whole game tics, not single actions, so waking, chasing, aiming and the death message
    // are tested together. The fixed seed makes the fight repeatable, and the limit of 4200 tics,
    // two minutes, ends it if the monster never succeeds.
    for (int i = 0; i < 35 * 120 && p->health > 0; i++) P_PlayTick();
    std::string out = CapturedOutput();
    EXPECT_LE(p->health, 0);
    EXPECT_EQ(m->target, body);
    EXPECT_NE(out.find("was killed by a zombieman"), std::string::npos) << out;
}

TEST_F(MonsterTest, TheSeeSoundTakesOneOfThreeVariantsFromStream6) {
    Actor *m = Spawn(MT_POSSESSED, 400, 100);
    m->lookindex = 0;
    m->angle = ANG180;
    Move(body, 100, 100);
    // The sound name alone cannot show that a variant was drawn, because the first one is played
    // either way. A change in the state of stream 6 is the evidence.
    uint32_t state6 = M_RandomStreamState(6);
    Act(ACT_Look, m);
    EXPECT_EQ(m->target, body);
    EXPECT_NE(M_RandomStreamState(6), state6);
    // The variant is not defined, so the first is played.
    ASSERT_NE(S_LastSound(), nullptr);
    EXPECT_STREQ(S_LastSound()->name, "grunt/sight1");
    EXPECT_EQ(S_LastSound()->channel, CHAN_VOICE);
}

//
// The chase walk.
//
TEST_F(MonsterTest, StepVectorsOfTheEightDirections) {
    // The step per unit of speed, as fixed point, counterclockwise from east. With speed 8 a
    // straight step covers 8 units. A diagonal one covers 8 * 47000 = 376000, about 5.74 units on
    // each axis, which makes it roughly 8.1 units long.
    static const int dx[8] = {65536, 47000, 0, -47000, -65536, -47000, 0, 47000};
    static const int dy[8] = {0, 47000, 65536, 47000, 0, -47000, -65536, -47000};
    for (int d = 0; d < 8; d++) {
        Actor *m = Spawn(MT_POSSESSED, 300, 300);
        m->movedir = (byte)d;
        ASSERT_TRUE(P_StepMonster(m)) << d;
        EXPECT_EQ(m->x, U(300) + 8 * dx[d]) << d;
        EXPECT_EQ(m->y, U(300) + 8 * dy[d]) << d;
        P_RemoveActor(m);
    }
    Actor *m = Spawn(MT_POSSESSED, 300, 300);
    // Direction 8 means not moving and is a normal refusal, while 9 is out of range and a fatal
    // error.
    m->movedir = 8;
    EXPECT_FALSE(P_StepMonster(m));
    m->movedir = 9;
    // With the jump armed a fatal error unwinds as an exception instead of ending the program, so
    // its text can be checked afterwards.
    ErrorJumpArmed = true;
    EXPECT_THROW(P_StepMonster(m), RecoverableUnwind);
    EXPECT_STREQ(ErrorText, "Weird actor->movedir!");
    m->target = nullptr;
    m->movedir = 0;
    EXPECT_THROW(P_NewChaseDir(m), RecoverableUnwind);
    EXPECT_STREQ(ErrorText, "P_NewChaseDir: called with no target");
}

TEST_F(MonsterTest, ChaseDirectionChoices) {
    // The order is that of movedir: eight steps of 45 degrees counterclockwise from east, with 8
    // for no direction.
    enum { E, NE, N, NW, W, SW, S, SE, NONE };
    struct Case {
        int x, y;    // the monster
        int tx, ty;  // the target, relative
        int olddir;
        // The expected direction, by the first and second draws of stream 5 (-1: not drawn).
        int (*expect)(int r1, int r2);
    } cases[] = {
        {300, 300, 200, 200, NONE, [](int, int) { return (int)NE; }},
        {300, 300, -200, 200, NONE, [](int, int) { return (int)NW; }},
        {300, 300, -200, -200, NONE, [](int, int) { return (int)SW; }},
        {300, 300, 200, -200, NONE, [](int, int) { return (int)SE; }},
        {300, 300, 200, 5, NONE, [](int, int) { return (int)E; }},
        {300, 300, -5, 200, NONE, [](int, int) { return (int)N; }},
        {300, 300, 0, 0, NONE, [](int, int r2) { return r2 & 1 ? (int)E : (int)SE; }},
        // The diagonal is the way back: the axes in random order.
        {300, 300, 200, 200, SW, [](int r1, int) { return r1 > 200 ? (int)N : (int)E; }},
        {300, 300, 100, 200, SW, [](int, int) { return (int)N; }},
        // East of the monster is the block: the sweep of all directions.
        {575, 512, 300, 3, NONE, [](int, int r2) { return r2 & 1 ? (int)N : (int)S; }},
        // Keeps its old direction when the axes fail.
        {575, 512, 300, 3, N, [](int, int) { return (int)N; }},
    };
    // An offset of 5 on one axis is too small to count, so (200, 5) gives plain east. When the
    // diagonal would be a turn back, a first draw above 200 tries the y axis first, and so does a
    // target farther away in y than in x. At (575, 512) a monster of radius 20 has its edge at
    // 595, so steps to the east, northeast and southeast all run into the block at x 600. The
    // sweep then ends at north or south, depending on which way it runs.
    for (const Case &c : cases) {
        Actor *m = Spawn(MT_POSSESSED, c.x, c.y);
        Actor *t = Spawn(MT_PATROLPOINT, c.x + c.tx, c.y + c.ty);
        m->target = t;
        m->movedir = (byte)c.olddir;
        std::vector<int> r = Peek(5, 2);
        P_NewChaseDir(m);
        int want = c.expect(r[0], r[1]);
        EXPECT_EQ(m->movedir, want) << c.x << "," << c.y << " to " << c.tx << "," << c.ty << " from "
                                    << c.olddir;
        P_RemoveActor(m);
        P_RemoveActor(t);
        // Running the thinkers once lets the removed actors leave the list before the next case
        // spawns its own at the same spot.
        P_TickThinkers();
    }
}

TEST_F(MonsterTest, AMonsterStuckOnADoorTriesItByUseAndPush) {
    Actor *m = Spawn(MT_POSSESSED, 1440, 1128);
    m->movedir = 0;  // east, into the door
    m->target = body;
    Move(body, 1600, 1128);
    Sector *door = P_SubsectorAt(U(1464), U(1128))->sector;
    ASSERT_EQ(door->ceilingheight, 0);
    // The record is cleared so that what is checked below can only come from this one step.
    LastActivation = {};
    int r = Peek(59, 1)[0];
    bool moved = P_StepMonster(m);
    ASSERT_NE(LastActivation.line, nullptr);
    EXPECT_EQ(LastActivation.line->special, 12);
    EXPECT_EQ(LastActivation.thing, m);
    EXPECT_EQ(LastActivation.side, 0);
    EXPECT_EQ(m->movedir, 8);  // it stops to let the door open
    // The door it blocked on opened: the step counts as made four times in five (stream 59).
    bool opened = door->ceilingdata != nullptr;
    // The number was read before the step, so it is the one the step itself drew. A limit of 203
    // out of 256 is about 79 percent.
    EXPECT_EQ(moved, opened && r < 203);
    if (opened) {
        // With speed 16 the door rises 2 units a tic, so it needs about 62 tics to reach its top
        // and then waits 150. After 175 tics it is still open.
        for (int i = 0; i < 35 * 5; i++) P_TickThinkers();
        EXPECT_GT(door->ceilingheight, U(100));
    }
}

TEST_F(MonsterTest, AtSkill4MonstersStartAtOnceAndFireWithoutPause) {
    struct Case {
        const char *skill;
        uint32_t dmflags;
        bool fires;
    } cases[] = {{"2", 0, false}, {"4", 0, true}, {"2", DF_FAST_MONSTERS, true}};
    for (const Case &c : cases) {
        SetSkill(c.skill);
        C_AssignCVar("dmflags", std::to_string(c.dmflags).c_str());
        Actor *m = Spawn(MT_POSSESSED, 250, 100);
        EXPECT_EQ(m->reactiontics, strcmp(c.skill, "4") ? 8 : 0);
        // The reaction time is cleared after the check so that it cannot hold back the attack.
        // What remains to decide the outcome is the pause between turns.
        m->reactiontics = 0;
        Move(body, 100, 100);
        m->target = body;
        m->stepcount = 5;  // between two turns
        // Entering the run state calls its chase action at once. With steps left before the next
        // turn, an ordinary monster keeps walking, while a fast one goes straight to its attack
        // state.
        P_SetActorState(m, S_POSS_RUN1);
        EXPECT_EQ(m->state == &States[S_POSS_ATK1], c.fires) << c.skill << " " << c.dmflags;
        P_RemoveActor(m);
    }
}

//
// Attacks.
//

// A hitscan attack from 64 units: each bullet's spread, damage and the draws of its stream.
TEST_F(MonsterTest, HitscanAttacksDrawTheirStreams) {
    struct Case {
        int type, action, stream, bullets;
    } cases[] = {
        {MT_POSSESSED, ACT_PosAttack, 9, 1},
        {MT_SHOTGUY, ACT_SPosAttack, 10, 3},
        {MT_CHAINGUY, ACT_CPosAttack, 11, 1},
    };
    Move(body, 100, 600);
    for (const Case &c : cases) {
        int checked = 0;
        for (uint32_t seed = 1; seed <= 100; seed++) {
            Seed(seed);
            Actor *m = Spawn(c.type, 164, 600);
            m->target = body;
            Move(body, 100, 600);  // the shots before pushed it
            body->velx = body->vely = 0;
            body->health = p->health = 100;
            // Each bullet takes three draws in a row: two whose difference is the spread, and one
            // for the damage. Draws of 200, 150 and 7 give a spread of 50 and (7 % 5 + 1) * 3 = 9
            // damage. The shotgun needs nine numbers, the other two attacks three.
            std::vector<int> r = Peek(c.stream, 3 * c.bullets);
            int expect = 0;
            bool straight = true;
            for (int b = 0; b < c.bullets; b++) {
                int spread = r[3 * b] - r[3 * b + 1];
                if (spread < -80 || spread > 80) straight = false;
                expect += (r[3 * b + 2] % 5 + 1) * 3;
            }
            Act(c.action, m);
            P_RemoveActor(m);
            P_TickThinkers();
            if (!straight) continue;  // a wide shot may miss
            checked++;
            EXPECT_EQ(100 - p->health, expect) << "seed " << seed;
        }
        // Seeds with a wide shot are skipped, so this makes sure that enough seeds were really
        // compared and the loop did not pass by checking nothing.
        EXPECT_GT(checked, 3) << c.action;
    }
}

TEST_F(MonsterTest, MeleeBlowsWithinReachAndMissilesBeyond) {
    struct Case {
        // The damage of a blow is (draw % faces + 1) * factor. For the imp a draw of 13 gives (13
        // % 8 + 1) * 3 = 18, and its range is 3 to 24.
        int type, action, stream, faces, factor;
        int missile;  // launched from afar, -1 none
    } cases[] = {
        {MT_TROOP, ACT_TroopAttack, 14, 8, 3, MT_TROOPSHOT},
        {MT_SERGEANT, ACT_SargAttack, 15, 10, 4, -1},
        {MT_HEAD, ACT_HeadAttack, 16, 6, 10, MT_HEADSHOT},
        {MT_BRUISER, ACT_BruisAttack, 17, 8, 10, MT_BRUISERSHOT},
        {MT_UNDEAD, ACT_SkelFist, 19, 10, 6, -1},
    };
    Move(body, 300, 300);
    for (const Case &c : cases) {
        for (uint32_t seed = 1; seed <= 5; seed++) {
            Seed(seed);
            body->health = p->health = 100;
            // Leaves a gap of 2 units between the two boxes: the player's radius of 16, the
            // monster's own radius and 2 more. Monsters of different width all stand just within
            // reach this way.
            Actor *m = Spawn(c.type, 300 + 16 + ActorDefs[c.type].radius / FRACUNIT + 2, 300);
            m->target = body;
            int r = Peek(c.stream, 1)[0];
            Act(c.action, m);
            EXPECT_EQ(100 - p->health, (r % c.faces + 1) * c.factor) << c.action << " seed " << seed;
            P_RemoveActor(m);
        }
        body->health = p->health = 100;
        size_t before = c.missile >= 0 ? OfType(c.missile).size() : 0;
        // From 300 units away no blow can land. The attacks without a missile must do nothing at
        // all, and the others must launch exactly one.
        Actor *m = Spawn(c.type, 600, 300);
        m->target = body;
        Act(c.action, m);
        EXPECT_EQ(p->health, 100) << c.action;
        if (c.missile >= 0) {
            std::vector<Actor *> shots = OfType(c.missile);
            ASSERT_EQ(shots.size(), before + 1) << c.action;
            EXPECT_EQ(shots.back()->target, m);
            EXPECT_LT(shots.back()->velx, 0);  // towards the player, west
        }
        P_RemoveActor(m);
    }
}

TEST_F(MonsterTest, MissileAttacksLaunchTheirMissiles) {
    Move(body, 100, 500);
    Actor *probe = Spawn(MT_POSSESSED, 500, 500);
    // The direction is measured with the same function from the same spot, so the comparison below
    // can be exact without assuming how the angle tables round.
    Angle west = M_AngleBetween(probe->x, probe->y, body->x, body->y);
    P_RemoveActor(probe);
    struct Case {
        int type, action, missile;
        // A full circle is 2^32, so 0x8000000 is 11.25 degrees. In the second attack the monster
        // itself turns by that much, and its second missile is turned as far again, which gives
        // 0x10000000 or 22.5 degrees. The third attack sends one missile 5.625 degrees to each
        // side.
        std::vector<Angle> angles;  // of the missiles, in the order launched
    } cases[] = {
        {MT_CYBORG, ACT_CyberAttack, MT_ROCKET, {west}},
        {MT_BABY, ACT_BspiAttack, MT_ARACHPLAZ, {west}},
        {MT_UNDEAD, ACT_SkelMissile, MT_TRACER, {west}},
        {MT_FATSO, ACT_FatAttack1, MT_FATSHOT, {west, west + 0x8000000}},
        {MT_FATSO, ACT_FatAttack2, MT_FATSHOT, {west, west - 0x10000000}},
        {MT_FATSO, ACT_FatAttack3, MT_FATSHOT, {west - 0x4000000, west + 0x4000000}},
    };
    for (const Case &c : cases) {
        Actor *m = Spawn(c.type, 500, 500);
        m->target = body;
        Act(c.action, m);
        std::vector<Actor *> shots = OfType(c.missile);
        ASSERT_EQ(shots.size(), c.angles.size()) << c.action;
        for (size_t i = 0; i < shots.size(); i++) {
            EXPECT_EQ(shots[i]->angle, c.angles[i]) << c.action << " missile " << i;
            EXPECT_EQ(shots[i]->target, m);
            Fixed speed = ActorDefs[c.missile].speed;
            EXPECT_EQ(shots[i]->velx, MulFixed(speed, CosineTable[shots[i]->angle >> ANGLETOFINESHIFT]));
        }
        if (c.action == ACT_CyberAttack) {
            EXPECT_EQ(shots[0]->effects, 1u);
        }
        if (c.action == ACT_SkelMissile) {
            EXPECT_EQ(shots[0]->tracer, body);
            // The height includes only the half step made at launch. The extra whole step checked
            // below moves the missile along the ground but not upwards.
            EXPECT_EQ(shots[0]->z, m->z + U(48) + (shots[0]->velz >> 1));
            // Half a step on launch, then a whole one.
            EXPECT_EQ(shots[0]->x, m->x + (shots[0]->velx >> 1) + shots[0]->velx);
        }
        if (c.action == ACT_FatAttack1) {
            EXPECT_EQ(m->angle, west + 0x8000000);
        }
        if (c.action == ACT_FatAttack2) {
            EXPECT_EQ(m->angle, west - 0x8000000);
        }
        for (Actor *s : shots) P_RemoveActor(s);
        P_RemoveActor(m);
        P_TickThinkers();
    }
}

TEST_F(MonsterTest, TheTracerTurnsTowardsItsTargetEveryFourthTic) {
    Move(body, 300, 800);
    Actor *m = Spawn(MT_TRACER, 300, 300);
    m->z = U(20);
    m->angle = 0;
    m->tracer = body;
    // The routine acts only when the level time is a multiple of 4, so 5 does nothing while 8, 12
    // and 16 do. The target lies due north, and one turn from east moves the missile by 0xc000000,
    // or 16.875 degrees, towards it.
    LevelTime = 5;
    Act(ACT_Tracer, m);
    EXPECT_EQ(m->angle, 0u);
    EXPECT_TRUE(OfType(MT_SMOKE).empty());
    LevelTime = 8;
    Act(ACT_Tracer, m);
    EXPECT_EQ(m->angle, (Angle)0xc000000);
    EXPECT_EQ(m->velx, MulFixed(ActorDefs[MT_TRACER].speed, CosineTable[0xc000000 >> ANGLETOFINESHIFT]));
    EXPECT_EQ(OfType(MT_SMOKE).size(), 1u);
    EXPECT_EQ(m->velz, FRACUNIT / 8);  // the target is higher
    // Nearly facing it: the turn stops at the exact direction.
    Angle exact = M_AngleBetween(m->x, m->y, body->x, body->y);
    // Sets the missile about 1.4 degrees short of the target, less than one full turn, so an
    // unlimited turn would overshoot.
    m->angle = exact - 0x1000000;
    LevelTime = 12;
    Act(ACT_Tracer, m);
    EXPECT_EQ(m->angle, exact);
    // Within one step of the target, and with no speed at all: no division by zero.
    Move(body, 303, 300);
    Act(ACT_Tracer, m);
    ActorDefs[MT_TRACER].speed = 0;
    LevelTime = 16;
    Act(ACT_Tracer, m);
    EXPECT_EQ(m->velx, 0);
}

TEST_F(MonsterTest, TheLostSoulChargesEvenFromUnder20Units) {
    Move(body, 300, 300);
    Actor *skull = Spawn(MT_SKULL, 310, 300);
    skull->z = U(10);
    skull->target = body;
    Act(ACT_SkullAttack, skull);
    EXPECT_TRUE(skull->flags & MF_SKULLFLY);
    EXPECT_EQ(skull->velx, MulFixed(U(20), CosineTable[skull->angle >> ANGLETOFINESHIFT]));
    EXPECT_EQ(skull->velz, U(28) - U(10));  // one tic to the middle of the target
    skull->x = U(500);
    // Only the distance has changed: 200 units at 20 a tic take 10 tics, so the climb of 18 units
    // is spread over them as 1.8 a tic. In the first charge 10 units gave 0 tics, which counts as
    // 1. The x is set directly because Move would also put the skull on the floor.
    Act(ACT_SkullAttack, skull);
    EXPECT_EQ(skull->velz, (U(28) - U(10)) / 10);
}

TEST_F(MonsterTest, ThePainElementalSpitsUpTo20LostSouls) {
    Move(body, 100, 300);
    Actor *pe = Spawn(MT_PAIN, 400, 300);
    pe->target = body;
    Act(ACT_PainAttack, pe);
    std::vector<Actor *> souls = OfType(MT_SKULL);
    ASSERT_EQ(souls.size(), 1u);
    EXPECT_EQ(souls[0]->target, body);
    EXPECT_TRUE(souls[0]->flags & MF_SKULLFLY);
    // Twenty more souls besides the one already spat make 21, which is over the limit, so the next
    // attack adds none. They stand 40 units apart to keep their boxes from overlapping.
    for (int i = 0; i < 20; i++) Spawn(MT_SKULL, 50 + 40 * i, 900);
    ASSERT_EQ(OfType(MT_SKULL).size(), 21u);
    Act(ACT_PainAttack, pe);
    EXPECT_EQ(OfType(MT_SKULL).size(), 21u);
    for (Actor *s : OfType(MT_SKULL))
        if (s != souls[0]) P_RemoveActor(s);
    P_TickThinkers();
    // One soul was left on purpose. The death adds three, which makes the four counted below.
    Act(ACT_PainDie, pe);
    EXPECT_EQ(OfType(MT_SKULL).size(), 4u);
    EXPECT_FALSE(pe->flags & MF_SOLID);
}

TEST_F(MonsterTest, TheArchVileBurnsAndThrowsItsTarget) {
    Move(body, 100, 300);
    // Facing east makes the expected place of the fire simple: 24 units along the x axis, on the
    // side of the arch-vile.
    body->angle = 0;
    Actor *vile = Spawn(MT_VILE, 400, 300);
    vile->target = body;
    Act(ACT_VileTarget, vile);
    std::vector<Actor *> fires = OfType(MT_FIRE);
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(vile->tracer, fires[0]);
    EXPECT_EQ(fires[0]->target, vile);
    EXPECT_EQ(fires[0]->tracer, body);
    EXPECT_EQ(fires[0]->x, body->x + MulFixed(U(24), CosineTable[0]));  // in front of the victim
    Act(ACT_VileAttack, vile);
    // 20 for the attack and more from the fire's blast, moved between the two.
    EXPECT_LT(p->health, 100 - 20);
    // The attack has moved the fire again, this time to a point on the line between the two, on
    // the victim's near side.
    EXPECT_GT(fires[0]->x, body->x);
    EXPECT_LT(fires[0]->x, vile->x);
    // Without the fire only the throw: 1000 units over the mass, a patched mass of 0 as 1.
    vile->tracer = nullptr;
    // The throw is 1000 units divided by the mass, so a mass of 100 gives 10 units a tic. A zero
    // or negative mass is taken as 1 and gives the full 1000. Without a fire there is no blast, so
    // the health drops by exactly 20.
    struct Case {
        int mass;
        Fixed velz;
    } cases[] = {{100, 1000 * FRACUNIT / 100}, {0, 1000 * FRACUNIT}, {-3, 1000 * FRACUNIT}};
    for (const Case &c : cases) {
        ActorDefs[MT_PLAYER].mass = c.mass;
        body->health = p->health = 100;
        body->velz = 0;
        Act(ACT_VileAttack, vile);
        EXPECT_EQ(body->velz, c.velz) << c.mass;
        EXPECT_EQ(p->health, 80) << c.mass;
    }
}

TEST_F(MonsterTest, TheArchVileRaisesACorpseAhead) {
    Actor *vile = Spawn(MT_VILE, 400, 300);
    // The two are 45 units apart and their radii add up to 40, so they do not touch yet. The
    // corpse is looked for at the place the arch-vile would step to, which is why its direction is
    // set to east below.
    Actor *dead = Spawn(MT_TROOP, 445, 300);  // clear of the vile's box, within reach of its next step
    P_HurtActor(dead, nullptr, nullptr, 1000, MOD_UNKNOWN);
    // Runs the corpse through its death states until tics is -1, the mark of a last state that
    // never ends. Only a corpse that has come to rest like this can be raised.
    for (int i = 0; i < 100 && dead->tics != -1; i++) P_ActorThink(dead);
    ASSERT_EQ(dead->tics, -1);
    vile->target = body;
    vile->movedir = 0;
    Act(ACT_VileChase, vile);
    EXPECT_EQ(vile->state, &States[S_VILE_HEAL1]);
    EXPECT_EQ(dead->state, &States[S_TROO_RAISE1]);
    // Dying had changed the corpse's health, height and flags, so raising has to restore them from
    // the definition. The old target is dropped, so the imp starts without an enemy.
    EXPECT_EQ(dead->health, ActorDefs[MT_TROOP].spawnhealth);
    EXPECT_EQ(dead->height, ActorDefs[MT_TROOP].height);
    EXPECT_EQ(dead->flags, ActorDefs[MT_TROOP].flags);
    EXPECT_EQ(dead->target, nullptr);
    EXPECT_EQ(vile->target, body);
}

TEST_F(MonsterTest, TheMushroomBurstStaysBoundedWhateverTheDamage) {
    struct Case {
        int damage;
        size_t shots;
    } cases[] = {{16, 25}, {1000000, 33 * 33}, {-5, 0}};
    // The burst is a square grid from -damage to +damage in steps of 8. A damage of 16 gives -16,
    // -8, 0, 8 and 16, so 5 * 5 = 25 shots. The 33 per side for the huge value corresponds to a
    // limit of 128, and a negative damage gives an empty range.
    for (const Case &c : cases) {
        ActorDefs[MT_FATSO].damage = c.damage;
        Actor *f = Spawn(MT_FATSO, 500, 300);
        Act(ACT_Mushroom, f);
        EXPECT_EQ(OfType(MT_FATSHOT).size(), c.shots) << c.damage;
        for (Actor *s : OfType(MT_FATSHOT)) P_RemoveActor(s);
        P_RemoveActor(f);
        P_TickThinkers();
    }
}

//
// Infighting.
//
TEST_F(MonsterTest, AMonsterHurtByAnotherTurnsOnIt) {
    Actor *imp = Spawn(MT_TROOP, 300, 300), *zombie = Spawn(MT_POSSESSED, 400, 300);
    imp->target = body;
    P_HurtActor(imp, zombie, zombie, 1, MOD_UNKNOWN);
    EXPECT_EQ(imp->target, zombie);
    EXPECT_EQ(imp->threshold, 100 - 1);  // woken into its chase, which counted once
    EXPECT_EQ(imp->lastenemy, body);
    // While the threshold lasts a second attacker does not take it over.
    Actor *other = Spawn(MT_SERGEANT, 200, 300);
    P_HurtActor(imp, other, other, 1, MOD_UNKNOWN);
    EXPECT_EQ(imp->target, zombie);
    // The chase counts the threshold down.
    imp->flags &= ~MF_JUSTHIT;
    int threshold = imp->threshold;
    Act(ACT_Chase, imp);
    EXPECT_EQ(imp->threshold, threshold - 1);
    // The arch-vile always turns.
    Actor *vile = Spawn(MT_VILE, 600, 300);
    // The first hit gives the arch-vile a target and a threshold, which would have made the imp
    // ignore a second attacker. It turns to the new one all the same.
    P_HurtActor(vile, zombie, zombie, 1, MOD_UNKNOWN);
    P_HurtActor(vile, other, other, 1, MOD_UNKNOWN);
    EXPECT_EQ(vile->target, other);
}

TEST_F(MonsterTest, MissilesSpareTheShootersKindUnlessInfightingIsOn) {
    struct Case {
        int shooter, victim;
        bool infight, hurt;
    } cases[] = {
        {MT_TROOP, MT_TROOP, false, false},
        {MT_TROOP, MT_POSSESSED, false, true},
        {MT_BRUISER, MT_KNIGHT, false, false},
        {MT_TROOP, MT_TROOP, true, true},
    };
    for (const Case &c : cases) {
        MonstersInfight = c.infight;
        Actor *a = Spawn(c.shooter, 300, 700), *b = Spawn(c.victim, 500, 700);
        b->flags |= MF_NOGRAVITY;
        a->target = b;
        Act(c.shooter == MT_TROOP ? ACT_TroopAttack : ACT_BruisAttack, a);
        int health = b->health;
        // The victim is 200 units away, too far for a blow, so the action launches a missile.
        // Forty tics leave enough time for the flight.
        for (int i = 0; i < 40; i++) P_TickThinkers();
        EXPECT_EQ(b->health < health, c.hurt) << c.shooter << " at " << c.victim;
        P_RemoveActor(a);
        P_RemoveActor(b);
        P_TickThinkers();
    }
}

//
// Special deaths.
//
TEST_F(MonsterTest, BossDeathsEndTheLevelByTheLevelFlags) {
    struct Case {
        // The low bits choose the boss: 0x10, 0x20, 0x40 and 0x80 go with the four monster types
        // here. The bits 0x100 and 0x200 replace the exit with a floor or a door action, so 0x120
        // and 0x220 do not end the level although the boss matches.
        uint32_t flags;
        int type;
        bool another, deathmatch;
        int exits;
    } cases[] = {
        {0x40, MT_CYBORG, false, false, 1},   {0x40, MT_CYBORG, true, false, 0},
        {0x40, MT_BRUISER, false, false, 0},  {0x20, MT_BRUISER, false, false, 1},
        {0x80, MT_SPIDER, false, false, 1},   {0x220, MT_BRUISER, false, false, 0},
        {0x120, MT_BRUISER, false, false, 0}, {0x10, MT_FATSO, false, false, 0},
        {0x40, MT_CYBORG, false, true, 0},    {0, MT_CYBORG, false, false, 0},
    };
    for (const Case &c : cases) {
        MapSettings.flags = c.flags;
        C_AssignCVar("deathmatch", c.deathmatch ? "1" : "0");
        C_AssignCVar("dmflags", c.deathmatch ? "1024" : "0");
        Actor *boss = Spawn(c.type, 300, 300), *other = c.another ? Spawn(c.type, 600, 700) : nullptr;
        // The action looks for others of the same type that still live, so the dying boss must
        // have no health left. The other one keeps its health and thereby blocks the exit.
        boss->health = 0;
        exits = 0;
        Act(ACT_BossDeath, boss);
        EXPECT_EQ(exits, c.exits) << std::hex << c.flags << std::dec << " " << c.type;
        P_RemoveActor(boss);
        if (other) P_RemoveActor(other);
        P_TickThinkers();
    }
    // Nobody alive: nothing happens.
    MapSettings.flags = 0x40;
    C_AssignCVar("deathmatch", "0");
    // Apart from the dead player this is the first case of the table, which did end the level.
    p->health = 0;
    Actor *boss = Spawn(MT_CYBORG, 300, 300);
    boss->health = 0;
    exits = 0;
    Act(ACT_BossDeath, boss);
    EXPECT_EQ(exits, 0);
}

TEST_F(MonsterTest, BossDeathsAndTheHangingFigureMoveTheSectorsTagged666) {
    struct Case {
        uint32_t flags;
        int type, action;
        Fixed floor, ceiling;  // of the tagged sector ten tics later
    } cases[] = {
        {0x10, MT_FATSO, ACT_BossDeath, U(54), U(64)},          // to the lowest floor, 1 unit a tic
        {0x120, MT_BRUISER, ACT_BossDeath, U(54), U(64)},       // the floor special action
        {0x220, MT_BRUISER, ACT_BossDeath, U(64), U(64 + 20)},  // the door, 2 units a tic
        {0x10, MT_BABY, ACT_BossDeath, U(64), U(64)},           // its floors are tagged 667
        {0x40, MT_FATSO, ACT_BossDeath, U(64), U(64)},          // not this level's boss
        {0, MT_QUOR, ACT_QuorDie, U(64), U(64 + 20)},           // the door, whatever the level
    };
    for (const Case &c : cases) {
        // Each case needs its own level because the one before has moved the tagged sector.
        // Opening the map also replaces the body and the actors.
        Load();
        Actor *probe = Spawn(MT_POSSESSED, 2430, 540);
        Sector *lift = probe->subsector->sector;
        P_RemoveActor(probe);
        ASSERT_EQ(lift->tag, 666);
        MapSettings.flags = c.flags;
        Actor *boss = Spawn(c.type, 2600, 300);
        boss->health = 0;
        Act(c.action, boss);
        // Ten tics stop both movers on the way: the floor has gone from 64 to 54 on its way down
        // to the patrol room's 0, and the door's ceiling has risen by 10 * 2 = 20.
        for (int i = 0; i < 10; i++) P_TickThinkers();
        EXPECT_EQ(lift->floorheight, c.floor) << std::hex << c.flags << std::dec << " " << c.type;
        EXPECT_EQ(lift->ceilingheight, c.ceiling) << std::hex << c.flags << std::dec << " " << c.type;
    }
}

TEST_F(MonsterTest, TheBrainsDeathEndsTheLevel) {
    Actor *brain = Spawn(MT_BOSSBRAIN, 500, 900);
    Act(ACT_BrainDie, brain);
    EXPECT_EQ(exits, 1);
    C_AssignCVar("deathmatch", "1");
    C_AssignCVar("dmflags", "1024");
    Act(ACT_BrainDie, brain);
    // The count stays at the 1 from the first call, since with these deathmatch settings the
    // second death must not end the level.
    EXPECT_EQ(exits, 1);
}

//
// The boss brain.
//
TEST_F(MonsterTest, TheBrainSpitsAtItsTargetsInTurn) {
    std::vector<Actor *> spots = OfType(MT_BOSSTARGET);
    ASSERT_EQ(spots.size(), 3u);
    Actor *eye = Spawn(MT_BOSSSPIT, 100, 900);
    for (int i = 0; i < 4; i++) Act(ACT_BrainSpit, eye);
    std::vector<Actor *> cubes = OfType(MT_SPAWNSHOT);
    ASSERT_EQ(cubes.size(), 4u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(cubes[i]->target, spots[i % 3]) << i;
    // Flight time in state lengths: 800 units at 10 a tic, 3 tics a state.
    EXPECT_EQ(cubes[0]->reactiontics, (int)(((int64_t)spots[0]->y - eye->y) / cubes[0]->vely / 3));
    // At skill 1 only every second call spits.
    SetSkill("1");
    // Four calls add only two cubes to the four already flying, which gives the six counted below.
    for (int i = 0; i < 4; i++) Act(ACT_BrainSpit, eye);
    EXPECT_EQ(OfType(MT_SPAWNSHOT).size(), 6u);
    SetSkill("2");
    // A removed target leaves the list; the turn goes on among the others.
    for (Actor *c : OfType(MT_SPAWNSHOT)) P_RemoveActor(c);
    // The target is removed while the eye is halfway through its round, so the eye must not aim at
    // the actor that is gone.
    P_RemoveActor(spots[1]);
    P_TickThinkers();
    for (int i = 0; i < 4; i++) Act(ACT_BrainSpit, eye);
    cubes = OfType(MT_SPAWNSHOT);
    ASSERT_EQ(cubes.size(), 4u);
    for (Actor *c : cubes) EXPECT_TRUE(c->target == spots[0] || c->target == spots[2]);
}

TEST_F(MonsterTest, TheBrainSpitSurvivesAStillCubeAndZeroTics) {
    Actor *eye = Spawn(MT_BOSSSPIT, 100, 900);
    // Speed and state length both serve as divisors for the flight time. The first call has a cube
    // that does not move. For the second the speed is put back, so only the state length is zero.
    ActorDefs[MT_SPAWNSHOT].speed = 0;
    Act(ACT_BrainSpit, eye);
    States[S_SPAWN1].tics = 0;
    ActorDefs[MT_SPAWNSHOT].speed = 10 * FRACUNIT;
    Act(ACT_BrainSpit, eye);
    EXPECT_EQ(OfType(MT_SPAWNSHOT).size(), 2u);
}

TEST_F(MonsterTest, ACubeSpawnsAMonsterChosenFromStream23) {
    // The limits are cumulative: the first row above the draw decides. A draw of 161 passes 160
    // and stops at 162, so the arch-vile has only 2 chances in 256, while the imp has 50.
    static const struct {
        int below, type;
    } kinds[] = {{50, MT_TROOP},  {90, MT_SERGEANT}, {120, MT_SHADOWS}, {130, MT_PAIN},
                 {160, MT_HEAD},  {162, MT_VILE},    {172, MT_UNDEAD},  {192, MT_BABY},
                 {222, MT_FATSO}, {246, MT_KNIGHT},  {256, MT_BRUISER}};
    Actor *spot = OfType(MT_BOSSTARGET)[1];
    for (uint32_t seed = 1; seed <= 8; seed++) {
        Seed(seed);
        Actor *cube = Spawn(MT_SPAWNSHOT, 700, 300);
        cube->target = spot;
        // With a count of 2 the first call only counts down and the cube flies on. The second
        // reaches 0 and turns the cube into a monster, so the number is read ahead just before
        // that call.
        cube->reactiontics = 2;
        Act(ACT_SpawnFly, cube);
        EXPECT_FALSE(P_ActorRemoved(cube));
        int r = Peek(23, 1)[0];
        int type = 0;
        for (const auto &k : kinds)
            if (r < k.below) {
                type = k.type;
                break;
            }
        Act(ACT_SpawnFly, cube);
        EXPECT_TRUE(P_ActorRemoved(cube));
        std::vector<Actor *> spawned = OfType(type);
        ASSERT_FALSE(spawned.empty()) << r;
        EXPECT_EQ(spawned.back()->x, spot->x);
        EXPECT_EQ(spawned.back()->y, spot->y);
        EXPECT_EQ(OfType(MT_SPAWNFIRE).size(), 1u);
        // Clears away the cube, the fire, the new monster and whatever else remains, so that the
        // next seed finds exactly one fire again. The player's body and the targets are kept.
        // Reading t->next after a removal works because a removed thinker stays in the list until
        // P_TickThinkers runs.
        for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
            if (!P_ThinkerIsActor(t) || P_ThinkerIsRetired(t)) continue;
            Actor *a = (Actor *)t;
            if (a != body && a->type != MT_BOSSTARGET) P_RemoveActor(a);
        }
        P_TickThinkers();
    }
}

TEST_F(MonsterTest, TheBrainsDeathThrowsARowOfExplosions) {
    Actor *brain = Spawn(MT_BOSSBRAIN, 500, 700);
    Act(ACT_BrainScream, brain);
    std::vector<Actor *> rockets = OfType(MT_ROCKET);
    // The count follows from the range: 516 units in steps of 8 give 65 places, the last at -196 +
    // 64 * 8 = 316.
    ASSERT_EQ(rockets.size(), 65u);  // from x - 196 to below x + 320 in steps of 8
    EXPECT_EQ(rockets[0]->x, brain->x - U(196));
    EXPECT_EQ(rockets[64]->x, brain->x + U(316));
    for (Actor *r : rockets) {
        EXPECT_EQ(r->y, brain->y - U(320));
        EXPECT_GE(r->state - States, S_BRAINEXPLODE1);
        EXPECT_LE(r->state - States, S_BRAINEXPLODE3);
    }
}

//
// Deaths and sounds.
//
TEST_F(MonsterTest, FallDieAndTheDeathSounds) {
    Actor *m = Spawn(MT_STEALTHBARON, 300, 300);
    // A quarter of full opacity, as for a stealth monster fading out. Its corpse must become fully
    // visible again.
    m->alpha = 0x4000;
    Act(ACT_Fall, m);
    EXPECT_FALSE(m->flags & MF_SOLID);
    EXPECT_EQ(m->alpha, FRACUNIT);
    Actor *z = Spawn(MT_POSSESSED, 500, 300);
    Act(ACT_Die, z);
    EXPECT_LE(z->health, 0);
    EXPECT_TRUE(z->flags & MF_CORPSE);
    Act(ACT_XScream, z);
    EXPECT_STREQ(S_LastSound()->name, "misc/gibbed");
    Act(ACT_XScream, body);
    EXPECT_STREQ(S_LastSound()->name, "*gibbed");
    // A health of 30 falls into the band up to 50, which gives the name its number. The lowest bit
    // of the draw picks variant 1 or 2.
    body->health = 30;
    int r = Peek(57, 1)[0];
    Act(ACT_Pain, body);
    EXPECT_EQ(std::string(S_LastSound()->name), "*pain50_" + std::to_string((r & 1) + 1));
    body->health = -60;
    // The same health of -60 is used twice, and the game flag makes the difference: without it the
    // extreme death sound is played, with it one of the four normal ones. A draw of 6 gives (6 &
    // 3) + 1 = 3, so *death3.
    GameInfo.flags &= ~GI_KRAGEPISODIC;
    Act(ACT_PlayerScream, body);
    EXPECT_STREQ(S_LastSound()->name, "*xdeath1");
    GameInfo.flags |= GI_KRAGEPISODIC;
    r = Peek(56, 1)[0];
    Act(ACT_PlayerScream, body);
    EXPECT_EQ(std::string(S_LastSound()->name), "*death" + std::to_string((r & 3) + 1));
}
