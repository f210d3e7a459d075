// Particles and snow: pool sizes and lists, ageing, bursts, rail trails, exhaustion and the snow makers.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "d_player.h"
#include "g_game.h"
#include "p_map.h"
#include "m_fixed.h"
#include "p_effect.h"
#include "p_mobj.h"
#include "s_sound.h"
#include "test_support.h"
#include "z_zone.h"

// Checks the particle pool and the effects that draw on it by reading the pool itself, not
// anything drawn. Particles sit in one array and are chained by index into an active and a free
// list, both ended by PARTICLE_NONE. A test sets the command line, calls P_AllocParticles to size
// and empty the pool, fires an effect, then walks the active list. Particles stay put between
// effects until a test ticks or frees them. CountList gives up one past NumParticles, so a chain
// that loops yields a wrong count instead of hanging the run.
static int CountList(int head) {
    int n = 0;
    for (int i = head; i != PARTICLE_NONE && n <= NumParticles; i = Particles[i].next) n++;
    return n;
}

TEST(ParticlePool, SizeFollowsTheCommandLine) {
    // An explicit size below 100, even a negative one, is raised to 100, but 0 counts as no size
    // given and yields the default of 4000, as does the switch with nothing after it.
    struct Case {
        std::vector<std::string> args;
        int size;
    } cases[] = {
        {{"velka"}, 4000},
        {{"velka", "-numparticles", "50"}, 100},
        {{"velka", "-numparticles", "0"}, 4000},
        {{"velka", "-numparticles", "-7"}, 100},
        {{"velka", "-numparticles", "250"}, 250},
        {{"velka", "-numparticles"}, 4000},  // no number follows
    };
    for (const Case &c : cases) {
        SetArgs(c.args);
        P_AllocParticles();
        EXPECT_EQ(NumParticles, c.size) << c.args.size();
        EXPECT_EQ(ActiveParticles, PARTICLE_NONE);
        EXPECT_EQ(InactiveParticles, 0);
        // Walking the free list proves that the whole pool is linked; a right NumParticles with a
        // broken chain would pass the checks above.
        EXPECT_EQ(CountList(InactiveParticles), c.size);
    }
}

TEST(ParticlePool, ParticlesAgeFadeAndReturnToTheFreeList) {
    SetArgs({"velka", "-numparticles", "100"});
    P_AllocParticles();
    Particle *p = P_TakeParticle(10);
    ASSERT_EQ(p, &Particles[0]);
    EXPECT_EQ(p->ttl, 10);
    // The fade is the full opacity of 255 shared over the lifetime in whole numbers: 255 / 10 =
    // 25, so one tic later trans is 255 - 25 = 230.
    EXPECT_EQ(p->fade, 25);
    EXPECT_EQ(p->trans, 255);
    EXPECT_EQ(ActiveParticles, 0);
    EXPECT_EQ(InactiveParticles, 1);
    // Taken before the tic because the position must move by the velocity as it was before the
    // acceleration is added to it.
    Fixed x = p->x, vx = p->velx, ax = p->accx;
    P_TickParticles();
    EXPECT_EQ(p->x, x + vx);
    EXPECT_EQ(p->velx, vx + ax);
    EXPECT_EQ(p->trans, 230);
    // One tic has already run, so these eight make nine, the last at which a particle with a
    // lifetime of 10 is still active.
    for (int t = 1; t < 9; t++) P_TickParticles();
    EXPECT_EQ(CountList(ActiveParticles), 1);
    P_TickParticles();  // the tenth tic ends it
    EXPECT_EQ(ActiveParticles, PARTICLE_NONE);
    // The freed slot goes to the front of the free list, so the head is index 0 again and the next
    // particle taken would reuse it.
    EXPECT_EQ(InactiveParticles, 0);
    EXPECT_EQ(CountList(InactiveParticles), 100);
    EXPECT_EQ(Particles[0].x, 0);
}

