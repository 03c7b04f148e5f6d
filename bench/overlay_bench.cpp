// overlay_bench.cpp: what the smoothing passes cost as the image grows with the frame fixed.
//
// Each iteration builds the overlay with blur 10 and with blur 0 and keeps the difference: the
// cost of ten passes. Reported per pixel of the image's perimeter and per pixel of its area; the
// first stays level across sizes when the cost follows the frame, the second falls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>

#include "overlay/bevel_overlay.h"
#include "overlay/locked_block.h"
#include "settings/settings.h"

namespace {

double BuildSeconds(int size, int blur) {
    g_settings = {12, 12, 50, blur};
    auto start = std::chrono::steady_clock::now();
    OverlayBitmap* overlay = BuildBevelOverlay(size, size);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(overlay);
    if (overlay != nullptr) FreeLockedBlock(overlay);
    return seconds;
}

void BM_SmoothingPasses(benchmark::State& state) {
    int size = int(state.range(0));
    double smoothing = 0;
    for (auto _ : state) {
        double seconds = BuildSeconds(size, 10) - BuildSeconds(size, 0);
        state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
        smoothing += seconds;
    }
    double perRun = smoothing / double(state.iterations());
    state.counters["ns_per_perimeter_px"] = perRun * 1e9 / (4.0 * size);
    state.counters["ns_per_area_px"] = perRun * 1e9 / (double(size) * size);
}

BENCHMARK(BM_SmoothingPasses)
    ->Name("Smoothing10Passes")
    ->Arg(512)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Arg(8192)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole build, blur 0 and 1: the fresh block, the drawing and a pass.
void BM_BuildOverlay(benchmark::State& state) {
    int size = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        double seconds = BuildSeconds(size, int(state.range(1)));
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["MP/s"] = double(size) * size / 1e6 * double(state.iterations()) / total;
}

BENCHMARK(BM_BuildOverlay)
    ->Name("BuildOverlay")
    ->Args({1024, 0})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A settings file may hold a blur of 2^31 - 1: the passes run until one changes nothing.
BENCHMARK(BM_BuildOverlay)
    ->Name("BuildOverlayLargestBlur")
    ->Args({1024, INT_MAX})
    ->Args({4096, INT_MAX})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
