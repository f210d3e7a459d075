// Map loading: formats, sector and thing translation, the spawn filter, blockmaps, and corrupt maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "c_cvars.h"
#include "i_system.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_data.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

// Two rooms joined by an opening; things of every kind the filter tests need.
static const char *TwoRooms = R"(
map MAP01
format classic
sector a floor 0 ceiling 128 walls WALL1 special 9 tag 3
  loop 0 0  0 256  256 256  256 0
sector b floor 24 ceiling 128 walls WALL1 special 39 tag 4
  loop 256 64  256 192  512 192  512 64
line 256 64 256 192 special 97 tag 4
thing 64 64 type 1 angle 90
thing 100 100 type 2001 flags 7
thing 120 100 type 2001 flags 23
thing 140 100 type 2001 flags 1
thing 160 100 type 2001 flags 4
thing 300 100 type 3001 flags 7
thing 330 100 type 11 flags 7
)";

class MapLoading : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = MakeTempDir(); }
    // Opens a game made of the mini base and the given WAD lumps, and loads its graphics.
    void Open(const std::vector<std::string> &sources, void (*edit)(WadWriter &) = nullptr) {
        WadWriter wad;
        wad.iwad = true;
        AddMiniBaseLumps(wad);
        for (const std::string &src : sources) AddCompiledMap(wad, src);
        if (edit) edit(wad);
        std::string path = dir + "game.wad";
        ASSERT_TRUE(wad.write(path));
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .cvars = true,
                                 .files = {path},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true}));
    }
};

TEST_F(MapLoading, ClassicSectorsAndThingsAreTranslated) {
    Open({TwoRooms});
    P_OpenMap("MAP01", 0);
    EXPECT_FALSE(ExtendedMap);
    ASSERT_EQ(numsectors, 2);
    EXPECT_EQ(sectors[0].special, 1024);  // 9 is the secret
    // 39: type 7 (5 damage, which the level start leaves in place), the bit above moved up.
    EXPECT_EQ(sectors[1].special, (7 + 64) | (32 << 3));
    EXPECT_EQ(sectors[0].seqtype, -1);
    EXPECT_EQ(sectors[0].heightsec, -1);
    EXPECT_FLOAT_EQ(sectors[1].gravity, 1.0f);
    // The teleport line became special 70 with its tag as argument 0.
    bool found = false;
    for (int i = 0; i < numlines; i++)
        if (lines[i].special == 70) {
            found = true;
            EXPECT_EQ(lines[i].args[0], 4);
            EXPECT_EQ(lines[i].id, 4);
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(playerstartfound[0]);
    EXPECT_EQ(numdeathmatchstarts, 1);
}

static int CountThings(int type) {
    int n = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && ((Actor *)t)->spawnthing.type == type) n++;
    return n;
}

TEST_F(MapLoading, SpawnFilterFollowsSkillAndMode) {
    Open({TwoRooms});
    struct Case {
        const char *skill;
        int expected;  // of the four type-2001 things: flags 7, 7|16, easy only, hard only
    } cases[] = {{"0", 2}, {"1", 2}, {"2", 1}, {"3", 2}, {"4", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.skill);
        C_AssignCVar("skill", c.skill);
        P_OpenMap("MAP01", 0);
        EXPECT_EQ(CountThings(2001), c.expected);
    }
    // dmflags 0x1000 keeps monsters away.
    C_AssignCVar("skill", "2");
    C_AssignCVar("dmflags", "4096");
    P_OpenMap("MAP01", 0);
    EXPECT_EQ(CountThings(3001), 0);
    EXPECT_EQ(CountThings(2001), 1);
}

// Every line is listed in the blocks of both its ends and of its midpoint.
static void ExpectLinesCovered(const char *which) {
    SCOPED_TRACE(which);
    auto listed = [](int bx, int by, int line) {
        for (int32_t *p = blockmaplump + blockmap[by * bmapwidth + bx]; *p != -1; p++)
            if (*p == line) return true;
        return false;
    };
    for (int i = 0; i < numlines; i++) {
        Fixed xs[3] = {lines[i].v1->x, lines[i].v2->x, lines[i].v1->x / 2 + lines[i].v2->x / 2};
        Fixed ys[3] = {lines[i].v1->y, lines[i].v2->y, lines[i].v1->y / 2 + lines[i].v2->y / 2};
        for (int k = 0; k < 3; k++) {
            int bx = (xs[k] - bmaporgx) >> MAPBLOCKSHIFT, by = (ys[k] - bmaporgy) >> MAPBLOCKSHIFT;
            if (bx >= bmapwidth) bx = bmapwidth - 1;
            if (by >= bmapheight) by = bmapheight - 1;
            EXPECT_TRUE(listed(bx, by, i)) << "line " << i << " point " << k;
        }
    }
}

