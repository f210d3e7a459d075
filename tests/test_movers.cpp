// Moving sectors and lights: the plane step, the neighbour queries, floor, ceiling, door, platform,
// stair, donut, elevator, pillar and waggle movers, the light effects and earthquakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "g_digest.h"
#include "m_random.h"
#include "movement_level.h"
#include "p_ceiling.h"
#include "p_doors.h"
#include "p_floor.h"
#include "p_lights.h"
#include "p_plats.h"
#include "p_quake.h"
#include "p_tick.h"

// Turns map units into fixed point. The product is formed before the cast, in the type of the
// argument, so the value must stay small enough to fit; with 16 fraction bits U(1000) is 65536000.
// Fractions of a unit need FRACUNIT itself, as in FRACUNIT / 8.
#define U(v) ((Fixed)((v)*FRACUNIT))

// A rectangular sector of an extended map.
struct Room {
    // The tests fill this struct both by position, as in {0, 0, 256, 256}, and with designated
    // initialisers. Designators must follow the order of declaration in C++, so moving a field
    // breaks the lists below, and the four corners have to stay first for the short form.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The defaults make a room of 128 units, tall enough for an imp of 56, so a test names only
    // the heights it cares about.
    int floor = 0, ceiling = 128;
    int tag = 0, special = 0, light = 160;
    // FLOOR1 is the common floor texture. Tests that look for a texture transfer give one room
    // CEIL1 instead, because a change between equal textures could not be seen.
    std::string flat = "FLOOR1";
};

// Writes one sector per room in the order of the vector, so rooms[i] is meant to become
// sectors[i], the index that the tests use throughout. Text in extra follows the last sector
// unchanged.
static std::string RoomsMap(const std::vector<Room> &rooms, const std::string &extra = "") {
    std::string src = "map MAP01\nformat extended\n";
    for (size_t i = 0; i < rooms.size(); i++) {
        const Room &r = rooms[i];
        // Holds the two lines of a single sector. snprintf cuts longer text without a word and the
        // map source would then be broken, so more fields or long texture names need a larger
        // buffer.
        char buf[400];
        // The loop runs from (x0, y0) through (x0, y1) and (x1, y1) to (x1, y0), which is
        // clockwise with y pointing up. For a room 0, 0, 64, 256 that is 0 0, 0 256, 64 256, 64 0.
        snprintf(
            buf, sizeof buf,
            "sector r%zu floor %d ceiling %d floorflat %s light %d tag %d special %d walls WALL1 face WALL1\n"
            "  loop %d %d %d %d %d %d %d %d\n",
            i, r.floor, r.ceiling, r.flat.c_str(), r.light, r.tag, r.special, r.x0, r.y0, r.x0, r.y1, r.x1,
            r.y1, r.x1, r.y0);
        src += buf;
    }
    return src + extra;
}

// Rooms side by side, 64 units wide and 256 deep, from x = 0; each room's x0, x1 are set here.
static std::vector<Room> Row(std::vector<Room> rooms) {
    // The right edge of room i is the left edge of room i + 1 over the full depth: room 1 covers x
    // 64 to 128 and room 2 covers 128 to 192. That shared edge is what makes them neighbours.
    // Corners given by the caller are overwritten.
    for (size_t i = 0; i < rooms.size(); i++) {
        rooms[i].x0 = 64 * (int)i;
        rooms[i].x1 = 64 * (int)i + 64;
        rooms[i].y0 = 0;
        rooms[i].y1 = 256;
    }
    return rooms;
}

static void LoadStairRow(std::vector<Room> rooms) { LoadLevel(RoomsMap(Row(std::move(rooms)))); }

// r0 (floor 0, ceiling 128, flat CEIL1, special 9, light 160), r1 in the middle (floor 32, ceiling
// 160, tag 5, special 5, light 240), r2 (floor 64, ceiling 200, light 96), and r3 apart from them
// (floor 16, ceiling 96, tag 6).
static void LoadThreeRooms() {
    // Only these three pass through Row, so r1 has r0 and r2 as its neighbours with floors on both
    // sides of its own 32 and ceilings on both sides of its own 160. A search upwards and one
    // downwards therefore give different answers.
    std::vector<Room> rooms = Row({{.floor = 0, .ceiling = 128, .special = 9, .flat = "CEIL1"},
                                   {.floor = 32, .ceiling = 160, .tag = 5, .special = 5, .light = 240},
                                   {.floor = 64, .ceiling = 200, .light = 96}});
    // Added after Row, which would otherwise replace its corners. The row ends at x = 192 and this
    // room starts at 512, so it shares no edge with the others and serves as the sector without
    // neighbours.
    rooms.push_back({.x0 = 512, .y0 = 0, .x1 = 640, .y1 = 128, .floor = 16, .ceiling = 96, .tag = 6});
    LoadLevel(RoomsMap(rooms));
}

// The first line with front sector a and back sector b.
static Line *LineBetween(int a, int b) {
    // The order of the arguments matters: a line that faces the other way is not found. Callers
    // need the right front sector because trigger models take their texture and special from the
    // front, while manual starts move the back.
    for (int i = 0; i < numlines; i++)
        if (lines[i].frontsector == &sectors[a] && lines[i].backsector == &sectors[b]) return &lines[i];
    return nullptr;
}

static Line *OneSidedLineOf(int s) {
    // Gives a line with nothing behind it, which the tests use to show that a manual start without
    // a back sector is refused.
    for (int i = 0; i < numlines; i++)
        if (lines[i].frontsector == &sectors[s] && !lines[i].backsector) return &lines[i];
    return nullptr;
}

// The thinkers, quakes and level clock of play tics.
static void Tics(int tics = 1) {
    // The clock advances last, so thinkers and quakes of the first tic still see the level time
    // the test has set. With LevelTime = 0 the first call runs tic 0, which is a multiple of 4 and
    // of 8 and so a tic on which crushing and quakes do damage.
    for (int i = 0; i < tics; i++) {
        P_TickThinkers();
        P_RunQuakes();
        LevelTime++;
    }
}

// Tics until both slots of the sector are empty, -1 past the limit.
static int RunUntilIdle(const Sector *s, int limit = 5000) {
    // Looks before it runs a tic, so an idle sector gives 0 and the result is the exact number of
    // tics the mover needed. A mover that is still there at the limit costs limit + 1 tics before
    // -1 comes back. Movers that wait or stand in stasis keep their slot and count as busy.
    for (int n = 0; n <= limit; n++) {
        if (!s->floordata && !s->ceilingdata) return n;
        Tics();
    }
    return -1;
}

static int Flat(const char *name) { return R_FlatNumForName(name); }

//
// The plane step.
//
TEST(StepPlane, EveryDirectionOutcomeAndCrush) {
    LoadLevel(RoomsMap({{0, 0, 256, 256}}));
    Sector *s = &sectors[0];
    Actor *imp = Spawn(MT_TROOP, 128, 128);  // 56 tall: blocked in a room of 40
    const int full = ActorDefs[MT_TROOP].spawnhealth;
    // From floor 0 and ceiling 128 (40 when blocked) at 8 units per tic. The height the plane has
    // after the step and the number of sector change tests, with crush -1 or 10 and with crush 1.
    struct Case {
        // Two tests in a row of the table mean that the step was taken, the imp did not fit and
        // the step was undone, with a second test at the old height. "floor down blocked" shows
        // it: from 0 to -8 the room grows from 40 to 48, still under 56, so the floor returns to
        // 0.
        const char *name;
        int which, direction;
        bool blocked;
        // Arrival is reported even when the last step was undone: "ceiling up arrives blocked"
        // goes from 40 to 44, does not fit, ends at 40 and still gives PLANE_ARRIVED. The columns
        // for crush 1 differ where a step is kept with the imp in the way, as for "floor up
        // blocked", which stays at 8 after one test.
        int dest, result, height, tests, heightcrush1, testscrush1;
    } cases[] = {
        {"floor down", 0, -1, false, -100, PLANE_OK, -8, 1, -8, 1},
        {"floor down arrives", 0, -1, false, -4, PLANE_ARRIVED, -4, 1, -4, 1},
        {"floor down blocked", 0, -1, true, -100, PLANE_CRUSHED, 0, 2, 0, 2},
        {"floor down arrives blocked", 0, -1, true, -4, PLANE_ARRIVED, 0, 2, 0, 2},
        {"floor up", 0, 1, false, 100, PLANE_OK, 8, 1, 8, 1},
        {"floor up arrives", 0, 1, false, 4, PLANE_ARRIVED, 4, 1, 4, 1},
        {"floor up blocked", 0, 1, true, 30, PLANE_CRUSHED, 0, 2, 8, 1},
        {"floor up arrives blocked", 0, 1, true, 4, PLANE_ARRIVED, 0, 2, 0, 2},
        {"ceiling down", 1, -1, false, 0, PLANE_OK, 120, 1, 120, 1},
        {"ceiling down arrives", 1, -1, false, 124, PLANE_ARRIVED, 124, 1, 124, 1},
        {"ceiling down blocked", 1, -1, true, 0, PLANE_CRUSHED, 40, 2, 32, 1},
        {"ceiling down arrives blocked", 1, -1, true, 36, PLANE_ARRIVED, 40, 2, 40, 2},
        {"ceiling up", 1, 1, false, 200, PLANE_OK, 136, 1, 136, 1},
        {"ceiling up arrives", 1, 1, false, 132, PLANE_ARRIVED, 132, 1, 132, 1},
        {"ceiling up blocked", 1, 1, true, 200, PLANE_OK, 48, 1, 48, 1},
        {"ceiling up arrives blocked", 1, 1, true, 44, PLANE_ARRIVED, 40, 2, 40, 2},
    };
    LevelTime = 0;  // crush damage lands on tics that are multiples of 4
    for (const Case &c : cases) {
        for (int crush : {-1, 1, 10}) {
            s->floorheight = 0;
            s->ceilingheight = U(c.blocked ? 40 : 128);
            // The heights were written directly, so the sector change test has to bring the imp in
            // line with them before the step is measured. Crush -1 does no damage here, and the
            // health is refilled afterwards so that every case starts from full.
            P_SectorHeightChanged(s, -1);
            imp->health = full;
            // After the sector come the speed, the destination, the crush damage, the plane (0
            // floor, 1 ceiling) and the direction (1 up, -1 down).
            int result = P_StepPlane(s, U(8), U(c.dest), crush, c.which, c.direction);
            Fixed height = c.which ? s->ceilingheight : s->floorheight;
            int tests = crush == 1 ? c.testscrush1 : c.tests;
            std::string what = std::string(c.name) + ", crush " + std::to_string(crush);
            EXPECT_EQ(result, c.result) << what;
            EXPECT_EQ(height, U(crush == 1 ? c.heightcrush1 : c.height)) << what;
            // Crush damage is dealt once per sector change test, so an undone step hurts twice.
            // Crush 10 with two tests costs 20 health, crush 1 with one test costs 1. Crush -1
            // costs nothing, and neither does a room where the imp fits.
            int damage = c.blocked && crush > 0 ? tests * crush : 0;
            EXPECT_EQ(imp->health, full - damage) << what << ": one hit per sector change test";
        }
    }
    EXPECT_EQ(P_StepPlane(s, U(8), U(100), -1, 0, 0), PLANE_OK) << "no direction, no move";
    EXPECT_EQ(s->floorheight, 0);
}

TEST(StepPlane, LimitsAndExtremeHeights) {
    LoadLevel(RoomsMap({{0, 0, 256, 256}}));
    Sector *s = &sectors[0];
    // The destination of 1000 lies beyond the ceiling at 128, and one step of 200 would pass it
    // too. The opposite plane is the nearer limit, and reaching it counts as arrival.
    EXPECT_EQ(P_StepPlane(s, U(200), U(1000), -1, 0, 1), PLANE_ARRIVED);
    EXPECT_EQ(s->floorheight, U(128)) << "a floor stops at the ceiling";
    // Puts the floor back down so that the ceiling has 128 units to fall in the next step.
    s->floorheight = 0;
    EXPECT_EQ(P_StepPlane(s, U(500), U(-1000), -1, 1, -1), PLANE_ARRIVED);
    EXPECT_EQ(s->ceilingheight, 0) << "a ceiling stops at the floor";
    // The heights are raw fixed-point values here, not units. Ten above INT_MIN, a step of 100
    // units would leave the range of 32 bits, so the step has to be limited to the destination
    // without first forming the overflowing difference.
    s->floorheight = INT_MIN + 10;
    EXPECT_EQ(P_StepPlane(s, U(100), INT_MIN, -1, 0, -1), PLANE_ARRIVED);
    EXPECT_EQ(s->floorheight, INT_MIN);
    // The same at the upper end. The floor still stands at INT_MIN, so the distance between the
    // two planes does not fit in 32 bits either.
    s->ceilingheight = INT_MAX - 10;
    EXPECT_EQ(P_StepPlane(s, U(100), INT_MAX, -1, 1, 1), PLANE_ARRIVED);
    EXPECT_EQ(s->ceilingheight, INT_MAX);
}

