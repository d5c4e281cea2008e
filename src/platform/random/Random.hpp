// Uniform random choices from the operating system's secure generator (getrandom).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quorvant::random {

// Thrown when the secure generator cannot deliver bytes.
class Unavailable : public std::runtime_error {
  public:
    Unavailable() : std::runtime_error("The secure random generator is unavailable.") {}
};

// A uniformly chosen whole number in [0, n); n must be positive. Rejection sampling keeps it
// free of modulo bias.
std::uint64_t below(std::uint64_t n);

// Fisher-Yates shuffle: every order equally likely.
template <typename T>
void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
        std::size_t j = static_cast<std::size_t>(below(i));
        std::swap(items[i - 1], items[j]);
    }
}

}  // namespace quorvant::random
