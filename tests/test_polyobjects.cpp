// Polyobjects: spawning from start or explicit lines, placing at the spawn spot, moves and
// rotations blocked and undone, mirrors, the movers and doors, and the errors of bad layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "g_level.h"
#include "g_state.h"
#include "i_system.h"
#include "movement_level.h"
#include "p_acs.h"
#include "p_poly.h"
#include "p_setup.h"
#include "p_spec.h"
#include "p_tick.h"
#include "r_main.h"
#include "v_video.h"

#define U(v) ((Fixed)((v)*FRACUNIT))

// A playable room 0..512 square and, east of it, a hidden room with one square hole per
// polyobject; hole n (from 0) spans x 1100 + 100n .. 1164 + 100n, y 100..164. Its anchor is at
// the hole's west side (x - 10, y 132); the spawn spot of polyobject n is at (100 + 100n, 250),
// so the square lands at x 110 + 100n .. 174 + 100n, y 218..282.
struct PolyDef {
    int number;
    int mirror = 0;
    int spot = 9301;
    bool explicitlines = false;
    std::vector<int> orders = {1, 2, 3, 4};  // of the four edges, for explicit lines
};

static std::string PolyMap(const std::vector<PolyDef> &defs, const std::string &extra = "") {
    // The playable room 0..512 is cut into strips, one per polyobject (x 100 + 100n .. 200 + 100n,
    // the last to 512), so that each lands in a subsector of its own whatever the partitions.
    std::string src = "map MAP01\nformat extended\n";
    int x = 0;
    for (size_t n = 0; n <= defs.size(); n++) {
        int x1 = n == defs.size() ? 512 : 100 + 100 * (int)n;
        if (x1 <= x) continue;
        src += "sector room" + std::to_string(n) + " walls WALL1 face WALL1\n  loop " + std::to_string(x) +
               " 0 " + std::to_string(x) + " 512 " + std::to_string(x1) + " 512 " + std::to_string(x1) +
               " 0\n";
        x = x1;
    }
    src += "sector hidden walls WALL1\n  loop 1024 0 1024 256 " +
           std::to_string(1200 + 100 * (int)defs.size()) + " 256 " +
           std::to_string(1200 + 100 * (int)defs.size()) + " 0\n";
    for (size_t n = 0; n < defs.size(); n++) {
        int x0 = 1100 + 100 * (int)n, x1 = x0 + 64;
        src += "  hole " + std::to_string(x0) + " 100 " + std::to_string(x1) + " 100 " + std::to_string(x1) +
               " 164 " + std::to_string(x0) + " 164\n";
    }
    for (size_t n = 0; n < defs.size(); n++) {
        const PolyDef &d = defs[n];
        int x0 = 1100 + 100 * (int)n, x1 = x0 + 64;
        auto edge = [&](int ax, int ay, int bx, int by, const std::string &args) {
            src += "line " + std::to_string(ax) + " " + std::to_string(ay) + " " + std::to_string(bx) + " " +
                   std::to_string(by) + " " + args + "\n";
        };
        std::string num = std::to_string(d.number), mir = std::to_string(d.mirror);
        if (d.explicitlines) {
            const int e[4][4] = {
                {x0, 100, x1, 100}, {x1, 100, x1, 164}, {x1, 164, x0, 164}, {x0, 164, x0, 100}};
            for (int i = 0; i < 4; i++)
                edge(
                    e[i][0], e[i][1], e[i][2], e[i][3],
                    "special 5 args " + num + " " + std::to_string(d.orders[(size_t)i]) + " " + mir + " 0 0");
        } else {
            edge(x0, 100, x1, 100, "special 1 args " + num + " " + mir + " 0 0 0");
        }
        src += "thing " + std::to_string(x0 - 10) + " 132 type 9300 angle " + num + "\n";
        src += "thing " + std::to_string(100 + 100 * (int)n) + " 250 type " + std::to_string(d.spot) +
               " angle " + num + "\n";
    }
    return src + extra;
}

static void OpenPolyMap(const std::string &src) {
    LoadLevel(src);
    ASSERT_GT(numsectors, 0);
}