//
// Neighbour queries.
//
TEST(Neighbours, QueriesAndTheirFallbacks) {
    LoadThreeRooms();
    const Sector *mid = &sectors[1], *alone = &sectors[3];
    // Texture heights are compared in the form TextureHeight holds them. RoomsMap gives all its
    // walls and faces WALL1, so the shortest texture around r1 is simply this one.
    const Fixed wall = TextureHeight[R_FindTexture("WALL1")];
    EXPECT_EQ(P_FindLowestFloor(mid), 0);
    EXPECT_EQ(P_FindHighestFloor(mid), U(64));
    // Next means the nearest neighbour strictly beyond the given height, and that height need not
    // be the sector's own. The neighbours stand at 0 and 64: above 32 comes 64, above -10 comes 0
    // and not 64, and a neighbour at exactly 64 does not count as above 64.
    EXPECT_EQ(P_FindNextHigherFloor(mid, U(32)), U(64));
    EXPECT_EQ(P_FindNextHigherFloor(mid, U(-10)), 0);
    EXPECT_EQ(P_FindNextHigherFloor(mid, U(64)), U(64)) << "none above: the height itself";
    EXPECT_EQ(P_FindNextLowerFloor(mid, U(32)), 0);
    EXPECT_EQ(P_FindNextLowerFloor(mid, 0), 0);
    EXPECT_EQ(P_FindLowestCeiling(mid), U(128));
    EXPECT_EQ(P_FindHighestCeiling(mid), U(200));
    EXPECT_EQ(P_FindNextHigherCeiling(mid, U(160)), U(200));
    EXPECT_EQ(P_FindNextLowerCeiling(mid, U(160)), U(128));
    EXPECT_EQ(P_FindNextLowerCeiling(mid, U(128)), U(128));
    EXPECT_EQ(P_FindShortestLowerTexture(mid), wall);
    EXPECT_EQ(P_FindShortestUpperTexture(mid), wall);
    // A model is a neighbour whose plane is at exactly the given height. The floor of 64 belongs
    // to r2, and for 50 there is nothing near enough to be taken instead, so the answer is null.
    EXPECT_EQ(P_FindFloorModel(mid, U(64)), &sectors[2]);
    EXPECT_EQ(P_FindFloorModel(mid, U(50)), nullptr);
    EXPECT_EQ(P_FindCeilingModel(mid, U(128)), &sectors[0]);
    // The second argument is an upper limit for the answer. The neighbours have 160 and 96, so 240
    // gives 96, while 50 is darker than both and comes back unchanged.
    EXPECT_EQ(P_FindDimmestNeighbour(mid, 240), 96);
    EXPECT_EQ(P_FindDimmestNeighbour(mid, 50), 50);
    EXPECT_EQ(P_FindBrightestNeighbour(mid), 160);
    // A sector without neighbours answers with its own heights, never the integer limits.
    EXPECT_EQ(P_FindLowestFloor(alone), U(16));
    EXPECT_EQ(P_FindHighestFloor(alone), U(16));
    EXPECT_EQ(P_FindLowestCeiling(alone), U(96));
    EXPECT_EQ(P_FindHighestCeiling(alone), U(96));
    EXPECT_EQ(P_FindShortestLowerTexture(alone), 0);
    EXPECT_EQ(P_FindShortestUpperTexture(alone), 0);
    EXPECT_EQ(P_FindDimmestNeighbour(alone, 77), 77);
    EXPECT_EQ(P_FindBrightestNeighbour(alone), 0);
}

TEST(Neighbours, MoversOfALoneSectorStayAtItsHeights) {
    LoadThreeRooms();
    Sector *alone = &sectors[3];
    for (int kind : {0, 2, 5, 7, 12, 13, 18, 19}) {
        // The arguments after the kind are line, tag, speed, height, crush and change. A null line
        // with a tag moves the tagged sectors.
        ASSERT_TRUE(P_StartFloorMove(kind, nullptr, 6, U(8), 0, -1, 0)) << kind;
        // Twenty tics are ample for the longest way here, 80 units at 8 per tic. A destination at
        // the integer limits would take about 4096 tics, which the default limit of 5000 would
        // still let pass, so the small limit matters.
        EXPECT_GE(RunUntilIdle(alone, 20), 0) << kind;
        // Kinds 7, 12 and 18 go to (8 below) the lowest ceiling, which is the own ceiling here.
        Fixed expect = kind == 7 ? U(88) : kind == 12 || kind == 18 ? U(96) : U(16);
        EXPECT_EQ(alone->floorheight, expect) << "floor kind " << kind;
        // The next kind has to start from 16 again, since kinds 7, 12 and 18 leave the floor near
        // or at the ceiling.
        alone->floorheight = U(16);
    }
    for (int kind : {3, 10, 12, 13, 14, 18, 19}) {
        ASSERT_TRUE(P_StartCeilingMove(kind, nullptr, 6, U(8), U(8), U(8), 0, -1, 0, 0)) << kind;
        EXPECT_GE(RunUntilIdle(alone, 20), 0) << kind;
        Fixed expect = kind == 3 ? U(16) : U(96);  // to the highest floor, its own
        EXPECT_EQ(alone->ceilingheight, expect) << "ceiling kind " << kind;
        alone->ceilingheight = U(96);
    }
}

//
// Floor movers.
//
TEST(Floors, EveryKindReachesItsDestination) {
    // Height of WALL1 in units, needed for kind 19, which goes down by the shortest lower texture:
    // 32 - 128 = -96.
    const Fixed wall = 128;
    struct Case {
        int kind, height;  // height argument in units
        int dest;          // expected final floor of r1 (floor 32, ceiling 160)
        // A step that lands exactly on its destination does not end the mover; it arrives on the
        // next tic. Kinds 9 and 10 cover their 16 units in one step and arrive in the second tic,
        // whereas steps of 8 would need three tics. The kinds listed with 1 arrive during their
        // first tic.
        int tics;          // tics until the mover ends, -1 when not checked
    } cases[] = {
        {0, 0, 0, -1},      {1, 0, 0, -1},    {2, 16, 80, 1},   {3, 16, 16, -1},        {4, 16, 48, -1},
        {5, 0, 64, -1},     {6, 0, 64, -1},   {7, 0, 120, -1},  {9, 16, 16, 2},         {10, 16, 48, 2},
        {11, 16, 16, -1},   {12, 0, 128, -1}, {13, 0, 160, -1}, {14, 0, 0, -1},         {15, 16, 48, -1},
        {16, 0, 0, 1},      {17, 0, 160, -1}, {18, 0, 128, 1},  {19, 0, 32 - wall, -1}, {20, 0, 160, 1},
        {11, 100, 100, -1},
    };
    for (const Case &c : cases) {
        LoadThreeRooms();
        Sector *s = &sectors[1];
        ASSERT_TRUE(P_StartFloorMove(c.kind, nullptr, 5, U(8), U(c.height), 10, 0)) << c.kind;
        // The slot is read as a FloorMover because P_StartFloorMove has just filled it. The fields
        // are checked before the run, since the mover is gone from the slot once it arrives.
        FloorMover *m = (FloorMover *)s->floordata;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->crush, c.kind == 7 ? 10 : -1) << "only kind 7 crushes";
        int tics = RunUntilIdle(s);
        ASSERT_GE(tics, 0) << c.kind;
        EXPECT_EQ(s->floorheight, U(c.dest)) << "kind " << c.kind;
        if (c.tics >= 0) {
            EXPECT_EQ(tics, c.tics) << "kind " << c.kind;
        }
    }
    LoadThreeRooms();
    EXPECT_FALSE(P_StartFloorMove(8, nullptr, 5, U(8), U(8), -1, 0)) << "kind 8 sets nothing up";
    EXPECT_FALSE(P_StartFloorMove(99, nullptr, 5, U(8), U(8), -1, 0));
    EXPECT_EQ(sectors[1].floordata, nullptr);
}

TEST(Floors, OneTicKindsWithNoHeightStillEnd) {
    LoadThreeRooms();
    for (int kind : {9, 10}) {
        // With a height of 0 the mover already stands at its destination. It must still be created
        // and then arrive in its first tic; a step size taken from the height would be 0 and could
        // not carry it anywhere.
        ASSERT_TRUE(P_StartFloorMove(kind, nullptr, 5, U(8), 0, -1, 0));
        EXPECT_EQ(RunUntilIdle(&sectors[1], 10), 1) << kind;
        EXPECT_EQ(sectors[1].floorheight, U(32));
    }
    // Kind 4 lowers a ceiling by its height in one tic. Lowering by -16 means 160 - (-16) = 176,
    // so the direction has to follow the destination and not the kind.
    ASSERT_TRUE(P_StartCeilingMove(4, nullptr, 5, U(8), U(8), U(8), U(-16), -1, 0, 0));
    EXPECT_EQ(RunUntilIdle(&sectors[1], 10), 1);
    EXPECT_EQ(sectors[1].ceilingheight, U(176)) << "a negative height goes the other way at once";
}

TEST(Floors, ABusySlotIsSkippedAndAManualMoveTakesTheBackSector) {
    LoadThreeRooms();
    Line *line = LineBetween(0, 1);
    ASSERT_NE(line, nullptr);
    // Tag 0 makes the start manual: the sector behind the line moves, here r1 from 32 down by 16.
    // The two refusals further down lack a line and a back side, so there is no sector for them to
    // move.
    EXPECT_TRUE(P_StartFloorMove(3, line, 0, U(8), U(16), -1, 0));
    void *first = sectors[1].floordata;
    EXPECT_FALSE(P_StartFloorMove(4, line, 0, U(8), U(16), -1, 0)) << "the floor slot is taken";
    EXPECT_EQ(sectors[1].floordata, first);
    EXPECT_FALSE(P_StartFloorMove(3, nullptr, 0, U(8), U(16), -1, 0)) << "manual without a line";
    EXPECT_FALSE(P_StartFloorMove(3, OneSidedLineOf(0), 0, U(8), U(16), -1, 0))
        << "manual without a back side";
    RunUntilIdle(&sectors[1]);
    EXPECT_EQ(sectors[1].floorheight, U(16));
}

TEST(Floors, KindsThatTakeTextureAndSpecial) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    Line *line = LineBetween(0, 1);  // front r0: CEIL1, special 9
    ASSERT_TRUE(P_StartFloorMove(14, nullptr, 5, U(8), 0, -1, 0));
    // Two tics at 8 units bring the floor from 32 to 16, halfway to the lowest floor at 0, so the
    // mover is certainly still under way when the texture is looked at.
    Tics(2);
    EXPECT_EQ(s->floorpic, Flat("FLOOR1")) << "kind 14 changes at arrival";
    RunUntilIdle(s);
    EXPECT_EQ(s->floorpic, Flat("CEIL1")) << "the model at the lowest floor is r0";
    EXPECT_EQ(s->special, 9);

    LoadThreeRooms();
    // Loading builds the level anew, so pointers to the sector and the line are fetched again.
    s = &sectors[1];
    line = LineBetween(0, 1);
    ASSERT_TRUE(P_StartFloorMove(15, line, 5, U(8), U(16), -1, 0));
    EXPECT_EQ(s->floorpic, Flat("CEIL1")) << "kind 15 takes the front sector's floor at once";
    EXPECT_EQ(s->special, 9);
}

TEST(Floors, TheChangeArgument) {
    struct Case {
        // Values 1 to 3 choose what is copied, and adding 4 takes the model by height instead of
        // from the line, so 6 is 4 + 2. With kind 3 the destination is 32 - 16 = 16. r3 does have
        // a floor at 16, but it does not touch r1 and so cannot be its numeric model.
        int kind, change;
        bool withline;
        const char *flat;
        int special;
    } cases[] = {
        {3, 1, true, "CEIL1", 0},    // trigger model: texture, special cleared
        {3, 2, true, "CEIL1", 9},    // texture and special
        {3, 3, true, "CEIL1", 5},    // texture only
        {3, 2, false, "FLOOR1", 5},  // no line, no trigger model
        {1, 6, true, "CEIL1", 9},    // numeric: the neighbour at the destination (r0 at 0)
        {3, 6, true, "FLOOR1", 5},   // numeric: nothing at 16
    };
    for (const Case &c : cases) {
        LoadThreeRooms();
        Sector *s = &sectors[1];
        ASSERT_TRUE(
            P_StartFloorMove(c.kind, c.withline ? LineBetween(0, 1) : nullptr, 5, U(8), U(16), -1, c.change));
        // One tic takes the floor from 32 to 24, short of both destinations in the table, 0 and
        // 16.
        Tics(1);
        EXPECT_EQ(s->floorpic, Flat("FLOOR1")) << "nothing changes before arrival";
        RunUntilIdle(s);
        EXPECT_EQ(s->floorpic, Flat(c.flat)) << c.kind << " " << c.change;
        EXPECT_EQ(s->special, c.special) << c.kind << " " << c.change;
    }
}

TEST(Floors, StopCrushingFloorsTouchesOnlyCrushingFloorMovers) {
    // A waggle in sector 7 holds the sector index where a floor mover holds its kind (7, crushing).
    std::vector<Room> rooms(8);
    // Only room 7 gets the tag, so the one sector found has index 7, the same number as the
    // crushing floor kind.
    rooms[7].tag = 5;
    LoadStairRow(rooms);
    ASSERT_TRUE(P_StartFloorWaggle(5, 16, 32, 0, 0));
    void *waggle = sectors[7].floordata;
    // The answer is 1 although the waggle stays in its slot, so the result does not tell whether a
    // mover was ended. The two checks that follow look at the slot and the thinker for that.
    EXPECT_EQ(P_StopCrushingFloors(5), 1);
    EXPECT_EQ(sectors[7].floordata, waggle) << "a waggle in the floor slot is no crushing floor";
    EXPECT_EQ(((Thinker *)waggle)->function, P_WobbleThinker);
    LoadThreeRooms();
    // One unit per tic keeps both movers far from their destinations, 120 for r1 and 88 for r3,
    // during the six tics run here. Tag 6 is r3, the control that must go on while tag 5 stops.
    ASSERT_TRUE(P_StartFloorMove(7, nullptr, 5, U(1), 0, 10, 0));
    ASSERT_TRUE(P_StartFloorMove(7, nullptr, 6, U(1), 0, 10, 0));
    Tics(3);
    EXPECT_EQ(P_StopCrushingFloors(5), 1);
    EXPECT_EQ(sectors[1].floordata, nullptr);
    Fixed stopped = sectors[1].floorheight;
    Tics(3);
    EXPECT_EQ(sectors[1].floorheight, stopped);
    EXPECT_NE(sectors[3].floordata, nullptr) << "another tag goes on";
}

