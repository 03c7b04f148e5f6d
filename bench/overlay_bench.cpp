// overlay_bench.cpp: what the smoothing passes cost as the image grows with the frame fixed.
//
// Each iteration draws the overlay without smoothing and times ten passes over it, as the builder
// runs them. Reported per pixel of the image's perimeter and per pixel of its area; the first stays
// level across sizes when the cost follows the frame, the second falls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <vector>

#include "overlay/bevel_overlay.h"
#include "overlay/locked_block.h"
#include "overlay/smooth_pass.h"
#include "settings/settings.h"

namespace {

// The overlay the filter run builds: the frame stored, the grey middle not.
double RunOverlaySeconds(int size, int frame, int blur) {
    g_settings = {frame, frame, 50, blur};
    auto start = std::chrono::steady_clock::now();
    FramedOverlay framed;
    OverlayBitmap* overlay = BuildRunOverlay(size, size, &framed);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(overlay);
    if (overlay != nullptr) FreeLockedBlock(overlay);
    return seconds;
}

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
    std::vector<BYTE> slots(9 * std::size_t(size) + 100);
    BYTE* previous = &slots[0];
    BYTE* current = &slots[3 * std::size_t(size)];
    BYTE* next = &slots[6 * std::size_t(size)];
    double smoothing = 0;
    for (auto _ : state) {
        g_settings = {12, 12, 50, 0};
        OverlayBitmap* overlay = BuildBevelOverlay(size, size);
        auto start = std::chrono::steady_clock::now();
        FlatAreas flats = FlatAreasOfBevel(size, size, 12, 12);
        ChangedTiles tiles = NoChangesKnown(size, size);
        for (int pass = 0; pass < 10; ++pass)
            SmoothPassAroundFlats(overlay, previous, current, next, size, size, &flats, &tiles);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        FreeLockedBlock(overlay);
        state.SetIterationTime(seconds);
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

// The filter run's overlay: size, frame, blur.
void BM_BuildRunOverlay(benchmark::State& state) {
    int size = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        double seconds = RunOverlaySeconds(size, int(state.range(1)), int(state.range(2)));
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["MP/s"] = double(size) * size / 1e6 * double(state.iterations()) / total;
}

BENCHMARK(BM_BuildRunOverlay)
    ->Name("BuildRunOverlay")
    ->Args({4096, 12, 1})
    ->Args({4096, 12, 10})
    ->Args({4096, 100, 10})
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
