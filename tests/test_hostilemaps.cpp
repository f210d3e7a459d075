// Hostile maps: extreme heights, mutated sample maps and sizes that outgrow the heap, drawn and played
// headless; the masked post drawer's texel reads; the heap's growth and recoverable exhaustion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "i_system.h"
#include "m_fixed.h"
#include "mini_game.h"
#include "p_setup.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs.h"
#include "test_support.h"
#include "v_video.h"
#include "wad_reader.h"
#include "z_zone.h"

// The program's output shows no sanitizer report and no fatal error.
static void ExpectCleanRun(const RunResult &r, const std::string &what) {
    EXPECT_EQ(r.status, 0) << what << "\n" << r.output;
    for (const char *bad : {"runtime error", "AddressSanitizer", "FATAL"})
        EXPECT_EQ(r.output.find(bad), std::string::npos) << what << ": " << bad << "\n" << r.output;
}

// Walks, strafes, turns and fires through each named map for a few tics.
static RunResult PlayMaps(const std::string &iwad, const std::string &pwad,
                          const std::vector<std::string> &maps, int width) {
    std::vector<std::string> args = {
        "-iwad", iwad, "-width", std::to_string(width), "-height", std::to_string(width * 5 / 8)};
    if (!pwad.empty()) args.insert(args.end(), {"-file", pwad});
    args.insert(args.end(), {"++forward", "++right", "++attack", "++strafe"});
    for (const std::string &m : maps) args.insert(args.end(), {"+map", m, "+wait", "4"});
    args.push_back("+quit");
    return RunVelka(args, 240);
}

//
// Generated maps with heights at the ends of their range.
//

// A room to stand in, then a thin slab of sector and a far room, both with the given heights;
// the player stands close to the slab, looking at it.
static std::string SlabMap(int slabfloor, int slabceiling, int farfloor, int farceiling) {
    char src[1024];
    snprintf(src, sizeof src,
             "map MAP01\nformat classic\n"
             "sector a floor 0 ceiling 128 walls WALL1\n  loop 0 0  0 256  256 256  256 0\n"
             "sector b floor %d ceiling %d walls WALL1 face WALL1\n  loop 256 0  256 256  272 256  272 0\n"
             "sector c floor %d ceiling %d walls WALL1 face WALL1\n  loop 272 0  272 256  1024 256  1024 0\n"
             "thing 224 100 type 1 angle 0\n",
             slabfloor, slabceiling, farfloor, farceiling);
    return src;
}

struct HeightCase {
    int slabfloor, slabceiling, farfloor, farceiling;
};
static const HeightCase heightcases[] = {
    {-32768, 32767, -32768, 32767}, {30000, 32767, -32768, -32000},  {-32768, -32000, 30000, 32767},
    {-32768, 32767, 32000, 32767},  {-32768, -32767, -32768, 32767}, {32766, 32767, -32768, 32767},
};

// Screen rows a wall record keeps for sprites lie in the view.
static void ExpectClipsInView(const char *what) {
    for (int x = 0; x < ViewWidth; x++)
        for (int16_t row : {CeilingClip[x], FloorClip[x]}) {
            ASSERT_GE(row, -1) << what << " column " << x;
            ASSERT_LE(row, ViewHeight) << what << " column " << x;
        }
    for (int i = 0; i < NumDrawnWalls; i++) {
        const DrawnWall &w = DrawnWalls[i];
        for (int clip : {w.sprtopclip, w.sprbottomclip}) {
            const int16_t *row = R_ClipRow(clip, w.x1);
            if (!row) continue;
            for (int x = w.x1; x <= w.x2; x++) {
                ASSERT_GE(row[x], -1) << what << " wall " << i << " column " << x;
                ASSERT_LE(row[x], ViewHeight) << what << " wall " << i << " column " << x;
            }
        }
    }
}

