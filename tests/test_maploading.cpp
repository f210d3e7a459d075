// Map loading: formats, sector and thing translation, the spawn filter, blockmaps, and corrupt maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "c_cvars.h"
#include "i_system.h"
#include "m_fixed.h"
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

TEST_F(MapLoading, EmptyRejectIsReportedAndNoMatrixIsMade) {
    Open({TwoRooms}, [](WadWriter &wad) {
        for (WadLump &l : wad.lumps)
            if (l.name == "REJECT") l.data.clear();
    });
    CaptureOutput();
    P_OpenMap("MAP01", 0);
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Reject matrix is empty\n"), std::string::npos);
    EXPECT_TRUE(rejectempty);
    // Every pair past the lump's end is visible: nothing sized by the sector count is allocated.
    EXPECT_EQ(rejectlength, 0);
    EXPECT_EQ(rejectmatrix, nullptr);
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

// Seg numbers of subsectors are unsigned 16-bit words: 32,768 copies of seg 0 in front of the
// segs move every first seg past 32767, and one subsector may own more than 32,767 segs.
static WadLump *FindLump(WadWriter &wad, const char *name) {
    for (WadLump &l : wad.lumps)
        if (l.name == name) return &l;
    return nullptr;
}

static void ShiftSegs(WadWriter &wad) {
    WadLump *seglump = FindLump(wad, "SEGS"), *ssectors = FindLump(wad, "SSECTORS");
    std::vector<uint8_t> copies;
    for (int i = 0; i < 32768; i++)
        copies.insert(copies.end(), seglump->data.begin(), seglump->data.begin() + 12);
    seglump->data.insert(seglump->data.begin(), copies.begin(), copies.end());
    for (size_t at = 0; at + 4 <= ssectors->data.size(); at += 4) {
        int first = (ssectors->data[at + 2] | ssectors->data[at + 3] << 8) + 32768;
        ssectors->data[at + 2] = (uint8_t)first;
        ssectors->data[at + 3] = (uint8_t)(first >> 8);
    }
}

static void LongSubsector(WadWriter &wad) {
    WadLump *seglump = FindLump(wad, "SEGS"), *ssectors = FindLump(wad, "SSECTORS");
    int first = ssectors->data[2] | ssectors->data[3] << 8;
    std::vector<uint8_t> seg(seglump->data.begin() + first * 12, seglump->data.begin() + first * 12 + 12);
    int count = 33000;
    for (int i = 0; i < count; i++) seglump->data.insert(seglump->data.end(), seg.begin(), seg.end());
    int at = (int)seglump->data.size() / 12 - count;
    ssectors->data[0] = (uint8_t)count;
    ssectors->data[1] = (uint8_t)(count >> 8);
    ssectors->data[2] = (uint8_t)at;
    ssectors->data[3] = (uint8_t)(at >> 8);
}

TEST_F(MapLoading, SegNumbersAboveThirtyTwoThousandLoad) {
    Open({TwoRooms});
    P_OpenMap("MAP01", 0);
    std::vector<long> plain;  // each subsector's sector number
    for (int i = 0; i < numsubsectors; i++) plain.push_back(subsectors[i].sector - sectors);
    int plainsegs = numsegs;

    Open({TwoRooms}, ShiftSegs);
    P_OpenMap("MAP01", 0);
    ASSERT_EQ(numsegs, plainsegs + 32768);
    ASSERT_EQ(numsubsectors, (int)plain.size());
    for (int i = 0; i < numsubsectors; i++) {
        EXPECT_GE(subsectors[i].firstline, 32768) << i;
        EXPECT_EQ(subsectors[i].sector - sectors, plain[i]) << i;
    }

    Open({TwoRooms}, LongSubsector);
    P_OpenMap("MAP01", 0);
    EXPECT_EQ(subsectors[0].numlines, 33000);
    EXPECT_EQ(subsectors[0].firstline + subsectors[0].numlines, numsegs);
}

// The side and line rules of specials 190 (colour), 209 (transfer heights) and 208 (translucency),
// and the line identifiers that 121, 208, 215 and 222 take from their first argument.
static const char *SpecialLines = R"(
map MAP01
format extended
sector a floor 0 ceiling 128 walls WALL1 tag 5
  loop 0 0  0 256  256 256  256 0
sector b floor 0 ceiling 128 walls WALL1 tag 6
  loop 256 0  256 256  512 256  512 0
sector c floor 0 ceiling 128 walls WALL1 tag 8
  loop 768 0  768 256  1024 256  1024 0
line 768 0 768 256 special 190 args 8 1 0 0 0 front.upper 00FF00
line 0 0 0 256 special 190 args 5 1 0 0 0 front.lower FF0000 front.upper 00FF00
line 0 256 256 256 special 190 args 6 0 0 0 0 front.lower 0000FF
line 512 256 512 0 special 209 args 1 0 0 0 0 front.lower COLORMAP front.upper 1A
line 256 256 512 256 special 208 args 0 128 0 0 0
line 512 0 256 0 special 208 args 7 100 0 0 0
line 256 0 0 0 special 121 args 7 0 0 0 0
line 256 0 256 256 special 215 args 9 0 0 0 0
thing 64 64 type 1
)";

