// Movement and attacks on the sample MAP02: 500 monsters moving and colliding each tic, a
// 20-pellet volley into a crowd, and refitting a crowd when its sector moves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "m_fixed.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_trace.h"
#include "r_data.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

static std::vector<Actor *> Monsters;

// Opens MAP02 of the sample data once and fills it with imps on a grid of free spots.
static bool OpenMap02() {
    static bool opened, ok;
    if (opened) return ok;
    opened = true;
    std::string path = DataPath("sample.wad");
    StartEngine({.zone = 64 << 20, .cvars = true, .files = {path}, .palette = true, .graphics = true});
    if (W_CheckNumForName("MAP02") < 0) {
        fprintf(stderr, "bench_movement: %s has no MAP02\n", path.c_str());
        return false;
    }
    P_OpenMap("MAP02", 0);
    // Puffs and blood as particles: the volley spawns no objects that would pile up.
    C_AssignCVar("cl_pufftype", "1");
    C_AssignCVar("cl_bloodtype", "2");
    Fixed minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
    for (int i = 0; i < numvertexes; i++) {
        minx = std::min(minx, vertexes[i].x);
        maxx = std::max(maxx, vertexes[i].x);
        miny = std::min(miny, vertexes[i].y);
        maxy = std::max(maxy, vertexes[i].y);
    }
    for (Fixed y = miny + 48 * FRACUNIT; y < maxy && Monsters.size() < 500; y += 56 * FRACUNIT) {
        for (Fixed x = minx + 48 * FRACUNIT; x < maxx && Monsters.size() < 500; x += 56 * FRACUNIT) {
            Actor *imp = P_SpawnActor(x, y, ONFLOORZ, MT_TROOP);
            if (P_FitsHere(imp)) Monsters.push_back(imp);
            else P_RemoveActor(imp);
        }
    }
    P_TickThinkers();  // frees the imps that did not fit
    ok = !Monsters.empty();
    return ok;
}

static void BM_PelletVolleyIntoACrowd(benchmark::State &state) {
    if (!OpenMap02()) {
        state.SkipWithError("no MAP02");
        return;
    }
    // Registered first, so the crowd still stands on its grid: the shooter stands behind the
    // middle of it and fires along it.
    Actor *aim = Monsters[Monsters.size() / 2];
    Actor *body = P_SpawnActor(aim->x - 40 * FRACUNIT, aim->y, ONFLOORZ, MT_PLAYER);
    body->angle = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; i++) {
            Angle angle = (Angle)((i - 10) << 20);
            P_FireHitscan(body, angle, 2048 * FRACUNIT, (i % 5 - 2) * 600, 5);
        }
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_PelletVolleyIntoACrowd)->Unit(benchmark::kMicrosecond);

static void BM_MonstersMoveAndCollide(benchmark::State &state) {
    if (!OpenMap02()) {
        state.SkipWithError("no MAP02");
        return;
    }
    std::vector<int> dirs(Monsters.size());
    for (size_t i = 0; i < dirs.size(); i++) dirs[i] = (int)(i * 5 % 8);
    int64_t blocked = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < Monsters.size(); i++) {
            Actor *imp = Monsters[i];
            int fine = (dirs[i] * (int)(ANG45 >> ANGLETOFINESHIFT)) & FINEMASK;
            Fixed x = imp->x + 8 * CosineTable[fine], y = imp->y + 8 * SineTable[fine];
            if (!P_TryMoveTo(imp, x, y, false)) {
                dirs[i] = (dirs[i] + 3) & 7;
                blocked++;
            }
        }
    }
    state.counters["monsters"] = (double)Monsters.size();
    state.counters["blocked/tic"] = benchmark::Counter((double)blocked, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * (int64_t)Monsters.size());
}
BENCHMARK(BM_MonstersMoveAndCollide)->Unit(benchmark::kMicrosecond);

static void BM_SectorHeightChangedUnderACrowd(benchmark::State &state) {
    if (!OpenMap02()) {
        state.SkipWithError("no MAP02");
        return;
    }
    // The sector that the most monsters touch, refitted as a moving plane does every tic.
    Sector *busiest = nullptr;
    int most = -1;
    for (int i = 0; i < numsectors; i++) {
        int n = 0;
        for (SectorNode *node = sectors[i].touching_thinglist; node; node = node->snext) n++;
        if (n > most) most = n, busiest = &sectors[i];
    }
    for (auto _ : state) benchmark::DoNotOptimize(P_SectorHeightChanged(busiest, -1));
    state.counters["things"] = most;
}
BENCHMARK(BM_SectorHeightChangedUnderACrowd)->Unit(benchmark::kMicrosecond);
