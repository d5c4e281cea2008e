// Unbiased draws over OpenSSL's generator.
#include "platform/random/Random.hpp"

#include <openssl/rand.h>

namespace quorvant::random {

namespace {

std::uint64_t draw() {
    std::uint64_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
        throw Unavailable();
    return value;
}

}  // namespace

std::uint64_t below(std::uint64_t n) {
    if (n <= 1) return 0;
    // Values at or above the largest multiple of n that fits are redrawn, so every residue is
    // equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    for (;;) {
        std::uint64_t v = draw();
        if (v < limit) return v % n;
    }
}

}  // namespace quorvant::random