static Line *LineAt(int x1, int y1, int x2, int y2) {
    for (int i = 0; i < numlines; i++) {
        Line *l = &lines[i];
        if (l->v1->x == x1 * FRACUNIT && l->v1->y == y1 * FRACUNIT && l->v2->x == x2 * FRACUNIT &&
            l->v2->y == y2 * FRACUNIT)
            return l;
        if (l->v2->x == x1 * FRACUNIT && l->v2->y == y1 * FRACUNIT && l->v1->x == x2 * FRACUNIT &&
            l->v1->y == y2 * FRACUNIT)
            return l;
    }
    return nullptr;
}

TEST_F(MapLoading, ColourTransferAndTranslucentLineRules) {
    Open({SpecialLines});
    P_OpenMap("MAP01", 0);
    Sector *a = LineAt(0, 0, 0, 256)->frontsector, *b = LineAt(512, 0, 512, 256)->frontsector;
    ASSERT_EQ(a->tag, 5);
    ASSERT_EQ(b->tag, 6);
    struct SideCase {
        int x1, y1, x2, y2;
        int special, tag, id;
    } sidecases[] = {
        {0, 0, 0, 256, 190, 5, 0},        // 190 with argument 1 equal to 1 records itself
        {0, 256, 256, 256, 0, 6, 0},      // 190 otherwise records special 0
        {512, 256, 512, 0, 209, 1, 0},    //
        {256, 256, 512, 256, 208, 0, 0},  // 208, 121 and 215 take argument 0 as the line identifier
        {512, 0, 256, 0, 208, 7, 7},      //
        {256, 0, 0, 0, 121, 7, 7},        //
        {256, 0, 256, 256, 215, 9, 9},
    };
    for (const SideCase &c : sidecases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        Line *l = LineAt(c.x1, c.y1, c.x2, c.y2);
        ASSERT_TRUE(l);
        EXPECT_EQ(sides[l->sidenum[0]].special, c.special);
        EXPECT_EQ(sides[l->sidenum[0]].tag, c.tag);
        EXPECT_EQ(l->id, c.id);
    }
    // 190: the colours of the lower (fade) and upper (light) names give the tagged sector a colormap;
    // the 190 that recorded special 0 looked its names up as textures and changed nothing.
    EXPECT_NE(a->floorcolormap, b->floorcolormap);
    EXPECT_EQ(a->floorcolormap, a->ceilingcolormap);
    EXPECT_EQ(b->floorcolormap, &DefaultColormap);
    Sector *c = LineAt(768, 0, 768, 256)->frontsector;
    EXPECT_NE(c->floorcolormap, &DefaultColormap);  // a light colour alone is enough
    EXPECT_NE(c->floorcolormap, a->floorcolormap);
    Side *colour = &sides[LineAt(0, 0, 0, 256)->sidenum[0]];
    EXPECT_EQ(colour->bottomtexture, 0);
    EXPECT_EQ(colour->toptexture, 0);
    EXPECT_EQ(colour->midtexture, R_FindTexture("WALL1"));
    // 209: a colormap name selects that colormap, a texture stays a texture, anything else is a
    // hexadecimal selection.
    Side *transfer = &sides[LineAt(512, 256, 512, 0)->sidenum[0]];
    EXPECT_EQ(b->bottommap, (int)R_FindColormap("COLORMAP"));
    EXPECT_EQ(transfer->bottomtexture, 0);
    EXPECT_EQ(transfer->midtexture, R_FindTexture("WALL1"));
    EXPECT_EQ(b->midmap, 0);
    EXPECT_EQ(transfer->toptexture, 0);
    EXPECT_EQ(b->topmap, 0x1a);
    // 208: argument 0 of 0 sets its own line's alpha, otherwise that of every line of that identifier.
    EXPECT_EQ(LineAt(256, 256, 512, 256)->alpha, 128);
    EXPECT_EQ(LineAt(512, 0, 256, 0)->alpha, 100);
    EXPECT_EQ(LineAt(256, 0, 0, 0)->alpha, 100);
    EXPECT_EQ(LineAt(256, 0, 256, 256)->alpha, 255);
    EXPECT_EQ(LineAt(0, 0, 0, 256)->alpha, 255);
}

