// The regex layer on long texts: many matches with groups, offsets mapped back to bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/regex/Regex.hpp"

namespace {

void BM_RegexAllMatchesWithGroups(benchmark::State& state) {
    static const std::string text = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "Grüße an ana" + std::to_string(i) + "@example.com, ";
        return s;
    }();
    const quorvant::regex::Regex pattern("(\\w+)@(\\w+)\\.com");
    for (auto _ : state) benchmark::DoNotOptimize(pattern.allMatches(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RegexAllMatchesWithGroups)->Unit(benchmark::kMillisecond);

}  // namespace