TEST(Floors, TransferByTriggerAndNumericModel) {
    LoadThreeRooms();
    // The arguments are the line, whether the model is numeric, and the tag. The change happens at
    // once, without a mover: r1 takes r0's texture and special as soon as the call returns.
    EXPECT_TRUE(P_TransferFloor(LineBetween(0, 1), false, 5));
    EXPECT_EQ(sectors[1].floorpic, Flat("CEIL1"));
    EXPECT_EQ(sectors[1].special, 9);
    LoadThreeRooms();
    EXPECT_FALSE(P_TransferFloor(nullptr, false, 5)) << "no line, no trigger model";
    EXPECT_FALSE(P_TransferFloor(nullptr, true, 5)) << "no neighbour at its own floor height";
    // A numeric transfer looks for a neighbour at the sector's own floor height. At 32 there is
    // none between 0 and 64; raised to 64, r1 matches r2 and takes its special of 0 in place of 5.
    sectors[1].floorheight = U(64);
    EXPECT_TRUE(P_TransferFloor(nullptr, true, 5));
    EXPECT_EQ(sectors[1].floorpic, Flat("FLOOR1"));
    EXPECT_EQ(sectors[1].special, 0) << "r2's special";
}

//
// Stairs.
//
TEST(Stairs, SameTextureStepsCrushAtFourUnitsPerTic) {
    for (int speed : {4, 8}) {
        LoadStairRow({{.ceiling = 256, .tag = 6}, {.ceiling = 256}, {.ceiling = 256}, {.ceiling = 256}});
        // The arguments are tag, direction (0 up, 1 down), line, step height, speed, pause, reset
        // delay, whether textures are ignored, and kind. Only the first room has the tag; the walk
        // finds the others through their shared edges.
        ASSERT_TRUE(P_StartStairs(6, 0, nullptr, U(16), U(speed), 0, 0, false, 0));
        for (int i = 0; i < 4; i++) {
            FloorMover *m = (FloorMover *)sectors[i].floordata;
            ASSERT_NE(m, nullptr) << i;
            EXPECT_EQ(m->kind, FLOOR_STAIRBUILD);
            EXPECT_EQ(m->crush, speed == 4 ? 10 : -1) << "stairs crush 10 at exactly 4 units per tic";
            // Each step adds 16 to the one before it: 16, 32, 48 and 64 for the four rooms, which
            // all start at floor 0.
            EXPECT_EQ(m->destination, U(16 * (i + 1)));
            EXPECT_EQ(sectors[i].stairlock, -2);
            // The steps are chained by sector index in both directions, with -1 at either end.
            // These links are what lets the last step to finish release the lock of the whole
            // stair, so they must agree with the order of the walk.
            EXPECT_EQ(sectors[i].stairnext, i < 3 ? i + 1 : -1);
            EXPECT_EQ(sectors[i].stairprev, i - 1);
        }
        EXPECT_FALSE(P_StartStairs(6, 0, nullptr, U(16), U(speed), 0, 0, false, 0))
            << "locked while building";
        // Every step has to finish before the locks are looked at. The four arrive at different
        // times, as their ways differ and their speed is the same.
        for (int i = 0; i < 4; i++) RunUntilIdle(&sectors[i]);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(sectors[i].floorheight, U(16 * (i + 1)));
            EXPECT_EQ(sectors[i].stairlock, 0) << "every step done: the stair is free again";
        }
        EXPECT_TRUE(P_StartStairs(6, 0, nullptr, U(16), U(speed), 0, 0, false, 0)) << "built again";
    }
}

TEST(Stairs, AnotherTextureEndsTheStairUnlessTexturesAreIgnored) {
    for (bool ignore : {false, true}) {
        LoadStairRow({{.ceiling = 256, .tag = 6},
                      {.ceiling = 256},
                      {.ceiling = 256, .flat = "CEIL1"},
                      {.ceiling = 256}});
        ASSERT_TRUE(P_StartStairs(6, 1, nullptr, U(8), U(8), 0, 0, ignore, 0));
        // Without ignoring textures r3 has no mover and this returns at once. Waiting for r0 then
        // takes two tics, one step of 8 and the arrival, and in those two tics r1 has gone its 16
        // units down as well.
        RunUntilIdle(&sectors[3]);
        RunUntilIdle(&sectors[0]);
        EXPECT_EQ(sectors[1].floorheight, U(-16)) << "direction 1 builds downwards";
        EXPECT_EQ(sectors[2].floorheight, ignore ? U(-24) : 0);
        EXPECT_EQ(sectors[3].floorheight, ignore ? U(-32) : 0);
    }
}

TEST(Stairs, PauseAndReset) {
    LoadStairRow({{.ceiling = 256, .tag = 6}, {.ceiling = 256}});
    // Steps of 8 at 4 units per tic: runs of 2 tics (tics per step) with pauses of 3 tics.
    ASSERT_TRUE(P_StartStairs(6, 0, nullptr, U(8), U(4), 3, 40, false, 0));
    std::vector<int> heights;
    // The second step is watched because it rises 16 in all and so contains a pause: 4, 8, three
    // more tics at 8, then 12 and 16. The first step is at its full height of 8 after a single
    // run.
    for (int i = 0; i < 12; i++) {
        Tics();
        heights.push_back(sectors[1].floorheight >> FRACBITS);
    }
    EXPECT_EQ(heights, (std::vector<int>{4, 8, 8, 8, 8, 12, 16, 16, 16, 16, 16, 16}));
    EXPECT_EQ(((FloorMover *)sectors[1].floordata)->kind, FLOOR_STAIRWAIT) << "waits for its reset";
    // 12 tics have passed, and 28 more make the 40 given as the reset delay. The delay counts from
    // the start of the stair and not from the arrival of a step.
    Tics(28);
    EXPECT_EQ(((FloorMover *)sectors[1].floordata)->kind, FLOOR_STAIRRESET) << "40 tics after the start";
    EXPECT_GE(RunUntilIdle(&sectors[1], 100), 0);
    EXPECT_EQ(sectors[0].floorheight, 0) << "back at the start height";
    EXPECT_EQ(sectors[1].floorheight, 0);
}

TEST(Stairs, AlternatingTypesAndSynchronisedSpeeds) {
    LoadStairRow({{.ceiling = 256, .tag = 6, .special = 26},
                  {.ceiling = 256, .special = 27},
                  {.ceiling = 256, .special = 26},
                  {.ceiling = 256, .special = 27}});
    // Kind 2 walks the alternating types and scales the speed with the way. The ways 16, 32, 48
    // and 64 at speeds 2, 4, 6 and 8 all take 8 steps, and the tic of arrival makes 9.
    ASSERT_TRUE(P_StartStairs(6, 0, nullptr, U(16), U(2), 0, 0, false, 2));
    for (int i = 0; i < 4; i++) {
        FloorMover *m = (FloorMover *)sectors[i].floordata;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->speed, U(2 * (i + 1))) << "kind 2: the speed grows with the way";
        EXPECT_EQ(m->crush, -1);
    }
    std::vector<int> arrival(4, -1);
    // Records the first tic after which a slot is empty. An entry still at -1 at the end means the
    // step did not arrive within 99 tics, which the comparison would show.
    for (int t = 1; t < 100; t++) {
        Tics();
        for (int i = 0; i < 4; i++)
            if (arrival[(size_t)i] < 0 && !sectors[i].floordata) arrival[(size_t)i] = t;
    }
    EXPECT_EQ(arrival, (std::vector<int>{9, 9, 9, 9})) << "all steps arrive together";
    for (int i = 0; i < 4; i++) EXPECT_EQ(sectors[i].floorheight, U(16 * (i + 1)));
    LoadStairRow({{.ceiling = 256, .tag = 6, .special = 26}, {.ceiling = 256, .special = 27}});
    EXPECT_TRUE(P_StartStairs(6, 0, nullptr, 0, U(2), 0, 0, false, 2)) << "a step of 0 divides nothing";
    EXPECT_FALSE(P_StartStairs(7, 0, nullptr, U(8), 0, 0, 0, false, 2));
    LoadStairRow({{.ceiling = 256, .tag = 6}});
    EXPECT_FALSE(P_StartStairs(6, 0, nullptr, U(8), 0, 0, 0, false, 0)) << "speed 0 starts nothing";
}

TEST(Stairs, ACycleOfAlternatingTypesEnds) {
    // Four rooms around a corner: 0 - 1 - 2 - 3 - 0, types 26, 27, 26, 27.
    LoadLevel(RoomsMap({{.x0 = 0, .y0 = 0, .x1 = 64, .y1 = 64, .ceiling = 256, .tag = 6, .special = 26},
                        {.x0 = 64, .y0 = 0, .x1 = 128, .y1 = 64, .ceiling = 256, .special = 27},
                        {.x0 = 64, .y0 = 64, .x1 = 128, .y1 = 128, .ceiling = 256, .special = 26},
                        {.x0 = 0, .y0 = 64, .x1 = 64, .y1 = 128, .ceiling = 256, .special = 27}}));
    // Both kinds follow the alternating types. r1 and r3 are both type 27 and both touch r0, so
    // the walk may leave either way round; after four rooms it meets r0 again, which already
    // belongs to the stair. The second round can start only because the first one gave up its
    // locks.
    for (int kind : {1, 2}) {
        ASSERT_TRUE(P_StartStairs(6, 0, nullptr, U(8), U(8), 0, 0, false, kind));
        int steps = 0;
        // The comparison gives 0 or 1, so this counts the rooms that received a mover.
        for (int i = 0; i < 4; i++) steps += sectors[i].floordata != nullptr;
        EXPECT_EQ(steps, 4) << "each room once, then the walk stops where it began";
        for (int i = 0; i < 4; i++) RunUntilIdle(&sectors[i]);
        for (int i = 0; i < 4; i++) EXPECT_EQ(sectors[i].stairlock, 0);
    }
}

TEST(Stairs, LockReleaseWalksAreBounded) {
    LoadStairRow({{.ceiling = 256, .tag = 6}, {.ceiling = 256}});
    ASSERT_TRUE(P_StartStairs(6, 0, nullptr, U(8), U(8), 0, 0, false, 0));
    // Links that form a loop (as stale links of earlier stairs can) must not hang the release.
    sectors[0].stairprev = 1;
    sectors[1].stairnext = 0;
    RunUntilIdle(&sectors[0]);
    RunUntilIdle(&sectors[1]);
    EXPECT_EQ(sectors[0].stairlock, 0);
    EXPECT_EQ(sectors[1].stairlock, 0);
}

//
// The donut.
//
TEST(Donut, PillarSinksAndRingRises) {
    // r0 the ring (defined first, so it is the front of all its lines), r1 the pillar, r2 outside.
    std::string src =
        "map MAP01\nformat extended\n"
        "sector ring floor 0 ceiling 128 walls WALL1 face WALL1\n"
        "  loop 64 64 64 192 192 192 192 64\n  hole 96 96 96 160 160 160 160 96\n"
        "sector pillar floor 32 ceiling 128 tag 8 walls WALL1 face WALL1\n"
        "  loop 96 96 96 160 160 160 160 96\n"
        "sector outer floor 16 ceiling 128 floorflat CEIL1 special 7 walls WALL1 face WALL1\n"
        "  loop 0 0 0 256 256 256 256 0\n  hole 64 64 64 192 192 192 192 64\n";
    LoadLevel(src);
    // A special that is not 0 and differs from the outer room's 7 shows that the ring's special is
    // cleared, neither kept nor copied from the outer sector.
    sectors[0].special = 3;
    // The outer floor at 16 is the goal of both movers: the ring comes up from 0 and the pillar
    // down from 32. The tag belongs to the pillar; the ring and the outer sector are found through
    // the two-sided lines.
    ASSERT_TRUE(P_StartDonut(8, U(2), U(1)));
    FloorMover *ring = (FloorMover *)sectors[0].floordata;
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->kind, FLOOR_DONUTRING);
    ASSERT_NE(sectors[1].floordata, nullptr);
    RunUntilIdle(&sectors[0]);
    RunUntilIdle(&sectors[1]);
    EXPECT_EQ(sectors[0].floorheight, U(16));
    EXPECT_EQ(sectors[1].floorheight, U(16));
    EXPECT_EQ(sectors[0].floorpic, Flat("CEIL1")) << "the ring takes the outer floor";
    EXPECT_EQ(sectors[0].special, 0);
    EXPECT_FALSE(P_StartDonut(0, U(2), U(1))) << "no tag, no line: nothing";
}

TEST(Donut, OneSidedLinesStartNothing) {
    // A tagged room with one-sided walls only, and a pillar in a ring whose other lines are walls.
    std::string src =
        "map MAP01\nformat extended\n"
        "sector alone floor 0 ceiling 128 tag 8 walls WALL1\n  loop 512 0 512 64 576 64 576 0\n"
        "sector ring floor 0 ceiling 128 walls WALL1 face WALL1\n"
        "  loop 0 0 0 256 256 256 256 0\n  hole 96 96 96 160 160 160 160 96\n"
        "sector pillar floor 32 ceiling 128 tag 9 walls WALL1 face WALL1\n"
        "  loop 96 96 96 160 160 160 160 96\n";
    LoadLevel(src);
    // Success here means that the tag matched a sector, not that something moves. Sector 0 has no
    // line with a back side, so there is no ring to find and its slot stays empty.
    EXPECT_TRUE(P_StartDonut(8, U(2), U(1))) << "the tagged sector was found";
    EXPECT_EQ(sectors[0].floordata, nullptr);
    // The pillar finds its ring, but the ring's outer edge is solid wall. Without a sector beyond
    // it there is no floor height to aim for, so neither of the two may be started.
    EXPECT_TRUE(P_StartDonut(9, U(2), U(1)));
    EXPECT_EQ(sectors[1].floordata, nullptr) << "no two-sided line beyond the ring";
    EXPECT_EQ(sectors[2].floordata, nullptr);
}

