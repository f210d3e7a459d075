// Palette: building the translucency tables at start-up and a coloured sector's light tables at level load.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "v_palette.h"
#include "w_wad.h"
#include "test_support.h"
#include "wad_writer.h"
#include "z_zone.h"

// A game palette of ramps like the commercial game's: 16 hues of 16 shades.
static void LoadPalette() {
    static bool done;
    if (done) return;
    done = true;
    std::vector<uint8_t> pal;
    for (int i = 0; i < 256; i++) {
        int hue = i >> 4, shade = 15 - (i & 15);
        pal.push_back((uint8_t)((hue & 1 ? 255 : 60 + hue * 12) * shade / 15));
        pal.push_back((uint8_t)((hue & 2 ? 255 : 40 + hue * 10) * shade / 15));
        pal.push_back((uint8_t)((hue & 4 ? 255 : 20 + hue * 14) * shade / 15));
    }
    WadWriter w;
    w.add("PLAYPAL", pal);
    std::string path = "/tmp/bench_palette_" + std::to_string(getpid()) + ".wad";
    w.write(path);
    StartEngine({.zone = 32 << 20, .files = {path}, .palette = true});
    unlink(path.c_str());
}

// Rgb15Inverse and BlendLevels, built once at display start-up.
static void BM_BuildBlendTables(benchmark::State &state) {
    LoadPalette();
    for (auto _ : state) {
        V_BuildBlendTables();
        benchmark::DoNotOptimize(Rgb15Inverse[12345]);
    }
}
BENCHMARK(BM_BuildBlendTables)->Unit(benchmark::kMillisecond);

// One new coloured sector: 32 light tables toward a fade colour under a light colour.
static void BM_NewSectorColormap(benchmark::State &state) {
    LoadPalette();
    int n = 0;
    for (auto _ : state) {
        SectorColormap *cm = V_GetSectorColormap(255, 128 + (n & 127), 64, n >> 7 & 255, 0, 0);
        benchmark::DoNotOptimize(cm->maps[5000]);
        if (++n % 64 == 0) Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1);  // a level ends
    }
}
BENCHMARK(BM_NewSectorColormap)->Unit(benchmark::kMillisecond);

// The game palette's own 33 light tables (start-up, "testfade", a level's fade colour).
static void BM_BuildColormaps(benchmark::State &state) {
    LoadPalette();
    for (auto _ : state) {
        V_BuildColormaps();
        benchmark::DoNotOptimize(GamePalette->colormaps[4000]);
    }
}
BENCHMARK(BM_BuildColormaps)->Unit(benchmark::kMillisecond);
