// Output-shape detection on large results: it runs on every text result the app shows.
#include <benchmark/benchmark.h>

#include <string>

#include "core/catalog/ToolRegistry.hpp"
#include "core/shape/OutputShape.hpp"

namespace {

constexpr std::size_t tenMegabytes = 10 * 1024 * 1024;

std::string repeatLines(const std::string& (*line)(std::size_t), std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 128);
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        out += line(i);
        out += '\n';
    }
    return out;
}

void detect(benchmark::State& state, const char* tool, const char* mode, const std::string& text) {
    const auto& layouts = quorvant::ToolRegistry::tool(tool)->layouts();
    for (auto _ : state) {
        auto shape = quorvant::OutputShape::detect(layouts, mode, text);
        benchmark::DoNotOptimize(shape);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// Prose lines: every line is read as a possible title, then the line count makes it plain.
void BM_DetectProse(benchmark::State& state) {
    static const std::string text = repeatLines(
        [](std::size_t i) -> const std::string& {
            static thread_local std::string s;
            s = "Sentence number " + std::to_string(i) + " of a long transformed result.";
            return s;
        },
        tenMegabytes);
    detect(state, "case", "upper", text);
}
BENCHMARK(BM_DetectProse)->Unit(benchmark::kMillisecond);

// Label and value rows: every line goes through the separator search.
void BM_DetectKeyValue(benchmark::State& state) {
    static const std::string text = repeatLines(
        [](std::size_t i) -> const std::string& {
            static thread_local std::string s;
            s = "Entry " + std::to_string(i) + "  value " + std::to_string(i * 7);
            return s;
        },
        tenMegabytes);
    detect(state, "sysinfo", "all", text);
}
BENCHMARK(BM_DetectKeyValue)->Unit(benchmark::kMillisecond);

// A CSV result read as a table.
void BM_DetectCsvTable(benchmark::State& state) {
    static const std::string text = repeatLines(
        [](std::size_t i) -> const std::string& {
            static thread_local std::string s;
            s = "Ana " + std::to_string(i) + ",31,\"Lisbon, PT\",ana@example.com";
            return s;
        },
        tenMegabytes);
    detect(state, "csv", "dedupe", text);
}
BENCHMARK(BM_DetectCsvTable)->Unit(benchmark::kMillisecond);

// One line of ten megabytes.
void BM_DetectOneLongLine(benchmark::State& state) {
    static const std::string text(tenMegabytes, 'x');
    detect(state, "case", "upper", text);
}
BENCHMARK(BM_DetectOneLongLine)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Prose outside ASCII: separators and character counts go through ICU.
void BM_DetectProseUnicode(benchmark::State& state) {
    static const std::string text = repeatLines(
        [](std::size_t i) -> const std::string& {
            static thread_local std::string s;
            s = "Предложение номер " + std::to_string(i) + " — длинный результат.";
            return s;
        },
        tenMegabytes);
    detect(state, "case", "upper", text);
}
BENCHMARK(BM_DetectProseUnicode)->Unit(benchmark::kMillisecond);

}  // namespace