//
// Elevators and pillars.
//
TEST(Elevators, FloorAndCeilingMoveTogether) {
    struct Case {
        // r1 keeps its 128 units between floor and ceiling in each case, so the ceiling is always
        // the floor plus 128. Kinds 0 and 1 go to the next floor up and down, 2 to the floor of
        // the line's front sector (r0 at 0), 3 and 4 up and down by the height.
        int kind, height, floor, ceiling;
        bool withline;
    } cases[] = {
        {0, 0, 64, 192, false},  {1, 0, 0, 128, false},  {2, 0, 0, 128, true},
        {3, 24, 56, 184, false}, {4, 24, 8, 136, false},
    };
    for (const Case &c : cases) {
        LoadThreeRooms();
        Sector *s = &sectors[1];
        ASSERT_TRUE(P_StartElevator(c.withline ? LineBetween(0, 1) : nullptr, c.kind, U(4), U(c.height), 5));
        // One mover sits in both slots, so nothing else can start on either plane while it runs.
        // RunUntilIdle waits until both are empty.
        EXPECT_EQ(s->floordata, s->ceilingdata) << "both slots";
        EXPECT_GE(RunUntilIdle(s), 0);
        EXPECT_EQ(s->floorheight, U(c.floor)) << c.kind;
        EXPECT_EQ(s->ceilingheight, U(c.ceiling)) << c.kind;
    }
    LoadThreeRooms();
    EXPECT_FALSE(P_StartElevator(nullptr, 2, U(4), 0, 5)) << "kind 2 needs a line";
    // Occupies only the floor slot. An elevator needs both planes, so one busy slot is enough to
    // refuse it.
    ASSERT_TRUE(P_StartFloorMove(3, nullptr, 5, U(1), U(8), -1, 0));
    EXPECT_FALSE(P_StartElevator(nullptr, 0, U(4), 0, 5)) << "a busy floor";
}

TEST(Pillars, BuildAndOpenArriveTogether) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    EXPECT_FALSE(P_StartPillar(PILLAR_OPEN, 5, U(4), 0, 0, -1)) << "open needs floor and ceiling together";
    // The height of 100 counts from the floor, so the two planes meet at 32 + 100 = 132 and the
    // ceiling has only 160 - 132 = 28 units to go.
    ASSERT_TRUE(P_StartPillar(PILLAR_BUILD, 5, U(4), U(100), 0, -1));
    Pillar *p = (Pillar *)s->floordata;
    EXPECT_EQ(p->floorspeed, U(4));
    // The ceiling gets 4 * 28 / 100 units per tic, rounded down to 73400 in fixed point. After 25
    // steps that is 1835000, 8 short of the 1835008 for 28 units; the last tic makes up the
    // difference, so both planes end at exactly 132.
    EXPECT_EQ(p->ceilingspeed, (Fixed)((int64_t)U(4) * 28 / 100)) << "the shorter way goes slower";
    EXPECT_EQ(RunUntilIdle(s), 26) << "25 steps and the arrival";
    EXPECT_EQ(s->floorheight, U(132));
    EXPECT_EQ(s->ceilingheight, U(132));
    EXPECT_FALSE(P_StartPillar(PILLAR_BUILD, 5, U(4), 0, 0, -1)) << "already closed";
    // Heights of 0 for opening leave the destinations to the neighbours, in contrast to building,
    // where a height of 0 means the middle.
    ASSERT_TRUE(P_StartPillar(PILLAR_OPEN, 5, U(4), 0, 0, -1));
    EXPECT_GE(RunUntilIdle(s), 0);
    EXPECT_EQ(s->floorheight, 0) << "the lowest floor";
    EXPECT_EQ(s->ceilingheight, U(200)) << "the highest ceiling";
    // A lone sector closed on itself: both ways 0.
    sectors[3].ceilingheight = sectors[3].floorheight;
    // Without neighbours the lowest floor and highest ceiling are its own, both 16, so neither
    // plane has any way to go. The speeds are set in proportion to the ways, and two ways of 0
    // must not end in a division by 0.
    ASSERT_TRUE(P_StartPillar(PILLAR_OPEN, 6, U(4), 0, 0, -1));
    EXPECT_EQ(RunUntilIdle(&sectors[3], 5), 1);
    LoadThreeRooms();
    // The middle of 32 and 160 is 96, so both ways are 64 and both planes move at the same speed.
    ASSERT_TRUE(P_StartPillar(PILLAR_BUILD, 5, U(8), 0, 0, -1));
    RunUntilIdle(&sectors[1]);
    EXPECT_EQ(sectors[1].floorheight, U(96)) << "without a height: the middle";
    EXPECT_EQ(sectors[1].ceilingheight, U(96));
}

//
// Floor waggle.
//
TEST(Waggle, TimerZeroNeverEndsTimerTwoShrinksAfterSeventyTics) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    // The arguments are tag, height, speed, offset and timer in seconds. The height of 32 becomes
    // a scale of 32 * 1024, half of FRACUNIT.
    ASSERT_TRUE(P_StartFloorWaggle(5, 32, 64, 0, 0));
    Fixed low = s->floorheight, high = s->floorheight;
    for (int i = 0; i < 3000; i++) {
        Tics();
        low = std::min(low, s->floorheight);
        high = std::max(high, s->floorheight);
    }
    EXPECT_NE(s->floordata, nullptr) << "timer 0: endless";
    EXPECT_EQ(((SurfaceWobble *)s->floordata)->state, WOBBLE_STEADY);
    // The extra 1 is the smallest fixed-point step and leaves room for rounding in the product of
    // wave and scale.
    EXPECT_LE(high - U(32), U(4) + 1) << "8 units times the scale of 1/2";
    EXPECT_GE(low - U(32), -U(4) - 1);
    EXPECT_GT(high, low);

    LoadThreeRooms();
    s = &sectors[1];
    ASSERT_TRUE(P_StartFloorWaggle(5, 32, 64, 0, 2));
    SurfaceWobble *w = (SurfaceWobble *)s->floordata;
    EXPECT_EQ(w->targetscale, 32 * 1024);
    // 32 * 105 / 255 is 13 in whole numbers, so the divisor is 48 and the step 32768 / 48 = 682.
    // 48 steps reach 32736 and the 49th passes 32768, which is why the loop below counts 49
    // growing tics. The timer of 2 seconds at 35 tics gives the 70 steady ones.
    EXPECT_EQ(w->scalestep, 32 * 1024 / (32 * 105 / 255 + 35));
    EXPECT_EQ(w->timer, 70);
    int growing = 0, steady = 0;
    while (w->state == WOBBLE_GROWING) Tics(), growing++;
    while (w->state == WOBBLE_STEADY) Tics(), steady++;
    EXPECT_EQ(growing, 49);
    EXPECT_EQ(steady, 70);
    EXPECT_GE(RunUntilIdle(s, 100), 0);
    EXPECT_EQ(s->floorheight, U(32)) << "back at the start";
}

TEST(Waggle, HeightsWithAZeroDivisor) {
    // The divisor is height * 105 / 255 + 35, and division rounds towards 0. -85 gives exactly
    // -35, while -86 (-35.4) and -87 (-35.8) are cut to -35 as well, so all three heights lead to
    // a divisor of 0.
    for (int height : {-85, -86, -87}) {
        LoadThreeRooms();
        ASSERT_TRUE(P_StartFloorWaggle(5, height, 64, 0, 1));
        EXPECT_GE(RunUntilIdle(&sectors[1], 500), 0) << height;
        EXPECT_EQ(sectors[1].floorheight, U(32));
    }
}

//
// Ceilings.
//
TEST(Ceilings, EveryKindReachesItsDestination) {
    const int wall = 128;
    struct Case {
        // Kind 2 goes to an absolute height but not through the floor, so 16 ends at 32. Kind 7
        // stops 8 above the floor at 40, and kind 8 comes back up to its 160. Kind 6 is not listed
        // because it turns round at both ends and does not finish.
        int kind, height, dest;
    } cases[] = {
        {0, 16, 144}, {1, 16, 176}, {2, 16, 32},  {2, 180, 180},       {3, 0, 64},
        {4, 16, 144}, {5, 16, 176}, {7, 0, 40},   {8, 0, 160},         {9, 0, 200},
        {10, 0, 128}, {11, 0, 32},  {12, 0, 200}, {13, 0, 200},        {14, 0, 128},
        {15, 0, 128}, {16, 0, 64},  {17, 0, 32},  {18, 0, 160 + wall}, {19, 0, 32},
    };
    for (const Case &c : cases) {
        LoadThreeRooms();
        Sector *s = &sectors[1];
        ASSERT_TRUE(P_StartCeilingMove(c.kind, nullptr, 5, U(8), U(8), U(8), U(c.height), 10, 0, 0))
            << c.kind;
        CeilingMover *m = (CeilingMover *)s->ceilingdata;
        // All kinds are started with crush 10, yet only 6 to 8 keep it; the others must not hurt
        // whatever stands below.
        EXPECT_EQ(m->crush, c.kind >= 6 && c.kind <= 8 ? 10 : -1);
        EXPECT_EQ(m->tag, 5);
        EXPECT_EQ(P_FirstActive(ActiveCeilings), m);
        ASSERT_GE(RunUntilIdle(s), 0) << c.kind;
        EXPECT_EQ(s->ceilingheight, U(c.dest)) << "kind " << c.kind;
        EXPECT_EQ(P_FirstActive(ActiveCeilings), nullptr) << "ended movers leave the list";
    }
    LoadThreeRooms();
    EXPECT_FALSE(P_StartCeilingMove(20, nullptr, 5, U(8), U(8), U(8), 0, -1, 0, 0));
}

TEST(Ceilings, TheChangeArgument) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    // Down to the lowest ceiling (128, r0's), taking r0's ceiling texture by the numeric model.
    sectors[0].ceilingpic = (int16_t)Flat("FLOOR1");
    // The numeric model is looked up by the destination height of 128, which is r0's ceiling. 4
    // asks for the numeric model, and 2 copies the texture together with the special, here r0's 9.
    ASSERT_TRUE(P_StartCeilingMove(10, nullptr, 5, U(8), U(8), U(8), 0, -1, 0, 4 | 2));
    EXPECT_EQ(((CeilingMover *)s->ceilingdata)->kind, CEILING_CHANGEALL);
    RunUntilIdle(s);
    EXPECT_EQ(s->ceilingpic, Flat("FLOOR1"));
    EXPECT_EQ(s->special, 9);
    LoadThreeRooms();
    s = &sectors[1];
    sectors[0].ceilingpic = (int16_t)Flat("FLOOR1");
    // Lowering by 8 ends at 152, a height at which no neighbour has its ceiling, so the new
    // texture can only come from the line. Value 1 clears the special.
    ASSERT_TRUE(P_StartCeilingMove(0, LineBetween(0, 1), 5, U(8), U(8), U(8), U(8), -1, 0, 1));
    RunUntilIdle(s);
    EXPECT_EQ(s->ceilingpic, Flat("FLOOR1")) << "trigger model: the line's front sector";
    EXPECT_EQ(s->special, 0);
}

TEST(Ceilings, CrushAndRaiseSlowsOnlyAtOneUnitPerTic) {
    for (int speed : {1, 2}) {
        LoadLevel(RoomsMap({{.x0 = 0, .y0 = 0, .x1 = 256, .y1 = 256, .tag = 3}}));
        Sector *s = &sectors[0];
        Actor *imp = Spawn(MT_TROOP, 128, 128);
        // The three speeds after the tag are equal here, so a speed that differs later on can only
        // be the slowdown.
        ASSERT_TRUE(P_StartCeilingMove(6, nullptr, 3, U(speed), U(speed), U(speed), 0, 10, 0, 0));
        CeilingMover *m = (CeilingMover *)s->ceilingdata;
        Tics(30);
        EXPECT_EQ(m->speed, U(speed)) << "not crushing yet";
        // Completes 72 / speed + 2 tics in all: 74 at speed 1 and 38 at speed 2. The ceiling needs
        // 72 units to come from 128 down to the imp's height of 56, and the two extra tics make
        // sure that it has been blocked.
        Tics(72 / speed + 2 - 30);  // on the imp (56 tall) after 72 units, then blocked
        EXPECT_EQ(s->ceilingheight, U(56)) << "crush 10 holds the ceiling on the imp";
        EXPECT_LT(imp->health, ActorDefs[MT_TROOP].spawnhealth);
        // Only a crusher of exactly 1 unit per tic slows down, to an eighth, while it has
        // something under it. At 2 units per tic it keeps its speed.
        EXPECT_EQ(m->speed, speed == 1 ? FRACUNIT / 8 : U(speed));
        // Once the imp is gibs the crusher goes down to 8 above the floor and back up.
        int tics = 0;
        while (m->direction < 0 && tics++ < 2000) Tics();
        EXPECT_EQ(s->ceilingheight, U(8));
        EXPECT_EQ(m->speed, U(speed)) << "up at the up speed";
        while (m->direction > 0 && tics++ < 2000) Tics();
        EXPECT_EQ(s->ceilingheight, U(128));
        EXPECT_EQ(m->direction, -1) << "and down again";
    }
}

