// Primality and factorisation of 64-bit numbers: Miller–Rabin with the bases that are exact
// below 2^64, and Pollard's rho (Brent) for the factors trial division would take too long on.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvant::primes {

bool isPrime(std::uint64_t n);

// The prime factors of n with repeats, ascending; empty for 0 and 1.
std::vector<std::uint64_t> factorize(std::uint64_t n);

}  // namespace quorvant::primes
