// Presenting a frame: converting the 8-bit canvas through the palette into the 32-bit streaming texture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "i_video.h"

// Times the palette conversion alone, on buffers in memory with no window, at three frame sizes.
static void BM_ConvertFrame(benchmark::State &state) {
    int width = (int)state.range(0), height = (int)state.range(1);
    std::vector<uint8_t> canvas((size_t)width * height);
    // 1280 * 7 is a multiple of 256, so without the i / 1280 term every row of a 1280-wide frame
    // would be identical.
    for (size_t i = 0; i < canvas.size(); i++) canvas[i] = (uint8_t)(i * 7 + i / 1280);
    std::vector<uint32_t> texture((size_t)width * height);
    uint32_t palette[256];
    // Grey ramp: entry 255 becomes 0x00FFFFFF.
    for (int i = 0; i < 256; i++) palette[i] = 0x00010101u * i;
    for (auto _ : state) {
        I_ConvertFrame(canvas.data(), width, texture.data(), width * 4, width, height, palette);
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_ConvertFrame)
    ->Args({320, 200})
    ->Args({640, 480})
    ->Args({1280, 1024})
    ->Unit(benchmark::kMicrosecond);
