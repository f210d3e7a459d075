// Scrolling walls and flats, currents and conveyors with their carrying rules, friction zones, wind,
// water currents and point pushers.
#include <gtest/gtest.h>

#include <climits>

#include "c_cvars.h"
#include "d_player.h"
#include "m_fixed.h"
#include "movement_level.h"
#include "p_map.h"
#include "p_scroll.h"
#include "p_spec.h"
#include "p_user.h"

#define U(v) ((Fixed)((v)*FRACUNIT))

template <class T>
static std::vector<T *> Records(ThinkFn think) {
    std::vector<T *> found;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (t->function == think) found.push_back((T *)t);
    return found;
}

static std::vector<Scroller *> Scrollers() { return Records<Scroller>(P_ScrollerThinker); }
static std::vector<Pusher *> Pushers() { return Records<Pusher>(P_PusherThinker); }

// Runs the scrollers (or pushers) alone for some tics.
static void RunScrollers(int tics = 1) {
    for (int i = 0; i < tics; i++)
        for (Scroller *s : Scrollers()) P_ScrollerThinker(&s->thinker);
}
static void RunPushers() {
    for (Pusher *p : Pushers()) P_PusherThinker(&p->thinker);
}

// The line whose first vertex is (x, y).
static Line *LineFrom(int x, int y) {
    for (int i = 0; i < numlines; i++)
        if (lines[i].v1->x == U(x) && lines[i].v1->y == U(y)) return &lines[i];
    return nullptr;
}

static void SetCVar(const char *name, const char *value) {
    C_StoreCVar(C_LookupCVar(name), value);
    C_ApplyLatched();
}

// Strips of 256 x 256 side by side with a sector special and tag each.
static std::string Rooms(const std::vector<std::pair<int, int>> &specialtags, const std::string &extra) {
    std::string src = "map MAP01\nformat extended\n";
    int x = 0;
    for (const auto &[special, tag] : specialtags) {
        src += "sector s" + std::to_string(x / 256) + " floor 0 ceiling 128 special " +
               std::to_string(special) + " tag " + std::to_string(tag) + " walls WALL1\n";
        src += "  loop " + std::to_string(x) + " 0 " + std::to_string(x) + " 256 " + std::to_string(x + 256) +
               " 256 " + std::to_string(x + 256) + " 0\n";
        x += 256;
    }
    return src + extra;
}

TEST(Friction, TheAmountGivesFrictionAndMoveFactor) {
    // Trigger lines of 100 units inside the first room, each tagging one room.
    LoadLevel(Rooms({{0, 0}, {0x800, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}},
                    "line 20 10 20 110 special 219 args 1 100 0 0 0\n"
                    "line 40 10 40 110 special 219 args 2 101 0 0 0\n"
                    "line 60 10 60 110 special 219 args 3 0 0 0 0\n"
                    "line 80 10 80 110 special 219 args 4 250 0 0 0\n"
                    "line 100 10 100 110 special 219 args 5 1 0 0 0\n"));
    struct Case {
        int sector, friction, movefactor;
    } cases[] = {
        {0, 0xe800, 2048},  // untouched
        {1, 0xe7ff, 255},   // 100: 6143 + 0xd000, the divisions truncate
        {2, 59453, 2033},   // 101
        {3, 0xe7ff, 255},   // 0 on a 100-unit line
        {4, 0xffff, 602},   // at most 200
        {5, 53309, 32},     // at least 32
        {6, 0xe800, 2048},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sectors[c.sector].friction, c.friction) << c.sector;
        EXPECT_EQ(sectors[c.sector].movefactor, c.movefactor) << c.sector;
    }
    ASSERT_NE(LineFrom(20, 10), nullptr);
    EXPECT_EQ(LineFrom(20, 10)->special, 219) << "the friction special stays on its line";

    // A body standing on the friction sector with the friction bit gets its values.
    Actor *body = SpawnPlayerBody(384, 128);
    int movefactor = 0;
    EXPECT_EQ(P_FrictionUnder(body, &movefactor), 0xe7ff);
    EXPECT_EQ(movefactor, 255);
}