TEST(ParticlePool, AFullPoolSkipsNewEffectsQuietly) {
    SetArgs({"velka", "-numparticles", "100"});
    P_AllocParticles();
    // No tic runs in this test, so none of the 100 can expire and make room for the effects that
    // follow.
    for (int i = 0; i < 100; i++) ASSERT_NE(P_TakeParticle(20), nullptr);
    EXPECT_EQ(P_TakeParticle(20), nullptr);
    P_SprayBurst(32, 0, 0, 0, 0, 2, 1);
    P_SparkBurst(32, 0, 0, 0, 0, 1);
    const double a[3] = {0, 0, 0}, b[3] = {300, 0, 0};
    P_RailParticles(a, b);
    // The effects must neither crash on the null they get nor recycle particles that are in use:
    // the same 100 stay active and the free list stays empty.
    EXPECT_EQ(CountList(ActiveParticles), 100);
    EXPECT_EQ(InactiveParticles, PARTICLE_NONE);
}

TEST(ParticleEffects, SpraysByKind) {
    SetArgs({"velka"});
    P_AllocParticles();
    // The last argument is the kind. The one before it sets the side hit: below, 0 gives heights
    // of zero or more and 1 gives heights of zero or less.
    P_SprayBurst(10, 0, 0, 0, 0, 2, 3);  // no such kind
    EXPECT_EQ(ActiveParticles, PARTICLE_NONE);
    P_SprayBurst(10, 0, 0, 0, 0, 0, 0);  // blood falls straight
    ASSERT_EQ(CountList(ActiveParticles), 10);
    for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next) {
        const Particle &p = Particles[i];
        EXPECT_EQ(p.ttl, 12);
        EXPECT_EQ(p.fade, 21);
        EXPECT_EQ(p.size, 4);
        EXPECT_EQ(p.velx, 0);
        EXPECT_EQ(p.accz, -2978);
        EXPECT_GE(p.z, 0);  // from a floor hit they go up
    }
    P_FreeAllParticles();
    P_SprayBurst(10, 0, 0, 0, 0, 1, 1);  // sparks fly out, down from a ceiling
    // Counts the sparks with sideways speed and asks for at least one, so a spark that happens to
    // get none does not fail the test.
    int moving = 0;
    for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next) {
        moving += Particles[i].velx != 0 || Particles[i].vely != 0;
        EXPECT_LE(Particles[i].z, 0);
    }
    EXPECT_GT(moving, 0);
}

TEST(ParticleEffects, RailTrailCountsFollowTheLength) {
    SetArgs({"velka"});
    P_AllocParticles();
    const double a[3] = {0, 0, 0}, shortend[3] = {2, 0, 0}, longend[3] = {0, 30, 0};
    P_RailParticles(a, shortend);
    EXPECT_EQ(ActiveParticles, PARTICLE_NONE);
    // A trail that ends where it starts has no direction, and must give no particles instead of
    // working with a zero length.
    P_RailParticles(a, a);
    EXPECT_EQ(ActiveParticles, PARTICLE_NONE);
    P_RailParticles(a, longend);
    int spiral = 0, core = 0;
    for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next) {
        const Particle &p = Particles[i];
        // The lifetime tells the two parts of the trail apart: 35 for the spiral, with a fade of
        // 255 / 35 = 7, and 33 for the core.
        if (p.ttl == 35) {
            spiral++;
            EXPECT_EQ(p.fade, 7);
            // Three units from the trail's axis.
            double dx = p.x / 65536.0, dz = p.z / 65536.0;
            // The trail runs along y, so x and z give the offset from its axis, and 3 * 3 = 9. The
            // tolerance absorbs fixed-point rounding.
            EXPECT_NEAR(dx * dx + dz * dz, 9.0, 0.01);
        } else {
            core++;
            EXPECT_EQ(p.ttl, 33);
            EXPECT_EQ(p.x, 0);
        }
    }
    EXPECT_EQ(spiral, 9);
    EXPECT_EQ(core, 9);
}

TEST(ParticleEffects, RocketTrailsFollowTheSettingAndFountainsDoNot) {
    Z_StartupBytes(8 << 20);
    C_CreateStaticCVars();
    SetArgs({"velka"});
    P_AllocParticles();
    Actor a = {};
    a.radius = 8 * FRACUNIT;
    a.height = 16 * FRACUNIT;
    a.velx = 20 * FRACUNIT;
    LevelTime = 2;
    P_ActorParticles(&a, 1);
    EXPECT_EQ(CountList(ActiveParticles), 7);
    P_FreeAllParticles();
    C_AssignCVar("cl_rockettrails", "0");
    // With the setting at 0 neither of the two low effect bits makes a particle, while the
    // fountain number held from bit 16 up still does.
    P_ActorParticles(&a, 1 | 2);
    EXPECT_EQ(ActiveParticles, PARTICLE_NONE);
    P_ActorParticles(&a, 3 << 16);
    EXPECT_EQ(CountList(ActiveParticles), 1);
    LevelTime = 3;  // fountains play on even tics only
    P_ActorParticles(&a, 3 << 16);
    // No particle is aged here, so the count staying at 1 means the odd tic added nothing.
    EXPECT_EQ(CountList(ActiveParticles), 1);
}