// The message of the recoverable error that loading src raises.
static std::string LoadError(const std::string &src) {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {src})},
                 .palette = true,
                 .graphics = true});
    ErrorJumpArmed = true;
    ErrorText[0] = 0;
    try {
        P_OpenMap("MAP01", 0);
    } catch (...) {}
    ErrorJumpArmed = false;
    return ErrorText;
}

// The first vertices of the polyobject's segs.
static std::vector<Vertex> Points(const Polyobj *po) {
    std::vector<Vertex> v;
    for (int i = 0; i < po->numsegs; i++) v.push_back(*po->segs[i]->v1);
    return v;
}

static bool SamePoints(const std::vector<Vertex> &a, const std::vector<Vertex> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

static void RunTics(int n) {
    for (int i = 0; i < n; i++) P_TickThinkers();
}

TEST(PolySpawning, ClosedOutlineIsPlacedAtItsSpot) {
    OpenPolyMap(PolyMap({{.number = 1}}));
    ASSERT_EQ(NumPolyObjects, 1);
    Polyobj *po = PO_Find(1);
    ASSERT_NE(po, nullptr);
    EXPECT_EQ(po->numsegs, 4);
    EXPECT_EQ(po->startspot.x, U(100));
    for (const Vertex &v : Points(po)) {
        EXPECT_TRUE(v.x == U(110) || v.x == U(174)) << v.x / 65536.0;
        EXPECT_TRUE(v.y == U(218) || v.y == U(282)) << v.y / 65536.0;
    }
    EXPECT_EQ(P_SubsectorAt(U(142), U(250))->poly, po);
    EXPECT_EQ(po->segs[0]->linedef->special, 0);  // the start line gives up its special
    EXPECT_FALSE(PO_IsMoving(1));
    EXPECT_EQ(PO_Find(2), nullptr);
}

TEST(PolySpawning, ExplicitLinesInOrder) {
    OpenPolyMap(PolyMap({{.number = 3, .mirror = 0, .explicitlines = true, .orders = {2, 1, 4, 3}}}));
    Polyobj *po = PO_Find(3);
    ASSERT_NE(po, nullptr);
    ASSERT_EQ(po->numsegs, 4);
    // Order 1 is the east edge, then the south edge, the west and the north.
    EXPECT_EQ(po->segs[0]->v1->x, U(174));
    EXPECT_EQ(po->segs[1]->v1->y, U(218));
    EXPECT_EQ(po->segs[1]->v1->x, U(110));
}

TEST(PolySpawning, BadLayoutsAreErrors) {
    struct Bad {
        std::string src, message;
    };
    const Bad bads[] = {
        {PolyMap({{.number = 1, .explicitlines = true, .orders = {1, 2, 4, 5}}}),
         "SpawnPolyobj: Missing explicit line 3 for poly 1"},
        {PolyMap({{.number = 1, .explicitlines = true, .orders = {1, 0, 2, 3}}}),
         "SpawnPolyobj: Explicit line missing order number (probably 2) in poly 1."},
        {PolyMap({{.number = 1}}, "thing 1040 20 type 9300 angle 1\n"), "Second anchor point for polyobj: 1"},
        {PolyMap({{.number = 1}}, "thing 1040 20 type 9300 angle 6\n"),
         "TranslateToStartSpot: Unable to match polyobj tag: 6"},
        {PolyMap({{.number = 1}}, "thing 300 300 type 9301 angle 7\nthing 1040 20 type 9300 angle 7\n"),
         "SpawnPolyobj: Polyobj 7 has no lines"},
        {PolyMap({{.number = 1}, {.number = 1}}), "SpawnPolyobj: Polyobj 1 already spawned."},
    };
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.message);
        EXPECT_NE(LoadError(b.src).find(b.message), std::string::npos) << ErrorText;
    }
}

