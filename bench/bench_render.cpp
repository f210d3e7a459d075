// Rendering whole frames of the sample maps, against bare column and span fills of the same frame size
// measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
#include "r_segs.h"
#include "r_things.h"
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

// Processor time of this thread in nanoseconds.
static double ThreadNanoseconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

// Nanoseconds per frame of the bare fills of this run by frame size (0 column, 1 span), one
// entry per repetition; frames report their ratio to the median.
static std::map<std::pair<int, int>, std::vector<double>> fillframes[2];

static void RecordFill(int kind, const benchmark::State &state, double nanoseconds) {
    fillframes[kind][{(int)state.range(1), (int)state.range(2)}].push_back(nanoseconds /
                                                                           (double)state.iterations());
}

static void ReportRatios(benchmark::State &state, double nanoseconds) {
    const char *names[2] = {"x column fill", "x span fill"};
    for (int kind = 0; kind < 2; kind++) {
        auto found = fillframes[kind].find({(int)state.range(1), (int)state.range(2)});
        if (found == fillframes[kind].end()) continue;
        std::vector<double> v = found->second;
        std::nth_element(v.begin(), v.begin() + (ptrdiff_t)(v.size() / 2), v.end());
        state.counters[names[kind]] = nanoseconds / (double)state.iterations() / v[v.size() / 2];
    }
}

static void PixelCounters(benchmark::State &state) {
    double pixels = (double)state.range(1) * state.range(2);
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["ns/pixel"] =
        benchmark::Counter((double)state.iterations() * pixels * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static const char *maplist[] = {"MAP01", "MAP02"};
static const char *loadedmap;

// The first player start of the map; turns is the number of quarter turns the view makes
// from frame to frame (0: the view the player sees on arrival, its sprites included).
static void RenderFromStart(benchmark::State &state, int turns) {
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
    double begin = ThreadNanoseconds();
    for (auto _ : state) {
        R_PrepareViewPoint(x, y, z, base + (Angle)(n++ * turns & 3) * ANG90, 0);
        R_RenderView();
        benchmark::ClobberMemory();
    }
    double spent = ThreadNanoseconds() - begin;
    V_UnlockCanvas(&Screen);
    PixelCounters(state);
    ReportRatios(state, spent);
    state.counters["sprites"] = NumVisSprites;
    state.counters["walls"] = NumDrawnWalls;
}

// The first player start, looking in four directions in turn.
static void RenderFrames(benchmark::State &state) { RenderFromStart(state, 1); }

// The first player start, the view on arrival.
static void StartView(benchmark::State &state) { RenderFromStart(state, 0); }

// The whole frame drawn by the column drawer through a light table, one column at a time,
// with a wall's texture stepping.
static void BareColumnFill(benchmark::State &state) {
    StartRenderer();
    SetScreen((int)state.range(1), (int)state.range(2));
    const byte *column = R_TextureColumn(1, 0);
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(0, 0, 0, 0, 0);
    double begin = ThreadNanoseconds();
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
    RecordFill(0, state, ThreadNanoseconds() - begin);
    V_UnlockCanvas(&Screen);
    PixelCounters(state);
}

// The whole frame drawn by the span drawer, one row at a time, with a floor's stepping.
static void BareSpanFill(benchmark::State &state) {
    StartRenderer();
    SetScreen((int)state.range(1), (int)state.range(2));
    const byte *flat = (const byte *)W_CacheLumpNum(FirstFlat + 1, PU_STATIC);
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(0, 0, 0, 0, 0);
    double begin = ThreadNanoseconds();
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
    RecordFill(1, state, ThreadNanoseconds() - begin);
    V_UnlockCanvas(&Screen);
    PixelCounters(state);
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

// The frame sizes measured: the listed modes, a size that is a power of two wide, and today's screens.
static const std::pair<int, int> sizes[] = {{320, 200},   {640, 400},   {1024, 768},
                                            {1280, 1024}, {1920, 1080}, {3840, 2160}};

// Arguments: map (0 MAP01, 1 MAP02), width, height, column method.
static void FrameArgs(benchmark::internal::Benchmark *b) {
    for (int map = 0; map < 2; map++)
        for (auto size : sizes)
            for (int method = 0; method < 2; method++) b->Args({map, size.first, size.second, method});
}
static void StartViewArgs(benchmark::internal::Benchmark *b) {
    for (auto size : sizes)
        for (int method = 0; method < 2; method++) b->Args({1, size.first, size.second, method});
}
static void FillArgs(benchmark::internal::Benchmark *b) {
    for (auto size : sizes) b->Args({0, size.first, size.second});
}
// The fills first: the frames report their ratios to them.
BENCHMARK(BareColumnFill)->Apply(FillArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSpanFill)->Apply(FillArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderFrames)->Apply(FrameArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartView)->Apply(StartViewArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(AutomapFullMap)->Apply(FillArgs)->Unit(benchmark::kMicrosecond);
