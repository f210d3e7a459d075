// Traversal along a path and what rests on it: visit order, aiming, hitscan puffs, the rail, using
// lines, splash damage and the chase camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "i_system.h"
#include "m_fixed.h"
#include "movement_level.h"
#include "p_effect.h"
#include "p_inter.h"

// The product is taken in v's own type, so an int argument above 32767 would overflow. The inner
// parentheses let an expression such as 450 - 10 scale as a whole.
#define U(v) ((Fixed)((v)*FRACUNIT))

// Filled by the callbacks below, which are handed nothing but the intercept. It outlives each
// walk, so a test has to clear it before the next one or the counts add up.
static std::vector<Intercept> Visited;
// Keeps a copy, so a test can read the entry after the walk has returned. The true result lets the
// walk go on to the next intercept.
static bool RecordVisit(Intercept *in) {
    Visited.push_back(*in);
    return true;
}

// Strips 16 units wide across 512 units: 31 shared lines at x = 16, 32, ... 496.
static std::vector<Strip> NarrowStrips() {
    // 512 / 16 gives 32 strips, and each pair of neighbours shares one line, hence 31.
    std::vector<Strip> strips;
    for (int x = 0; x < 512; x += 16) strips.push_back({x, x + 16});
    return strips;
}

TEST(Walk, VisitsEveryLineOnceNearestFirst) {
    LoadLevel(StripsMap(NarrowStrips()));
    for (bool east : {true, false}) {
        Visited.clear();
        // Both ends lie in the middle of the outermost strips, so the path crosses the 31 shared
        // lines but neither end wall, at 0 or 512. The walk west runs the same span backwards,
        // which shows that the order follows the path and not the map.
        Fixed x1 = east ? U(8) : U(504), x2 = east ? U(504) : U(8);
        ASSERT_TRUE(P_WalkPath(x1, U(100), x2, U(140), PT_ADDLINES, RecordVisit));
        ASSERT_EQ(Visited.size(), 31u) << (east ? "east" : "west");
        for (size_t i = 0; i < Visited.size(); i++) {
            ASSERT_TRUE(Visited[i].isline);
            // Eastward the lines run 16, 32 ... 496 for i = 0 to 30; westward 496, 480 ... 16.
            int expect = east ? 16 * (int)(i + 1) : 496 - 16 * (int)i;
            EXPECT_EQ(Visited[i].line->v1->x, U(expect)) << i;
            if (i) {
                EXPECT_GE(Visited[i].frac, Visited[i - 1].frac);
            }
        }
    }
}

// Returns true for the first two calls and false for the third, counting by the size of Visited,
// so it works only after a clear. The entries are blank because the test needs just their number.
static bool StopAtThird(Intercept *) {
    Visited.push_back({});
    return Visited.size() < 3;
}

TEST(Walk, ObjectsAndEarlyStop) {
    LoadLevel(StripsMap({{0, 1024}}));
    Actor *near = Spawn(MT_TROOP, 300, 128);
    Actor *far = Spawn(MT_TROOP, 600, 128);
    Spawn(MT_TROOP, 600, 20);  // off the path
    Visited.clear();
    ASSERT_TRUE(P_WalkPath(U(100), U(128), U(900), U(128), PT_ADDTHINGS, RecordVisit));
    ASSERT_EQ(Visited.size(), 2u);
    EXPECT_EQ(Visited[0].thing, near);
    EXPECT_EQ(Visited[1].thing, far);
    Visited.clear();
    // The path ends at 1100, past the end wall at 1024, so the wall is the third intercept. A
    // false result tells the caller that the callback cut the walk short.
    EXPECT_FALSE(P_WalkPath(U(100), U(128), U(1100), U(128), PT_ADDLINES | PT_ADDTHINGS, StopAtThird))
        << "two monsters, then the wall";
    EXPECT_EQ(Visited.size(), 3u);
    Visited.clear();
    // Here the walk itself gives up, before it hands anything to the callback, so RecordVisit
    // never runs and Visited stays empty.
    EXPECT_FALSE(P_WalkPath(U(100), U(128), U(1100), U(128), PT_ADDLINES | PT_EARLYOUT, RecordVisit))
        << "the one-sided wall before the end stops an early-out walk";
    EXPECT_TRUE(Visited.empty());
}

