// WAD file system: opening a base data file of full size and looking up every lump by name.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "i_system.h"
#include "test_support.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// A base data file like the commercial game's: 32 maps of 11 lumps, about
// 950 flats and 1,300 sprite frames in their sections, and the rest patches
// and other lumps; 3,600 lumps and 28 MB in all.
static const std::string &BaseFile() {
    // The string stays unchanged once the file is written: callers hold its c_str() through their
    // whole run, and the exit handler reads it too.
    static std::string path;
    if (!path.empty()) return path;
    path = "/tmp/bench_wad_" + std::to_string(getpid()) + ".wad";
    WadWriter w;
    w.iwad = true;
    const char *maplumps[] = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                              "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};
    std::vector<uint8_t> mapdata(30000, 7), flat(4096, 3), sprite(2600, 5), patch(9000, 9);
    char name[16];
    for (int m = 1; m <= 32; m++) {
        snprintf(name, sizeof(name), "MAP%02d", m);
        w.add(name);
        for (const char *l : maplumps) w.add(l, mapdata);
    }
    // What remains after 32 maps of a marker and ten lumps each (352), the flats, the sprites and
    // the four section markers: 3600 - 352 - 950 - 1300 - 4 = 994.
    int others = 3600 - 32 * 11 - 950 - 1300 - 4;
    for (int i = 0; i < others; i++) {
        // Every third lump takes the short form, so 3 gives W3_3 and 4 gives PAT00004. The first
        // format ignores the extra argument. Both stay within the eight characters of a lump name.
        snprintf(name, sizeof(name), i % 3 ? "PAT%05d" : "W%d_%d", i, i % 7);
        w.add(name, patch);
    }
    w.add("F_START");
    for (int i = 0; i < 950; i++) {
        snprintf(name, sizeof(name), "FLAT%d", i);
        w.add(name, flat);
    }
    w.add("F_END");
    w.add("S_START");
    for (int i = 0; i < 1300; i++) {
        // i / 26 and i % 26 together are different for each i, so no two names are alike: 27 gives
        // S001B0.
        snprintf(name, sizeof(name), "S%03d%c%d", i / 26, 'A' + i % 26, i % 9);
        w.add(name, sprite);
    }
    w.add("S_END");
    w.write(path);
    // Registered after path was constructed, so it runs before the string is destroyed.
    atexit([] { remove(path.c_str()); });
    return path;
}

// The library may call a benchmark function several times while it settles the iteration count, so
// the engine start is guarded.
static void SetUpHeap() {
    static bool done = false;
    if (done) return;
    done = true;
    StartEngine({.zone = 32 << 20});
    PrintSuppressed = true;
}

// Asks for each name in the lump's own namespace. The map lumps share their names across 32 maps,
// so a hit need not be lump i itself; a negative result counts as a miss.
static void LookUpEveryLump(benchmark::State &state) {
    int misses = 0;
    for (int i = 0; i < numlumps; i++) {
        char name[9];
        W_CopyLumpName(name, i);
        if (W_LookupLump(name, lumpinfo[i].nspace) < 0) misses++;
    }
    if (misses) state.SkipWithError("a lump was not found");
}

static void BM_OpenBaseFileAndLookUpEveryLump(benchmark::State &state) {
    SetUpHeap();
    const char *files[] = {BaseFile().c_str(), nullptr};
    for (auto _ : state) {
        // Opening and shutting down both lie inside the timed loop, so this figure includes the
        // release of the directory as well.
        W_InitMultipleFiles(files);
        LookUpEveryLump(state);
        state.counters["lumps"] = numlumps;
        W_Shutdown();
    }
}
BENCHMARK(BM_OpenBaseFileAndLookUpEveryLump)->Unit(benchmark::kMillisecond);

static void BM_LookUpEveryLump(benchmark::State &state) {
    SetUpHeap();
    const char *files[] = {BaseFile().c_str(), nullptr};
    W_InitMultipleFiles(files);
    for (auto _ : state) LookUpEveryLump(state);
    W_Shutdown();
}
BENCHMARK(BM_LookUpEveryLump)->Unit(benchmark::kMicrosecond);

// Reads every lump into the cache, then purges them all.
static void BM_ReadEveryLumpIntoTheCache(benchmark::State &state) {
    SetUpHeap();
    const char *files[] = {BaseFile().c_str(), nullptr};
    W_InitMultipleFiles(files);
    for (auto _ : state) {
        for (int i = 0; i < numlumps; i++) benchmark::DoNotOptimize(W_CacheLumpNum(i, PU_CACHE));
        // Without the purge, later iterations would find the lumps in the cache instead of reading
        // them. Its time is part of the result.
        Z_FreeTagRange(PU_CACHE, PU_CACHE);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 28 * 1024 * 1024);
    W_Shutdown();
}
BENCHMARK(BM_ReadEveryLumpIntoTheCache)->Unit(benchmark::kMillisecond);