TEST(PolySpawning, MoreThan64ExplicitSegsAreAnError) {
    // A hole whose south side is cut into 70 edges of one order.
    std::string src =
        "map MAP01\nformat extended\nsector room walls WALL1\n  loop 0 0 0 512 512 512 512 0\n"
        "sector hidden walls WALL1\n  loop 1024 0 1024 256 1400 256 1400 0\n  hole";
    for (int i = 0; i <= 70; i++) src += " " + std::to_string(1100 + 4 * i) + " 100";
    src += " 1380 164 1100 164\n";
    for (int i = 0; i < 70; i++)
        src += "line " + std::to_string(1100 + 4 * i) + " 100 " + std::to_string(1104 + 4 * i) +
               " 100 special 5 args 1 1 0 0 0\n";
    src += "thing 1090 132 type 9300 angle 1\nthing 100 250 type 9301 angle 1\n";
    EXPECT_NE(LoadError(src).find("SpawnPolyobj: psIndex > PO_MAXPOLYSEGS"), std::string::npos) << ErrorText;
}

TEST(PolySpawning, OutlinesThatNeverCloseAreReported) {
    OpenPolyMap(PolyMap({{.number = 1}}));
    Polyobj *po = PO_Find(1);
    Seg *start = po->segs[0];
    Line *line = start->linedef;
    static Vertex away = {U(5000), U(5000)};
    for (int variant = 0; variant < 2; variant++) {
        SCOPED_TRACE(variant);
        // Open: the second seg ends nowhere; sub-cycle: the start seg begins off the cycle.
        Vertex *saved1 = po->segs[1]->v2, *saved0 = start->v1;
        if (variant == 0) po->segs[1]->v2 = &away;
        else start->v1 = &away;
        line->special = 1;
        line->args[0] = 1;
        for (int i = 0; i < numsubsectors; i++) subsectors[i].poly = nullptr;
        ErrorJumpArmed = true;
        ErrorText[0] = 0;
        EXPECT_ANY_THROW(PO_Init(polyspots));
        EXPECT_NE(std::string(ErrorText).find("IterFindPolySegs: Non-closed Polyobj located."),
                  std::string::npos)
            << ErrorText;
        ErrorJumpArmed = false;
        po->segs[1]->v2 = saved1;
        start->v1 = saved0;
    }
}

TEST(PolyMoves, MoveAndRotate) {
    OpenPolyMap(PolyMap({{.number = 1}}));
    Polyobj *po = PO_Find(1);
    std::vector<Vertex> before = Points(po);
    Fixed box[4];
    memcpy(box, po->segs[0]->linedef->bbox, sizeof(box));
    ASSERT_TRUE(PO_MovePolyobj(1, U(8), U(-4)));
    std::vector<Vertex> after = Points(po);
    for (size_t i = 0; i < after.size(); i++) {
        EXPECT_EQ(after[i].x, before[i].x + U(8));
        EXPECT_EQ(after[i].y, before[i].y - U(4));
    }
    EXPECT_EQ(po->segs[0]->linedef->bbox[BOXLEFT], box[BOXLEFT] + U(8));
    EXPECT_EQ(po->startspot.x, U(108));
    ASSERT_TRUE(PO_RotatePolyobj(1, ANG90));
    EXPECT_EQ(po->angle, ANG90);
    for (int i = 0; i < po->numsegs; i++) {
        // A quarter turn about the spot: (x, y) -> (-y, x).
        const Vertex &o = po->originalpts[i];
        EXPECT_NEAR(po->segs[i]->v1->x / 65536.0, 108 - o.y / 65536.0, 0.1);
        EXPECT_NEAR(po->segs[i]->v1->y / 65536.0, 246 + o.x / 65536.0, 0.1);
    }
    // Far off the map the block box is held to the grid.
    ASSERT_TRUE(PO_MovePolyobj(1, U(3000), U(3000)));
    EXPECT_LT(po->bbox[BOXRIGHT], bmapwidth);
    EXPECT_LT(po->bbox[BOXTOP], bmapheight);
    EXPECT_TRUE(PO_MovePolyobj(1, U(-3000), U(-3000)));
    // Positions wrap in 32 bits (no signed overflow), and a move there and back is exact.
    std::vector<Vertex> home = Points(po);
    ASSERT_TRUE(PO_MovePolyobj(1, INT32_MAX, INT32_MAX));
    ASSERT_TRUE(PO_RotatePolyobj(1, ANG90));
    ASSERT_TRUE(PO_RotatePolyobj(1, 0u - ANG90));
    ASSERT_TRUE(PO_MovePolyobj(1, -INT32_MAX, -INT32_MAX));
    EXPECT_NEAR(Points(po)[0].x / 65536.0, home[0].x / 65536.0, 0.1);
}