TEST(Walk, TheInterceptListGrows) {
    // 300 lines across the path: more than the 128 the list starts with.
    std::vector<Strip> strips;
    for (int x = 0; x < 1200; x += 4) strips.push_back({x, x + 4});
    LoadLevel(StripsMap(strips));
    Visited.clear();
    // From the middle of the first strip to the middle of the last, the path meets the shared
    // lines at 4, 8 ... 1196, which makes 299.
    ASSERT_TRUE(P_WalkPath(U(2), U(100), U(1198), U(100), PT_ADDLINES, RecordVisit));
    EXPECT_EQ(Visited.size(), 299u);
    EXPECT_GE(InterceptCapacity, 299);
}

// Needs no return value, as the error leaves by an exception that passes out through the walk.
static bool FailHere(Intercept *) { I_RecoverableError("test: stop"); }

TEST(Walk, AnErrorInsideAWalkLeavesTheNextLevelClean) {
    std::string map = StripsMap(NarrowStrips());
    LoadLevel(map);
    ErrorJumpArmed = true;
    // The exception comes at the first line visited, so the walk ends with the other intercepts
    // still unvisited.
    EXPECT_ANY_THROW(P_WalkPath(U(8), U(100), U(504), U(100), PT_ADDLINES, FailHere));
    // Opening the map again has to discard that unfinished list. Without it the next walk could
    // visit old entries besides its own 31.
    P_OpenMap("MAP01", 0);
    Visited.clear();
    ASSERT_TRUE(P_WalkPath(U(8), U(100), U(504), U(100), PT_ADDLINES, RecordVisit));
    EXPECT_EQ(Visited.size(), 31u);
    EXPECT_EQ(InterceptCount, 0) << "the list is not left to grow from the broken walk";
}

TEST(Aim, FindsTheMonsterAheadAndItsSlope) {
    LoadLevel(StripsMap({{0, 1024}}));
    Actor *body = SpawnPlayerBody(100, 128);
    Actor *imp = Spawn(MT_TROOP, 400, 128);
    // The imp's near side is 300 - 20 = 280 units away. The slopes to its top and foot are 20/280
    // and -36/280, so their middle is about -0.029, slightly downward.
    Fixed slope = P_AimAlongLine(body, 0, U(1024));
    EXPECT_EQ(AimTarget, imp);
    // From 36 units up to the imp's 0..56 at about 280 units: the middle of what is in view.
    EXPECT_NEAR(slope / 65536.0, ((56.0 - 36) / 280 + (0.0 - 36) / 280) / 2, 0.01);
    // Nothing stands to the north. The call must also clear AimTarget, or the imp of the first
    // call would still seem to be aimed at.
    EXPECT_EQ(P_AimAlongLine(body, ANG90, U(1024)), 0);
    EXPECT_EQ(AimTarget, nullptr);
}

// Walks the ring of thinkers until it is back at its head, thinkercap. Retired thinkers may still
// be linked there and are passed over. Callers compare counts before and after a shot, so puffs
// left by earlier shots don't matter.
static int CountOf(int type) {
    int n = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (t->function && !P_ThinkerIsRetired(t) && ((Actor *)t)->type == type) n++;
    return n;
}

TEST(Hitscan, PuffsOnWallsAndNoneUnderTheSky) {
    // A room, a window sector with a sky ceiling beyond a low opening, then a wall.
    std::string extra;
    LoadLevel(StripsMap({{0, 256}, {256, 512, 0, 64}}));
    Actor *body = SpawnPlayerBody(100, 128);
    int before = CountOf(MT_PUFF);
    P_FireHitscan(body, 0, U(2048), 0, 10);
    EXPECT_EQ(CountOf(MT_PUFF), before + 1) << "a puff on the far wall";

    // Aimed up into the upper wall of the opening: a puff, unless both sides have the sky.
    before = CountOf(MT_PUFF);
    // Over the 156 units to the opening this slope climbs 78. From 36 units up that is 114, well
    // above the opening's top at 64, so the shot meets the upper wall.
    P_FireHitscan(body, 0, U(2048), FRACUNIT / 2, 10);
    EXPECT_EQ(CountOf(MT_PUFF), before + 1);
    sectors[0].ceilingpic = sectors[1].ceilingpic = (int16_t)SkyFlatNum;
    before = CountOf(MT_PUFF);
    P_FireHitscan(body, 0, U(2048), FRACUNIT / 2, 10);
    EXPECT_EQ(CountOf(MT_PUFF), before) << "no puff against the sky";
}

