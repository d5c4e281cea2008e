// Unbiased draws over the kernel's generator.
#include "platform/random/Random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace quorvant::random {

namespace {

// Eight bytes are never split by the kernel: a read of up to 256 bytes is whole once the
// generator is seeded, and a signal before it starts is tried again.
std::uint64_t draw() {
    std::uint64_t value = 0;
    for (;;) {
        const ssize_t got = ::getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value)) return value;
        if (got < 0 && errno == EINTR) continue;
        throw Unavailable();
    }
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