TEST(PolyMoves, ABlockedMoveIsUndoneExactly) {
    OpenPolyMap(PolyMap({{.number = 1}}));
    Polyobj *po = PO_Find(1);
    Actor *player = SpawnPlayerBody(190, 250);  // 16 units east of the east edge, radius 16
    std::vector<Vertex> before = Points(po);
    std::vector<std::vector<Fixed>> boxes;
    for (int i = 0; i < po->numsegs; i++)
        boxes.push_back(std::vector<Fixed>(po->segs[i]->linedef->bbox, po->segs[i]->linedef->bbox + 4));
    EXPECT_FALSE(PO_MovePolyobj(1, U(8), 0));
    EXPECT_TRUE(SamePoints(Points(po), before));
    for (int i = 0; i < po->numsegs; i++)
        EXPECT_EQ(std::vector<Fixed>(po->segs[i]->linedef->bbox, po->segs[i]->linedef->bbox + 4),
                  boxes[(size_t)i]);
    EXPECT_EQ(po->startspot.x, U(100));
    EXPECT_GT(player->velx, 0);  // thrust away from the seg
    EXPECT_EQ(player->health, 100);
    SpawnPlayerBody(132, 322);  // where the south-east corner goes in a quarter turn
    EXPECT_FALSE(PO_RotatePolyobj(1, ANG90));
    EXPECT_TRUE(SamePoints(Points(po), before));
    EXPECT_EQ(po->angle, 0u);
    EXPECT_TRUE(PO_MovePolyobj(1, U(-8), 0));  // away from the player
}

TEST(PolyMovers, RotationDistancesAndMirrorsAlternate) {
    OpenPolyMap(PolyMap({{.number = 1, .mirror = 2}, {.number = 2, .mirror = 3}, {.number = 3}}));
    ASSERT_TRUE(EV_RotatePoly(nullptr, 1, 8, 0, 1, false));
    int32_t speeds[3], dists[3];
    for (int n = 1; n <= 3; n++) {
        Polyobj *po = PO_Find(n);
        ASSERT_TRUE(po->specialdata) << n;
        PolyMover *m = (PolyMover *)po->specialdata;
        speeds[n - 1] = m->speed;
        dists[n - 1] = m->dist;
    }
    EXPECT_EQ(speeds[0], 8 << 21);
    EXPECT_EQ(speeds[1], -(8 << 21));
    EXPECT_EQ(speeds[2], 8 << 21);
    for (int32_t d : dists) EXPECT_EQ((uint32_t)d, 0xFFFFFFFEu);  // byte angle 0: almost a full turn
    EXPECT_FALSE(EV_RotatePoly(nullptr, 1, 8, 64, 1, false));     // busy
    // Speeds of 128 and more turn the other way.
    OpenPolyMap(PolyMap({{.number = 1}}));
    ASSERT_TRUE(EV_RotatePoly(nullptr, 1, 200, 255, 1, false));
    PolyMover *m = (PolyMover *)PO_Find(1)->specialdata;
    EXPECT_EQ(m->speed, (int32_t)(int8_t)200 * (1 << 21));
    EXPECT_EQ(m->dist, -1);
    RunTics(200);
    EXPECT_TRUE(PO_IsMoving(1));  // endless
}

TEST(PolyMovers, RotationStopsExactlyAndAMirrorCycleEnds) {
    OpenPolyMap(PolyMap({{.number = 1, .mirror = 2}, {.number = 2, .mirror = 1}}));
    // A quarter turn at 24 << 21 per tic: 21 steps and a shorter last one.
    ASSERT_TRUE(EV_RotatePoly(nullptr, 1, 24, 64, 1, true));
    ASSERT_TRUE(PO_IsMoving(2));
    int movers = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) movers += t->function == T_RotatePoly;
    EXPECT_EQ(movers, 2);
    RunTics(40);
    EXPECT_FALSE(PO_IsMoving(1));
    EXPECT_FALSE(PO_IsMoving(2));
    EXPECT_EQ(PO_Find(1)->angle, ANG90);
    EXPECT_EQ(PO_Find(2)->angle, 0u - ANG90);
    // Overriding leaves the old mover running beside the new one.
    ASSERT_TRUE(EV_RotatePoly(nullptr, 1, 1, 255, 1, false));
    Thinker *first = PO_Find(1)->specialdata;
    ASSERT_TRUE(EV_RotatePoly(nullptr, 1, 1, 255, 1, true));
    EXPECT_NE(PO_Find(1)->specialdata, first);
    EXPECT_EQ(first->function, T_RotatePoly);
}