// Seg vertex correction: a seg whose stored angle is one degree or more off the angle between its
// vertices moves one vertex onto the stored angle, at the seg's length in whole units: the second
// when it has the higher number and no line uses it, else the first when no line uses it.
struct SegEdit {
    bool firstisnew;    // the seg runs from the new vertex to line 0's first vertex
    bool usenew;        // the seg uses the new vertex at all
    double offdegrees;  // stored angle minus the real one
};
static SegEdit segedit;
static const int NewX = 100, NewY = 40;  // the new vertex, inside room a

static int LE16At(const std::vector<uint8_t> &d, size_t at) { return (int16_t)(d[at] | d[at + 1] << 8); }
static void PutLE16At(std::vector<uint8_t> &d, size_t at, int v) {
    d[at] = (uint8_t)v;
    d[at + 1] = (uint8_t)(v >> 8);
}

static void EditSeg(WadWriter &wad) {
    WadLump *verts = FindLump(wad, "VERTEXES"), *seglump = FindLump(wad, "SEGS");
    int newindex = (int)verts->data.size() / 4;
    PutLE16(verts->data, NewX);
    PutLE16(verts->data, NewY);
    int v1 = LE16At(seglump->data, 0), v2 = LE16At(seglump->data, 2);
    if (segedit.usenew) {
        if (segedit.firstisnew) {
            v2 = v1;
            v1 = newindex;
        } else {
            v2 = newindex;
        }
    }
    PutLE16At(seglump->data, 0, v1);
    PutLE16At(seglump->data, 2, v2);
    double x1 = v1 == newindex ? NewX : LE16At(verts->data, v1 * 4),
           y1 = v1 == newindex ? NewY : LE16At(verts->data, v1 * 4 + 2);
    double x2 = v2 == newindex ? NewX : LE16At(verts->data, v2 * 4),
           y2 = v2 == newindex ? NewY : LE16At(verts->data, v2 * 4 + 2);
    double degrees = atan2(y2 - y1, x2 - x1) * 180 / M_PI + segedit.offdegrees;
    PutLE16At(seglump->data, 4, (int)lround(degrees / 360 * 65536) & 0xffff);
}

