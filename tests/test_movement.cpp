// Movement and collision: line and box geometry, the position check and moves (steps, drop-offs,
// ceilings, line crossings), standing on objects, sliding, crushing, teleport moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "m_fixed.h"
#include "movement_level.h"

// Drives the movement code with small hand-made cases and compares the results with values worked
// out beforehand. The geometry tests use lines that belong to no level; the others load a map of
// strips, spawn objects and read what a call leaves in them and in globals such as StopperLine,
// the crossed list and LastActivation. Objects and sectors are reused between calls, so the order
// of statements within a test matters. U turns map units into Fixed and multiplies before it
// casts, which keeps fractions such as 5.5.
#define U(v) ((Fixed)((v)*FRACUNIT))

//
// Geometry on lines and boxes.
//
struct TestLine {
    Vertex v1, v2;
    Line line;
};

// Fills in the vertices alone. The line stays zeroed, since pointers to vertices of this local
// could dangle once it is returned; Finish has to run on the caller's copy before the line is
// used.
static TestLine MakeLine(int x1, int y1, int x2, int y2) {
    TestLine t{};
    t.v1 = {U(x1), U(y1)};
    t.v2 = {U(x2), U(y2)};
    return t;
}

// Completes the line record once the vertices sit at their final address.
static Line *Finish(TestLine &t) {
    // The result points into t, so t must outlive every use of it.
    Line &l = t.line;
    l.v1 = &t.v1;
    l.v2 = &t.v2;
    l.dx = t.v2.x - t.v1.x;
    l.dy = t.v2.y - t.v1.y;
    // The test for dx comes first because a vertical line would make DivFixed divide by zero.
    // Otherwise the sign of dy/dx picks the slope: (0,100) to (100,0) has dx 100 and dy -100 and
    // is ST_NEGATIVE.
    l.slopetype = !l.dx   ? ST_VERTICAL
                  : !l.dy ? ST_HORIZONTAL
                          : (DivFixed(l.dy, l.dx) > 0 ? ST_POSITIVE : ST_NEGATIVE);
    l.sidenum[0] = 0;
    // With -1 as the second side the line is one-sided; LineGapAndCrossFraction changes this to
    // get a two-sided one.
    l.sidenum[1] = -1;
    return &l;
}