TEST(PolyMovers, MoveMoverLandsOnItsDistance) {
    OpenPolyMap(PolyMap({{.number = 1, .mirror = 2}, {.number = 2}}));
    ASSERT_TRUE(EV_MovePoly(nullptr, 1, U(3), ANG90, U(32), false));
    RunTics(20);
    EXPECT_FALSE(PO_IsMoving(1));
    // The table's sines are a hair below 1, so the steps are a hair short of the speed.
    EXPECT_NEAR(PO_Find(1)->startspot.y / 65536.0, 250 + 32, 0.01);
    EXPECT_NEAR(PO_Find(2)->startspot.y / 65536.0, 250 - 32, 0.01);  // the mirror goes the opposite way
    EXPECT_NEAR(PO_Find(2)->startspot.x / 65536.0, 200, 0.05);
    EXPECT_NEAR(PO_Find(1)->startspot.x / 65536.0, 100, 0.05);
}

TEST(PolyDoors, SlidingDoorOpensWaitsClosesAndReverses) {
    OpenPolyMap(PolyMap({{.number = 1}}));
    Polyobj *po = PO_Find(1);
    ASSERT_TRUE(EV_OpenPolyDoor(nullptr, 1, U(8), 0, 10, U(64), PODOOR_SLIDE));
    EXPECT_FALSE(EV_OpenPolyDoor(nullptr, 1, U(8), 0, 10, U(64), PODOOR_SLIDE));  // doors never override
    RunTics(8);
    EXPECT_NEAR(po->startspot.x / 65536.0, 164, 0.01);
    PolyDoor *d = (PolyDoor *)po->specialdata;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->close, 1);
    EXPECT_EQ(d->tics, 10);
    Fixed open = po->startspot.x;
    RunTics(10);
    EXPECT_EQ(po->startspot.x, open);  // waiting
    RunTics(3);
    EXPECT_LT(po->startspot.x, open);  // closing (direction 8191 - 0 is almost due west)
    // Something in the way of the closing door sends it open again.
    Actor *player = SpawnPlayerBody(120, 250);
    RunTics(5);
    EXPECT_EQ(d->close, 0);
    P_RemoveActor(player);
    RunTics(40);
    RunTics(40);
    EXPECT_FALSE(PO_IsMoving(1));
}

TEST(PolyDoors, CrushingDoorKeepsPushingAndHurts) {
    OpenPolyMap(PolyMap({{.number = 1, .spot = 9302}}));
    Polyobj *po = PO_Find(1);
    ASSERT_EQ(po->crush, 1);
    // A player pinned between the door's east edge and a wall: the door cannot pass it.
    OpenPolyMap(PolyMap({{.number = 1, .spot = 9302}}, ""));
    po = PO_Find(1);
    ASSERT_TRUE(PO_MovePolyobj(1, U(320), 0));  // east edge at x 494, 18 units from the wall
    Actor *player = SpawnPlayerBody(496, 250);
    ASSERT_TRUE(EV_OpenPolyDoor(nullptr, 1, U(8), 0, 10, U(64), PODOOR_SLIDE));
    RunTics(5);
    EXPECT_LT(player->health, 100);
    EXPECT_EQ((100 - player->health) % 3, 0);
    EXPECT_TRUE(PO_IsMoving(1));  // waits, pushing
    // A swinging door: direction 1, the distance from the byte angle, turning on.
    OpenPolyMap(PolyMap({{.number = 1}}));
    ASSERT_TRUE(EV_OpenPolyDoor(nullptr, 1, 16, 64u << 24, 5, 0, PODOOR_SWING));
    PolyDoor *d = (PolyDoor *)PO_Find(1)->specialdata;
    EXPECT_EQ(d->direction, 1);
    EXPECT_EQ(d->speed, 16 << 21);
    EXPECT_EQ((uint32_t)d->totaldist, 64u << 24);
    RunTics(40);
    RunTics(40);
    EXPECT_FALSE(PO_IsMoving(1));
    EXPECT_LT(PO_Find(1)->angle, ANG90 / 8);  // swung out and back
}

