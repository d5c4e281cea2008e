// Hot paths of the tool model.
#include <benchmark/benchmark.h>

#include "core/tool/ToolValues.hpp"

using namespace quorvant;

static void BM_ParamsNumber(benchmark::State& state) {
    // The leading space, grouping commas and trailing tab time the call on text that is not a bare
    // number.
    Params p{{"n", " 1,234,567.25\t"}};
    for (auto _ : state) benchmark::DoNotOptimize(p.number("n"));
}
BENCHMARK(BM_ParamsNumber);

static void BM_ParamsFormat(benchmark::State& state) {
    double x = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Params::format(x));
        // The value moves on, 0.1, 1.35, 2.6, so one repeated input is not what gets timed.
        x += 1.25;
    }
}
BENCHMARK(BM_ParamsFormat);
