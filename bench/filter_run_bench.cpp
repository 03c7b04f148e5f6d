// filter_run_bench.cpp: FilterProc through the loaded module against the pass-through host.
//
// Each iteration times a pass-through run and a filter run over the same image one after the
// other, so the ratio between them holds even when the machine's speed drifts during the run.
// Reported: the filter run's time, "x_pass" (its ratio to the pass-through) and "MP/s".
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_host.h"

namespace {

double SecondsOf(void (*run)(void*), void* context) {
    auto start = std::chrono::steady_clock::now();
    run(context);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct RunContext {
    BenchImage* image;
    const char* folder;
};

void RunPassThrough(void* context) {
    auto* run = static_cast<RunContext*>(context);
    PassThroughRun(&run->image->size, &g_benchPutRow, &g_benchGetRow);
}

void RunFilter(void* context) {
    auto* run = static_cast<RunContext*>(context);
    int result =
        LoadedFilterProc()(0, &run->image->size, &g_benchPutRow, &g_benchGetRow, run->folder);
    benchmark::DoNotOptimize(result);
}

void ReportPixels(benchmark::State& state, const BenchImage& image, double seconds) {
    double runs = double(state.iterations());
    double megapixels = double(image.size.width) * image.size.height / 1e6;
    state.counters["MP/s"] = megapixels * runs / seconds;
}

void BM_PassThrough(benchmark::State& state) {
    BenchImage image;
    UseBenchImage(&image, int(state.range(0)), int(state.range(0)));
    RunContext context = {&image, nullptr};
    double total = 0;
    for (auto _ : state) {
        double seconds = SecondsOf(RunPassThrough, &context);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    ReportPixels(state, image, total);
}

void BM_FilterRun(benchmark::State& state, FilterSettings settings) {
    BenchImage image;
    UseBenchImage(&image, int(state.range(0)), int(state.range(0)));
    std::string folder = SettingsFolder(settings);
    RunContext context = {&image, folder.c_str()};
    RunFilter(&context);  // loads the module and warms the image outside the timing
    double filter = 0;
    double passThrough = 0;
    for (auto _ : state) {
        passThrough += SecondsOf(RunPassThrough, &context);
        double seconds = SecondsOf(RunFilter, &context);
        state.SetIterationTime(seconds);
        filter += seconds;
    }
    state.counters["x_pass"] = filter / passThrough;
    ReportPixels(state, image, filter);
}

const struct {
    const char* name;
    FilterSettings settings;
} kRuns[] = {
    {"FilterRun/defaults_12_12_50_1", {12, 12, 50, 1}},
    {"FilterRun/blur10_12_12_50_10", {12, 12, 50, 10}},
    {"FilterRun/thick_100_100_100_10", {100, 100, 100, 10}},
    {"FilterRun/tone0_12_12_0_0", {12, 12, 0, 0}},
};

int Register() {
    benchmark::RegisterBenchmark("PassThrough", BM_PassThrough)
        ->Arg(1024)
        ->Arg(4096)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const auto& run : kRuns) {
        benchmark::RegisterBenchmark(run.name, BM_FilterRun, run.settings)
            ->Arg(1024)
            ->Arg(4096)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}

const int kRegistered = Register();

}  // namespace
