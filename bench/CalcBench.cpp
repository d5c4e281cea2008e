// Calculator hot paths: factorising large 64-bit numbers and evaluating many expressions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/utility/MathExpr.hpp"
#include "tools/utility/NumberTool.hpp"
#include "tools/utility/Primes.hpp"

using namespace quorvant;

namespace {

// The same numbers as bench/factor-vs-coreutils.sh: splitmix64 from seed 2026, top bit set.
std::vector<std::uint64_t> largeNumbers(std::size_t count) {
    std::vector<std::uint64_t> out;
    std::uint64_t state = 2026;
    for (std::size_t i = 0; i < count; ++i) {
        // Only this addition changes the state; the two mixing steps below work on a copy.
        // Unsigned arithmetic wraps modulo 2^64, and the sequence depends on that wrap.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        // Setting bit 63 puts the values in the range 2^63 to 2^64 - 1. The low bit is left as it
        // came, so even numbers occur too.
        out.push_back((z ^ (z >> 31)) | (1ULL << 63));
    }
    return out;
}

void BM_Factorize1000LargeNumbers(benchmark::State& state) {
    const auto numbers = largeNumbers(1000);
    for (auto _ : state) {
        for (std::uint64_t n : numbers) benchmark::DoNotOptimize(primes::factorize(n));
    }
    // The 1000 must match the count given to largeNumbers, or the numbers-per-second figure is
    // off.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Factorize1000LargeNumbers)->Unit(benchmark::kMillisecond);

// The input is 2^64 - 59, given as text, so the time covers the tool's whole run and not just the
// primality work.
void BM_PrimeReportLargestPrimeBelow2To64(benchmark::State& state) {
    NumberTool tool;
    for (auto _ : state)
        benchmark::DoNotOptimize(tool.run("18446744073709551557", "prime", Params{}));
}
BENCHMARK(BM_PrimeReportLargestPrimeBelow2To64)->Unit(benchmark::kMicrosecond);

void BM_Evaluate100000Expressions(benchmark::State& state) {
    const std::vector<std::string> shapes = {
        "2+3*4",         "(1+2)(3+4)",      "2^3^2",        "sin(30)+cos(60)",   "sqrt(2)*2π",
        "ncr(20, 5)",    "log(2, 1024)",    "-3! + 10 % 4", "round(3.14159, 2)", "max(1, 2, 3) / 7",
        "1_000 * 1.5e3", "gcd(12, 18, 27)", "ans * 2 - 1",  "3 × 4 ÷ 2 − 1",     "mean(1, 2, 3, 4)",
    };
    std::vector<std::string> expressions;
    expressions.reserve(100000);
    for (std::size_t i = 0; i < 100000; ++i) {
        // 15 shapes and 977 addends share no factor, so a string repeats only after 15 × 977 =
        // 14,655 entries. Entry 16 is "(1+2)(3+4) + 16".
        expressions.push_back(shapes[i % shapes.size()] + " + " + std::to_string(i % 977));
    }
    for (auto _ : state) {
        // Starting again from 0 gives the passes equal work. Each result is handed on as the next
        // ans: entry 11 gives 3 + 11 = 14, so entry 12, "ans * 2 - 1 + 12", gives 39.
        double ans = 0;
        for (const auto& e : expressions) ans = MathExpr::evaluate(e, ans, true);
        benchmark::DoNotOptimize(ans);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Evaluate100000Expressions)->Unit(benchmark::kMillisecond);

}  // namespace