TEST(HostileMaps, ExtremeHeightsKeepEveryClipRowInTheView) {
    std::string dir = MakeTempDir();
    for (const HeightCase &c : heightcases) {
        std::string src = SlabMap(c.slabfloor, c.slabceiling, c.farfloor, c.farceiling);
        std::string what = "slab " + std::to_string(c.slabfloor) + ".." + std::to_string(c.slabceiling) +
                           ", far " + std::to_string(c.farfloor) + ".." + std::to_string(c.farceiling);
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .cvars = true,
                                 .files = {WriteMiniGame(dir, {src})},
                                 .palette = true,
                                 .graphics = true,
                                 .width = 320,
                                 .height = 200,
                                 .map = "MAP01"}))
            << what;
        R_RequestViewSize(12);
        // Close to the slab and back, eye at the usual height and at the slab's ends, turning.
        for (int x : {250, 240, 200, 100})
            for (Fixed z : {41 * FRACUNIT, INT32_MIN + 41 * FRACUNIT, INT32_MAX - 4 * FRACUNIT})
                for (int a = 0; a < 8; a++) {
                    V_LockCanvas(&Screen);
                    R_PrepareViewPoint(x * FRACUNIT, 100 * FRACUNIT, z, (Angle)a * ANG45 + ANG45 / 3, 0);
                    R_RenderView();
                    V_UnlockCanvas(&Screen);
                    ExpectClipsInView(what.c_str());
                    if (HasFatalFailure()) return;
                }
    }
}

TEST(HostileMaps, ExtremeHeightsAndScrambledSegAnglesPlayHeadless) {
    std::string dir = MakeTempDir();
    std::vector<std::string> sources, names;
    for (size_t i = 0; i < sizeof heightcases / sizeof heightcases[0]; i++) {
        const HeightCase &c = heightcases[i];
        std::string src = SlabMap(c.slabfloor, c.slabceiling, c.farfloor, c.farceiling);
        std::string name = "MAP0" + std::to_string(i + 1);
        src.replace(src.find("MAP01"), 5, name);
        sources.push_back(src);
        names.push_back(name);
    }
    // The same maps with every seg angle replaced (the loader moves vertices to match), then
    // with all angles pointing one way.
    for (int round = 0; round < 2; round++)
        for (size_t i = 0; i < 3; i++) {
            std::string src = sources[i];
            std::string name = "MAP" + std::to_string(10 + round * 3 + (int)i);
            src.replace(src.find(names[i]), 5, name);
            sources.push_back(src);
            names.push_back(name);
        }
    std::mt19937 rng(4646);
    std::string game = WriteMiniGame(dir, sources, "mini.wad", [&](WadWriter &wad) {
        int map = -1;
        for (WadLump &l : wad.lumps) {
            if (l.name.rfind("MAP", 0) == 0) map = std::stoi(l.name.substr(3));
            if (l.name != "SEGS" || map < 10) continue;
            for (size_t s = 0; s + 12 <= l.data.size(); s += 12) {
                uint16_t angle = map < 13 ? (uint16_t)rng() : (uint16_t)(0x7fff + (s & 1));
                l.data[s + 4] = (uint8_t)angle;
                l.data[s + 5] = (uint8_t)(angle >> 8);
            }
        }
    });
    ASSERT_FALSE(game.empty());
    for (int width : {320, 640})
        ExpectCleanRun(PlayMaps(game, "", names, width), "width " + std::to_string(width));
}

static void PutWord(std::vector<uint8_t> &d, size_t at, int v) {
    d[at] = (uint8_t)v;
    d[at + 1] = (uint8_t)(v >> 8);
}

//
// Subsector fields past 32767 (they are unsigned 16-bit).
//

// Two rooms; edit changes the lumps of the compiled map.
static std::string EditedRooms(const std::function<void(WadLump &seglump, WadLump &sslump)> &edit) {
    static const char *rooms =
        "map MAP01\nformat classic\nsector a floor 0 ceiling 128 walls WALL1\n"
        "  loop 0 0  0 256  256 256  256 0\n"
        "sector b floor 16 ceiling 112 walls WALL1 face WALL1\n"
        "  loop 256 0  256 256  512 256  512 0\nthing 64 128 type 1 angle 0\n";
    return WriteMiniGame(MakeTempDir(), {rooms}, "mini.wad", [&](WadWriter &wad) {
        WadLump *seglump = nullptr, *sslump = nullptr;
        for (WadLump &l : wad.lumps) {
            if (l.name == "SEGS") seglump = &l;
            if (l.name == "SSECTORS") sslump = &l;
        }
        edit(*seglump, *sslump);
    });
}