TEST(Ceilings, StopAndReactivate) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    Line *line = LineBetween(0, 1);
    ASSERT_TRUE(P_StartCeilingMove(6, nullptr, 5, U(2), U(2), U(2), 0, 10, 0, 0));
    // The manual start reaches r1 through the line, where the first crusher already holds the
    // ceiling slot.
    ASSERT_TRUE(P_StartCeilingMove(6, line, 0, U(2), U(2), U(2), 0, 10, 0, 0) == 0) << "busy";
    ASSERT_TRUE(P_StartCeilingMove(8, nullptr, 6, U(2), U(2), U(2), 0, 10, 0, 0));
    CeilingMover *m = (CeilingMover *)s->ceilingdata;
    Tics(5);
    EXPECT_EQ(P_StopCrushingCeilings(5), 1);
    // A stopped crusher is kept, not removed: the direction becomes 0, the old one is saved and
    // the thinker function is taken away, so nothing calls it. It stays in the ceiling slot, which
    // is why m remains usable through the rest of this part.
    EXPECT_EQ(m->direction, 0);
    EXPECT_EQ(m->olddirection, -1);
    EXPECT_EQ(m->thinker.function, nullptr);
    EXPECT_NE(((CeilingMover *)sectors[3].ceilingdata)->direction, 0) << "another tag";
    Fixed stopped = s->ceilingheight;
    Tics(10);
    EXPECT_EQ(s->ceilingheight, stopped) << "in stasis";
    EXPECT_EQ(P_StopCrushingCeilings(5), 0) << "nothing left to stop";
    // The false answer means that no new crusher was created. The call still had an effect: it
    // found the crusher in stasis under this tag and gave it back its direction and its thinker.
    EXPECT_FALSE(P_StartCeilingMove(6, nullptr, 5, U(2), U(2), U(2), 0, 10, 0, 0))
        << "reactivated, none started";
    EXPECT_EQ(m->direction, -1);
    EXPECT_EQ(m->thinker.function, P_CeilingThinker);
    Tics(1);
    EXPECT_EQ(s->ceilingheight, stopped - U(2));
    // A manual crusher is listed under its sector index.
    LoadThreeRooms();
    line = LineBetween(0, 1);
    ASSERT_TRUE(P_StartCeilingMove(6, line, 0, U(2), U(2), U(2), 0, 10, 0, 0));
    m = (CeilingMover *)sectors[1].ceilingdata;
    // A manual mover has no tag of its own to be found by. The sector index 1 joined with
    // CEILING_MANUALTAG takes its place and is kept apart from the ordinary tag 1 by that flag.
    EXPECT_EQ(m->tag, 1 | CEILING_MANUALTAG);
    EXPECT_EQ(P_StopCrushingCeilings(1 | CEILING_MANUALTAG), 1);
    // Using the same line again wakes the crusher it started before, because the manual tag is
    // formed from the same back sector.
    P_StartCeilingMove(6, line, 0, U(2), U(2), U(2), 0, 10, 0, 0);
    EXPECT_EQ(m->direction, -1);
}

TEST(Ceilings, ActiveListKeepsItsLinks) {
    LoadStairRow({{.tag = 1}, {.tag = 2}, {.tag = 3}, {.tag = 4}});
    // Ways of 4, 8, 12 and 16 units at 1 unit per tic make the movers arrive after 5, 9, 13 and 17
    // tics, so they leave the list one after another, oldest first.
    for (int t = 1; t <= 4; t++)
        ASSERT_TRUE(P_StartCeilingMove(0, nullptr, t, U(1), U(1), U(1), U(t * 4), -1, 0, 0));
    // Walks the list through its public functions and collects the tags. Links damaged by a
    // removal would show up here as a missing tag or a wrong order.
    auto tags = [] {
        std::vector<int> out;
        for (CeilingMover *m = P_FirstActive(ActiveCeilings); m; m = P_NextActive(ActiveCeilings, m))
            out.push_back(m->tag);
        return out;
    };
    EXPECT_EQ(tags(), (std::vector<int>{4, 3, 2, 1})) << "newest first";
    Tics(5);  // tag 1 (4 units) arrives and leaves
    EXPECT_EQ(tags(), (std::vector<int>{4, 3, 2}));
    ASSERT_TRUE(P_StartCeilingMove(0, nullptr, 1, U(1), U(1), U(1), U(40), -1, 0, 0));
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 3, 2})) << "the free slot is used again";
    // Tic 14 in all: tags 2 and 3 have left at 9 and 13, and tag 4 would need 17. The new tag 1
    // has 40 units to go and is still near its start.
    Tics(9);
    EXPECT_EQ(tags(), (std::vector<int>{1, 4}));
    P_OpenMap("MAP01", 0);
    EXPECT_EQ(P_FirstActive(ActiveCeilings), nullptr) << "a new level starts with an empty list";
}

//
// Doors.
//
// r0 and r2 are rooms (ceiling 128), r1 the door between them (closed, tag 7). The line from r0
// into the door is the manual door's line.
static void LoadDoor() {
    // The door sector is 32 wide with its ceiling on its floor at 0. r0 comes first so that
    // LineBetween(0, 1) finds the line whose back is the door.
    LoadLevel(RoomsMap({{0, 0, 256, 256},
                        {.x0 = 256, .y0 = 0, .x1 = 288, .y1 = 256, .ceiling = 0, .tag = 7},
                        {288, 0, 512, 256}}));
}

TEST(Doors, OpenWaitCloseTimings) {
    LoadDoor();
    Sector *d = &sectors[1];
    // The arguments are kind, line, activator, tag, speed and delay, followed by one that is 0
    // throughout these tests. With a tag the door needs neither line nor activator.
    ASSERT_TRUE(P_StartDoor(DOOR_RAISE, nullptr, nullptr, 7, U(2), 100, 0));
    DoorMover *door = (DoorMover *)d->ceilingdata;
    EXPECT_EQ(door->top, U(124)) << "4 below the lowest neighbour ceiling";
    EXPECT_EQ(door->direction, DOOR_OPENING);
    // 62 steps of 2 units make 124 exactly. An exact landing does not count as arrival, so the
    // door waits only from tic 63.
    Tics(62);
    EXPECT_EQ(d->ceilingheight, U(124));
    EXPECT_EQ(door->direction, DOOR_OPENING) << "at the top; it arrives the tic after";
    Tics(1);
    EXPECT_EQ(door->direction, DOOR_WAITING);
    Tics(99);
    EXPECT_EQ(door->direction, DOOR_WAITING);
    Tics(1);
    EXPECT_EQ(door->direction, DOOR_CLOSING) << "after the delay";
    // Closing takes the same 62 steps and one tic of arrival, and then the door gives up its slot.
    EXPECT_EQ(RunUntilIdle(d), 63);
    EXPECT_EQ(d->ceilingheight, 0);
    EXPECT_FALSE(P_StartDoor(DOOR_RAISEIN5MINS, nullptr, nullptr, 7, U(2), 100, 0)) << "kind 3 is a timer";
}

TEST(Doors, KindsOpenCloseAndCloseWaitOpen) {
    LoadDoor();
    Sector *d = &sectors[1];
    ASSERT_TRUE(P_StartDoor(DOOR_OPEN, nullptr, nullptr, 7, U(8), 0, 0));
    EXPECT_GE(RunUntilIdle(d), 0);
    EXPECT_EQ(d->ceilingheight, U(124)) << "open and stay";
    ASSERT_TRUE(P_StartDoor(DOOR_CLOSEWAITOPEN, nullptr, nullptr, 7, U(8), 30, 0));
    DoorMover *door = (DoorMover *)d->ceilingdata;
    EXPECT_EQ(door->top, U(124));
    // 124 units at 8 per tic are 15 steps with 4 units left. The 16th step would pass the floor,
    // so it stops there and arrives in the same tic, unlike a landing that comes out even.
    Tics(16);
    EXPECT_EQ(d->ceilingheight, 0);
    EXPECT_EQ(door->direction, DOOR_WAITING);
    Tics(30);
    EXPECT_EQ(door->direction, DOOR_OPENING);
    EXPECT_GE(RunUntilIdle(d), 0);
    EXPECT_EQ(d->ceilingheight, U(124));
    ASSERT_TRUE(P_StartDoor(DOOR_CLOSE, nullptr, nullptr, 7, U(8), 0, 0));
    EXPECT_EQ(((DoorMover *)d->ceilingdata)->top, U(120));
    EXPECT_GE(RunUntilIdle(d), 0);
    EXPECT_EQ(d->ceilingheight, 0);
}

TEST(Doors, ReuseByPlayersMonstersAndPushLines) {
    LoadDoor();
    Sector *d = &sectors[1];
    Line *line = LineBetween(0, 1);
    ASSERT_NE(line, nullptr);
    Actor *body = SpawnPlayerBody(64, 64);
    Actor *imp = Spawn(MT_TROOP, 64, 192);
    // Tag 0 with a line makes this a manual door: the sector behind the line is used, and the
    // activator decides what happens when that door is already moving.
    ASSERT_EQ(P_StartDoor(DOOR_RAISE, line, body, 0, U(2), 150, 0), 1);
    DoorMover *door = (DoorMover *)d->ceilingdata;
    Tics(10);
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, line, imp, 0, U(2), 150, 0), 0) << "a monster cannot close it";
    EXPECT_EQ(door->direction, DOOR_OPENING);
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, line, nullptr, 0, U(2), 150, 0), 0) << "nor can nobody";
    // Replaces only the activation bits of the line flags and keeps the rest. A line that is
    // triggered by pushing fires while the player leans on the door, so a repeated push must not
    // reverse it.
    line->flags = (uint16_t)((line->flags & ~ML_SPAC_MASK) | (SPAC_PUSH << ML_SPAC_SHIFT));
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, line, body, 0, U(2), 150, 0), 1) << "a push line leaves it alone";
    EXPECT_EQ(door->direction, DOOR_OPENING);
    line->flags = (uint16_t)((line->flags & ~ML_SPAC_MASK) | (SPAC_USE << ML_SPAC_SHIFT));
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, line, body, 0, U(2), 150, 0), 1);
    EXPECT_EQ(door->direction, DOOR_CLOSING) << "a player closes it";
    EXPECT_EQ(d->ceilingdata, door) << "the same door";
    // The door had risen 20 units in 10 tics. Three tics of closing leave it at 14, so it is still
    // moving down and can be reopened.
    Tics(3);
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, line, imp, 0, U(2), 150, 0), 1);
    EXPECT_EQ(door->direction, DOOR_OPENING) << "a monster reopens a closing door";
    // A request of another kind makes a second door, which takes the slot.
    EXPECT_EQ(P_StartDoor(DOOR_OPEN, line, body, 0, U(2), 0, 0), 1);
    EXPECT_NE(d->ceilingdata, door);
    EXPECT_EQ(door->thinker.function, P_DoorThinker) << "the first door still runs";
}

TEST(Doors, ASlotHeldByAnotherMoverAndBadArguments) {
    LoadDoor();
    Sector *d = &sectors[1];
    Line *line = LineBetween(0, 1);
    Actor *body = SpawnPlayerBody(64, 64);
    // Opens the closed door sector far enough for the ceiling to go down by 50 units and stay
    // busy.
    d->ceilingheight = U(100);
    ASSERT_TRUE(P_StartCeilingMove(0, nullptr, 7, U(1), U(1), U(1), U(50), -1, 0, 0));
    void *ceiling = d->ceilingdata;
    // The slot holds a CeilingMover. Its thinker has to be checked before the slot is treated as a
    // door, since the two structures have different fields.
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, line, body, 0, U(2), 150, 0), 0) << "a ceiling mover is no door";
    EXPECT_EQ(d->ceilingdata, ceiling);
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, nullptr, nullptr, 0, U(2), 150, 0), 0) << "no line, no activator";
    // Clears the sound record, so the sound found below must come from the next call. That call
    // has an activator but a line without a back side, and the player answers with a grunt.
    S_LevelStart();
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, OneSidedLineOf(0), body, 0, U(2), 150, 0), 0);
    const SoundChannel *grunt = S_LastSound();
    ASSERT_NE(grunt, nullptr);
    EXPECT_STREQ(grunt->name, "*grunt1");
    EXPECT_EQ(grunt->origin, body);
    EXPECT_EQ(grunt->channel, 2);
    EXPECT_EQ(P_StartDoor(DOOR_RAISE, OneSidedLineOf(0), nullptr, 0, U(2), 150, 0), 0) << "no activator";
}

TEST(Doors, BlockedCloseKeepsPushingBlockedRaiseReopens) {
    for (int kind : {DOOR_CLOSE, DOOR_RAISE}) {
        LoadDoor();
        Sector *d = &sectors[1];
        // Starts with the door open so that the imp at x = 272, in the middle of the door's 256 to
        // 288, fits under it.
        d->ceilingheight = U(124);
        Actor *imp = Spawn(MT_TROOP, 272, 128);
        const int full = imp->health;
        if (kind == DOOR_CLOSE) ASSERT_TRUE(P_StartDoor(DOOR_CLOSE, nullptr, nullptr, 7, U(4), 0, 0));
        else ASSERT_TRUE(P_StartDoor(DOOR_RAISE, nullptr, nullptr, 7, U(4), 5, 0));
        DoorMover *door = (DoorMover *)d->ceilingdata;
        // The door is at its top already: one tic to arrive and 5 of delay bring the raising kind
        // to its closing phase. The closing kind is there from the start and needs none.
        Tics(kind == DOOR_RAISE ? 6 : 0);
        EXPECT_EQ(door->direction, DOOR_CLOSING);
        // From 124 down to the imp's 56 are 68 units, 17 steps of 4. Tic 18 is the first blocked
        // one, so after 20 tics the two kinds have already gone their different ways.
        Tics(20);
        if (kind == DOOR_CLOSE) {
            EXPECT_EQ(door->direction, DOOR_CLOSING) << "keeps pushing";
            EXPECT_EQ(d->ceilingheight, U(56));
            Tics(100);
            EXPECT_EQ(d->ceilingheight, U(56));
            EXPECT_EQ(imp->health, full) << "doors do not crush";
        } else {
            EXPECT_EQ(door->direction, DOOR_OPENING) << "reopens";
        }
    }
}

