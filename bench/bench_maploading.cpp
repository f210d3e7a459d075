// Map loading: a map of about 10,000 lines built from its lumps, every time from the cache.
#include <benchmark/benchmark.h>

#include <string>

#include "c_cvars.h"
#include "g_game.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"
#include "test_support.h"

// A 71 x 71 grid of 64-unit rooms at three floor heights: 10,082 lines, 5,041 sectors.
static std::string GridMap(int n) {
    std::string src = "map MAP01\nformat classic\n";
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            int x0 = x * 64, y0 = y * 64;
            src += "sector s" + std::to_string(y * n + x) + " floor " + std::to_string(((x + y) % 3) * 8) +
                   " ceiling 128 walls WALL1 face WALL1\n  loop " + std::to_string(x0) + " " +
                   std::to_string(y0) + "  " + std::to_string(x0) + " " + std::to_string(y0 + 64) + "  " +
                   std::to_string(x0 + 64) + " " + std::to_string(y0 + 64) + "  " + std::to_string(x0 + 64) +
                   " " + std::to_string(y0) + "\n";
        }
    src += "thing 32 32 type 1\n";
    return src;
}

// Compiles the map and opens the game once for every run of the benchmark.
static bool SetUpGame() {
    static int done;
    if (done) return done > 0;
    done = -1;
    std::string path = WriteMiniGame("/tmp/", {GridMap(71)}, "bench-maploading.wad");
    if (path.empty()) return false;
    if (!StartEngine({.zone = 128 << 20,
                      .cvars = true,
                      .files = {path},
                      .palette = true,
                      .graphics = true,
                      .game = true}))
        return false;
    done = 1;
    return true;
}

static void BM_OpenTenThousandLineMap(benchmark::State &state) {
    if (!SetUpGame()) {
        state.SkipWithError("the map did not compile");
        return;
    }
    P_OpenMap("MAP01", 0);
    state.counters["lines"] = numlines;
    state.counters["sectors"] = numsectors;
    for (auto _ : state) P_OpenMap("MAP01", 0);
}
BENCHMARK(BM_OpenTenThousandLineMap)->Unit(benchmark::kMillisecond);
