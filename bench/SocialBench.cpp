// Social text tools on a long post draft: the character counter (links and graphemes), the
// thread splitter and hashtag clean-up on about a megabyte of prose with links and tags.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/social/CharacterLimits.hpp"
#include "tools/social/HashtagTool.hpp"
#include "tools/social/ThreadSplitter.hpp"

using namespace quorvant;

namespace {

// Each benchmark builds the same deterministic draft before its timing loop, runs one tool mode
// over it per iteration, and hands the result to DoNotOptimize so the compiler can't drop the
// work. Throughput is the number of iterations times the draft's size in bytes, not characters.
std::string draft() {
    std::string text;
    // The size is tested before a sentence is added, so the draft ends at or slightly past
    // 1,000,000 bytes. Links differ from sentence to sentence, while i % 50 makes tags recur:
    // sentences 3 and 53 both carry #tag3, which gives the dedupe run its duplicates.
    for (int i = 0; text.size() < 1'000'000; ++i)
        text += "Sentence " + std::to_string(i) + " talks about https://example.com/p/" +
                std::to_string(i) + " and café life #tag" + std::to_string(i % 50) +
                " with friends. ";
    return text;
}

void BM_CharacterLimitsMegabyte(benchmark::State& state) {
    const std::string text = draft();
    const CharacterLimits tool;
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(text, "limits"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CharacterLimitsMegabyte)->Unit(benchmark::kMillisecond);

void BM_ThreadSplitterMegabyte(benchmark::State& state) {
    const std::string text = draft();
    const ThreadSplitter tool;
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(text, "280"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ThreadSplitterMegabyte)->Unit(benchmark::kMillisecond);

void BM_HashtagDedupeMegabyte(benchmark::State& state) {
    const std::string text = draft();
    const HashtagTool tool;
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(text, "dedupe"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HashtagDedupeMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