TEST(Doors, LevelStartTimers) {
    LoadDoor();
    Sector *d = &sectors[1];
    // LoadDoor leaves the door shut, but this timer waits for an open door to close.
    d->ceilingheight = U(124);
    d->special = 74;
    P_StartDoorCloseIn30(d);
    EXPECT_EQ(d->special, 0);
    DoorMover *door = (DoorMover *)d->ceilingdata;
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->kind, DOOR_RAISE);
    EXPECT_EQ(door->speed, U(2));
    // 30 seconds at 35 tics are 1050. The state is checked one tic before and at the exact tic, so
    // a count that is off by one fails.
    Tics(1049);
    EXPECT_EQ(door->direction, DOOR_WAITING);
    Tics(1);
    EXPECT_EQ(door->direction, DOOR_CLOSING) << "after 30 seconds";
    EXPECT_EQ(RunUntilIdle(d), 63);

    LoadDoor();
    d = &sectors[1];
    // Sets a bit above the low byte as well, to show that the whole special is cleared and not
    // just its type.
    d->special = 78 | 0x400;
    P_StartDoorRaiseIn5Mins(d);
    EXPECT_EQ(d->special, 0);
    door = (DoorMover *)d->ceilingdata;
    EXPECT_EQ(door->kind, DOOR_RAISEIN5MINS);
    EXPECT_EQ(door->top, U(124));
    // 5 minutes are 5 * 60 * 35 = 10500 tics. After them the mover turns into an ordinary raising
    // door, with 63 tics to open and 150 of waiting.
    Tics(10499);
    EXPECT_EQ(door->direction, DOOR_INITIALWAIT);
    Tics(1);
    EXPECT_EQ(door->direction, DOOR_OPENING) << "after 5 minutes";
    EXPECT_EQ(door->kind, DOOR_RAISE);
    Tics(63);
    EXPECT_EQ(door->direction, DOOR_WAITING);
    Tics(150);
    EXPECT_EQ(door->direction, DOOR_CLOSING) << "150 tics later";
}

//
// Platforms.
//
// r0 floor 0, the lift r1 floor 64 (ceiling 192, tag 4), r2 floor 128.
static void LoadLift() {
    LoadLevel(RoomsMap(Row({{.floor = 0, .ceiling = 256},
                            {.floor = 64, .ceiling = 192, .tag = 4},
                            {.floor = 128, .ceiling = 256}})));
}

TEST(Platforms, DownByValueWaitsAndReturns) {
    LoadLift();
    Sector *s = &sectors[1];
    // The arguments are tag, line, kind, height, speed, delay, lip and change. Kind 3 goes down by
    // the height, 64 - 32 = 32, and leaves the lip of 8 unused.
    ASSERT_TRUE(P_StartPlatform(4, nullptr, 3, U(32), U(4), 35, 8, 0));
    Platform *p = (Platform *)s->floordata;
    EXPECT_EQ(p->low, U(32));
    EXPECT_EQ(p->high, U(64));
    EXPECT_EQ(P_FirstActive(ActivePlatforms), p);
    // 8 steps of 4 units and the tic of arrival. The wait of 35 starts there, so 34 further tics
    // still find it waiting and the next one sends it up.
    Tics(9);
    EXPECT_EQ(s->floorheight, U(32));
    EXPECT_EQ(p->status, PLAT_WAITING);
    Tics(34);
    EXPECT_EQ(p->status, PLAT_WAITING);
    Tics(1);
    EXPECT_EQ(p->status, PLAT_UP);
    EXPECT_EQ(RunUntilIdle(s), 9);
    EXPECT_EQ(s->floorheight, U(64)) << "back where it started, and it stays";
    EXPECT_EQ(P_FirstActive(ActivePlatforms), nullptr);
}

TEST(Platforms, KindsSetUp) {
    struct Case {
        int kind, height, lip;
        // The lip is added to the lowest floor: kind 1 with 8 gives 0 + 8, kind 8 with 4 gives 4.
        // For kind 7 low is the ceiling at 192 and lies above high, so its way "down" leads
        // upwards.
        int low, high, status;
    } cases[] = {
        {1, 0, 8, 8, 64, PLAT_DOWN}, {2, 0, 0, 64, 128, PLAT_UP},  {4, 24, 0, 64, 88, PLAT_UP},
        {5, 24, 0, 64, 88, PLAT_UP}, {6, 0, 0, 64, 128, PLAT_UP},  {7, 0, 0, 192, 64, PLAT_DOWN},
        {8, 0, 4, 4, 64, PLAT_DOWN}, {9, 0, 0, 64, 64, PLAT_DOWN},
    };
    for (const Case &c : cases) {
        LoadLift();
        ASSERT_TRUE(P_StartPlatform(4, nullptr, c.kind, U(c.height), U(4), 35, c.lip, 0)) << c.kind;
        Platform *p = (Platform *)sectors[1].floordata;
        EXPECT_EQ(p->low, U(c.low)) << c.kind;
        EXPECT_EQ(p->high, U(c.high)) << c.kind;
        EXPECT_EQ(p->status, c.status) << c.kind;
        EXPECT_EQ(p->crush, c.kind == 7 ? 10 : -1);
    }
    LoadLift();
    EXPECT_FALSE(P_StartPlatform(4, nullptr, 10, 0, U(4), 35, 0, 0));
    Line *line = LineBetween(0, 1);
    sectors[1].special = 12;
    // Tag 0 with the line starts the lift behind it. Kind 6 rises to 128, which is 64 units or 16
    // steps of 4 and the arrival, the 17 tics checked below.
    ASSERT_TRUE(P_StartPlatform(0, line, 6, 0, U(4), 35, 0, 1));
    EXPECT_EQ(sectors[1].special, 0) << "change 1 clears the special";
    EXPECT_EQ(RunUntilIdle(&sectors[1]), 17);
    EXPECT_EQ(sectors[1].floorheight, U(128));
}

TEST(Platforms, PerpetualDrawsStream48) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        LoadLift();
        RandomSeed = seed;
        M_ResetRandom();
        // Draws the byte that the platform will draw and keeps its lowest bit, which picks the
        // first direction. The reset that follows rewinds all the streams, so the platform gets
        // the same byte.
        int expect = M_RandomByte(48) & 1;
        M_ResetRandom();
        uint32_t before[NUMRANDOMSTREAMS];
        for (int i = 0; i < NUMRANDOMSTREAMS; i++) before[i] = M_RandomStreamState(i);
        ASSERT_TRUE(P_StartPlatform(4, nullptr, 0, 0, U(4), 35, 8, 0));
        Platform *p = (Platform *)sectors[1].floordata;
        EXPECT_EQ(p->status, expect);
        // A stream has to have moved exactly when it is number 48. A draw from some other stream
        // would shift the numbers of whatever else uses it.
        for (int i = 0; i < NUMRANDOMSTREAMS; i++)
            EXPECT_EQ(M_RandomStreamState(i) != before[i], i == 48) << "stream " << i;
        EXPECT_EQ(p->low, U(8));
        EXPECT_EQ(p->high, U(128));
    }
}

TEST(Platforms, StopReactivateAndWaitZero) {
    LoadLift();
    Sector *s = &sectors[1];
    ASSERT_TRUE(P_StartPlatform(4, nullptr, 0, 0, U(4), 0, 8, 0));
    Platform *p = (Platform *)s->floordata;
    // A wait of 0 tics: the perpetual lift turns round at once at each end.
    int turns = 0, last = p->status;
    // The full way from 8 to 128 is 30 steps and the arrival, and the first way from 64 is about
    // half of that. Six turns therefore fit into 200 tics only if hardly any time is lost at the
    // ends. The waiting state itself is not counted as a turn.
    for (int i = 0; i < 200; i++) {
        Tics();
        if (p->status != last && p->status != PLAT_WAITING) turns++, last = p->status;
    }
    EXPECT_GE(turns, 6);
    while (p->status == PLAT_WAITING) Tics();
    // The loop before this leaves a waiting state behind, so the lift is stopped while it moves
    // and the saved status can be compared with a real direction.
    int moving = p->status;
    EXPECT_EQ(P_StopPlatforms(4), 1);
    EXPECT_EQ(p->status, PLAT_STASIS);
    EXPECT_EQ(p->oldstatus, moving);
    // In stasis the platform keeps its slot and its saved status but has no thinker function.
    // Starting the same tag again restores both, and answers false because nothing new was made.
    EXPECT_EQ(p->thinker.function, nullptr);
    Fixed stopped = s->floorheight;
    Tics(20);
    EXPECT_EQ(s->floorheight, stopped);
    EXPECT_EQ(P_StopPlatforms(4), 0);
    EXPECT_FALSE(P_StartPlatform(4, nullptr, 0, 0, U(4), 0, 8, 0)) << "reactivated, none new";
    EXPECT_EQ(p->status, moving);
    Tics(1);
    EXPECT_NE(s->floorheight, stopped);
}

TEST(Platforms, ToggleBetweenFloorAndCeiling) {
    LoadLift();
    Sector *s = &sectors[1];
    // The speed of 8 has no bearing on a toggle: 128 units from 64 to 192 are covered in the first
    // tic, after which it rests in stasis until it is started again.
    ASSERT_TRUE(P_StartPlatform(4, nullptr, PLAT_TOGGLE, 0, U(8), 0, 0, 0));
    Platform *p = (Platform *)s->floordata;
    Tics(1);
    EXPECT_EQ(s->floorheight, U(192)) << "at once to the ceiling";
    EXPECT_EQ(p->status, PLAT_STASIS);
    EXPECT_EQ(p->oldstatus, PLAT_DOWN);
    EXPECT_TRUE(P_StartPlatform(4, nullptr, PLAT_TOGGLE, 0, U(8), 0, 0, 0)) << "a toggle counts as done";
    EXPECT_EQ(p->status, PLAT_UP);
    Tics(1);
    EXPECT_EQ(s->floorheight, U(64));
    EXPECT_EQ(p->status, PLAT_STASIS);
}

TEST(Platforms, BlockedOnTheWayUp) {
    LoadLift();
    Sector *s = &sectors[1];
    // The lift at 64 now has 66 units of room for an imp of 56. Steps to 68 and 72 leave 62 and
    // 58; the one to 76 would leave 54, so it is undone and the floor stays at 72.
    s->ceilingheight = U(130);
    Spawn(MT_TROOP, 96, 128);
    ASSERT_TRUE(P_StartPlatform(4, nullptr, 2, 0, U(4), 35, 0, 0));
    Platform *p = (Platform *)s->floordata;
    while (p->status == PLAT_UP) Tics();
    EXPECT_EQ(p->status, PLAT_DOWN) << "blocked without crush: back down";
    EXPECT_EQ(s->floorheight, U(72));
    LoadLift();
    s = &sectors[1];
    s->ceilingheight = U(130);
    Spawn(MT_TROOP, 96, 128);
    // Kind 5 meets the same obstacle at 72 but does not ride back: it goes one step of 4 down to
    // 68 and ends there.
    ASSERT_TRUE(P_StartPlatform(4, nullptr, 5, U(48), U(4), 35, 0, 0));
    EXPECT_GE(RunUntilIdle(s, 100), 0) << "kind 5 ends after one step down";
    EXPECT_EQ(s->floorheight, U(68));
}

//
// Light effects.
//
// The light level of r1 (240; neighbours 160 and 96) over 160 tics of one effect from seed 1234,
// as runs: "level x tics".
static std::string LightTrace(const std::function<void(Sector *)> &start, int tics = 160) {
    LoadThreeRooms();
    // Seeding comes after the load and before the start, so the draws of the effect begin at the
    // same point of each stream whatever the load has used.
    RandomSeed = 1234;
    M_ResetRandom();
    start(&sectors[1]);
    std::string out;
    // -1 is no light level, so the first tic always opens a new run, and flush skips the empty run
    // that stands before it.
    int level = -1, run = 0;
    auto flush = [&] {
        if (run) out += (out.empty() ? "" : " ") + std::to_string(level) + "x" + std::to_string(run);
    };
    for (int i = 0; i < tics; i++) {
        Tics();
        if (sectors[1].lightlevel != level) {
            flush();
            level = sectors[1].lightlevel;
            run = 0;
        }
        run++;
    }
    // The last run has no change of level after it to end it and is written here; it may therefore
    // be shorter than the effect would make it.
    flush();
    return out;
}

TEST(Lights, GoldenTracesFromAFixedSeed) {
    // clang-format off
    struct Case {
        const char *name;
        std::function<void(Sector *)> start;
        int tics;
        // The run lengths add up to the tics of the case, as 15 + 5 + 15 + 5 = 40 for the strobe.
        // One draw more or less, or draws in another order, changes a random trace from that point
        // on. In "glow and fade" the part of the way is rounded down: 144 / 10 gives 14, 28, 43,
        // so 240 falls to 226, 212, 197 and later 96 rises to 110, 124, 139.
        const char *trace;
    } cases[] = {
        {"fire flicker", P_StartFireFlicker, 160,
         "240x3 192x4 208x4 192x4 208x8 240x4 208x4 240x8 224x4 208x24 192x4 208x12 224x8 240x4 224x4 240x4 "
         "224x4 240x4 192x4 224x4 208x8 240x4 224x4 192x4 224x4 240x4 192x4 224x4 208x4 240x1"},
        {"flicker", P_StartFlicker, 160,
         "240x1 112x30 240x2 112x5 240x5 112x17 240x6 112x14 240x3 112x33 240x7 112x19 240x5 112x13"},
        {"flash", P_StartLightFlash, 160, "240x64 96x6 240x65 96x2 240x1 96x2 240x20"},
        {"strobe", [](Sector *s) { P_StartStrobe(s, -1, -1, 5, 15, false); }, 40, "96x15 240x5 96x15 240x5"},
        {"glow", P_StartGlow, 40,
         "232x1 224x1 216x1 208x1 200x1 192x1 184x1 176x1 168x1 160x1 152x1 144x1 136x1 128x1 120x1 112x1 104x2 "
         "112x1 120x1 128x1 136x1 144x1 152x1 160x1 168x1 176x1 184x1 192x1 200x1 208x1 216x1 224x1 232x2 "
         "224x1 216x1 208x1 200x1 192x1"},
        {"glow and fade", [](Sector *s) { P_StartGlowFade(s, 240, 96, 10, false); }, 24,
         "240x1 226x1 212x1 197x1 183x1 168x1 154x1 140x1 125x1 111x1 96x1 110x1 124x1 139x1 153x1 168x1 182x1 "
         "196x1 211x1 225x1 240x1 226x1 212x1 197x1"},
        {"phased", [](Sector *s) { P_StartPhasedLight(s, 48, -1); }, 74,
         "186x1 203x1 220x1 237x2 220x1 203x1 186x1 168x1 151x1 134x1 117x1 99x1 82x1 65x1 48x42 65x1 82x1 "
         "99x1 117x1 134x1 151x1 168x1 186x1 203x1 220x1 237x2 220x1 203x1 186x1 168x1 151x1"},
    };
    // clang-format on
    for (const Case &c : cases) EXPECT_EQ(LightTrace(c.start, c.tics), c.trace) << c.name;
}