//
// Currents and conveyors.
//
TEST(Current, ACurrentScrollsTheFloorAndCarriesWhatRestsOnIt) {
    LoadLevel(Rooms({{203, 0}, {0, 0}, {216, 0}}, ""));
    EXPECT_EQ(sectors[0].special, 0) << "the type is taken";
    std::vector<Scroller *> s = Scrollers();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0]->kind, SCROLL_FLOOR);
    EXPECT_EQ(s[1]->kind, SCROLL_CARRY);
    EXPECT_EQ(s[2]->affectee, 2);
    Actor *resting = SpawnPlayerBody(64, 128);
    Actor *high = Spawn(MT_TROOP, 128, 64, U(32));
    Actor *ghost = Spawn(MT_TROOP, 192, 128);
    ghost->flags |= MF_NOCLIP;
    Actor *drifting = Spawn(MT_TROOP, 128, 192);
    drifting->flags |= MF_NOGRAVITY;
    RunScrollers();
    EXPECT_EQ(sectors[0].floor_xoffs, 0);
    EXPECT_EQ(sectors[0].floor_yoffs, U(2)) << "type 203: 2 units per tic";
    EXPECT_EQ(resting->vely, MulFixed(4 << 15, 0x3000));
    EXPECT_EQ(resting->velx, 0);
    EXPECT_EQ(high->vely, 0) << "above the floor";
    EXPECT_EQ(ghost->vely, 0) << "no clipping";
    EXPECT_EQ(drifting->vely, 0) << "no gravity";
    // Type 216: (-1, 1) at strength 1; the carry takes the x component reversed.
    EXPECT_EQ(sectors[2].floor_xoffs, -(1 << 15));
    EXPECT_EQ(sectors[2].floor_yoffs, 1 << 15);

    // Under the water of transferred heights, things above the floor are carried too.
    sectors[0].heightsec = 1;
    sectors[1].floorheight = U(64);
    RunScrollers();
    EXPECT_EQ(high->vely, MulFixed(4 << 15, 0x3000));
    EXPECT_EQ(drifting->vely, MulFixed(4 << 15, 0x3000));
    EXPECT_EQ(ghost->vely, 0);
    high->z = U(70);
    RunScrollers();
    EXPECT_EQ(high->vely, MulFixed(4 << 15, 0x3000)) << "above the water: not carried";
}

//
// Scrollers from lines.
//
TEST(Scroller, WallScrollersMoveTheirSideAndKeepTheirSpecialCleared) {
    struct Case {
        const char *line;
        Fixed dx, dy;  // per tic
        int special;   // left on the line
    } cases[] = {
        {"special 100 args 64 0 0 0 0", 64 << 10, 0, 0},
        {"special 101 args 64 0 0 0 0", -(64 << 10), 0, 0},
        {"special 102 args 32 0 0 0 0", 0, 32 << 10, 0},
        {"special 103 args 32 0 0 0 0", 0, -(32 << 10), 0},
        {"special 221 args 0 10 4 3 7", 6 << 10, 4 << 10, 0},
        {"special 221 args 1 10 4 3 7", 0, 0, 0},  // only with a0 = 0
        {"special 225 front.xoff 8 front.yoff 4", -U(8), U(4), 0},
        {"special 12 args 0 16 0 0 0", 0, 0, 12},  // not a scroller: kept
    };
    for (const Case &c : cases) {
        LoadLevel(Rooms({{0, 0}}, std::string("line 0 0 0 256 ") + c.line + "\n"));
        Line *line = LineFrom(0, 0);
        ASSERT_NE(line, nullptr) << c.line;
        EXPECT_EQ(line->special, c.special) << c.line;
        Side *side = &sides[line->sidenum[0]];
        Fixed x0 = side->textureoffset, y0 = side->rowoffset;
        RunScrollers(2);
        EXPECT_EQ(side->textureoffset - x0, 2 * c.dx) << c.line;
        EXPECT_EQ(side->rowoffset - y0, 2 * c.dy) << c.line;
    }
}