TEST(Hitscan, ShotsIntoTheFloorLeaveOnePuff) {
    LoadLevel(StripsMap({{0, 1024}}));
    Actor *body = SpawnPlayerBody(100, 128);
    int before = CountOf(MT_PUFF);
    // Dropping a quarter unit per unit, a shot from 36 units up reaches the floor after 144, at
    // about x = 244 and far short of the wall at 1024.
    P_FireHitscan(body, 0, U(2048), -FRACUNIT / 4, 10);
    EXPECT_EQ(CountOf(MT_PUFF), before + 1) << "the floor before the far wall";
    before = CountOf(MT_PUFF);
    P_FireHitscan(body, 0, U(64), -FRACUNIT, 10);
    EXPECT_EQ(CountOf(MT_PUFF), before + 1) << "a short shot that ends below the floor";
    before = CountOf(MT_PUFF);
    P_FireHitscan(body, 0, U(64), 0, 10);
    EXPECT_EQ(CountOf(MT_PUFF), before) << "a short level shot ends in the air";
}

TEST(Hitscan, PassingAWindowStillFiresItsImpactSpecial) {
    LoadLevel(StripsMap({{0, 256}, {256, 512}}, "line 256 256 256 0 special 24 trigger impact\n"));
    Actor *body = SpawnPlayerBody(100, 128);
    Actor *imp = Spawn(MT_TROOP, 400, 128);
    // The imp stands behind the impact line, so one shot must both trigger the line and carry on
    // to do its full 10 damage.
    P_FireHitscan(body, 0, U(2048), 0, 10);
    ASSERT_NE(LastActivation.line, nullptr);
    EXPECT_TRUE(LastActivation.line->v1->x == U(256) && LastActivation.line->v2->x == U(256))
        << "the impact line (its one-shot special may be spent)";
    EXPECT_EQ(LastActivation.kind, SPAC_IMPACT);
    EXPECT_EQ(LastActivation.thing, body);
    EXPECT_EQ(imp->health, ActorDefs[MT_TROOP].spawnhealth - 10);
}

// Fires a rail into a pool big enough for the longest trail.
static void FireRail(Actor *source, int damage) {
    // The arguments have to be set before the particles are allocated. The longest rail, 8192
    // units, takes about 2730 core particles alone.
    SetArgs({"velka", "-numparticles", "6000"});
    P_AllocParticles();
    P_FireRail(source, damage, 0);
}

// Where an eastward rail's trail ends, from its core: white particles every 3 units from the
// start, as many as the length times 0.3333 rounded down, so the end is known to 1.5 units.
static double RailTrailEndX() {
    double start = 1e9;
    int core = 0;
    for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next)
        if (Particles[i].ttl == 33 && Particles[i].size == 2) {
            // The trail runs east, so its start is the lowest x, whatever order the active list is
            // in.
            start = std::min(start, Particles[i].x / 65536.0);
            core++;
        }
    // A count of n means a length times 0.3333 between n and n + 1, and the half takes the middle.
    // For the 924 units from 100 to 1024 the count is 307, which gives about 922.6. With no core
    // particles the result is 0.
    return core ? start + (core + 0.5) / 0.3333 : 0;
}

TEST(Rail, PassesThroughEveryMonsterToTheWall) {
    LoadLevel(StripsMap({{0, 1024}}));
    Actor *body = SpawnPlayerBody(100, 128);
    Actor *imps[3] = {Spawn(MT_TROOP, 300, 128), Spawn(MT_TROOP, 450, 128), Spawn(MT_TROOP, 600, 128)};
    // Enough health to outlive both shots of 50, so the losses can be read off exactly.
    for (Actor *imp : imps) imp->health = 200;
    FireRail(body, 50);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(imps[i]->health, 200 - 50) << i;
        EXPECT_EQ(imps[i]->target, body) << "turns on the shooter";
    }
    EXPECT_EQ(DeathCause, (uint32_t)MOD_RAILGUN);
    EXPECT_NEAR(RailTrailEndX(), 1024, 1 + 1.5) << "ends at the wall";

    // The second shot costs the first imp another 50, while the second and third stay at 150: the
    // rail harms neither the invulnerable one nor what stands behind it.
    imps[1]->moreflags |= MF2_INVULNERABLE;
    FireRail(body, 50);
    EXPECT_EQ(imps[0]->health, 200 - 100);
    EXPECT_EQ(imps[1]->health, 200 - 50) << "an invulnerable monster stops it";
    EXPECT_EQ(imps[2]->health, 200 - 50);
    EXPECT_NEAR(RailTrailEndX(), 450 - 10, 2 + 1.5) << "at its hit point";
}

