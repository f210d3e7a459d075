// Console: a printed line and a resize of the scroll-back, at small and large screens.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "c_console.h"

// Standard output goes nowhere while a benchmark runs, so the numbers are the console's own.
struct Silence {
    int saved;
    Silence() {
        fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Silence() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

// A line costs the same however many rows the scroll-back holds.
static void BM_PrintLine(benchmark::State &state) {
    Silence quiet;
    C_StartConsole((int)state.range(0), (int)state.range(1), false);
    for (auto _ : state)
        C_Print(PRINT_HIGH, "%s\n", "R_Init: Init refresh daemon - a line of ordinary length");
}
BENCHMARK(BM_PrintLine)->Args({320, 200})->Args({1600, 1200})->Args({4096, 1024});

static void BM_Resize(benchmark::State &state) {
    Silence quiet;
    C_StartConsole(640, 480, false);
    for (int i = 0; i < 2000; i++)
        C_Print(PRINT_HIGH, "line %d of the scroll-back, long enough to wrap at 320 pixels\n", i);
    bool small = false;
    for (auto _ : state) {
        C_StartConsole(small ? 640 : 320, small ? 480 : 200, false);
        small = !small;
    }
}
BENCHMARK(BM_Resize)->Unit(benchmark::kMicrosecond);