//
// The sample MAP03: crossing into the exit room starts a script that lights the exit chamber a
// second later; the sliding door in front of the chamber stops the player until it is used, then
// slides west into its pocket and lets the player through.
//

static void PlayTics(Player *p, int tics, int forward, int buttons) {
    for (int i = 0; i < tics; i++) {
        p->cmd = {};
        p->cmd.forwardmove = (int16_t)forward;
        p->cmd.buttons = (byte)buttons;
        P_PlayTick();
    }
}

// The mid-screen message without its blanks (with no screen, it is wrapped at every word).
static std::string CentreText() {
    std::string text;
    for (int i = 0; C_CentreLine(i); i++) text += C_CentreLine(i);
    std::erase(text, ' ');
    return text;
}

TEST(PolySampleMap, Map03ExitRoomScriptAndSlidingDoor) {
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad")},
                             .palette = true,
                             .graphics = true,
                             .game = true,
                             .levels = true}));
    ConsolePlayer = 0;
    C_StoreCVar(C_LookupCVar("dmflags"), "4096");  // no monsters in the way
    C_ApplyLatched();
    G_StartNewGame("MAP03");
    ASSERT_EQ(RunState, RS_LEVEL);
    Player *p = &players[0];
    Actor *body = p->body;
    ASSERT_NE(body, nullptr);
    auto place = [&](int x, int y) {
        ASSERT_TRUE(P_TeleportTo(body, U(x), U(y), body->z, false));
        body->angle = ANG90;  // north
        body->velx = body->vely = p->velx = p->vely = 0;
    };
    int chamber = P_NextTaggedSector(8, -1);
    ASSERT_GE(chamber, 0);
    ASSERT_EQ(sectors[chamber].lightlevel, 112);

    // The door: polyobject 1 in the doorway, built in a room far east of the map.
    ASSERT_EQ(NumPolyObjects, 1);
    Polyobj *door = PO_Find(1);
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->numsegs, 4);
    std::vector<Vertex> closed = Points(door);
    for (const Vertex &v : closed) {
        EXPECT_TRUE(v.x == U(128) || v.x == U(192)) << v.x / 65536.0;
        EXPECT_TRUE(v.y == U(996) || v.y == U(1004)) << v.y / 65536.0;
    }
    EXPECT_EQ(P_SubsectorAt(U(160), U(1000))->poly, door);

    // Across the exit room's trigger line from the blue door: script 3 starts, and one second later
    // lights the chamber and says where the way out is.
    place(160, 816);
    EXPECT_EQ(RunningScripts[3], nullptr);
    PlayTics(p, 12, 25 << 8, 0);
    ASSERT_GT(body->y, U(840));
    ASSERT_NE(RunningScripts[3], nullptr) << "crossing the line started the script";
    PlayTics(p, 25, 0, 0);
    EXPECT_EQ(sectors[chamber].lightlevel, 112) << "the script waits first";
    EXPECT_EQ(CentreText().find("slidingdoor"), std::string::npos) << CentreText();
    PlayTics(p, 15, 0, 0);
    EXPECT_EQ(sectors[chamber].lightlevel, 208);
    EXPECT_EQ(CentreText(), "Thewayoutisbehindtheslidingdoor.") << CentreText();
    EXPECT_EQ(RunningScripts[3], nullptr) << "and ends";

    // The closed door stops a player walking into it.
    place(160, 960);
    PlayTics(p, 30, 25 << 8, 0);
    EXPECT_LE(body->y, U(996 - 16));
    EXPECT_TRUE(SamePoints(Points(door), closed));
    // Used, it slides 64 units west at 2 units a tic, into the pocket.
    PlayTics(p, 10, 0, 0);
    PlayTics(p, 1, 0, TCB_USE);
    EXPECT_TRUE(PO_IsMoving(1));
    PlayTics(p, 40, 0, 0);
    // (The table's cosine of half a turn is a hair above -1 and its sine a hair from 0.)
    std::vector<Vertex> open = Points(door);
    for (size_t i = 0; i < open.size(); i++) {
        EXPECT_NEAR((open[i].x - closed[i].x) / 65536.0, -64, 0.05) << i;
        EXPECT_NEAR((open[i].y - closed[i].y) / 65536.0, 0, 0.05) << i;
    }
    // The player walks through into the chamber.
    PlayTics(p, 30, 25 << 8, 0);
    EXPECT_GT(body->y, U(1030));
    // Three seconds after it opened, the door slides back and shuts the doorway again.
    PlayTics(p, 150, 0, 0);
    EXPECT_FALSE(PO_IsMoving(1));
    std::vector<Vertex> shut = Points(door);
    for (size_t i = 0; i < shut.size(); i++) {
        EXPECT_NEAR((shut[i].x - closed[i].x) / 65536.0, 0, 0.05) << i;
        EXPECT_NEAR((shut[i].y - closed[i].y) / 65536.0, 0, 0.05) << i;
    }
    ErrorJumpArmed = false;
}

