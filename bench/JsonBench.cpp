// JSON family hot paths: reading, pretty-printing and minifying a large document, and YAML
// conversion both ways. bench/json-vs-jq.sh sets the same work against jq on a 100 MB file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/json/Json.hpp"
#include "tools/data/JSONTool.hpp"
#include "tools/data/YAMLTool.hpp"

using namespace quorvant;

namespace {

// About `bytes` of records in the shape of an API dump, the same on every run.
std::string largeDocument(std::size_t bytes) {
    // The opening bracket counts towards the size, and the test comes before a record is added, so
    // the result runs past the target by less than one record and the closing bracket. A target of
    // 0 gives "[]".
    std::string out = "[";
    std::uint64_t state = 2026;
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        // A linear congruential step that relies on wrapping modulo 2^64. Multiplier and increment
        // are both odd, so the low bit flips at every step: from the even seed 2026, "active"
        // reads true, false, true and so on.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        if (i > 0) out += ',';
        // The score is written with six decimals, so a remainder of 10 gives 10 / 7 = 1.428571.
        out += R"({"id":)" + std::to_string(i) + R"(,"name":"user )" +
               std::to_string(state % 100000) + R"(","score":)" +
               std::to_string(static_cast<double>(state % 10000) / 7.0) + R"(,"active":)" +
               ((state & 1) ? "true" : "false") +
               R"(,"tags":["a/b","x : y","é"],"address":{"city":"Oslo","zip":null}})";
    }
    return out + "]";
}

// Built by the first call and then shared, so the benchmarks below read the same text.
const std::string& document10MB() {
    static const std::string doc = largeDocument(10u << 20);
    return doc;
}

void BM_JsonFormat10MB(benchmark::State& state) {
    const JSONTool tool;
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(document10MB(), "format", {}));
    // Throughput counts the bytes read, not the longer text that formatting writes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document10MB().size()));
}
BENCHMARK(BM_JsonFormat10MB)->Unit(benchmark::kMillisecond);

void BM_JsonMinify10MB(benchmark::State& state) {
    const JSONTool tool;
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(document10MB(), "minify", {}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document10MB().size()));
}
BENCHMARK(BM_JsonMinify10MB)->Unit(benchmark::kMillisecond);

void BM_JsonToYAML10MB(benchmark::State& state) {
    const YAMLTool tool;
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(document10MB(), "toYAML", {}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document10MB().size()));
}
BENCHMARK(BM_JsonToYAML10MB)->Unit(benchmark::kMillisecond);

void BM_YAMLToJSON10MB(benchmark::State& state) {
    const YAMLTool tool;
    // The YAML is made once before the loop, so only the way back to JSON is timed.
    const std::string yaml = tool.run(document10MB(), "toYAML", {});
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(yaml, "toJSON", {}));
    // Counts the YAML's own length, so this rate and that of the opposite direction rest on
    // different byte counts.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yaml.size()));
}
BENCHMARK(BM_YAMLToJSON10MB)->Unit(benchmark::kMillisecond);

}  // namespace
