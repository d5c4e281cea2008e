// The palette searches every command on each keystroke.
#include <benchmark/benchmark.h>

#include "core/catalog/ToolRegistry.hpp"
#include "core/search/FuzzyMatcher.hpp"

using namespace quorvant;

static void BM_SearchAllCommands(benchmark::State& state) {
    ToolRegistry::search("", 1);  // lists made outside the timing
    const char* queries[] = {"c", "case", "pdf merge", "b64", "convert image to png"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ToolRegistry::search(queries[i++ % 5], 200));
}
BENCHMARK(BM_SearchAllCommands);

static void BM_FuzzyScoreUnicode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FuzzyMatcher::score(
            "caf\u00e9 cr\u00e8me", "Caf\u00e9 Cr\u00e8me Br\u00fbl\u00e9e recipes"));
}
BENCHMARK(BM_FuzzyScoreUnicode);