static int Word(const std::vector<uint8_t> &d, size_t at) { return d[at] | d[at + 1] << 8; }

// Loads the map in the engine and the program, drawing it from the start.
static void ExpectLoadsAndPlays(const std::string &game) {
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {game},
                             .palette = true,
                             .graphics = true,
                             .width = 320,
                             .height = 200,
                             .map = "MAP01"}));
    ExpectCleanRun(PlayMaps(game, "", {"MAP01"}, 320), "the edited rooms");
}

TEST(HostileMaps, FirstSegsPast32767AreFound) {
    // 32,768 copies of seg 0 in front, and every first seg moved past them.
    std::string game = EditedRooms([](WadLump &seglump, WadLump &sslump) {
        std::vector<uint8_t> front;
        for (int i = 0; i < 32768; i++)
            front.insert(front.end(), seglump.data.begin(), seglump.data.begin() + 12);
        seglump.data.insert(seglump.data.begin(), front.begin(), front.end());
        for (size_t s = 0; s + 4 <= sslump.data.size(); s += 4)
            PutWord(sslump.data, s + 2, Word(sslump.data, s + 2) + 32768);
    });
    ExpectLoadsAndPlays(game);
    for (int i = 0; i < numsubsectors; i++) {
        EXPECT_GE(subsectors[i].firstline, 32768) << i;
        EXPECT_EQ(subsectors[i].sector, segs[subsectors[i].firstline].sidedef->sector) << i;
    }
}

TEST(HostileMaps, ASubsectorOfMoreThan32767SegsKeepsItsCount) {
    // Subsector 0 gets 33,000 segs: copies of its first seg after its own, the others moved on.
    std::string game = EditedRooms([](WadLump &seglump, WadLump &sslump) {
        int count = Word(sslump.data, 0), first = Word(sslump.data, 2), added = 33000 - count;
        std::vector<uint8_t> copies;
        for (int i = 0; i < added; i++)
            copies.insert(copies.end(), seglump.data.begin() + first * 12,
                          seglump.data.begin() + first * 12 + 12);
        seglump.data.insert(seglump.data.begin() + (first + count) * 12, copies.begin(), copies.end());
        PutWord(sslump.data, 0, 33000);
        for (size_t s = 4; s + 4 <= sslump.data.size(); s += 4)
            if (Word(sslump.data, s + 2) > first)
                PutWord(sslump.data, s + 2, Word(sslump.data, s + 2) + added);
    });
    ExpectLoadsAndPlays(game);
    EXPECT_EQ(subsectors[0].numlines, 33000);
}

//
// Mutated sample maps.
//

// The lumps of each map of a WAD: its marker and the map lumps after it.
static std::vector<std::vector<WadLump>> MapsOf(const WadContents &wad) {
    static const std::vector<std::string> maplumps = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                                      "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                                      "REJECT", "BLOCKMAP", "BEHAVIOR"};
    auto ismaplump = [&](const std::string &name) {
        return std::find(maplumps.begin(), maplumps.end(), name) != maplumps.end();
    };
    std::vector<std::vector<WadLump>> maps;
    for (size_t i = 0; i + 1 < wad.lumps.size(); i++) {
        if (wad.lumps[i + 1].name != "THINGS") continue;
        maps.emplace_back(1, wad.lumps[i]);
        for (size_t k = i + 1; k < wad.lumps.size() && ismaplump(wad.lumps[k].name); k++)
            maps.back().push_back(wad.lumps[k]);
    }
    return maps;
}