TEST(Rail, PlayersAreRailedInTheOrderHit) {
    LoadLevel(StripsMap({{0, 1024}}));
    Actor *shooter = SpawnPlayerBody(100, 128);
    snprintf(shooter->player->userinfo.name, MAXPLAYERNAME, "Ann");
    const char *names[3] = {"Ben", "Cy", "Di"};
    for (int i = 0; i < 3; i++) {
        Actor *victim = SpawnPlayerBody(300 + 150 * i, 128);
        // Less than the rail's 50, so each victim dies and prints its line. The exact text
        // compared below then proves the order from nearest to farthest.
        victim->health = 40;
        snprintf(victim->player->userinfo.name, MAXPLAYERNAME, "%s", names[i]);
    }
    LevelTime = 1;
    CaptureOutput();
    FireRail(shooter, 50);
    EXPECT_EQ(CapturedOutput(), "Ben was railed by Ann\nCy was railed by Ann\nDi was railed by Ann\n");
}

TEST(Rail, ReachesItsFullRange) {
    LoadLevel(StripsMap({{0, 8448}}));
    Actor *body = SpawnPlayerBody(100, 128);
    // 8150 units from the shooter, just inside the range of 8192. The trail should end at 8292,
    // still 156 units short of the wall at 8448.
    Actor *far = Spawn(MT_TROOP, 8250, 128);  // more than 64 blocks away
    FireRail(body, 50);
    EXPECT_EQ(far->health, ActorDefs[MT_TROOP].spawnhealth - 50);
    EXPECT_NEAR(RailTrailEndX(), 100 + 8192, 1 + 1.5) << "the trail ends at the range, in the open";
}

TEST(Use, FromTheFrontOnlyAndGruntsAtWalls) {
    // The line runs from y = 256 down to 0. A line's front is on its right, so here it faces west,
    // toward the first player.
    LoadLevel(StripsMap({{0, 256}, {256, 512}}, "line 256 256 256 0 special 80 trigger use\n"));
    Actor *front = SpawnPlayerBody(220, 128);
    P_UseAhead(front->player);
    ASSERT_NE(LastActivation.line, nullptr);
    EXPECT_EQ(LastActivation.line->special, 80);
    EXPECT_EQ(LastActivation.thing, front);
    EXPECT_EQ(LastActivation.kind, SPAC_USE);
    EXPECT_EQ(LastActivation.side, 0);
    EXPECT_EQ(S_LastSound(), nullptr) << "a special line is no wall to grunt at";
    // Cleared so that the null check after the next use can't be answered by this activation.
    LastActivation = {};

    Actor *back = SpawnPlayerBody(290, 128);
    back->angle = ANG180;
    P_UseAhead(back->player);
    EXPECT_EQ(LastActivation.line, nullptr) << "using the back side does nothing";
    EXPECT_EQ(S_LastSound(), nullptr);

    Actor *wall = SpawnPlayerBody(460, 128);
    P_UseAhead(wall->player);
    EXPECT_EQ(LastActivation.line, nullptr);
    const SoundChannel *grunt = S_LastSound();
    ASSERT_NE(grunt, nullptr);
    EXPECT_STREQ(grunt->name, "*grunt1");
    EXPECT_EQ(grunt->origin, wall);
}