// A fountain's particle starts one unit above the top of its thing.
TEST(ParticleEffects, FountainParticlesStartOneUnitAboveTheTop) {
    Z_StartupBytes(8 << 20);
    C_CreateStaticCVars();
    SetArgs({"velka"});
    P_AllocParticles();
    Actor a = {};
    a.z = 40 * FRACUNIT;
    a.radius = 8 * FRACUNIT;
    a.height = 16 * FRACUNIT;
    LevelTime = 2;
    P_ActorParticles(&a, 1 << 16);
    ASSERT_NE(ActiveParticles, PARTICLE_NONE);
    // 40 for the thing's z, plus 16 for its height, plus 1 makes 57.
    EXPECT_EQ(Particles[ActiveParticles].z, 57 * FRACUNIT);
}

TEST(Snow, MakersReleaseTwoFlakesEvery701RunsUnlessSnowIsOff) {
    for (bool nosnow : {false, true}) {
        SetArgs(nosnow ? std::vector<std::string>{"velka", "-nosnow"} : std::vector<std::string>{"velka"});
        P_AllocParticles();
        Actor maker = {};
        maker.ceilingabove = 128 * FRACUNIT;
        maker.z = -1000 * FRACUNIT;  // the flakes never reach it
        // Starts from a value other than zero, so that the check below can show that the counter
        // is left alone when snow is off.
        maker.snowcount = nosnow ? 5 : 0;
        std::vector<int> releases;
        for (int run = 0; run < 1500; run++) {
            int before = CountList(ActiveParticles);
            P_SnowMaker(&maker);
            if (CountList(ActiveParticles) != before) releases.push_back(run);
        }
        if (nosnow) {
            EXPECT_TRUE(releases.empty());
            EXPECT_EQ(maker.snowcount, 5);
            continue;
        }
        // The first run releases at once and the next releases come 701 runs apart. Three releases
        // of two flakes make the six counted below.
        EXPECT_EQ(releases, (std::vector<int>{0, 701, 1402}));
        EXPECT_EQ(CountList(ActiveParticles), 6);
        for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next) {
            const Particle &p = Particles[i];
            EXPECT_EQ(p.snow, 1);
            EXPECT_EQ(p.owner, &maker);
            EXPECT_EQ(p.size, 6);
            EXPECT_LE(p.z, 128 * FRACUNIT);
            // 0x7f8000 is 127.5 units in fixed point, so a flake starts between 0.5 and 128 units
            // up.
            EXPECT_GE(p.z, 128 * FRACUNIT - 0x7f8000);
        }
    }
}

TEST(Snow, FlakesLiveUntilTheyFallBelowTheirMakerOrItGoes) {
    SetArgs({"velka"});
    P_AllocParticles();
    Actor maker = {};
    maker.ceilingabove = 128 * FRACUNIT;
    // The maker's z is zero here, so both flakes start above it and the first run releases them
    // without any waiting.
    P_SnowMaker(&maker);
    ASSERT_EQ(CountList(ActiveParticles), 2);
    // Flakes never fade: they outlive any lifetime while above the maker.
    for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next) {
        Particles[i].velz = 0;
        Particles[i].accz = 0;
    }
    for (int t = 0; t < 300; t++) P_TickParticles();
    EXPECT_EQ(CountList(ActiveParticles), 2);
    // Below the maker's z a flake ends.
    Particles[ActiveParticles].z = -FRACUNIT;
    // Just the flake at the head of the list was moved down, so the other must survive this tic.
    P_TickParticles();
    EXPECT_EQ(CountList(ActiveParticles), 1);
    // A maker that was removed takes its flakes along at once.
    maker.thinker.function = P_ActorRetired;
    P_TickParticles();
    EXPECT_EQ(ActiveParticles, PARTICLE_NONE);
}