// Changes the values of a map that index nothing: sector heights, seg angles and offsets, vertex
// positions, side offsets; each kind on a mutant's own share of its records.
static void Mutate(std::vector<WadLump> &map, std::mt19937 &rng) {
    auto chance = [&](int percent) { return (int)(rng() % 100) < percent; };
    auto extreme = [&]() -> int {
        static const int ends[] = {-32768, -32767, -32000, 32000, 32766, 32767, 0};
        return chance(50) ? ends[rng() % 7] : (int)(int16_t)rng();
    };
    const int share = 5 + (int)(rng() % 60);
    const bool heights = chance(70), angles = chance(50), vertices = chance(35), offsets = chance(50);
    for (WadLump &l : map) {
        std::vector<uint8_t> &d = l.data;
        if (l.name == "SECTORS" && heights)
            for (size_t s = 0; s + 26 <= d.size(); s += 26) {
                if (chance(share)) PutWord(d, s, extreme());
                if (chance(share)) PutWord(d, s + 2, extreme());
            }
        if (l.name == "SEGS")
            for (size_t s = 0; s + 12 <= d.size(); s += 12) {
                if (angles && chance(share)) PutWord(d, s + 4, (int)(rng() & 0xffff));
                if (offsets && chance(share)) PutWord(d, s + 10, extreme());
            }
        if (l.name == "VERTEXES" && vertices)
            for (size_t s = 0; s + 4 <= d.size(); s += 4)
                for (size_t k : {s, s + 2})
                    if (chance(share / 4 + 1)) {
                        int v = (int16_t)(d[k] | d[k + 1] << 8);
                        PutWord(d, k, chance(20) ? extreme() : v + (int)(rng() % 257) - 128);
                    }
        if (l.name == "SIDEDEFS" && offsets)
            for (size_t s = 0; s + 30 <= d.size(); s += 30) {
                if (chance(share)) PutWord(d, s, extreme());
                if (chance(share)) PutWord(d, s + 2, extreme());
            }
    }
}

TEST(HostileMaps, MutatedSampleMapsRenderAndPlay) {
    WadContents sample;
    std::string error;
    ASSERT_TRUE(WAD_ReadFile(DataPath("gen/samplemaps.wad"), sample, error)) << error;
    std::vector<std::vector<WadLump>> maps = MapsOf(sample);
    ASSERT_EQ(maps.size(), 3u);
    std::string dir = MakeTempDir();
    std::mt19937 rng(150);
    const int mutants = 150, perfile = 30;
    for (int file = 0; file < mutants / perfile; file++) {
        WadWriter wad;
        std::vector<std::string> names;
        for (int i = 0; i < perfile; i++) {
            std::vector<WadLump> map = maps[(size_t)(file * perfile + i) % maps.size()];
            Mutate(map, rng);
            char name[9];
            snprintf(name, sizeof name, "MAP%02d", i + 1);
            map[0].name = name;
            names.push_back(name);
            for (WadLump &l : map) wad.lumps.push_back(l);
        }
        std::string path = dir + "mutants" + std::to_string(file) + ".wad";
        ASSERT_TRUE(wad.write(path));
        ExpectCleanRun(PlayMaps(DataPath("sample.wad"), path, names, file & 1 ? 640 : 320),
                       "mutants of file " + std::to_string(file) + " (seed 150)");
    }
}

//
// Sizes that outgrow the heap.
//

// The mini game's one-room map with extra sectors that no side uses, and its REJECT replaced.
static std::string ManySectorsGame(const std::string &dir, int extra, bool fullreject) {
    static const char *room =
        "map MAP01\nformat classic\nsector a floor 0 ceiling 128 walls WALL1\n"
        "  loop 0 0  0 256  256 256  256 0\nthing 128 128 type 1 angle 0\n";
    return WriteMiniGame(dir, {room}, "many.wad", [&](WadWriter &wad) {
        size_t count = 0;
        for (WadLump &l : wad.lumps)
            if (l.name == "SECTORS") {
                std::vector<uint8_t> one(l.data.begin(), l.data.begin() + 26);
                for (int i = 0; i < extra; i++) l.data.insert(l.data.end(), one.begin(), one.end());
                count = l.data.size() / 26;
            }
        for (WadLump &l : wad.lumps)
            if (l.name == "REJECT") l.data.assign(fullreject ? (count * count + 7) / 8 : 0, 0);
    });
}

