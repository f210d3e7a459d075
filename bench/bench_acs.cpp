// Scripts and polyobjects: a runaway script that runs into the instruction cap every tic, many
// live scripts doing arithmetic and delays, and a 64-seg polyobject spinning among many things.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "i_system.h"
#include "mini_game.h"
#include "p_acs.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_poly.h"
#include "p_setup.h"
#include "test_support.h"

static bool Open(const std::string &source) {
    std::string wad = WriteMiniGame(MakeTempDir(), {source});
    if (wad.empty() || !StartEngine({.zone = 64 << 20,
                                     .cvars = true,
                                     .files = {wad},
                                     .palette = true,
                                     .graphics = true,
                                     .map = "MAP01"})) {
        fprintf(stderr, "bench_acs: the map did not load\n");
        return false;
    }
    PrintSuppressed = true;
    return true;
}

static const char *Room =
    "map MAP01\nformat extended\nsector room walls WALL1\n  loop 0 0 0 1024 1024 1024 1024 0\n";

// Each iteration is one tic of one script that loops until the cap ends it; it is started again.
static void BM_RunawayScript(benchmark::State &state) {
    if (!Open(std::string(Room) + "script 1 again: push 1 drop jump again\n"))
        return state.SkipWithError("map");
    for (auto _ : state) {
        P_StartScript(nullptr, nullptr, 1, "MAP01", 0, 0, 0, 0, false);
        P_TickScripts();
    }
    state.SetItemsProcessed(state.iterations() * ACS_INSTRUCTIONLIMIT);
}
BENCHMARK(BM_RunawayScript)->Unit(benchmark::kMillisecond);

// state.range(0) instances of a script that counts into a map variable and waits a tic.
static void BM_LiveScripts(benchmark::State &state) {
    if (!Open(std::string(Room) + "script 1 again: get_svar 0 push 3 mul push 7 mod add_mvar 0 "
                                  "inc_svar 0 delay_imm 1 jump again\n"))
        return state.SkipWithError("map");
    for (int i = 0; i < state.range(0); i++) P_StartScript(nullptr, nullptr, 1, "MAP01", 0, i, 0, 0, true);
    for (auto _ : state) P_TickScripts();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LiveScripts)->Arg(100)->Arg(1000);

// A polyobject of 64 explicit segs (a square with each side cut in 16) turning on the spot, with
// state.range(0) imps standing around it outside its reach.
static void BM_SpinningPolyobject(benchmark::State &state) {
    std::string src =
        "map MAP01\nformat extended\nsector room walls WALL1\n  loop 0 0 0 1024 1024 1024 1024 0\n"
        "sector hidden walls WALL1\n  loop 1100 0 1100 256 1400 256 1400 0\n  hole";
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i < 16; i++) pts.push_back({1150 + 8 * i, 50});
    for (int i = 0; i < 16; i++) pts.push_back({1278, 50 + 8 * i});
    for (int i = 0; i < 16; i++) pts.push_back({1278 - 8 * i, 178});
    for (int i = 0; i < 16; i++) pts.push_back({1150, 178 - 8 * i});
    for (auto &p : pts) src += " " + std::to_string(p.first) + " " + std::to_string(p.second);
    src += "\n";
    for (size_t i = 0; i < pts.size(); i++) {
        auto a = pts[i], b = pts[(i + 1) % pts.size()];
        src += "line " + std::to_string(a.first) + " " + std::to_string(a.second) + " " +
               std::to_string(b.first) + " " + std::to_string(b.second) + " special 5 args 1 " +
               std::to_string(i + 1) + " 0 0 0\n";
    }
    src += "thing 1120 114 type 9300 angle 1\nthing 512 512 type 9301 angle 1\n";
    if (!Open(src)) return state.SkipWithError("map");
    for (int i = 0; i < state.range(0); i++) {
        double a = 6.2831853 * i / (double)state.range(0);
        P_SpawnActor((Fixed)((512 + 250 * __builtin_cos(a)) * FRACUNIT),
                     (Fixed)((512 + 250 * __builtin_sin(a)) * FRACUNIT), ONFLOORZ, MT_TROOP);
    }
    for (auto _ : state) PO_RotatePolyobj(1, 1u << 24);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpinningPolyobject)->Arg(16)->Arg(128);