// The estimate is the larger distance plus half the smaller, with signs ignored: 3 and 4 give 3 +
// 4 - 1.5 = 5.5, and -8 and -8 give 12.
TEST(Geometry, ApproxDist) {
    struct Case {
        Fixed dx, dy, expect;
    } cases[] = {
        {U(3), U(4), U(3) + U(4) - U(3) / 2},
        {U(-3), U(4), U(5.5)},
        {U(10), 0, U(10)},
        {0, U(-10), U(10)},
        {U(-8), U(-8), U(12)},
        {0, 0, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(P_ApproxDist(c.dx, c.dy), c.expect) << c.dx << " " << c.dy;
}

// Points exactly on a line are part of the contract, and their side depends on the slope: 1 on the
// northward vertical and on the rising diagonal, but 0 on the eastward horizontal.
TEST(Geometry, PointSideOfEverySlopeType) {
    struct Case {
        int x1, y1, x2, y2;  // the line
        int px, py, side;
    } cases[] = {
        // Vertical, going north: the east is the front.
        {0, 0, 0, 100, 10, 50, 0},
        {0, 0, 0, 100, -10, 50, 1},
        {0, 0, 0, 100, 0, 50, 1},
        // Vertical, going south.
        {0, 100, 0, 0, 10, 50, 1},
        {0, 100, 0, 0, -10, 50, 0},
        // Horizontal, going east: the south is the front.
        {0, 0, 100, 0, 50, -10, 0},
        {0, 0, 100, 0, 50, 10, 1},
        {0, 0, 100, 0, 50, 0, 0},
        // Horizontal, going west.
        {100, 0, 0, 0, 50, -10, 1},
        {100, 0, 0, 0, 50, 10, 0},
        // Diagonals.
        {0, 0, 100, 100, 60, 40, 0},
        {0, 0, 100, 100, 40, 60, 1},
        {0, 0, 100, 100, 50, 50, 1},
        {0, 100, 100, 0, 60, 60, 1},
        {0, 100, 100, 0, 40, 40, 0},
    };
    for (const Case &c : cases) {
        TestLine t = MakeLine(c.x1, c.y1, c.x2, c.y2);
        Line *l = Finish(t);
        EXPECT_EQ(P_LineSide(U(c.px), U(c.py), l), c.side) << "line " << c.x1 << "," << c.y1 << "-" << c.x2
                                                           << "," << c.y2 << " point " << c.px << "," << c.py;
        // The same line as a start point and a direction. Both functions must agree in every case,
        // the points lying on the line included.
        DirectedLine d = {l->v1->x, l->v1->y, l->dx, l->dy};
        EXPECT_EQ(P_SideOfTrace(U(c.px), U(c.py), &d), c.side) << "as a trace";
    }
}

// The result is 0 or 1 when the whole box lies on that side and -1 when the line cuts it. On the
// diagonal from (0,0) to (100,100), a box with x from 60 to 80 and y from 10 to 30 has x above y
// at every corner, so it is in front.
TEST(Geometry, BoxSideOfLine) {
    struct Case {
        int x1, y1, x2, y2;
        int top, bottom, left, right;
        int side;
    } cases[] = {
        {0, 0, 0, 100, 60, 40, 10, 20, 0},    {0, 0, 0, 100, 60, 40, -20, -10, 1},
        {0, 0, 0, 100, 60, 40, -5, 5, -1},    {0, 100, 0, 0, 60, 40, 10, 20, 1},
        {0, 0, 100, 0, -10, -20, 40, 60, 0},  {0, 0, 100, 0, 20, 10, 40, 60, 1},
        {0, 0, 100, 0, 5, -5, 40, 60, -1},    {0, 0, 100, 100, 30, 10, 60, 80, 0},
        {0, 0, 100, 100, 80, 60, 10, 30, 1},  {0, 0, 100, 100, 60, 40, 40, 60, -1},
        {0, 100, 100, 0, 90, 70, 70, 90, 1},  {0, 100, 100, 0, 30, 10, 10, 30, 0},
        {0, 100, 100, 0, 60, 40, 40, 60, -1},
    };
    for (const Case &c : cases) {
        TestLine t = MakeLine(c.x1, c.y1, c.x2, c.y2);
        // P_BoxSideOfLine reads the box by index, so the order top, bottom, left, right must be
        // kept.
        Fixed box[4] = {U(c.top), U(c.bottom), U(c.left), U(c.right)};
        EXPECT_EQ(P_BoxSideOfLine(box, Finish(t)), c.side)
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

TEST(Geometry, LineGapAndCrossFraction) {
    Sector front{}, back{};
    front.floorheight = U(0);
    front.ceilingheight = U(128);
    back.floorheight = U(24);
    back.ceilingheight = U(100);
    TestLine t = MakeLine(0, 0, 0, 100);
    Line *l = Finish(t);
    l->frontsector = &front;
    EXPECT_EQ(P_LineGap(l).height, 0) << "one-sided";
    l->sidenum[1] = 1;
    l->backsector = &back;
    // The gap runs from the higher floor to the lower ceiling: max(0, 24) = 24 up to min(128, 100)
    // = 100, which leaves 76. The lower of the two floors, 0, is reported as lowfloor.
    LineGap g = P_LineGap(l);
    EXPECT_EQ(g.top, U(100));
    EXPECT_EQ(g.bottom, U(24));
    EXPECT_EQ(g.height, U(76));
    EXPECT_EQ(g.lowfloor, 0);

    // The fraction is measured along the first argument. The trace starts at x = -50 and runs 100
    // units east, so it meets the wall at x = 0 halfway; measured along the wall the answer would
    // be a quarter. Parallel lines never meet and give 0.
    DirectedLine trace = {U(-50), U(25), U(100), 0};
    DirectedLine wall = {0, 0, 0, U(100)};
    EXPECT_EQ(P_CrossFraction(&trace, &wall), FRACUNIT / 2);
    DirectedLine parallel = {0, U(50), U(10), 0};
    EXPECT_EQ(P_CrossFraction(&trace, &parallel), 0);
}

//
// The position check and moves on two-sector maps.
//
// Puts an object back at a place, as a fresh spawn would stand there.
static void PlaceAt(Actor *a, int x, int y) {
    // The object is unlinked while it still has its old coordinates, and linked again once the new
    // ones are set. Linking also has to come before the heights are read, because they are taken
    // from the subsector of the new place.
    P_UnlinkActor(a);
    a->x = U(x);
    a->y = U(y);
    P_LinkActor(a);
    // Only the sector under the centre counts here, so the place should be one where the box does
    // not reach into a sector of another height.
    a->floorbelow = a->subsector->sector->floorheight;
    a->ceilingabove = a->subsector->sector->ceilingheight;
    a->z = a->floorbelow;
}

// True only for a vertical line, as both ends must have this x.
static bool LineAt(const Line *l, int x) { return l->v1->x == U(x) && l->v2->x == U(x); }

// The imp's radius is 20, so at x = 240 its box reaches 260 and overlaps the second strip while
// its centre stays in the first. The heights it gets therefore combine both sectors: the higher
// floor and the lower ceiling. In the last case the step of 20 is allowed, but 75 - 20 = 55 is one
// unit short of the imp's height.
TEST(Move, StepsDropOffsAndCeilings) {
    struct Case {
        int floor, ceiling;
        bool dropoff, passes;
    } cases[] = {
        {24, 128, false, true},  {25, 128, false, false},                           // step height
        {-24, 128, false, true}, {-25, 128, false, false}, {-25, 128, true, true},  // drop-offs
        {0, 56, false, true},    {0, 55, false, false},  // room for an imp's 56 units
        {20, 75, false, false},                          // a step into too low a gap
    };
    LoadLevel(StripsMap({{0, 256}, {256, 512}}));
    Actor *imp = Spawn(MT_TROOP, 200, 128);
    for (const Case &c : cases) {
        sectors[1].floorheight = U(c.floor);
        sectors[1].ceilingheight = U(c.ceiling);
        // Each case starts from x = 200, where the box ends at 220 and the changed sector has no
        // influence, whatever the case before did.
        PlaceAt(imp, 200, 128);
        bool moved = P_TryMoveTo(imp, U(240), U(128), c.dropoff);
        EXPECT_EQ(moved, c.passes) << "floor " << c.floor << " ceiling " << c.ceiling << " dropoff "
                                   << c.dropoff;
        if (moved) {
            EXPECT_EQ(imp->x, U(240));
            EXPECT_EQ(imp->floorbelow, U(std::max(0, c.floor)));
            EXPECT_EQ(imp->ceilingabove, U(std::min(128, c.ceiling)));
        } else {
            EXPECT_EQ(imp->x, U(200));
        }
    }
}

// A scan that skips the first entry of every list without looking at it would lose the wall here,
// and the imp would walk through.
TEST(Move, ABlockListWithoutItsLeadingEntryLosesNoLine) {
    LoadLevel(StripsMap({{0, 256}}));
    // The lists that hold the east wall lose their leading line 0 and begin with the wall.
    int walls = 0;
    for (int block = 0; block < bmapwidth * bmapheight; block++) {
        int32_t *list = blockmaplump + blockmap[block];
        ASSERT_EQ(list[0], 0) << "compiled lists begin with line 0";
        // The search starts behind the leading 0 and ends at the -1 that closes each list.
        for (int i = 1; list[i] != -1; i++) {
            if (LineAt(&lines[list[i]], 256)) {
                // The wall swaps places with the entry right after the leading 0; moving the
                // block's offset up by one then makes the wall the first entry. The other entry
                // stays in the list, so only the leading 0 is dropped.
                std::swap(list[1], list[i]);
                blockmap[block]++;
                walls++;
                break;
            }
        }
    }
    // Without a changed list the rest of the test would prove nothing.
    ASSERT_GT(walls, 0);
    Actor *imp = Spawn(MT_TROOP, 200, 128);
    EXPECT_FALSE(P_TryMoveTo(imp, U(240), U(128), false));
    ASSERT_NE(StopperLine, nullptr);
    EXPECT_TRUE(LineAt(StopperLine, 256));
}

TEST(Move, BlockingLinesStopMonstersButNotPlayers) {
    LoadLevel(StripsMap({{0, 256}, {256, 512}}, "line 256 0 256 256 blockmonsters\n"));
    Actor *imp = Spawn(MT_TROOP, 200, 64);
    EXPECT_FALSE(P_TryMoveTo(imp, U(250), U(64), false));
    ASSERT_NE(StopperLine, nullptr);
    EXPECT_TRUE(LineAt(StopperLine, 256));
    // The body moves at y = 192, well clear of the imp at y = 64, so only the line could stop it.
    Actor *body = SpawnPlayerBody(200, 192);
    EXPECT_TRUE(P_TryMoveTo(body, U(250), U(192), false));
}

// Strips whose shared lines carry specials: 256, 264 and 272 are crossed by a move from 250 to
// 274; 290 is touched but not crossed; the ten lines from 400 to 436 all touch one imp's box.
static std::string CrossingMap(bool westfront) {
    std::vector<Strip> strips = {{0, 256}, {256, 264}, {264, 272}, {272, 290}, {290, 400}};
    for (int x = 400; x < 440; x += 4) strips.push_back({x, x + 4});
    strips.push_back({440, 640});
    std::string extra;
    for (int x : {256, 264, 272, 290}) {
        std::string xs = std::to_string(x);
        extra += westfront ? "line " + xs + " 256 " + xs + " 0" : "line " + xs + " 0 " + xs + " 256";
        // The remainder gives each of the four lines its own nonzero special: 56, 64, 72 and 90.
        extra += " special " + std::to_string(x % 200) + " trigger cross\n";
    }
    for (int x = 400; x <= 436; x += 4)
        extra += "line " + std::to_string(x) + " 0 " + std::to_string(x) + " 256 special 9 trigger cross\n";
    return StripsMap(strips, extra);
}

static void ExpectCrossingsLastToFirst(bool westfront) {
    LoadLevel(CrossingMap(westfront));
    Actor *imp = Spawn(MT_TROOP, 250, 128);
    // At x = 274 the box spans 254 to 294 and touches 256, 264, 272 and 290, while the centre
    // passes only the first three.
    ASSERT_TRUE(P_TryMoveTo(imp, U(274), U(128), false));
    // The touched lines are the four specials; the three crossed fire from the last touched to the
    // first, so the one that fires last is the crossed line touched first.
    ASSERT_EQ(CrossedCount - CrossedFirst, 4);
    // The order of touching depends on how the blocks list their lines, so the expected line is
    // looked up in the crossed list and not assumed from its x. The line at 290 is passed over
    // because it is touched but does not fire.
    Line *firsttouched = nullptr;
    for (int i = CrossedFirst; i < CrossedCount && !firsttouched; i++)
        if (!LineAt(CrossedSpecials[i], 290)) firsttouched = CrossedSpecials[i];
    EXPECT_EQ(LastActivation.line, firsttouched);
    EXPECT_EQ(LastActivation.thing, imp);
    EXPECT_EQ(LastActivation.kind, SPAC_MCROSS);
    EXPECT_EQ(LastActivation.side, westfront ? 0 : 1) << "the side the imp came from";

    // Each line fires when it is crossed, and touching it alone fires nothing.
    struct Case {
        int from, to, fires;  // the x of the line that fires, 0 for none
    } cases[] = {{250, 260, 256}, {258, 266, 264}, {266, 274, 272}, {258, 262, 0}, {300, 305, 0}};
    // Each move crosses one line at most, so LastActivation alone tells what fired. From 250 to
    // 260 the box also touches 264 and 272, yet only 256 lies between the two centres.
    for (const Case &c : cases) {
        PlaceAt(imp, c.from, 128);
        // Cleared after the placement and before the move, so that a line left from the case
        // before cannot pass for a new one.
        LastActivation = {};
        ASSERT_TRUE(P_TryMoveTo(imp, U(c.to), U(128), false)) << c.from << " to " << c.to;
        if (!c.fires) {
            EXPECT_EQ(LastActivation.line, nullptr) << c.from << " to " << c.to;
            continue;
        }
        ASSERT_NE(LastActivation.line, nullptr) << c.from << " to " << c.to;
        EXPECT_TRUE(LineAt(LastActivation.line, c.fires)) << c.from << " to " << c.to;
        EXPECT_EQ(LastActivation.side, westfront ? 0 : 1);
    }
}

TEST(Move, CrossingsFireLastToFirstWithTheOldSide) { ExpectCrossingsLastToFirst(true); }
TEST(Move, CrossingsFromTheBackPassSideOne) { ExpectCrossingsLastToFirst(false); }

// The messages of the crossed list growing from its present size until it holds count lines.
static std::string GrowthTo(int count) {
    std::string out;
    for (int c = CrossedCapacity; c < count;) {
        c = c ? c * 2 : 8;
        out += "MaxSpecialCross increased to " + std::to_string(c) + "\n";
    }
    return out;
}

// A special fired from a move's crossings may check a place of its own (a teleport does); while
// the crossings are walked the list begins after them, so the nested check grows the array
// without disturbing the outer list.
TEST(Move, CrossedListGrowsUnderANestedCheck) {
    LoadLevel(CrossingMap(true));
    Actor *second = Spawn(MT_TROOP, 418, 128);
    Actor *imp = Spawn(MT_TROOP, 250, 128);
    // Both lists share one array, so room is needed for the outer four lines and the nested ten
    // together.
    std::string growth = GrowthTo(4 + 10);
    CaptureOutput();
    ASSERT_TRUE(P_CheckPlace(imp, U(274), U(128)));
    ASSERT_EQ(CrossedCount - CrossedFirst, 4);
    // A copy by value, because growing the array may move it and leave pointers into it invalid.
    // For the same reason the bounds are kept as indices.
    std::vector<Line *> outer(CrossedSpecials + CrossedFirst, CrossedSpecials + CrossedCount);
    int first = CrossedFirst, end = CrossedCount;
    CrossedFirst = end;  // as the walk over the crossings sets it
    EXPECT_TRUE(P_CheckPlace(second, second->x, second->y));
    std::string out = CapturedOutput();
    EXPECT_EQ(out, growth);
    EXPECT_GE(CrossedCapacity, 16);
    EXPECT_EQ(CrossedCount - CrossedFirst, 10) << "the nested check's ten lines";
    // CrossedSpecials is read afresh here, after the nested check may have replaced the array.
    EXPECT_EQ(std::vector<Line *>(CrossedSpecials + first, CrossedSpecials + end), outer)
        << "the outer list is what the move left";
    int xs[4];
    for (int i = 0; i < 4; i++) xs[i] = outer[i]->v1->x >> FRACBITS;
    std::sort(xs, xs + 4);
    EXPECT_EQ(std::vector<int>(xs, xs + 4), (std::vector<int>{256, 264, 272, 290}));
    CrossedFirst = first;  // as the walk leaves it
    CrossedCount = end;
}

// Ten touched lines do not fit the first size of 8, so the array doubles once more, to 16. The
// count is compared directly, which relies on the list beginning at index 0.
TEST(Move, NinthSpecialLineGrowsTheList) {
    LoadLevel(CrossingMap(true));
    Actor *imp = Spawn(MT_TROOP, 418, 128);
    std::string growth = GrowthTo(10);  // from nothing: to 8, then to 16
    CaptureOutput();
    EXPECT_TRUE(P_CheckPlace(imp, imp->x, imp->y));
    EXPECT_EQ(CapturedOutput(), growth);
    EXPECT_GE(CrossedCapacity, 16);
    EXPECT_EQ(CrossedCount, 10);
}

// Bodies of radius 16 and 20 overlap when their centres are less than 36 apart on both axes. At x
// = 110 the distance to the imp is 40, so the body stands free; at 125 it is 25, so the move has
// to climb the imp. A height of 24 can be climbed, 25 cannot.
TEST(Move, PlayerStepsOntoAShortMonster) {
    LoadLevel(StripsMap({{0, 512}}));
    Actor *imp = Spawn(MT_TROOP, 150, 128);
    Actor *body = SpawnPlayerBody(110, 128);
    // The height that works comes last, because the checks after the loop need the body to be on
    // top of the imp.
    for (int height : {25, 24}) {
        imp->height = U(height);
        PlaceAt(body, 110, 128);
        bool moved = P_TryMoveTo(body, U(125), U(128), false);
        EXPECT_EQ(moved, height == 24) << "monster height " << height;
    }
    EXPECT_EQ(body->x, U(125));
    EXPECT_EQ(P_ThingUnderneath(body), imp) << "and then stands on it";
    EXPECT_EQ(body->z, 0) << "the trial move leaves the body as it was";
    imp->height = U(24);
    body->moreflags &= ~MF2_PASSMOBJ;
    PlaceAt(body, 110, 128);
    EXPECT_FALSE(P_TryMoveTo(body, U(125), U(128), false)) << "only objects that pass others climb them";
}

// At x = 250 the body, 16 units in radius, reaches 266 and meets both the clip and the wall at
// 256. Meeting the item must not hide the wall. At 238 it reaches only 254 and fits.
TEST(Move, AnItemBesideAWallDoesNotLetAPlayerThrough) {
    LoadLevel(StripsMap({{0, 256}}));
    Spawn(MT_CLIP, 236, 128);
    Actor *body = SpawnPlayerBody(220, 128);
    EXPECT_FALSE(P_TryMoveTo(body, U(250), U(128), false));
    EXPECT_EQ(body->x, U(220));
    EXPECT_TRUE(P_TryMoveTo(body, U(238), U(128), false));
}

// The body at (128, 128) overlaps both items in one move. They lie in diagonally opposite blocks,
// so the order of the messages shows the scan order: going column by column would pick up the
// armor bonus first.
TEST(Move, BlocksAreScannedRowByRow) {
    LoadLevel(StripsMap({{0, 512}}, "", 512));
    Actor *east = Spawn(MT_CLIP, 150, 100);         // block (1, 0)
    Actor *north = Spawn(MT_ARMORBONUS, 100, 150);  // block (0, 1)
    Actor *body = SpawnPlayerBody(60, 60);
    ConsolePlayer = (int)(body->player - players);
    body->player->camera = body;  // the console player's pickups are announced
    CaptureOutput();
    ASSERT_TRUE(P_TryMoveTo(body, U(128), U(128), false));
    EXPECT_EQ(CapturedOutput(), "Picked up a clip.\nPicked up an armor bonus.\n") << "the lower row first";
    EXPECT_TRUE(P_ActorRemoved(east));
    EXPECT_TRUE(P_ActorRemoved(north));
    EXPECT_GT(body->player->ammo[AMMO_BULLETS], InitialBullets);
    EXPECT_EQ(body->player->armorvalue, 1);
}

// A missile keeps its shooter in target. Height 20 lies within an imp's 56 units, so each overlap
// on the map is a real contact.
TEST(Move, MissileHitsWhatItMeetsButNotItsShooter) {
    LoadLevel(StripsMap({{0, 512}}));
    Actor *imp = Spawn(MT_TROOP, 100, 128);
    Actor *other = Spawn(MT_TROOP, 200, 128);
    Actor *ball = Spawn(MT_TROOPSHOT, 100, 128, U(20));
    ball->target = imp;
    EXPECT_TRUE(P_TryMoveTo(ball, U(110), U(128), false)) << "passes its shooter";
    EXPECT_FALSE(P_TryMoveTo(ball, U(190), U(128), false)) << "an imp's ball stops at another imp";
    const int full = ActorDefs[MT_TROOP].spawnhealth;
    EXPECT_EQ(other->health, full) << "without infighting it does no harm";
    Actor *orphan = Spawn(MT_TROOPSHOT, 300, 128, U(20));
    orphan->target = nullptr;
    EXPECT_FALSE(P_TryMoveTo(orphan, U(215), U(128), false));
    // The damage is random, so the test checks only that it is a multiple of the missile's damage
    // and lies between one and eight times that value.
    int lost = full - other->health;
    EXPECT_GT(lost, 0) << "a missile without a shooter hurts what it hits";
    EXPECT_LE(lost, 8 * orphan->damage);
    EXPECT_EQ(lost % orphan->damage, 0) << "1 to 8 times the missile's damage";
    EXPECT_EQ(other->target, nullptr) << "no shooter to turn on";
    EXPECT_EQ(imp->health, full);
}

// The first move fails and leaves the ball at 200, so the second attempt is the same move with
// only MonstersInfight changed.
TEST(Move, BaronsAndKnightsAreOneKindForMissiles) {
    LoadLevel(StripsMap({{0, 512}}));
    Actor *baron = Spawn(MT_BRUISER, 100, 128);
    Actor *knight = Spawn(MT_KNIGHT, 300, 128);
    Actor *ball = Spawn(MT_BRUISERSHOT, 200, 128, U(20));
    ball->target = baron;
    EXPECT_FALSE(P_TryMoveTo(ball, U(285), U(128), false));
    EXPECT_EQ(knight->health, ActorDefs[MT_KNIGHT].spawnhealth);
    MonstersInfight = true;
    EXPECT_FALSE(P_TryMoveTo(ball, U(285), U(128), false));
    // Reset at once because the flag is global. The check before it is an EXPECT, which does not
    // leave the test on failure, so this line is always reached.
    MonstersInfight = false;
    EXPECT_LT(knight->health, ActorDefs[MT_KNIGHT].spawnhealth) << "with infighting the knight is hurt";
    EXPECT_EQ(knight->target, baron) << "and turns on the shooter";
    EXPECT_EQ(baron->health, ActorDefs[MT_BRUISER].spawnhealth);
}

// The body's edge starts at 246, ten units from the wall, and a full move would carry it to 266.
// It may go no further than 256 - 16 = 240 and must spend the rest of the move going north.
TEST(Move, SlidesAlongAWall) {
    LoadLevel(StripsMap({{0, 256}}));
    Actor *body = SpawnPlayerBody(230, 100);
    // The object and its player hold separate momenta, and a slide has to update both.
    body->velx = body->player->velx = U(20);
    body->vely = body->player->vely = U(10);
    P_SlideAlongWalls(body);
    EXPECT_LE(body->x, U(240)) << "stays out of the wall";
    EXPECT_GT(body->y, U(100)) << "moves along it";
    EXPECT_EQ(body->velx, 0) << "the momentum into the wall is gone";
    EXPECT_GT(body->vely, 0);
    EXPECT_EQ(body->player->velx, 0) << "the player's own momentum follows";
    EXPECT_EQ(body->player->vely, body->vely);
    EXPECT_EQ(S_LastSound(), nullptr) << "off the ice no grunt";
}

// The momentum points mostly into the north wall at y = 256, 20 against 2 along it. Where the
// other slide test loses the part into the wall, here it must change sign.
TEST(Move, OnIceASlideRebounds) {
    LoadLevel(StripsMap({{0, 256}}));
    sectors[0].special |= 0x800;
    sectors[0].friction = 0xf000;
    Actor *body = SpawnPlayerBody(128, 230);
    body->velx = body->player->velx = U(2);
    body->vely = body->player->vely = U(20);
    P_SlideAlongWalls(body);
    EXPECT_LT(body->vely, 0) << "thrown back off the north wall";
    EXPECT_GT(body->velx, 0);
    const SoundChannel *grunt = S_LastSound();
    ASSERT_NE(grunt, nullptr);
    EXPECT_STREQ(grunt->name, "*grunt1");
    EXPECT_EQ(grunt->origin, body);
    EXPECT_EQ(grunt->channel, CHAN_VOICE);
}

TEST(Move, BouncesOffAWall) {
    LoadLevel(StripsMap({{0, 256}}));
    Actor *ball = Spawn(MT_TROOPSHOT, 248, 128, U(20));
    ball->velx = U(8);
    ball->vely = U(8);
    P_BounceOffWall(ball);
    EXPECT_LT(ball->velx, 0) << "reflected off the east wall";
    EXPECT_GT(ball->vely, 0);
    Fixed speed = P_ApproxDist(ball->velx, ball->vely);
    // A bounce keeps three quarters of the speed, as 0xc000 is 0.75 in Fixed: 8 and 8 give 12 by
    // the estimate, so about 9 remains. The wide tolerance allows for the error of that estimate
    // at other angles.
    EXPECT_NEAR(speed, MulFixed(P_ApproxDist(U(8), U(8)), 0xc000), 2 * FRACUNIT);
    ball->velx = FRACUNIT / 2;
    ball->vely = 0;
    // With a radius of 6 the ball's edge is now at 255.8, close enough for half a unit of movement
    // to reach the wall. From 248 it would fall short, and there would be nothing to bounce off.
    ball->x = U(249.8);
    P_BounceOffWall(ball);
    // Three quarters of 0.5 would be 0.375, so the lower limit on the speed decides the result.
    // The tolerance is in raw Fixed steps, about a thousandth of a unit.
    EXPECT_NEAR(ball->velx, -U(2), 64) << "a slow bounce leaves at 2 units per tic";
    Actor *free = Spawn(MT_TROOPSHOT, 100, 128, U(20));
    free->velx = U(3);
    P_BounceOffWall(free);
    EXPECT_EQ(free->velx, U(3)) << "nothing to reflect on";
}

// P_SectorHeightChanged returns true while something in the sector does not fit. Corpses and
// dropped items are dealt with on any tic; damage to the living waits for a multiple of 4.
TEST(Move, CrushingEveryFourthTic) {
    LoadLevel(StripsMap({{0, 256}, {256, 512}}));
    Actor *imp = Spawn(MT_TROOP, 100, 128);
    Actor *corpse = Spawn(MT_TROOP, 180, 128);
    corpse->health = 0;
    Actor *clip = Spawn(MT_CLIP, 60, 60);
    clip->flags |= MF_DROPPED;
    Actor *body = SpawnPlayerBody(200, 200);
    // Exactly the damage of one crush, so the first tic that hurts also kills.
    body->health = 10;
    snprintf(body->player->userinfo.name, MAXPLAYERNAME, "Ann");
    const int full = ActorDefs[MT_TROOP].spawnhealth;
    sectors[0].ceilingheight = U(10);
    LevelTime = 1;
    EXPECT_TRUE(P_SectorHeightChanged(&sectors[0], 10));
    EXPECT_EQ(imp->health, full) << "only on tics that are a multiple of 4";
    EXPECT_EQ(body->health, 10);
    EXPECT_EQ(corpse->state, &States[S_GIBS]);
    EXPECT_FALSE(corpse->flags & MF_SOLID);
    EXPECT_EQ(corpse->height, 0);
    EXPECT_TRUE(P_ActorRemoved(clip));
    LevelTime = 4;
    CaptureOutput();
    EXPECT_TRUE(P_SectorHeightChanged(&sectors[0], 10));
    EXPECT_EQ(CapturedOutput(), "Ann was squished.\n") << "a crushed player's obituary";
    EXPECT_EQ(imp->health, full - 10);
    EXPECT_LE(body->health, 0);
    EXPECT_EQ(DeathCause, (uint32_t)MOD_CRUSH);
    EXPECT_FALSE(P_SectorHeightChanged(&sectors[1], 10)) << "nothing there";
    // LevelTime is still 4, so it is the negative damage that spares the imp; the call still
    // reports that something does not fit.
    EXPECT_TRUE(P_SectorHeightChanged(&sectors[0], -1));
    EXPECT_EQ(imp->health, full - 10) << "no crush damage";
}

// An object's touching list has one node per sector its box overlaps, linked through tnext. At 250
// the box spans 230 to 270 and lies in both sectors; at 300 it starts at 280, so its node must
// also be gone from the first sector's own list.
TEST(Move, TouchListsFollowTheObject) {
    LoadLevel(StripsMap({{0, 256}, {256, 512}}));
    Actor *imp = Spawn(MT_TROOP, 100, 128);
    auto count = [](const Actor *a) {
        int n = 0;
        for (SectorNode *node = a->touching; node; node = node->tnext) n++;
        return n;
    };
    EXPECT_EQ(count(imp), 1);
    ASSERT_TRUE(P_TryMoveTo(imp, U(250), U(128), false));
    EXPECT_EQ(count(imp), 2) << "straddles the shared line";
    EXPECT_EQ(sectors[1].touching_thinglist->actor, imp);
    ASSERT_TRUE(P_TryMoveTo(imp, U(270), U(128), false));
    ASSERT_TRUE(P_TryMoveTo(imp, U(300), U(128), false));
    EXPECT_EQ(count(imp), 1);
    EXPECT_EQ(sectors[0].touching_thinglist, nullptr);
    EXPECT_EQ(imp->subsector->sector, &sectors[1]);
}

// The same bodies are used throughout: the refused teleport leaves the other imp at 100, and each
// later landing at or near (310, 128) meets whoever arrived there before.
TEST(Move, TeleportKillsWhatItLandsOn) {
    LoadLevel(StripsMap({{0, 512}}));
    Actor *imp = Spawn(MT_TROOP, 300, 128);
    Actor *other = Spawn(MT_TROOP, 100, 128);
    const int full = ActorDefs[MT_TROOP].spawnhealth;
    EXPECT_FALSE(P_TeleportTo(other, U(310), U(128), 0, false)) << "a monster does not telefrag";
    EXPECT_EQ(other->x, U(100));
    EXPECT_EQ(imp->health, full);
    Actor *ann = SpawnPlayerBody(50, 50);
    EXPECT_TRUE(P_TeleportTo(ann, U(310), U(128), 0, false));
    EXPECT_EQ(ann->x, U(310));
    EXPECT_EQ(imp->health, full - 10000);
    EXPECT_TRUE(imp->flags & MF_CORPSE);
    EXPECT_EQ(DeathCause, (uint32_t)MOD_TELEFRAG);

    // A player who lands on another is named in the other's obituary.
    Actor *ben = SpawnPlayerBody(50, 200);
    snprintf(ann->player->userinfo.name, MAXPLAYERNAME, "Ann");
    snprintf(ben->player->userinfo.name, MAXPLAYERNAME, "Ben");
    LevelTime = 1;
    CaptureOutput();
    EXPECT_TRUE(P_TeleportTo(ben, U(310), U(128), 0, false));
    EXPECT_EQ(CapturedOutput(), "Ann was telefragged by Ben\n");
    EXPECT_LE(ann->health, 0);

    // It stands 22 units north of the landing point, less than the two radii of 20 together, so it
    // is hit in the same teleport as Ben at 310.
    Actor *third = Spawn(MT_TROOP, 300, 150);
    MapSettings.flags |= 0x400;  // the level lets monsters telefrag
    CaptureOutput();
    EXPECT_TRUE(P_TeleportTo(other, U(300), U(128), 0, false));
    // Ends the capture and drops the text; only the deaths matter here.
    CapturedOutput();
    EXPECT_LE(ben->health, 0) << "the player and the imp both stand there";
    EXPECT_EQ(third->health, full - 10000);
}

TEST(Move, WallBetweenAndFitsHere) {
    LoadLevel(StripsMap({{0, 256}, {256, 512}, {512, 768}}, "line 512 0 512 256 blocking\n"));
    Actor *imp = Spawn(MT_TROOP, 200, 128);
    EXPECT_FALSE(P_WallBetween(imp, U(400), U(128))) << "an open two-sided line";
    EXPECT_TRUE(P_WallBetween(imp, U(600), U(128))) << "a blocking line";
    EXPECT_TRUE(P_WallBetween(imp, U(200), U(300))) << "the outer wall";
    // Checked before the second imp is spawned, as its place at 210 overlaps this one.
    EXPECT_TRUE(P_FitsHere(imp));
    Actor *other = Spawn(MT_TROOP, 210, 128);
    EXPECT_FALSE(P_FitsHere(other)) << "on top of another imp";
    // 100 + 56 = 156, above the ceiling at 128.
    imp->z = U(100);
    EXPECT_FALSE(P_FitsHere(imp)) << "its top above the ceiling";
}

TEST(Move, FrictionOfTheSectorStoodOn) {
    LoadLevel(StripsMap({{0, 256}, {256, 512}}));
    sectors[1].special |= 0x800;
    sectors[1].friction = 0xf000;
    sectors[1].movefactor = 0x400;
    Actor *imp = Spawn(MT_TROOP, 100, 128);
    int factor;
    EXPECT_EQ(P_FrictionUnder(imp, &factor), DEFAULTFRICTION);
    EXPECT_EQ(factor, DEFAULTMOVEFACTOR);
    // At 250 the centre is still in the first sector and only the box reaches into the second. The
    // second sector's values are expected all the same, so touching it is enough.
    ASSERT_TRUE(P_TryMoveTo(imp, U(250), U(128), false));
    EXPECT_EQ(P_FrictionUnder(imp, &factor), 0xf000);
    EXPECT_EQ(factor, 0x400);
    sectors[1].friction = 0xd000;
    // A little under one unit per tic, as FRACUNIT is 65536. At this speed the sector's move
    // factor is multiplied by 8. The second argument may be null when the friction is not wanted.
    imp->velx = 61000;
    EXPECT_EQ(P_MoveFactorUnder(imp, nullptr), 0x400 * 8) << "sludge helps a fast mover";
    C_AssignCVar("var_friction", "0");
    EXPECT_EQ(P_FrictionUnder(imp, &factor), DEFAULTFRICTION);
}
