// The envelope's cost: one PBKDF2 derivation of 310,000 rounds dominates every seal and open.
#include <benchmark/benchmark.h>

#include "tools/security/Crypto.hpp"

namespace {

void BM_EnvelopeDeriveKey(benchmark::State& state) {
    // A fixed salt and passphrase make the passes repeat the same derivation.
    const quorvant::Crypto::Bytes salt(16, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvant::Crypto::deriveKey("correct horse", salt));
}
BENCHMARK(BM_EnvelopeDeriveKey)->Unit(benchmark::kMillisecond);

void BM_EnvelopeSeal(benchmark::State& state) {
    const quorvant::Crypto::Bytes text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(quorvant::Crypto::encrypt(text, "correct horse"));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// With 64 bytes nearly the whole time is key derivation, so its bytes-per-second figure says
// little about the cipher; 1 MiB shows what the length of the text adds.
BENCHMARK(BM_EnvelopeSeal)->Arg(64)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