TEST(HostileMaps, TwentyThousandSectorsWithAnEmptyRejectStartFromTheConsole) {
    std::string game = ManySectorsGame(MakeTempDir(), 20000, false);
    // A heap of the default size that keeps it: the level needs no more than that.
    RunResult r = RunVelka({"-iwad", game, "-heapsize", "8", "+wait", "3", "+map MAP01", "++forward", "+wait",
                            "10", "+echo", "still playing", "+quit"});
    ExpectCleanRun(r, "20001 sectors");
    EXPECT_NE(r.output.find("Reject matrix is empty"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("still playing"), std::string::npos) << r.output;
}

TEST(HostileMaps, TheDefaultHeapGrowsForALargeRejectAndAFixedOneRecovers) {
    // 11,001 sectors: a reject matrix of 15 megabytes, more than the default heap starts with.
    std::string game = ManySectorsGame(MakeTempDir(), 11000, true);
    RunResult grown =
        RunVelka({"-iwad", game, "+wait", "3", "+map MAP01", "+wait", "5", "+echo", "loaded", "+quit"});
    ExpectCleanRun(grown, "the default heap");
    EXPECT_NE(grown.output.find("loaded"), std::string::npos) << grown.output;
    EXPECT_EQ(grown.output.find("failed on allocation"), std::string::npos) << grown.output;

    // A heap of a size given keeps it: the level fails to start, the program goes on.
    RunResult fixed = RunVelka({"-iwad", game, "-heapsize", "12", "+wait", "3", "+map MAP01", "+wait", "5",
                                "+echo", "still here", "+quit"});
    EXPECT_EQ(fixed.status, 0) << fixed.output;
    EXPECT_NE(fixed.output.find("Z_Malloc: failed on allocation"), std::string::npos) << fixed.output;
    EXPECT_NE(fixed.output.find("still here"), std::string::npos) << fixed.output;
    EXPECT_EQ(fixed.output.find("FATAL"), std::string::npos) << fixed.output;
}

TEST(HostileMaps, AShortRejectIsReadAsItIs) {
    // Three rooms: nine pairs, one byte of lump for the first eight.
    std::string src = "map MAP01\nformat classic\n";
    for (int i = 0; i < 3; i++)
        src += "sector s" + std::to_string(i) + " floor 0 ceiling 128 walls WALL1\n  loop " +
               std::to_string(i * 256) + " 0  " + std::to_string(i * 256) + " 256  " +
               std::to_string(i * 256 + 256) + " 256  " + std::to_string(i * 256 + 256) + " 0\n";
    std::string game = WriteMiniGame(MakeTempDir(), {src}, "mini.wad", [](WadWriter &wad) {
        for (WadLump &l : wad.lumps)
            if (l.name == "REJECT") l.data = {0x02};  // sector 0 does not see sector 1
    });
    ASSERT_TRUE(
        StartEngine({.zone = 8 << 20, .cvars = true, .files = {game}, .graphics = true, .map = "MAP01"}));
    ASSERT_EQ(numsectors, 3);
    EXPECT_EQ(rejectlength, 1) << "no copy padded to the nine pairs is made";
    EXPECT_FALSE(rejectempty);
    ASSERT_NE(rejectmatrix, nullptr);
    EXPECT_EQ(rejectmatrix[0], 0x02);
}

//
// The heap.
//

TEST(HostileMaps, AGrowingHeapTakesRegionsAndStaysConsistent) {
    Z_StartupBytes(1 << 20);
    Z_AllowGrowth(256 << 20);
    std::mt19937 rng(7);
    std::vector<std::pair<void *, size_t>> blocks;
    size_t live = 0;
    void *cached = nullptr;
    Z_Malloc(600000, PU_CACHE, &cached);
    for (int i = 0; i < 3000; i++) {
        size_t size = rng() % 8 ? rng() % 4000 : rng() % (3 << 20);
        if (!blocks.empty() && (rng() % 3 == 0 || live + size > (24 << 20))) {
            size_t k = rng() % blocks.size();
            Z_Free(blocks[k].first);
            live -= blocks[k].second;
            blocks.erase(blocks.begin() + (long)k);
        } else {
            void *p = Z_Malloc(size, rng() % 2 ? PU_LEVEL : PU_STATIC, nullptr);
            memset(p, 0x5a, size);
            blocks.push_back({p, size});
            live += size;
        }
        if (i % 100 == 0) Z_CheckHeap();
    }
    EXPECT_GT(Z_HeapSize(), (size_t)(1 << 20));
    EXPECT_LE(Z_HeapSize(), (size_t)(256 << 20));
    Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1);
    Z_CheckHeap();
    // A block larger than any region so far gets a region of its own.
    void *big = Z_Malloc(20 << 20, PU_STATIC, nullptr);
    memset(big, 1, 20 << 20);
    Z_CheckHeap();
    Z_Shutdown();
}