TEST(Lights, EachEffectDrawsOnlyItsStreams) {
    struct Case {
        const char *name;
        std::function<void(Sector *)> start;
        // Lists the streams in rising order, as the scan below collects them. An empty list means
        // that the effect must run without any random number, which lets its level depend on time
        // alone.
        std::vector<int> streams;
    } cases[] = {
        {"fire flicker", P_StartFireFlicker, {44}},
        {"flicker", P_StartFlicker, {0}},
        {"flash", P_StartLightFlash, {45, 46}},
        {"strobe", [](Sector *s) { P_StartStrobe(s, -1, -1, 5, 15, false); }, {47}},
        {"strobe in sync", [](Sector *s) { P_StartStrobe(s, -1, -1, 5, 15, true); }, {}},
        {"glow", P_StartGlow, {}},
        {"phased", [](Sector *s) { P_StartPhasedLight(s, 48, -1); }, {}},
    };
    for (const Case &c : cases) {
        LoadThreeRooms();
        RandomSeed = 99;
        M_ResetRandom();
        uint32_t before[NUMRANDOMSTREAMS];
        for (int i = 0; i < NUMRANDOMSTREAMS; i++) before[i] = M_RandomStreamState(i);
        c.start(&sectors[1]);
        // Long enough for the effects to draw during their run and not just at the start; the
        // flash, for example, has to show both of its streams.
        Tics(200);
        std::vector<int> drawn;
        for (int i = 0; i < NUMRANDOMSTREAMS; i++)
            if (M_RandomStreamState(i) != before[i]) drawn.push_back(i);
        EXPECT_EQ(drawn, c.streams) << c.name;
    }
}

TEST(Lights, StrobeLevelsAndTimes) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    // The arguments after the sector are upper and lower level, the tics at each of them, and
    // whether the strobe runs in sync. 3 tics bright and 4 dark give the period of 7 seen below.
    P_StartStrobe(s, 300, 50, 3, 4, false);  // special 116: upper limited to 255
    std::vector<int> levels;
    for (int i = 0; i < 14; i++) Tics(), levels.push_back(s->lightlevel);
    EXPECT_EQ(levels, (std::vector<int>{50, 50, 50, 50, 255, 255, 255, 50, 50, 50, 50, 255, 255, 255}));
    LoadThreeRooms();
    s = &sectors[1];
    P_StartStrobe(s, 200, -5, 0, 0, false);  // no tics at either level: it changes every tic
    levels.clear();
    for (int i = 0; i < 4; i++) Tics(), levels.push_back(s->lightlevel);
    EXPECT_EQ(levels, (std::vector<int>{0, 200, 0, 200}));
    // The default levels: bright its own, dim the dimmest neighbour; 0 when that is the same.
    LoadThreeRooms();
    // r3 has no neighbours, so the search for the dimmest one returns its own 90. Bright and dim
    // would then be equal and nothing would blink, hence the 0.
    sectors[3].lightlevel = 90;
    P_StartStrobe(&sectors[3], -1, -1, 5, 15, true);
    Strobe *alone = nullptr;
    // The thinkers form a ring closed by thinkercap, so the walk ends when it is back there. The
    // level was just loaded, and this is the only strobe started in it.
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (t->function == P_StrobeThinker) alone = (Strobe *)t;
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->maxlight, 90);
    EXPECT_EQ(alone->minlight, 0);
}

TEST(Lights, StrobesInSyncChangeTogether) {
    LoadThreeRooms();
    RandomSeed = 5;
    M_ResetRandom();
    for (bool sync : {true, false}) {
        // Equal levels of 200 for the three rooms make the first dark phase visible in all of
        // them, since the dim level is then 0 in each. The second round needs this again after the
        // first has changed the levels.
        for (int i = 0; i < 3; i++) sectors[i].lightlevel = 200;
        for (int i = 0; i < 3; i++) P_StartStrobe(&sectors[i], -1, -1, 5, 15, sync);
        std::vector<std::vector<int>> changes(3);
        for (int t = 0; t < 40; t++) {
            // The levels are taken before the tic, so a change is booked under the tic that made
            // it. Comparing these lists compares the timing of the rooms and leaves their levels
            // aside.
            int was[3] = {sectors[0].lightlevel, sectors[1].lightlevel, sectors[2].lightlevel};
            Tics();
            for (int i = 0; i < 3; i++)
                if (sectors[i].lightlevel != was[i]) changes[(size_t)i].push_back(t);
        }
        if (sync) {
            EXPECT_EQ(changes[0], changes[1]);
            EXPECT_EQ(changes[1], changes[2]);
            EXPECT_EQ(changes[0].front(), 0) << "in sync they start at once";
        } else {
            EXPECT_FALSE(changes[0] == changes[1] && changes[1] == changes[2]) << "random starting points";
        }
        // Removes the strobes of the first round, which would otherwise go on writing the same
        // light levels. The walk reads t->next after retiring t, so it relies on a retired thinker
        // staying linked until the next run of the thinkers, which the following tic provides.
        for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
            if (t->function == P_StrobeThinker) P_RetireThinker(t);
        Tics();
    }
}

TEST(Lights, GlowAndFadeFormulaAndAPeriodOfZero) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    // The arguments are start level, end level, period in tics and whether it runs once. 100 over
    // 4 tics gives 25 per tic, and the first tic shows the start level itself.
    P_StartGlowFade(s, 0, 100, 4, true);
    std::vector<int> levels;
    for (int i = 0; i < 7; i++) Tics(), levels.push_back(s->lightlevel);
    EXPECT_EQ(levels, (std::vector<int>{0, 25, 50, 75, 100, 100, 100})) << "one-shot ends at the end level";
    bool running = false;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        running |= t->function == P_GlowFadeThinker;
    EXPECT_FALSE(running);
    // The levels are limited to 0 and 255 before the steps are worked out. 255 / 4 in whole
    // numbers gives 63, 127 and 191 on the way up, and 255 less these parts gives 192, 128 and 64
    // on the way down.
    P_StartGlowFade(s, -20, 400, 4, false);
    levels.clear();
    for (int i = 0; i < 10; i++) Tics(), levels.push_back(s->lightlevel);
    EXPECT_EQ(levels, (std::vector<int>{0, 63, 127, 191, 255, 192, 128, 64, 0, 63})) << "limited to 0..255";
    LoadThreeRooms();
    s = &sectors[1];
    P_StartGlowFade(s, 10, 90, 0, true);
    Tics(5);
    EXPECT_EQ(s->lightlevel, 90) << "a period of 0 tics divides nothing";
    P_StartGlowFade(s, 10, 90, 0, false);
    levels.clear();
    for (int i = 0; i < 4; i++) Tics(), levels.push_back(s->lightlevel);
    EXPECT_EQ(levels, (std::vector<int>{10, 90, 10, 90}));
}

TEST(Lights, GlowBetweenItsLevels) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    P_StartGlow(s);
    int low = 255, high = 0, prev = s->lightlevel;
    for (int i = 0; i < 100; i++) {
        Tics();
        int step = std::abs(s->lightlevel - prev);
        // The glow moves 8 per tic and stands still only where it turns. From 104 the next step
        // would reach the limit of 96, and from 232 the limit of 240, so neither limit is itself
        // shown.
        EXPECT_TRUE(step == 8 || (step == 0 && (prev == 104 || prev == 232)))
            << "it rests a tic where it turns";
        prev = s->lightlevel;
        low = std::min(low, prev);
        high = std::max(high, prev);
    }
    EXPECT_EQ(low, 104) << "turns up at the dimmest neighbour (96)";
    EXPECT_EQ(high, 232) << "turns down at its own level (240)";
}

TEST(Lights, PhasedLightFormula) {
    LoadThreeRooms();
    Sector *s = &sectors[1];
    // The arguments after the sector are the base level and the starting phase; -1 derives the
    // phase from the sector's own light.
    P_StartPhasedLight(s, 48, 30);
    std::vector<int> levels;
    for (int i = 0; i < 32; i++) Tics(), levels.push_back(s->lightlevel);
    std::vector<int> expect;
    // The phase counts down by one each tic and wraps at 64, so -1 becomes 63. The light peaks in
    // the lower part of the cycle: 207 is 255 - 48, phases 11 and 12 both give 48 + 189 = 237, and
    // from 23 up it rests at the base of 48.
    for (int p = 30; p > -2; p--) {
        int q = p & 63;
        expect.push_back(q <= 11 ? 48 + 207 * q / 12 : q > 23 ? 48 : 48 + (23 - q) * 207 / 12);
    }
    EXPECT_EQ(levels, expect);
    P_StartPhasedLight(&sectors[0], 48, -1);
    PhasedLight *l = nullptr;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (t->function == P_PhasedLightThinker && ((PhasedLight *)t)->sector == 0) l = (PhasedLight *)t;
    ASSERT_NE(l, nullptr);
    // r0 has light 160, and 160 & 63 is 32, which gives a phase of 31. Sectors of different
    // brightness so begin at different points of the wave.
    EXPECT_EQ(l->phase, 63 - (160 & 63)) << "from the light level";
}

static PhasedLight *PhasedLightOf(int sector) {
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (t->function == P_PhasedLightThinker && ((PhasedLight *)t)->sector == sector)
            return (PhasedLight *)t;
    return nullptr;
}

TEST(Lights, SequencesAndACycle) {
    // Type 2 starts a sequence, and types 3 and 4 must alternate after it. The last room repeats
    // type 3 to show where the walk ends.
    LoadLevel(RoomsMap(Row({{.special = 2, .light = 100},
                            {.special = 3, .light = 0},
                            {.special = 4 | 0x400, .light = 200},
                            {.special = 3, .light = 0},
                            {.special = 3, .light = 50}})));
    P_StartLightSequence(&sectors[0]);
    // The cycle of 64 is shared out over the four rooms, 16 apart and falling along the chain, so
    // the same wave reaches the rooms one after another.
    const int phases[] = {48, 32, 16, 0};
    // A room with light 0 takes the base of the room before it: r1 inherits 100 from r0, and r3
    // inherits 200 from r2.
    const int bases[] = {100, 100, 200, 200};
    for (int i = 0; i < 4; i++) {
        PhasedLight *l = PhasedLightOf(i);
        ASSERT_NE(l, nullptr) << i;
        EXPECT_EQ(l->phase, phases[i]) << i;
        EXPECT_EQ(l->base, bases[i]) << i;
        EXPECT_EQ(sectors[i].special & 0xff, 0);
    }
    EXPECT_EQ(sectors[2].special, 0x400) << "the upper bits stay";
    EXPECT_EQ(PhasedLightOf(4), nullptr) << "type 3 after type 3 ends the chain";
    // A start room beside a ring of four rooms 3, 4, 3, 4 that leads back to its first.
    LoadLevel(RoomsMap({{.x0 = -64, .y0 = 0, .x1 = 0, .y1 = 64, .special = 2},
                        {.x0 = 0, .y0 = 0, .x1 = 64, .y1 = 64, .special = 3},
                        {.x0 = 64, .y0 = 0, .x1 = 128, .y1 = 64, .special = 4},
                        {.x0 = 64, .y0 = 64, .x1 = 128, .y1 = 128, .special = 3},
                        {.x0 = 0, .y0 = 64, .x1 = 64, .y1 = 128, .special = 4}}));
    P_StartLightSequence(&sectors[0]);
    int found = 0;
    for (int i = 0; i < 5; i++) found += PhasedLightOf(i) != nullptr;
    EXPECT_EQ(found, 5) << "each room once";
    // Five rooms share the cycle and the first gets the highest phase, 4 * 64 / 5 = 51 in whole
    // numbers.
    EXPECT_EQ(PhasedLightOf(0)->phase, 4 * 64 / 5);
}

TEST(Lights, FlickerAndFlashLevels) {
    // r1 at 240 with the dimmest neighbour at 96.
    struct Case {
        const char *name;
        void (*start)(Sector *);
        std::vector<int> levels;
    } cases[] = {
        {"fire flicker", P_StartFireFlicker, {240, 224, 208, 192}},  // 240 - 48 stays above 96 + 16
        {"flicker", P_StartFlicker, {240, 112}},
        {"flash", P_StartLightFlash, {240, 96}},
    };
    for (const Case &c : cases) {
        LoadThreeRooms();
        c.start(&sectors[1]);
        // One flag per allowed level. A level outside the list fails at once, and at the end each
        // listed level must have occurred, so both the limits and the full range are checked. No
        // seed is set here; the order of the levels plays no part.
        std::vector<bool> seen(c.levels.size());
        for (int i = 0; i < 500; i++) {
            Tics();
            auto at = std::find(c.levels.begin(), c.levels.end(), sectors[1].lightlevel);
            ASSERT_NE(at, c.levels.end()) << c.name << ": " << sectors[1].lightlevel;
            seen[(size_t)(at - c.levels.begin())] = true;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), (long)c.levels.size()) << c.name;
    }
}