TEST(Blast, ThrustAwayBarrelsFlatAndMasslessObjects) {
    LoadLevel(StripsMap({{0, 1024}}));
    // At 28 units up the rocket is level with the middle of the 56-unit imp. The 50 units between
    // their centres count in full, so the damage is 78.
    Actor *rocket = Spawn(MT_ROCKET, 300, 128, U(28));
    Actor *imp = Spawn(MT_TROOP, 350, 128);
    Actor *far = Spawn(MT_TROOP, 800, 128);
    imp->health = far->health = 200;
    P_BlastRadius(rocket, nullptr, 128, MOD_ROCKET);
    EXPECT_EQ(imp->health, 200 - (128 - 50));
    EXPECT_EQ(DeathCause, (uint32_t)MOD_ROCKET);
    // Away from the rocket, the inflictor: by the damage's knock-back and the blast's push.
    Fixed knockback = (Fixed)((int64_t)(128 - 50) * 819200 / ActorDefs[MT_TROOP].mass);
    EXPECT_GT(imp->velx, knockback) << "thrown away from the blast";
    EXPECT_EQ(far->health, 200);
    EXPECT_EQ(far->velx, 0);

    Actor *barrel = Spawn(MT_BARREL, 600, 128);
    Actor *near = Spawn(MT_TROOP, 650, 128);
    near->health = 200;
    P_BlastRadius(barrel, nullptr, 128, MOD_UNKNOWN);
    // 50 - 20 leaves 30, so the damage is 98, against 78 for the rocket at the same distance.
    const int damage = 128 - (50 - 20);  // flat distance less the radius
    EXPECT_EQ(near->health, 200 - damage);
    EXPECT_GT(near->velx, 0);
    EXPECT_NEAR(std::hypot((double)near->velx, (double)near->vely),
                (double)((int64_t)damage * 819200 / ActorDefs[MT_TROOP].mass), 100)
        << "a barrel pushes by the damage's knock-back alone";

    // ActorDefs is shared by the whole program, so the mass is saved here and put back at the end.
    // The check between doesn't return on failure, so the restore is reached either way.
    int mass = ActorDefs[MT_TROOP].mass;
    ActorDefs[MT_TROOP].mass = 0;
    Actor *light = Spawn(MT_TROOP, 340, 200);
    // Dividing by a mass of 0 or letting so large a product wrap would crash or turn the push
    // around. The imp is 40 units east of the rocket, so velx must come out positive.
    P_BlastRadius(rocket, nullptr, 1000000, MOD_ROCKET);
    EXPECT_GT(light->velx, 0) << "no mass and a huge blast still give a bounded push";
    ActorDefs[MT_TROOP].mass = mass;
}

TEST(Blast, SplashFactorScalesTheShootersOwnDamage) {
    LoadLevel(StripsMap({{0, 1024}}));
    P_InitSplashFactor();
    C_AssignCVar("splashfactor", "0.5");
    EXPECT_DOUBLE_EQ(SplashFactor, 0.5);
    Actor *body = SpawnPlayerBody(300, 128);
    Actor *rocket = Spawn(MT_ROCKET, 260, 128, U(28));
    P_BlastRadius(rocket, body, 128, MOD_ROCKET);
    // Full damage at 40 units would be 88; the factor halves it to 44. The player's own health has
    // to follow the body's.
    EXPECT_EQ(body->health, InitialHealth - (int)((128 - 40) * 0.5));
    EXPECT_EQ(body->player->health, body->health);
    // The correction must reach both the number the game uses and the text the variable shows.
    C_AssignCVar("splashfactor", "-3");
    EXPECT_DOUBLE_EQ(SplashFactor, 1.0) << "a factor of 0 or less becomes 1";
    EXPECT_STREQ(C_LookupCVar("splashfactor")->text, "1.0");
}

TEST(Chase, CameraStopsShortOfTheWallBehind) {
    LoadLevel(StripsMap({{0, 1024}}));
    Actor *body = SpawnPlayerBody(500, 128);
    P_PlaceChaseCamera(body);
    EXPECT_NEAR(ChaseViewX / 65536.0, 500 - 90, 0.5) << "chase_dist behind";
    EXPECT_NEAR(ChaseViewZ / 65536.0, 56 - 8, 0.5);
    body->angle = ANG90;  // the south wall 128 units behind: still room
    P_PlaceChaseCamera(body);
    EXPECT_NEAR(ChaseViewY / 65536.0, 128 - 90, 0.5);
    // 90 units behind x = 40 would be -50, beyond the west wall at 0, so the camera has to come
    // closer and end between the wall and the player.
    Actor *close = SpawnPlayerBody(40, 128);
    P_PlaceChaseCamera(close);
    EXPECT_GT(ChaseViewX, 0) << "stays inside the room";
    EXPECT_LT(ChaseViewX, U(40));
}
