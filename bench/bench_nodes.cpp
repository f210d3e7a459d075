// Node builder and the other map lumps on the large generated map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "map_compile.h"
#include "map_source.h"
#include "node_builder.h"
#include "wad_writer.h"

// Times three stages on the same map: parsing its text source, building nodes from the parsed map,
// and compiling that map into lumps. The parsing benchmark calls the loader inside its timed loop,
// so reading the file counts there, while the other two load the map once beforehand.
static MapData LoadMap02() {
    std::string path = std::string(VELKA_DATA_DIR) + "/gen/map02.txt", text;
    FILE *f = fopen(path.c_str(), "rb");
    if (f) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
    }
    MapData map;
    std::string error;
    // A parse error is printed but not returned, so callers go on with whatever the map holds.
    if (!MS_ParseMap(text, path, map, error)) fprintf(stderr, "%s\n", error.c_str());
    return map;
}

static void BM_ParseMap02(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(LoadMap02());
}
BENCHMARK(BM_ParseMap02)->Unit(benchmark::kMillisecond);

static void BM_BuildNodesMap02(benchmark::State &state) {
    MapData map = LoadMap02();
    NodeOutput out;
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(NB_BuildNodes(map, out, error));
    state.counters["segs"] = (double)out.segs.size();
    state.counters["subsectors"] = (double)out.subsectors.size();
}
BENCHMARK(BM_BuildNodesMap02)->Unit(benchmark::kMillisecond);

static void BM_CompileMap02(benchmark::State &state) {
    MapData map = LoadMap02();
    for (auto _ : state) {
        // A fresh writer each pass keeps lumps from piling up across iterations.
        WadWriter wad;
        std::string error;
        benchmark::DoNotOptimize(MC_AddMapLumps(map, wad, error));
    }
}
BENCHMARK(BM_CompileMap02)->Unit(benchmark::kMillisecond);