TEST(HostileMaps, ExhaustingTheHeapIsRecoverable) {
    Z_StartupBytes(1 << 20);
    Z_AllowGrowth(4 << 20);
    ErrorJumpArmed = true;
    bool unwound = false;
    try {
        Z_Malloc(8 << 20, PU_STATIC, nullptr);
    } catch (const RecoverableUnwind &) {
        unwound = true;
    }
    ErrorJumpArmed = false;
    EXPECT_TRUE(unwound);
    EXPECT_NE(strstr(ErrorText, "Z_Malloc: failed on allocation"), nullptr) << ErrorText;
    // The heap is as it was and still serves.
    Z_CheckHeap();
    EXPECT_NE(Z_Malloc(1000, PU_STATIC, nullptr), nullptr);
    Z_Shutdown();
}

//
// Masked posts.
//

// Draws one post of a picture column at many placements and checks that only the post's own texels
// reach the screen: the column lies in a buffer of guard bytes, which must never show.
TEST(HostileMaps, MaskedPostsReadOnlyTheirOwnTexels) {
    ASSERT_TRUE(StartEngine({.zone = 16 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad")},
                             .palette = true,
                             .width = 320,
                             .height = 200}));
    R_RequestViewSize(12);
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(0, 0, 0, 0, 0);
    const byte GUARD = 0xee;
    static byte identity[256];
    for (int i = 0; i < 256; i++) identity[i] = (byte)i;
    std::vector<int16_t> top((size_t)ViewWidth, -1), bottom((size_t)ViewWidth, (int16_t)ViewHeight);
    MaskedTopClip = top.data();
    MaskedBottomClip = bottom.data();
    const int x = 1;
    int drawn = 0;
    for (int len : {1, 2, 7, 64, 128}) {
        for (int start : {0, 5}) {
            // A column of one post: top, length, pad, texels, pad, end; guards all around.
            std::vector<byte> buffer(600, GUARD);
            byte *column = buffer.data() + 256;
            column[0] = (byte)start;
            column[1] = (byte)len;
            for (int i = 0; i < len; i++) column[3 + i] = (byte)(1 + i % 200);
            column[len + 4] = 0xff;
            for (Fixed scale : {FRACUNIT / 4 + 3, FRACUNIT / 2 + 77, FRACUNIT - 1, FRACUNIT, FRACUNIT + 4321,
                                3 * FRACUNIT / 2 + 9, 5 * FRACUNIT + 11, 17 * FRACUNIT + 1, 64 * FRACUNIT})
                for (int wallround : {0, 1})
                    // Posts from above the centre row to far below it.
                    for (int mid : {40, 3, -2, -30, -90})
                        for (Fixed frac = 0; frac < FRACUNIT; frac += 1531) {
                            for (int y = 0; y < ViewHeight; y++) RowStart[y][ColumnOffset[x]] = 0;
                            // As a sprite (step rounded by DivFixed) or a masked wall (truncated).
                            Dc.iscale = wallround ? (Fixed)(0xffffffffu / (uint32_t)scale)
                                                  : DivFixed(FRACUNIT, scale);
                            Dc.texturemid = mid * FRACUNIT + frac;
                            Dc.colormap = identity;
                            Dc.mask = 255;
                            Dc.x = x;
                            MaskedScale = scale;
                            MaskedTopScreen =
                                (((int64_t)CenterYFrac << FRACBITS) - (int64_t)scale * Dc.texturemid) >>
                                FRACBITS;
                            R_PieceFunc = R_DrawColumn;
                            R_DrawMaskedPosts(column);
                            for (int y = 0; y < ViewHeight; y++) {
                                byte p = RowStart[y][ColumnOffset[x]];
                                drawn += p != 0;
                                ASSERT_NE(p, GUARD) << "post of " << len << " from " << start << ", scale "
                                                    << scale << ", texel position " << frac << ", row " << y;
                            }
                            EXPECT_EQ(Dc.iscale, wallround ? (Fixed)(0xffffffffu / (uint32_t)scale)
                                                           : DivFixed(FRACUNIT, scale));
                        }
        }
    }
    V_UnlockCanvas(&Screen);
    EXPECT_GT(drawn, 10000);
}