// 222 turns the line's own vector into the direction of the lines with identifier a0.
TEST(Scroller, AScrollAlongOtherLinesIsTurnedIntoTheirDirection) {
    LoadLevel(Rooms({{0, 0}}, "line 0 0 0 256 special 222 args 5 0 0 0 0\n"));
    Line *source = LineFrom(0, 0), *target = LineFrom(256, 0), *flat = LineFrom(0, 256);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(Scrollers().empty()) << "no line has identifier 5 yet";
    source->special = 222;
    target->id = flat->id = source->id = 5;
    flat->dx = flat->dy = 0;  // a line of no length
    P_BuildTagChains();
    P_MakeScrollers();
    std::vector<Scroller *> s = Scrollers();
    ASSERT_EQ(s.size(), 2u) << "the source line itself is not scrolled";
    // The source runs north (0, 256): (0, 8) units per tic. Along the target (its direction a unit
    // vector t, its normal n = (t.y, -t.x)) the scroll is (-(d.t), -(d.n)).
    Scroller *along = s[0]->affectee == target->sidenum[0] ? s[0] : s[1];
    Fixed tx = target->dx / 256, ty = target->dy / 256;
    EXPECT_NEAR(along->dx, -(MulFixed(0, tx) + MulFixed(U(8), ty)), 16);
    EXPECT_NEAR(along->dy, -(MulFixed(0, ty) - MulFixed(U(8), tx)), 16);
    EXPECT_NE(along->dx | along->dy, 0);
    EXPECT_EQ(source->special, 0);
    RunScrollers(3);  // the saturated one wraps, but runs
}

TEST(Scroller, FloorCeilingAndCarryScrollersFromTaggedSectors) {
    struct Case {
        const char *line;
        int floors, ceilings, carries;
    } cases[] = {
        {"special 223 args 1 0 0 160 128", 1, 0, 0},
        {"special 223 args 1 0 1 160 128", 0, 0, 1},
        {"special 223 args 1 0 2 160 128", 1, 0, 1},
        {"special 224 args 1 0 0 160 96", 0, 1, 0},
    };
    for (const Case &c : cases) {
        LoadLevel(Rooms({{0, 0}, {0, 1}}, std::string("line 20 10 20 110 ") + c.line + "\n"));
        int floors = 0, ceilings = 0, carries = 0;
        for (Scroller *s : Scrollers()) {
            EXPECT_EQ(s->affectee, 1) << c.line;
            floors += s->kind == SCROLL_FLOOR;
            ceilings += s->kind == SCROLL_CEILING;
            carries += s->kind == SCROLL_CARRY;
            if (s->kind == SCROLL_CARRY) {
                EXPECT_EQ(s->dx, MulFixed(U(1), 0x1800));
                EXPECT_EQ(s->dy, 0);
            }
        }
        EXPECT_EQ(floors, c.floors) << c.line;
        EXPECT_EQ(ceilings, c.ceilings) << c.line;
        EXPECT_EQ(carries, c.carries) << c.line;
        RunScrollers();
        // (a3 - 128) << 11: a3 = 160 is one unit; the flat moves against it.
        if (c.floors) {
            EXPECT_EQ(sectors[1].floor_xoffs, -U(1)) << c.line;
        }
        if (c.ceilings) {
            EXPECT_EQ(sectors[1].ceiling_xoffs, -U(1)) << c.line;
            EXPECT_EQ(sectors[1].ceiling_yoffs, -U(1)) << c.line;
        }
    }
}

// With a control sector the scroll follows the sector's moves; an accelerative one keeps the speed.
TEST(Scroller, AControlledScrollerMovesOnlyWithItsSectorAndAnAcceleratingOneKeepsItsSpeed) {
    for (int a1 : {1, 3}) {
        LoadLevel(Rooms({{0, 0}, {0, 1}},
                        "line 20 10 20 110 special 223 args 1 " + std::to_string(a1) + " 0 160 128\n"));
        std::vector<Scroller *> s = Scrollers();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->control, 0);
        EXPECT_EQ(s[0]->accel, a1 == 3);
        RunScrollers(5);
        EXPECT_EQ(sectors[1].floor_xoffs, 0) << "the control sector stands still";
        sectors[0].floorheight += U(2);
        RunScrollers();
        EXPECT_EQ(sectors[1].floor_xoffs, -U(2)) << "one unit of scroll for each unit of move";
        RunScrollers(3);
        EXPECT_EQ(sectors[1].floor_xoffs, a1 == 3 ? -U(8) : -U(2)) << a1;
    }
}