// The sliding door is drawn in its doorway: with flat colours (each seg in a colour of its number),
// the middle of a view from the exit room shows the door's south face; slid into its pocket, the
// exit chamber's north wall behind it. Nothing of the view is left undrawn either way.
TEST(PolySampleMap, Map03DoorIsDrawnWhereItStands) {
    ASSERT_TRUE(StartEngine({.zone = 64 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad")},
                             .palette = true,
                             .width = 320,
                             .height = 200,
                             .sprites = true,
                             .map = "MAP03"}));
    R_RequestViewSize(12);
    C_AssignCVar("r_drawflat", "1");
    Polyobj *door = PO_Find(1);
    ASSERT_NE(door, nullptr);
    const Seg *face = nullptr, *back = nullptr;
    for (int i = 0; i < door->numsegs; i++)
        if (door->segs[i]->v1->y == U(996) && door->segs[i]->v2->y == U(996)) face = door->segs[i];
    for (int i = 0; i < numsegs; i++)
        if (segs[i].v1->y == U(1104) && segs[i].v2->y == U(1104) && segs[i].linedef->special == 243)
            back = &segs[i];
    ASSERT_NE(face, nullptr);
    ASSERT_NE(back, nullptr);
    int facecolor = (int)((face - segs) & 31) * 4, backcolor = (int)((back - segs) & 31) * 4;
    ASSERT_NE(facecolor, backcolor);
    // The colour in the middle of the view from (160, 940) looking north, and the pixels that two
    // fills of the screen leave different.
    auto look = [](int *holes) {
        int middle = 0;
        std::vector<byte> frames[2];
        for (int f = 0; f < 2; f++) {
            V_LockCanvas(&Screen);
            for (int y = 0; y < Screen.height; y++)
                memset(Screen.buffer + (size_t)y * Screen.pitch, f ? 255 : 0, (size_t)Screen.width);
            R_PrepareViewPoint(U(160), U(940), U(41), ANG90, 0);
            R_RenderView();
            for (int y = 0; y < RealViewHeight; y++) {
                const byte *row = Screen.buffer + (size_t)(y + ViewWindowY) * Screen.pitch + ViewWindowX;
                frames[f].insert(frames[f].end(), row, row + RealViewWidth);
            }
            middle = Screen.buffer[(size_t)(ViewWindowY + RealViewHeight / 2) * Screen.pitch + ViewWindowX +
                                   RealViewWidth / 2];
            V_UnlockCanvas(&Screen);
        }
        *holes = 0;
        for (size_t i = 0; i < frames[0].size(); i++) *holes += frames[0][i] != frames[1][i];
        return middle;
    };
    int holes;
    EXPECT_EQ(look(&holes), facecolor);
    EXPECT_EQ(holes, 0);
    ASSERT_TRUE(PO_MovePolyobj(1, U(-64), 0));
    EXPECT_EQ(look(&holes), backcolor);
    EXPECT_EQ(holes, 0);
}
