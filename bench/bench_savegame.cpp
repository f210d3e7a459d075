// Level snapshots of a level with 4,000 map objects and 200 movers: building the snapshot stream,
// compressing it, and restoring the level from it (what every hub exit and return pays).
#include <benchmark/benchmark.h>

#include <vector>

#include "g_level.h"
#include "g_save.h"
#include "g_state.h"
#include "i_system.h"
#include "m_random.h"
#include "mini_game.h"
#include "p_doors.h"
#include "p_info.h"
#include "p_lights.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "test_support.h"

// A 4096-unit field and a row of 200 door sectors along its top.
static std::string Field() {
    std::string src =
        "map MAP01\nformat extended\nsector field floor 0 ceiling 512 walls WALL1 face WALL1\n"
        "  loop 0 0  0 4096  4096 4096  4096 0\n";
    for (int i = 0; i < 200; i++) {
        int x0 = 20 * i;
        src += "sector d" + std::to_string(i) +
               " floor 0 ceiling 0 tag 1 light 128 walls WALL1 face WALL1\n  loop " + std::to_string(x0) +
               " 4096  " + std::to_string(x0) + " 4160  " + std::to_string(x0 + 20) + " 4160  " +
               std::to_string(x0 + 20) + " 4096\n";
    }
    return src + "thing 64 64 type 1\n";
}

static void SetUpLevel() {
    static std::string dir = MakeTempDir();
    StartEngine({.zone = 128 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(dir, {Field()}, "bench-savegame.wad")},
                 .palette = true,
                 .graphics = true,
                 .game = true});
    PrintSuppressed = true;
    G_InitLevels();
    PlayerInGame[0] = true;
    G_StartNewGame("MAP01");
    for (int i = 0; i < 4000; i++) {
        Fixed x = (64 + (i % 63) * 62) * FRACUNIT, y = (128 + (i / 63) * 60) * FRACUNIT;
        Actor *a = P_SpawnActor(x, y, ONFLOORZ, i % 3 ? MT_TROOP : MT_BARREL);
        a->velx = ((M_RandomByte(1) & 15) - 8) * FRACUNIT;
    }
    P_StartDoor(DOOR_RAISE, nullptr, nullptr, 1, 2 * FRACUNIT, 100, 0);
    for (int i = 1; i < numsectors; i += 2) P_StartGlow(&sectors[i]);
}

static void BM_BuildStream(benchmark::State &state) {
    SetUpLevel();
    size_t bytes = 0;
    for (auto _ : state) bytes = G_LevelStateStream().size();
    state.counters["bytes"] = (double)bytes;
}
BENCHMARK(BM_BuildStream)->Unit(benchmark::kMillisecond);

static void BM_Compress(benchmark::State &state) {
    SetUpLevel();
    std::vector<byte> stream = G_LevelStateStream();
    size_t packed = 0;
    for (auto _ : state) packed = G_CompressSnapshot(stream).size();
    state.counters["raw"] = (double)stream.size();
    state.counters["packed"] = (double)packed;
    state.SetBytesProcessed((int64_t)(stream.size() * state.iterations()));
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

// Store and restore as a hub does: the snapshot attached to the record, then the level from it.
static void BM_StoreAndRestore(benchmark::State &state) {
    SetUpLevel();
    for (auto _ : state) {
        G_StoreLevelState();
        G_RestoreLevelState(true);
        state.PauseTiming();
        P_TickThinkers();  // the removed objects are freed as the next tic would
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreAndRestore)->Unit(benchmark::kMillisecond);

static void BM_Restore(benchmark::State &state) {
    SetUpLevel();
    std::vector<byte> stream = G_LevelStateStream();
    for (auto _ : state) {
        G_RestoreLevelStream(stream.data(), stream.size(), true);
        state.PauseTiming();
        P_TickThinkers();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond);
