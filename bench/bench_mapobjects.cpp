// Map objects: 2,000 objects moving, falling and animating for 10,000 tics, headless, no drawing.
#include <benchmark/benchmark.h>

#include "c_cvars.h"
#include "g_game.h"
#include "m_random.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"
#include "test_support.h"

// Times the play simulation in one open square room, so the cost comes from the objects and not
// from map geometry. The level is filled before timing starts, and the timed loop then only
// advances tics.
static const char *Field = R"(
map MAP01
sector field floor 0 ceiling 512 walls WALL1
  loop 0 0  0 4096  4096 4096  4096 0
thing 64 64 type 1
)";

static void SetUpLevel() {
    StartEngine({.zone = 64 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame("/tmp/", {Field}, "bench-mapobjects.wad")},
                 .palette = true,
                 .graphics = true,
                 .game = true,
                 .map = "MAP01"});
    for (int i = 0; i < 2000; i++) {
        // 45 columns, 85 units apart, keep the grid inside the walls: the last object, i = 1999,
        // is in column 19 of row 44, at (1743, 3868).
        Fixed x = (128 + (i % 45) * 85) * FRACUNIT, y = (128 + (i / 45) * 85) * FRACUNIT;
        Actor *a = P_SpawnActor(x, y, (i % 3) * 64 * FRACUNIT, i % 2 ? MT_BARREL : MT_TROOP);
        // The mask gives 0 to 15, so each axis starts at -8 to 7 whole units per tic.
        a->velx = ((M_RandomByte(1) & 15) - 8) * FRACUNIT;
        a->vely = ((M_RandomByte(1) & 15) - 8) * FRACUNIT;
    }
}

static void BM_TwoThousandObjects(benchmark::State &state) {
    SetUpLevel();
    for (auto _ : state) {
        for (int tic = 0; tic < 10000; tic++) P_PlayTick();
    }
    state.counters["tics/s"] = benchmark::Counter(10000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
// Fixed at one pass, as a second would continue from wherever the first left the objects.
BENCHMARK(BM_TwoThousandObjects)->Unit(benchmark::kMillisecond)->Iterations(1);