TEST_F(MapLoading, SegVerticesAreCorrectedOntoTheStoredAngle) {
    Open({TwoRooms});
    P_OpenMap("MAP01", 0);
    const int plainvertexes = numvertexes;
    struct Case {
        SegEdit edit;
        bool moves;
    } cases[] = {
        {{false, true, 10}, true},    // the new second vertex moves
        {{true, true, -12}, true},    // the new first vertex moves (the second has the lower number)
        {{false, true, 1.5}, true},   // one degree is enough
        {{false, true, 0.5}, false},  // less than a degree off
        {{false, false, 10}, false},  // both vertices belong to lines
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.edit.firstisnew << c.edit.usenew << c.edit.offdegrees);
        segedit = c.edit;
        Open({TwoRooms}, EditSeg);
        P_OpenMap("MAP01", 0);
        ASSERT_EQ(numvertexes, plainvertexes + 1);
        Seg *seg = &segs[0];
        Vertex *fresh = &vertexes[numvertexes - 1];
        if (!c.moves) {
            EXPECT_EQ(fresh->x, NewX * FRACUNIT);
            EXPECT_EQ(fresh->y, NewY * FRACUNIT);
            if (!c.edit.usenew) {  // neither line vertex moved onto the stored angle
                EXPECT_NE(M_AngleBetween(seg->v1->x, seg->v1->y, seg->v2->x, seg->v2->y) >> 24,
                          seg->angle >> 24);
            }
            continue;
        }
        Vertex *fixed = c.edit.firstisnew ? seg->v2 : seg->v1;  // the vertex that stays
        ASSERT_EQ(c.edit.firstisnew ? seg->v1 : seg->v2, fresh);
        int64_t dx = NewX - (fixed->x >> FRACBITS), dy = NewY - (fixed->y >> FRACBITS);
        int64_t len = (int64_t)std::sqrt((double)(dx * dx + dy * dy));
        int fine = seg->angle >> ANGLETOFINESHIFT;
        int sign = c.edit.firstisnew ? -1 : 1;
        EXPECT_EQ(fresh->x, (Fixed)(fixed->x + sign * len * CosineTable[fine]));
        EXPECT_EQ(fresh->y, (Fixed)(fixed->y + sign * len * SineTable[fine]));
    }
}

// The built blockmap's corner rules, by table: a line through a grid corner also enters the blocks
// that the sign of dx XOR dy names; lines along a grid line enter the blocks below or left of it.
TEST(BlockGrid, LinesThroughCornersEnterTheBlocksTheSignRulesName) {
    StartEngine({.zone = 1 << 20});
    struct Case {
        const char *what;
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> blocks;  // (row, column)
    } cases[] = {
        {"dx ^ dy > 0", 0, 128, 256, 256, {{1, 0}, {1, 1}, {2, 2}}},
        {"dx ^ dy < 0", 0, 256, 256, 128, {{2, 0}, {1, 0}, {1, 1}, {1, 2}}},
        {"dx == dy", 0, 0, 256, 256, {{0, 0}, {1, 1}, {2, 2}}},
        {"along a row boundary", 0, 128, 256, 128, {{1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}}},
        {"along a column boundary", 128, 0, 128, 256, {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Line 0 heads every list, so the line under test is line 1; the corners fix the grid at
        // (0, 0), 5 by 5 blocks.
        static Vertex v[6];
        static Line l[2];
        v[0] = {0, 0};
        v[1] = {512 * FRACUNIT, 512 * FRACUNIT};
        v[2] = {448 * FRACUNIT, 448 * FRACUNIT};
        v[3] = {500 * FRACUNIT, 500 * FRACUNIT};
        v[4] = {c.x1 * FRACUNIT, c.y1 * FRACUNIT};
        v[5] = {c.x2 * FRACUNIT, c.y2 * FRACUNIT};
        l[0] = {};
        l[0].v1 = &v[2];
        l[0].v2 = &v[3];
        l[1] = {};
        l[1].v1 = &v[4];
        l[1].v2 = &v[5];
        vertexes = v;
        numvertexes = 6;
        lines = l;
        numlines = 2;
        P_MakeBlockGrid();
        ASSERT_EQ(blockmaplump[2], 5);
        ASSERT_EQ(blockmaplump[3], 5);
        std::set<std::pair<int, int>> found;
        for (int b = 0; b < 25; b++) {
            const int32_t *list = blockmaplump + blockmaplump[4 + b];
            EXPECT_EQ(list[0], 0);
            for (list++; *list != -1; list++)
                if (*list == 1) found.insert({b / 5, b % 5});
        }
        EXPECT_EQ(found, c.blocks);
        vertexes = nullptr;
        lines = nullptr;
        numvertexes = numlines = 0;
    }
}
