// Rendering whole frames of the sample maps, against bare column and span fills of the same frame size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "am_map.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "g_state.h"
#include "p_info.h"
#include "p_maputl.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Loads the sample data once; each benchmark sets its own screen and map.
static void StartRenderer() {
    static bool started;
    if (started) return;
    started = true;
    StartEngine({.zone = 64 << 20,
                 .cvars = true,
                 .files = {DataPath("sample.wad"), DataPath("gen/samplemaps.wad")},
                 .palette = true,
                 .width = 320,
                 .height = 200,
                 .sprites = true});
}

static void SetScreen(int width, int height) {
    if (Screen.width != width || Screen.height != height) V_AllocCanvas(&Screen, width, height, 8);
    R_RequestViewSize(12);
    R_ApplyViewSize();
}

static const char *maplist[] = {"MAP01", "MAP02"};
static const char *loadedmap;

// The first player start, looking in four directions.
static void RenderFrames(benchmark::State &state) {
    StartRenderer();
    const char *map = maplist[state.range(0)];
    if (loadedmap != map) {
        P_OpenMap(map, 0);
        loadedmap = map;
    }
    SetScreen((int)state.range(1), (int)state.range(2));
    C_AssignCVar("r_columnmethod", state.range(3) ? "1" : "0");
    const MapThing &start = playerstarts[0];
    Fixed x = start.x << FRACBITS, y = start.y << FRACBITS;
    Fixed z = P_SubsectorAt(x, y)->sector->floorheight + 41 * FRACUNIT;
    Angle base = (Angle)(start.angle / 45) << 29;
    V_LockCanvas(&Screen);
    int n = 0;
    for (auto _ : state) {
        R_PrepareViewPoint(x, y, z, base + (Angle)(n++ & 3) * ANG90, 0);
        R_RenderView();
        benchmark::ClobberMemory();
    }
    V_UnlockCanvas(&Screen);
    double pixels = (double)state.range(1) * state.range(2);
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["ns/pixel"] =
        benchmark::Counter((double)state.iterations() * pixels * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole frame drawn by the column drawer through a light table, one column at a time,
// with a wall's texture stepping.
static void BareColumnFill(benchmark::State &state) {
    StartRenderer();
    SetScreen((int)state.range(1), (int)state.range(2));
    const byte *column = R_TextureColumn(1, 0);
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(0, 0, 0, 0, 0);
    for (auto _ : state) {
        Dc.source = column;
        Dc.mask = DrawHeightMask;
        Dc.colormap = DefaultColormap.maps + 256 * 8;
        Dc.iscale = FRACUNIT * 3 / 4;
        Dc.texturemid = 0;
        Dc.yl = 0;
        Dc.yh = ViewHeight - 1;
        for (int x = 0; x < ViewWidth; x++) {
            Dc.x = x;
            R_DrawColumn();
        }
        benchmark::ClobberMemory();
    }
    V_UnlockCanvas(&Screen);
    double pixels = (double)state.range(1) * state.range(2);
    state.counters["ns/pixel"] =
        benchmark::Counter((double)state.iterations() * pixels * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole frame drawn by the span drawer, one row at a time, with a floor's stepping.
static void BareSpanFill(benchmark::State &state) {
    StartRenderer();
    SetScreen((int)state.range(1), (int)state.range(2));
    const byte *flat = (const byte *)W_CacheLumpNum(FirstFlat + 1, PU_STATIC);
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(0, 0, 0, 0, 0);
    for (auto _ : state) {
        Ds.source = flat;
        Ds.colormap = DefaultColormap.maps + 256 * 8;
        Ds.x1 = 0;
        Ds.x2 = ViewWidth - 1;
        Ds.xstep = 0x9876;
        Ds.ystep = -0x3456;
        for (int y = 0; y < ViewHeight; y++) {
            Ds.y = y;
            Ds.xfrac = y << 14;
            Ds.yfrac = y << 15;
            R_DrawSpan();
        }
        benchmark::ClobberMemory();
    }
    V_UnlockCanvas(&Screen);
    double pixels = (double)state.range(1) * state.range(2);
    state.counters["ns/pixel"] =
        benchmark::Counter((double)state.iterations() * pixels * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The full automap of MAP02 with every line revealed, as the map cheat shows it.
static void AutomapFullMap(benchmark::State &state) {
    StartRenderer();
    if (loadedmap != maplist[1]) {
        P_OpenMap(maplist[1], 0);
        loadedmap = maplist[1];
    }
    SetScreen((int)state.range(1), (int)state.range(2));
    static bool registered;
    if (!registered) AM_Init();
    registered = true;
    RunState = RS_LEVEL;
    if (!AM_Active()) C_RunCommand("togglemap");
    while (AM_View()->cheatlevel != 1)
        for (char c : std::string("vxshow")) {
            Event ev = {EV_KEYDOWN, 0, c, 0};
            AM_HandleEvent(&ev);
        }
    V_LockCanvas(&Screen);
    for (auto _ : state) {
        AM_Draw();
        benchmark::ClobberMemory();
    }
    V_UnlockCanvas(&Screen);
    state.counters["lines"] = numlines;
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// Arguments: map (0 MAP01, 1 MAP02), width, height, column method.
static void FrameArgs(benchmark::internal::Benchmark *b) {
    for (int map = 0; map < 2; map++)
        for (auto size : {std::pair{320, 200}, std::pair{640, 400}, std::pair{1280, 1024}})
            for (int method = 0; method < 2; method++) b->Args({map, size.first, size.second, method});
}
static void FillArgs(benchmark::internal::Benchmark *b) {
    for (auto size : {std::pair{320, 200}, std::pair{640, 400}, std::pair{1280, 1024}})
        b->Args({0, size.first, size.second});
}
BENCHMARK(RenderFrames)->Apply(FrameArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareColumnFill)->Apply(FillArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSpanFill)->Apply(FillArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(AutomapFullMap)->Apply(FillArgs)->Unit(benchmark::kMicrosecond);
