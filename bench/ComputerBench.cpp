// One reading of the tray meter: processor, memory and network figures and their texts.
#include <benchmark/benchmark.h>

#include "tools/computer/SystemStats.hpp"

using namespace quorvant;

static void BM_MeterSample(benchmark::State& state) {
    SystemStats::cpu();
    SystemStats::networkRate();
    for (auto _ : state) {
        double cpu = SystemStats::cpu();
        auto memory = SystemStats::memory();
        auto [received, sent] = SystemStats::networkRate();
        std::string text = SystemStats::rate(received) + SystemStats::rate(sent);
        benchmark::DoNotOptimize(cpu);
        benchmark::DoNotOptimize(memory);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_MeterSample)->Unit(benchmark::kMicrosecond);