//
// Pushers.
//
struct PushLevel {
    Actor *body;
    Player *player;
};

static PushLevel WindLevel(int special, int sectorspecial = 0x1000) {
    LoadLevel(Rooms({{0, 0}, {sectorspecial, 1}, {0, 0}},
                    "line 20 10 20 110 special " + std::to_string(special) + " args 1 16 0 0 0\n"));
    Actor *body = SpawnPlayerBody(384, 128);
    return {body, body->player};
}

static Fixed PushOnce(PushLevel &l, Fixed z) {
    l.body->velx = l.body->vely = 0;
    l.body->z = z;
    P_ComputeViewHeight(l.player);
    RunPushers();
    EXPECT_EQ(l.body->vely, 0);
    return l.body->velx;
}

TEST(Pusher, WindIsHalfOnTheGroundAndFullAboveIt) {
    PushLevel l = WindLevel(218);
    ASSERT_EQ(Pushers().size(), 1u);
    EXPECT_EQ(Pushers()[0]->kind, PUSH_WIND);
    // Magnitude 16 east, through the fine cosine.
    const int x = (int)((16 * (int64_t)CosineTable[0]) >> 16), full = x * 512, half = (x >> 1) * 512;
    EXPECT_EQ(Pushers()[0]->xmagnitude, x);
    EXPECT_EQ(PushOnce(l, 0), half) << "standing";
    EXPECT_EQ(PushOnce(l, U(24)), full) << "jumping";

    // Transferred heights with the water at 64: under water with the eyes under it too nothing,
    // with the eyes above half, above the water full.
    sectors[1].heightsec = 2;
    sectors[2].floorheight = U(64);
    EXPECT_EQ(PushOnce(l, 0), 0);
    EXPECT_EQ(PushOnce(l, U(30)), half);
    EXPECT_EQ(PushOnce(l, U(70)), full);

    // Only players, with gravity and clipping, in a sector that has the pusher bit, while pushers
    // are on.
    sectors[1].heightsec = -1;
    l.body->flags |= MF_NOCLIP;
    EXPECT_EQ(PushOnce(l, 0), 0);
    l.body->flags &= ~MF_NOCLIP;
    Actor *imp = Spawn(MT_TROOP, 320, 64);
    RunPushers();
    EXPECT_EQ(imp->velx, 0);
    SetCVar("var_pushers", "0");
    EXPECT_EQ(PushOnce(l, 0), 0);
    SetCVar("var_pushers", "1");
    sectors[1].special = 0;
    EXPECT_EQ(PushOnce(l, 0), 0);
}

TEST(Pusher, ACurrentPushesOnlyWhatIsOnTheGroundOrUnderWater) {
    PushLevel l = WindLevel(220);
    ASSERT_EQ(Pushers().size(), 1u);
    const int full = (int)((16 * (int64_t)CosineTable[0]) >> 16) * 512;
    EXPECT_EQ(PushOnce(l, 0), full);
    EXPECT_EQ(PushOnce(l, U(24)), 0);
    sectors[1].heightsec = 2;
    sectors[2].floorheight = U(64);
    EXPECT_EQ(PushOnce(l, U(24)), full);
    EXPECT_EQ(PushOnce(l, U(70)), 0);
}

TEST(Pusher, TheAngleAndTheLineVectorGiveTheComponents) {
    LoadLevel(Rooms({{0x1000, 1}},
                    "line 20 10 20 110 special 218 args 1 100 64 0 0\n"
                    "line 40 10 40 110 special 220 args 1 100 0 1 0\n"));
    std::vector<Pusher *> p = Pushers();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0]->xmagnitude, (100 * (int64_t)CosineTable[ANG90 >> ANGLETOFINESHIFT]) >> 16);
    EXPECT_EQ(p[0]->ymagnitude, 99) << "byte angle 64 is north";
    EXPECT_EQ(p[1]->xmagnitude, 0);
    EXPECT_EQ(p[1]->ymagnitude, 100) << "the line's own vector";
    EXPECT_EQ(p[1]->magnitude, 100);
}