TEST_F(MapLoading, BuiltAndLoadedBlockmapsHaveTheSameShape) {
    Open({TwoRooms});
    P_OpenMap("MAP01", 0);
    ExpectLinesCovered("loaded");
    int32_t header[4] = {blockmaplump[0], blockmaplump[1], blockmaplump[2], blockmaplump[3]};
    P_MakeBlockGrid();
    blockmap = blockmaplump + 4;
    for (int i = 0; i < 4; i++) EXPECT_EQ(blockmaplump[i], header[i]) << "header word " << i;
    ExpectLinesCovered("built");
    for (int b = 0; b < bmapwidth * bmapheight; b++)
        EXPECT_EQ(blockmaplump[blockmaplump[4 + b]], 0) << "every built list starts with line 0";

    // "-blockmap" builds one instead of loading it.
    SetArgs({"-blockmap"});
    P_OpenMap("MAP01", 0);
    for (int b = 0; b < bmapwidth * bmapheight; b++) EXPECT_EQ(blockmaplump[blockmap[b]], 0);
}

TEST_F(MapLoading, EmptyRejectIsReportedAndShortRejectPadded) {
    Open({TwoRooms}, [](WadWriter &wad) {
        for (WadLump &l : wad.lumps)
            if (l.name == "REJECT") l.data.clear();
    });
    CaptureOutput();
    P_OpenMap("MAP01", 0);
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Reject matrix is empty\n"), std::string::npos);
    EXPECT_TRUE(rejectempty);
    EXPECT_GE(rejectlength, 1);
}

TEST_F(MapLoading, DamagedBlockmapIsRebuilt) {
    Open({TwoRooms}, [](WadWriter &wad) {
        for (WadLump &l : wad.lumps)
            if (l.name == "BLOCKMAP") {
                l.data[8] = 0xff;  // first list offset far outside the lump
                l.data[9] = 0x7f;
            }
    });
    CaptureOutput();
    P_OpenMap("MAP01", 0);
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("building a new one"), std::string::npos);
    EXPECT_EQ(blockmaplump[blockmaplump[4]], 0);
}

// One corrupt lump field per case: each must be a recoverable "P_OpenMap" error.
struct Corruption {
    const char *what;
    const char *lump;
    size_t offset;  // byte within the lump
    uint16_t value;
};

TEST_F(MapLoading, CorruptMapsAreRecoverableErrors) {
    static const Corruption cases[] = {
        {"line vertex", "LINEDEFS", 0, 0x7fff},
        {"line front side", "LINEDEFS", 10, 0x7fff},
        {"line without front side", "LINEDEFS", 10, 0xffff},
        {"side sector", "SIDEDEFS", 28, 0x7fff},
        {"seg vertex", "SEGS", 2, 0x7fff},
        {"seg line", "SEGS", 6, 0x7fff},
        {"seg side", "SEGS", 8, 7},
        {"subsector first seg", "SSECTORS", 2, 0x7fff},
        {"subsector seg count", "SSECTORS", 0, 0},
        {"node child", "NODES", 24, 0x7fff},
        {"node subsector child", "NODES", 26, 0xffff},
    };
    for (const Corruption &c : cases) {
        SCOPED_TRACE(c.what);
        static const Corruption *current;
        current = &c;
        W_Shutdown();
        Open({TwoRooms}, [](WadWriter &wad) {
            for (WadLump &l : wad.lumps)
                if (l.name == current->lump && l.data.size() >= current->offset + 2) {
                    l.data[current->offset] = (uint8_t)(current->value & 0xff);
                    l.data[current->offset + 1] = (uint8_t)(current->value >> 8);
                }
        });
        ErrorJumpArmed = true;
        ErrorText[0] = 0;
        EXPECT_ANY_THROW(P_OpenMap("MAP01", 0));
        EXPECT_NE(std::string(ErrorText).find("P_OpenMap"), std::string::npos) << ErrorText;
        ErrorJumpArmed = false;
    }
}

TEST_F(MapLoading, CyclicNodesAreRefused) {
    // Three rooms in a row give at least two nodes; point the root's child back at itself.
    static const char *Rooms = R"(
map MAP01
sector a walls WALL1
  loop 0 0  0 256  256 256  256 0
sector b walls WALL1
  loop 256 0  256 256  512 256  512 0
sector c walls WALL1
  loop 512 0  512 256  768 256  768 0
thing 64 64 type 1
)";
    Open({Rooms}, [](WadWriter &wad) {
        for (WadLump &l : wad.lumps)
            if (l.name == "NODES" && l.data.size() >= 56) {
                int root = (int)(l.data.size() / 28) - 1;
                uint8_t *r = &l.data[(size_t)root * 28];
                r[24] = (uint8_t)root;
                r[25] = 0;
            }
    });
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(P_OpenMap("MAP01", 0));
    EXPECT_NE(std::string(ErrorText).find("cycle"), std::string::npos) << ErrorText;
}