//
// Earthquakes.
//
static Actor *QuakeSpot(int x, int y, int tid) {
    Actor *a = Spawn(MT_TELEPORTMAN, x, y);
    // The identifier has to be set before the thing enters the hash, which files it by that
    // number. P_StartQuake finds its centre through the same identifier.
    a->thingid = (int16_t)tid;
    P_AddToTIDHash(a);
    return a;
}

TEST(Quakes, DamageThrustAndShake) {
    LoadLevel(RoomsMap({{0, 0, 1024, 1024}}));
    Actor *body = SpawnPlayerBody(512, 512);
    PlayerInGame[0] = true;
    Player *p = body->player;
    QuakeSpot(500, 500, 5);
    EXPECT_EQ(P_StartQuake(6, 4, 20, 2, 4), 0) << "no thing with that identifier";
    RandomSeed = 31;
    M_ResetRandom();
    // Draws the two bytes the quake will use, in their order, and then rewinds the streams. The
    // thrust of the first tic can thus be computed exactly.
    int rx = M_RandomByte(55), ry = M_RandomByte(55);
    M_ResetRandom();
    ASSERT_EQ(P_StartQuake(5, 4, 20, 2, 4), 1);
    QuakeEntry *q = ActiveQuakes;
    ASSERT_NE(q, nullptr);
    // The boxes are in fixed point, and one unit of radius is 1 << 22, which is 64 map units.
    // Radius 2 reaches 128 units to each side and radius 4 reaches 256, each drawn in by 1 so that
    // the exact edge lies outside.
    EXPECT_EQ(q->damagebox[0], U(500) - (2 << 22) + 1);
    EXPECT_EQ(q->tremorbox[3], U(500) + (4 << 22) - 1);
    int health = body->health;
    // Damage falls on level times that are multiples of 8, so the first tic has to be one for the
    // checks right after it.
    LevelTime = 0;
    Tics();
    EXPECT_EQ(body->health, health - 2) << "intensity / 2";
    EXPECT_EQ(body->velx, (rx - 128) * (4 << 10)) << "stream 55, x first";
    EXPECT_EQ(body->vely, (ry - 128) * (4 << 10));
    EXPECT_EQ(p->viewshake, 4);
    // Stops the body, as the thrust would otherwise carry it away from the spot during the
    // following tics.
    body->velx = body->vely = 0;
    Tics(7);  // no damage until level time is a multiple of 8 again
    EXPECT_EQ(body->health, health - 2);
    // These tics run level times 8 to 19. Damage of 2 falls at 8 and 16, which with the first hit
    // makes 6, and the last of them is the 20th tic of the quake.
    Tics(12);
    EXPECT_EQ(body->health, health - 6);
    EXPECT_EQ(ActiveQuakes, nullptr) << "freed after its 20 tics";
    // Outside the damage box, inside the tremor box: shaking only. With no-clip: nothing.
    ASSERT_TRUE(P_TeleportTo(body, U(500 + 200), U(500), 0, false));
    p->viewshake = 0;
    ASSERT_EQ(P_StartQuake(5, 12, 16, 2, 4), 1);
    EXPECT_EQ(ActiveQuakes->intensity, 9) << "limited to 9";
    health = body->health;
    // The clock stands at 20, so these eight tics include level time 24. Damage would be due
    // there, and the unchanged health therefore shows the effect of the box.
    Tics(8);
    EXPECT_EQ(body->health, health);
    EXPECT_EQ(p->viewshake, 9);
    p->viewshake = 0;
    p->cheats |= CF_NOCLIP;
    Tics(8);
    EXPECT_EQ(p->viewshake, 0);
}

TEST(Quakes, LargeRadiiAndARemovedCentre) {
    LoadLevel(RoomsMap({{0, 0, 1024, 1024}}));
    Actor *body = SpawnPlayerBody(1000, 1000);
    PlayerInGame[0] = true;
    Actor *spot = QuakeSpot(20, 20, 5);
    // A radius of 600 shifted by 22 is 2516582400, above the 2147483647 an int can hold, and 4000
    // is far beyond it. A sum that wrapped round would put the player outside his own box.
    ASSERT_EQ(P_StartQuake(5, 2, 200, 600, 4000), 1);
    EXPECT_EQ(ActiveQuakes->damagebox[0], INT_MIN) << "600 << 22 does not fit: the box is held at the limits";
    EXPECT_EQ(ActiveQuakes->damagebox[1], INT_MAX);
    EXPECT_EQ(ActiveQuakes->tremorbox[2], INT_MIN);
    // 48 is a multiple of 8, so damage is due, and it is also a tic on which the rumbling sound
    // starts. The later parts set 96 and 144 for the same reason.
    LevelTime = 48;
    S_LevelStart();
    int health = body->health;
    Tics();
    EXPECT_EQ(body->health, health - 1);
    ASSERT_NE(S_LastSound(), nullptr);
    EXPECT_STREQ(S_LastSound()->name, "world/quake");
    EXPECT_EQ(S_LastSound()->origin, spot);
    EXPECT_EQ(S_LastSound()->channel, 4);
    P_RemoveActor(spot);
    S_LevelStart();
    LevelTime = 96;
    // Runs the quakes alone. With the thinkers left out, the removed spot is not freed yet and the
    // quake meets a centre that is removed but still in memory.
    P_RunQuakes();
    EXPECT_EQ(S_LastSound(), nullptr) << "no sound from a removed centre";
    // Sets the pointer again, so that the clearing checked below must come from the freeing of the
    // thing itself. A pointer left behind would lead into freed memory.
    ActiveQuakes->centre = spot;
    P_TickThinkers();  // frees the spot
    EXPECT_EQ(ActiveQuakes->centre, nullptr) << "cleared when the thing is freed";
    LevelTime = 144;
    Tics();
    EXPECT_EQ(S_LastSound(), nullptr);
    EXPECT_NE(ActiveQuakes, nullptr) << "the quake goes on without its centre";
}

TEST(Quakes, ThePlayTickerRunsThemAndALevelForgetsThem) {
    LoadLevel(RoomsMap({{0, 0, 1024, 1024}}));
    QuakeSpot(20, 20, 5);
    ASSERT_EQ(P_StartQuake(5, 2, 10, 1, 1), 1);
    ASSERT_EQ(P_StartQuake(5, 3, 10, 1, 1), 1);
    EXPECT_EQ(ActiveQuakes->intensity, 3) << "newest first";
    // Uses the real play ticker in place of the helper Tics, which calls P_RunQuakes by itself and
    // could not show that the ticker does so. One call takes the 10 tics to 9.
    P_PlayTick();
    EXPECT_EQ(ActiveQuakes->tics, 9);
    // true appends the entry at the end, where P_StartQuake puts its own at the front. The list
    // now reads 3, 2, 7; entries read back in their saved order must not be turned round.
    P_NewQuake(true)->intensity = 7;
    EXPECT_EQ(ActiveQuakes->next->next->intensity, 7) << "a savegame's entries go last";
    P_OpenMap("MAP01", 0);
    EXPECT_EQ(ActiveQuakes, nullptr);
}

//
// Lock-step: two runs of a level full of movers and lights give the same digest every tic.
//
static std::vector<uint64_t> MoverDigests() {
    // Floors of 0, 8 and 16 repeat along the row and tags 1 to 4 repeat beside them, so each tag
    // covers three rooms and the movers have neighbours at different heights to aim for.
    std::vector<Room> rooms;
    for (int i = 0; i < 12; i++)
        rooms.push_back({.floor = 8 * (i % 3), .ceiling = 160, .tag = 1 + i % 4, .light = 120 + 10 * i});
    LoadLevel(RoomsMap(Row(rooms)));
    RandomSeed = 4321;
    M_ResetRandom();
    // The imps stand in the middle of rooms 0, 3, 6 and 9, which have the tags 1, 4, 3 and 2. Each
    // kind of mover started below thus has one of them in a sector it moves.
    for (int i = 0; i < 12; i += 3) Spawn(MT_TROOP, 64 * i + 32, 128);
    P_StartPlatform(1, nullptr, 0, 0, U(4), 20, 8, 0);
    P_StartCeilingMove(6, nullptr, 2, U(2), U(2), U(2), 0, 10, 0, 0);
    P_StartFloorWaggle(3, 24, 40, 0, 0);
    P_StartDoor(DOOR_CLOSEWAITOPEN, nullptr, nullptr, 4, U(4), 30, 0);
    // Four effects write the light level of the same sector, so the result depends on the order in
    // which the thinkers run. That makes the digest sensitive to a change of that order as well.
    for (int i = 0; i < 12; i++) {
        P_StartFlicker(&sectors[i]);
        P_StartLightFlash(&sectors[i]);
        P_StartFireFlicker(&sectors[i]);
        P_StartStrobe(&sectors[i], -1, -1, 5, 15, false);
    }
    std::vector<uint64_t> digests;
    // A digest per tic, and not just one at the end, shows the first tic at which two runs part.
    for (int t = 0; t < 400; t++) {
        Tics();
        digests.push_back(G_GameStateDigest());
    }
    return digests;
}

TEST(LockStep, TwoRunsGiveTheSameDigests) {
    std::vector<uint64_t> first = MoverDigests();
    // Takes the engine down between the runs, so that the second one cannot profit from state the
    // first has left behind.
    ResetEngine();
    std::vector<uint64_t> second = MoverDigests();
    EXPECT_EQ(first, second);
    // Equal digests would also come from a level in which nothing changes; this makes sure that
    // the state did move.
    EXPECT_NE(first.front(), first.back());
}

//
// The sample maps: a mover of every kind started on their sectors runs, and two runs agree tic by tic.
//
static std::vector<uint64_t> SampleMapMovers(const char *map) {
    // The maps come from a data file and bring their graphics and sprites along, so the whole
    // engine is started here, with a zone of 32 MiB, instead of a level built from text.
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {DataPath("sample.wad")},
                 .palette = true,
                 .graphics = true,
                 .sprites = true,
                 .map = map});
    RandomSeed = 7;
    M_ResetRandom();
    for (int i = 0; i < numsectors; i++) {
        Line *line = nullptr;  // a line with the sector behind it, for the manual starts
        // The search stops at the first line found. Where there is none, line stays null, and a
        // manual start with a null line has no sector to move.
        for (int j = 0; j < numlines && !line; j++)
            if (lines[j].backsector == &sectors[i]) line = &lines[j];
        // i % 11 picks the family of mover and k the variant within it. Sector 23, for example,
        // has remainder 1 and k = 2, which starts a ceiling mover of kind 2. Large maps so reach
        // more variants than small ones.
        int k = i / 11;
        switch (i % 11) {
        // The remainder keeps the kind within 0 to 20. That includes kind 8, which starts nothing,
        // so not every sector ends up with a mover.
        case 0: P_StartFloorMove(k % 21, line, 0, U(2), U(24), 10, k % 8); break;
        case 1: P_StartCeilingMove(k % 20, line, 0, U(2), U(1), U(2), U(24), 10, k % 3, k % 8); break;
        case 2: P_StartDoor(k % 5, line, nullptr, 0, U(4), 40, 0); break;
        case 3: P_StartPlatform(0, line, k % 10, U(24), U(4), 30, 8, k % 3); break;
        // The speed is 2 for even k and 4 for odd k, so the odd ones also build with the crushing
        // that belongs to exactly 4 units per tic.
        case 4: P_StartStairs(0, k % 2, line, U(8), U(2 + 2 * (k % 2)), 5, 60, k % 2, k % 3); break;
        case 5: P_StartElevator(line, k % 5, U(2), U(16), 0); break;
        case 6: P_StartPillar(k % 2, sectors[i].tag, U(2), 0, 0, -1); break;
        case 7: P_StartFloorWaggle(sectors[i].tag, 16, 32, 0, 2); break;
        case 8: P_StartDonut(sectors[i].tag, U(1), U(1)); break;
        case 9:
            P_StartFlicker(&sectors[i]);
            P_StartStrobe(&sectors[i], -1, -1, 5, 15, k % 2);
            break;
        case 10:
            P_StartLightFlash(&sectors[i]);
            P_StartLightSequence(&sectors[i]);
            // The period is k tics, which makes it 0 in the first group of sectors.
            P_StartGlowFade(&sectors[i], 0, 255, k, k % 2);
            break;
        }
    }
    int movers = 0;
    for (int i = 0; i < numsectors; i++) movers += sectors[i].floordata || sectors[i].ceilingdata;
    // Some starts are refused for lack of a line, a matching tag or a valid kind. A third of the
    // sectors in motion is the least that still makes the run worth comparing.
    EXPECT_GT(movers, numsectors / 3) << map;
    std::vector<uint64_t> digests;
    for (int t = 0; t < 600; t++) {
        Tics();
        // Halfway through, crushers and lifts with these tags are put into stasis, so that the
        // digests of the second half cover stopped movers too.
        if (t == 300) P_StopCrushingCeilings(sectors[1].tag), P_StopPlatforms(sectors[3].tag);
        digests.push_back(G_GameStateDigest());
    }
    return digests;
}

TEST(SampleMaps, EveryMoverKindRunsAndTwoRunsAgree) {
    for (const char *map : {"MAP01", "MAP02", "MAP03"}) {
        std::vector<uint64_t> first = SampleMapMovers(map);
        std::vector<uint64_t> second = SampleMapMovers(map);
        EXPECT_EQ(first, second) << map;
        EXPECT_NE(first.front(), first.back()) << map;
    }
}