// Point sources: the room east of a wall that a door can close; the body west of it.
static std::string PointRooms(int doorceiling) {
    return "map MAP01\nformat extended\n"
           "sector west floor 0 ceiling 128 walls WALL1\n  loop 0 0 0 256 256 256 256 0\n"
           "sector door floor 0 ceiling " +
           std::to_string(doorceiling) +
           " walls WALL1\n  loop 256 0 256 256 272 256 272 0\n"
           "sector east floor 0 ceiling 128 special 4096 tag 3 walls WALL1\n  loop 272 0 272 256 528 256 528 "
           "0\n"
           "line 300 10 300 60 special 227 args 0 5 64 0 0\n";
}

static Pusher *MakePointPusher(int row, int x = 300) {
    Actor *source = Spawn(row, x, 128);
    source->thingid = 5;
    P_AddToTIDHash(source);
    P_MakePushers();
    std::vector<Pusher *> p = Pushers();
    return p.size() == 1 ? p[0] : nullptr;
}

TEST(Pusher, APointSourcePushesAwayAPullerPullsAndAWallStopsBoth) {
    struct Case {
        int row, doorceiling;
        int direction;  // of the push on x: 1 east, -1 west, 0 none
    } cases[] = {
        {MT_POINTPUSHER, 128, -1},
        {MT_POINTPULLER, 128, 1},
        {MT_POINTPUSHER, 0, 0},  // the closed door hides the source
        {MT_POINTPULLER, 0, 0},
    };
    for (const Case &c : cases) {
        LoadLevel(PointRooms(c.doorceiling));
        EXPECT_TRUE(Pushers().empty()) << "no source at level start";
        Actor *body = SpawnPlayerBody(200, 128);
        Pusher *p = MakePointPusher(c.row);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, PUSH_POINT);
        EXPECT_EQ(p->radius, 64 << 17);
        EXPECT_EQ(p->affectee, 2);
        RunPushers();
        // 100 units away: (64 - 50) << 8, turned toward the source or away from it.
        Fixed want = (64 - (P_ApproxDist(U(100), 0) >> 17)) << 8;
        EXPECT_NEAR(body->velx, c.direction * want, 2) << c.row << " " << c.doorceiling;
        EXPECT_NEAR(body->vely, 0, 2);
        // Beyond the magnitude nothing moves.
        body->velx = 0;
        ASSERT_TRUE(P_TeleportTo(body, U(60), U(128), 0, false));
        RunPushers();
        EXPECT_EQ(body->velx, 0);
    }
}

TEST(Pusher, ARemovedSourceIsForgottenWhenItIsFreed) {
    LoadLevel(PointRooms(128));
    Actor *body = SpawnPlayerBody(200, 128);
    Pusher *p = MakePointPusher(MT_POINTPUSHER);
    ASSERT_NE(p, nullptr);
    Actor *source = p->source;
    ASSERT_NE(source, nullptr);
    P_RemoveActor(source);
    P_TickThinkers();
    P_TickThinkers();
    EXPECT_EQ(p->source, nullptr);
    body->velx = 0;
    RunPushers();
    EXPECT_EQ(body->velx, 0);
}

TEST(Pusher, TheSourcesAreFoundByTagOrIdentifierAndAHugeRadiusIsClamped) {
    // a0 tags the sector: its first source counts when a1 is 0 or its identifier.
    for (int a1 : {0, 5, 6}) {
        LoadLevel(PointRooms(128));
        Line *line = LineFrom(300, 10);
        ASSERT_NE(line, nullptr);
        line->args[0] = 3;
        line->args[1] = (int16_t)a1;
        EXPECT_EQ(MakePointPusher(MT_POINTPULLER) != nullptr, a1 != 6) << a1;
    }
    // The line's vector as magnitude, far beyond what 32 bits hold when shifted.
    LoadLevel(PointRooms(128));
    Actor *body = SpawnPlayerBody(200, 128);
    Line *line = LineFrom(300, 10);
    line->args[3] = 1;
    line->dx = INT_MAX;
    line->dy = INT_MIN;
    Pusher *p = MakePointPusher(MT_POINTPULLER);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->radius, INT_MAX);
    RunPushers();
    EXPECT_GT(body->velx, 0);
}
