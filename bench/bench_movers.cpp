// Moving sectors: a grid of rooms, half of them crushing ceilings held up by the imp below, half
// perpetual lifts carrying an imp, run tic by tic; every mover runs the sector change test every tic.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "m_random.h"
#include "mini_game.h"
#include "p_ceiling.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_plats.h"
#include "p_setup.h"
#include "test_support.h"

// side x side rooms of 128 units; even rooms (tag 1) crush, odd rooms (tag 2) are lifts with
// floors at 0 and 64 alternating along each row, so each lift has a lower and a higher neighbour.
static std::string GridMap(int side) {
    std::string src = "map MAP01\nformat extended\n";
    char buf[300];
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            int n = y * side + x, x0 = x * 128, y0 = y * 128;
            snprintf(buf, sizeof buf,
                     "sector r%d floor %d ceiling 192 tag %d walls WALL1 face WALL1\n"
                     "  loop %d %d %d %d %d %d %d %d\n",
                     n, (x % 4 == 1) ? 64 : 0, 1 + n % 2, x0, y0, x0, y0 + 128, x0 + 128, y0 + 128, x0 + 128,
                     y0);
            src += buf;
        }
    }
    return src;
}

static int Movers;

// Opens a grid of side x side rooms with an imp in each and starts the movers (unless without).
static bool OpenGrid(int side, bool movers) {
    static int opened = -1;
    if (opened == side * 2 + movers) return true;
    opened = side * 2 + movers;
    std::string wad = WriteMiniGame(MakeTempDir(), {GridMap(side)});
    if (wad.empty() || !StartEngine({.zone = 128 << 20,
                                     .cvars = true,
                                     .files = {wad},
                                     .palette = true,
                                     .graphics = true,
                                     .map = "MAP01"})) {
        fprintf(stderr, "bench_movers: the grid map did not load\n");
        return false;
    }
    RandomSeed = 1;
    M_ResetRandom();
    for (int i = 0; i < numsectors; i++) {
        const Sector &s = sectors[i];
        Fixed x = (s.bbox[BOXLEFT] + s.bbox[BOXRIGHT]) / 2, y = (s.bbox[BOXTOP] + s.bbox[BOXBOTTOM]) / 2;
        P_SpawnActor(x, y, ONFLOORZ, MT_TROOP);
    }
    Movers = 0;
    if (!movers) return true;
    // Crushers without damage stay held on their imps; the lifts never stop.
    P_StartCeilingMove(6, nullptr, 1, 2 * FRACUNIT, 2 * FRACUNIT, 2 * FRACUNIT, 0, -1, 0, 0);
    P_StartPlatform(2, nullptr, 0, 0, 4 * FRACUNIT, 10, 8, 0);
    for (int i = 0; i < numsectors; i++)
        Movers += sectors[i].floordata != nullptr || sectors[i].ceilingdata != nullptr;
    return Movers == numsectors;
}

static void BM_MoversPerTic(benchmark::State &state) {
    if (!OpenGrid((int)state.range(0), state.range(1))) {
        state.SkipWithError("no grid");
        return;
    }
    for (int i = 0; i < 100; i++) {  // the crushers come down onto their imps
        P_TickThinkers();
        LevelTime++;
    }
    for (auto _ : state) {
        P_TickThinkers();
        LevelTime++;
    }
    state.counters["movers"] = Movers;
    state.SetItemsProcessed(state.iterations());
}
// Second argument 0: the same grid and imps without movers, the cost the movers add to.
BENCHMARK(BM_MoversPerTic)->ArgsProduct({{10, 20, 30}, {0, 1}})->Unit(benchmark::kMicrosecond);