TEST(Snow, ARisingFlakeNeverWrapsAround) {
    SetArgs({"velka", "-numparticles", "100"});
    P_AllocParticles();
    Actor maker = {};
    maker.ceilingabove = 128 * FRACUNIT;
    P_SnowMaker(&maker);
    Particle *p = &Particles[ActiveParticles];
    p->velz = FRACUNIT;
    p->accz = 508;
    // Adding 508 to a speed 10 short of INT_MAX would overflow on the first tic, so the sum has to
    // stop at the limit.
    p->velx = INT_MAX - 10;
    p->accx = 508;
    // The climb passes INT_MAX after roughly 2800 tics. A height that wrapped would turn negative,
    // fall below the maker and end the flake.
    for (int t = 0; t < 20000; t++) P_TickParticles();
    ASSERT_EQ(p->snow, 1);  // still alive, high above
    EXPECT_EQ(p->z, INT_MAX);
    EXPECT_EQ(p->velx, INT_MAX);
    EXPECT_GT(p->velz, 0);
}

TEST(ParticleBursts, ALeavingPlayerLeaves64BloodDrops) {
    SetArgs({"velka"});
    P_AllocParticles();
    Actor body = {};
    body.radius = 16 * FRACUNIT;
    body.height = 56 * FRACUNIT;
    P_LeaveBurst(&body);
    EXPECT_EQ(CountList(ActiveParticles), 64);
    P_SparkBurst(5, 0, 0, 0, 0, 0);  // only kind 1 sparks
    EXPECT_EQ(CountList(ActiveParticles), 64);
    P_SparkBurst(5, 0, 0, 0, 0, 1);
    EXPECT_EQ(CountList(ActiveParticles), 69);
    // The set keeps each distinct lifetime once, so the 64 drops and 5 sparks must share just two
    // values.
    std::set<int> ttls;
    for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next) ttls.insert(Particles[i].ttl);
    EXPECT_EQ(ttls, (std::set<int>{10, 70}));
}

TEST(ParticleEffects, TheRailIsHeardOnTheBodyNearItsStartElseAtTheNearestPoint) {
    SetArgs({"velka"});
    P_AllocParticles();
    Actor body = {};
    ConsolePlayer = 0;
    players[0].body = &body;
    // The trail runs along x from the origin, so its nearest point is the body's x held between 0
    // and endx, with y zero. A body at (100, 50) hears it at (100, 0).
    struct Case {
        Fixed bodyx, bodyy;
        double endx;
        bool onbody;
        Fixed heardx;
    } cases[] = {
        {5 * FRACUNIT, 5 * FRACUNIT, 200, true, 5 * FRACUNIT},
        {100 * FRACUNIT, 50 * FRACUNIT, 200, false, 100 * FRACUNIT},
        {300 * FRACUNIT, 0, 200, false, 200 * FRACUNIT},  // beyond the end: the end
        {100 * FRACUNIT, 0, 2, false, 2 * FRACUNIT},      // a trail too short for particles is still heard
    };
    for (const Case &c : cases) {
        // Clears the previous case's sound, so that S_LastSound cannot return it when this trail
        // plays nothing.
        S_SilenceAll();
        body.x = c.bodyx;
        body.y = c.bodyy;
        const double a[3] = {0, 0, 0}, b[3] = {c.endx, 0, 0};
        P_RailParticles(a, b);
        const SoundChannel *heard = S_LastSound();
        ASSERT_NE(heard, nullptr) << c.bodyx;
        EXPECT_STREQ(heard->name, "weapons/railgf");
        EXPECT_EQ(heard->channel, CHAN_WEAPON);
        EXPECT_EQ(heard->attenuation, ATTN_NORM);
        ASSERT_NE(heard->origin, nullptr) << "a spot that lasts, when not the body";
        EXPECT_EQ(heard->origin == &body, c.onbody) << c.bodyx;
        EXPECT_EQ(heard->origin->x, c.heardx) << c.bodyx;
        EXPECT_EQ(heard->origin->y, c.onbody ? c.bodyy : 0) << c.bodyx;
    }
    S_SilenceAll();
    // Besides setting up the last check, this drops the global pointer to a local actor before
    // that actor goes out of scope.
    players[0].body = nullptr;
    const double a[3] = {0, 0, 0}, b[3] = {200, 0, 0};
    P_RailParticles(a, b);
    EXPECT_EQ(S_LastSound(), nullptr) << "without a console player's body nothing is heard";
}
