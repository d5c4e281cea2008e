// Hot paths of the data primitives: reading and writing a few megabytes of CSV, statistics of
// a long list of numbers, and colour parsing.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/data/CSV.hpp"
#include "tools/data/CSVJSON.hpp"
#include "tools/data/StatisticsTool.hpp"
#include "tools/design/RGB.hpp"

using namespace quorvant;

namespace {

// About 4 MB of mixed plain, quoted and non-ASCII fields.
const std::string& sampleCsv() {
    static const std::string text = [] {
        std::string out = "id,name,city,note,amount\n";
        for (int i = 0; out.size() < 4'000'000; ++i) {
            out += std::to_string(i) + ",Person " + std::to_string(i % 977) +
                   ",Zürich,\"said \"\"hi\"\", then left\"," + std::to_string(i * 13 % 10007) +
                   ".25\r\n";
        }
        return out;
    }();
    return text;
}

void BM_CsvParse(benchmark::State& state) {
    const std::string& text = sampleCsv();
    for (auto _ : state) benchmark::DoNotOptimize(CSV::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CsvParse)->Unit(benchmark::kMillisecond);

void BM_CsvParseAndWrite(benchmark::State& state) {
    const std::string& text = sampleCsv();
    for (auto _ : state) benchmark::DoNotOptimize(CSV::write(CSV::parse(text, ','), ','));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CsvParseAndWrite)->Unit(benchmark::kMillisecond);

// The CSV converter's own part of bench/csvjson-vs-mlr.sh: the table to JSON records with
// numbers and booleans detected.
void BM_CsvToJson(benchmark::State& state) {
    const std::string& text = sampleCsv();
    const CSVJSON tool;
    const Params params = tool.mergedParams({});
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(text, "toJSON", params));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CsvToJson)->Unit(benchmark::kMillisecond);

void BM_StatisticsOfAMillionNumbers(benchmark::State& state) {
    std::string text;
    for (long long i = 0; i < 1'000'000; ++i)
        text += std::to_string(i * 7919 % 100003) + "." + std::to_string(i % 10) + "\n";
    StatisticsTool tool;
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(text, "summary"));
}
BENCHMARK(BM_StatisticsOfAMillionNumbers)->Unit(benchmark::kMillisecond);

void BM_ColourParse(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RGB::parse("#0070F3"));
        benchmark::DoNotOptimize(RGB::parse("hsl(212 100% 48%)"));
        benchmark::DoNotOptimize(RGB::parse("rebeccapurple"));
    }
}
BENCHMARK(BM_ColourParse);

}  // namespace