TEST_F(MapLoading, TeleportDestinationIsHashedOnce) {
    static const char *Tele = R"(
map MAP01
sector a walls WALL1
  loop 0 0  0 256  256 256  256 0
sector pad walls WALL1 tag 5
  loop 256 0  256 256  512 256  512 0
line 256 0 256 256 special 97 tag 5
line 0 0 0 256 special 39 tag 5
thing 64 64 type 1
thing 400 128 type 14
)";
    Open({Tele});
    P_OpenMap("MAP01", 0);
    Actor *dest = P_FindByTID(nullptr, 5);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(dest->type, MT_TELEPORTMAN);
    EXPECT_EQ(P_FindByTID(dest, 5), nullptr);
}

TEST_F(MapLoading, EleventhDeathmatchStartDoublesTheArray) {
    std::string src =
        "map MAP01\nsector a walls WALL1\n  loop 0 0  0 512  512 512  512 0\nthing 8 8 type 1\n";
    for (int i = 0; i < 11; i++) src += "thing " + std::to_string(32 + 32 * i) + " 64 type 11\n";
    Open({src});
    P_OpenMap("MAP01", 0);
    EXPECT_EQ(numdeathmatchstarts, 11);
    EXPECT_EQ(maxdeathmatchstarts, 20);
    EXPECT_EQ(deathmatchstarts[10].x, 32 + 320);
}

TEST_F(MapLoading, ExtendedFormatIsDetectedByItsBehaviorLump) {
    static const char *Ext = R"(
map MAP01
format extended
sector a walls WALL1
  loop 0 0  0 256  256 256  256 0
thing 64 64 type 1
thing 128 128 type 14 tid 7
)";
    Open({Ext});
    P_OpenMap("MAP01", 0);
    EXPECT_TRUE(ExtendedMap);
    Actor *a = P_FindByTID(nullptr, 7);
    ASSERT_NE(a, nullptr);
    // The same map with its last lump renamed reads as classic.
    W_Shutdown();
    Open({Ext}, [](WadWriter &wad) {
        for (WadLump &l : wad.lumps)
            if (l.name == "BEHAVIOR") l.name = "NOTBEHAV";
    });
    ErrorJumpArmed = true;
    try {
        P_OpenMap("MAP01", 0);
    } catch (...) {}
    EXPECT_FALSE(ExtendedMap);
}

// Vertices at the ends of the map coordinate range: lines longer than 32767 units wrap as the
// fixed-point maths does, and a stray seg vertex is not moved beyond the fixed-point range.
TEST_F(MapLoading, VerticesAtTheRangeEndsLoad) {
    Open({TwoRooms}, [](WadWriter &wad) {
        for (WadLump &l : wad.lumps) {
            if (l.name == "VERTEXES") {
                l.data[0] = l.data[2] = 0x00;  // vertex 0 at (-32768, -32768)
                l.data[1] = l.data[3] = 0x80;
                for (int coord : {0, -32144, 0, 600}) PutLE16(l.data, coord);  // new vertices 8 and 9
            } else if (l.name == "SEGS") {
                l.data[0] = 9;  // seg 0 now runs down from 9 to 8 but keeps its upward angle
                l.data[2] = 8;
            }
        }
    });
    P_OpenMap("MAP01", 0);
    for (int i = 0; i < numlines; i++) {
        EXPECT_EQ((uint32_t)lines[i].dx, (uint32_t)lines[i].v2->x - (uint32_t)lines[i].v1->x) << "line " << i;
        EXPECT_EQ((uint32_t)lines[i].dy, (uint32_t)lines[i].v2->y - (uint32_t)lines[i].v1->y) << "line " << i;
    }
    EXPECT_EQ(vertexes[9].y, 600 * FRACUNIT);  // moving it would leave the range
}

// A thing set at the corner of the coordinate range is moved in until its box fits.
TEST_F(MapLoading, ThingAtTheRangeCornerKeepsItsBoxInRange) {
    Open({TwoRooms}, [](WadWriter &wad) {
        for (WadLump &l : wad.lumps)
            if (l.name == "THINGS") {  // the second thing, an item for every skill, to (32767, -32768)
                l.data[10] = 0xff;
                l.data[11] = 0x7f;
                l.data[12] = 0x00;
                l.data[13] = 0x80;
            }
    });
    P_OpenMap("MAP01", 0);
    bool found = false;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_ThinkerIsActor(t)) continue;
        Actor *a = (Actor *)t;
        if (a->spawnthing.x != 32767) continue;
        found = true;
        EXPECT_LE((int64_t)a->x + a->radius, INT32_MAX);
        EXPECT_GE((int64_t)a->y - a->radius, INT32_MIN);
    }
    EXPECT_TRUE(found);
}
