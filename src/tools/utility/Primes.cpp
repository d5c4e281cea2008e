/*
 * Tests 64-bit numbers for primality and splits them into prime factors. factorize divides out
 * small factors first, then hands the rest to collect, which stops when isPrime says so and
 * otherwise lets rho cut the number in two and recurses on both parts. The order matters: trial
 * division has removed every factor 2 by then, so rho only meets odd composites.
 */
#include "tools/utility/Primes.hpp"

#include <algorithm>
#include <numeric>

namespace quorvant::primes {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// The product is taken in 128 bits, since two 64-bit factors can overflow 64; m must not be zero.
u64 mulMod(u64 a, u64 b, u64 m) {
    return static_cast<u64>(static_cast<u128>(a) * b % m);
}

u64 powMod(u64 base, u64 exponent, u64 m) {
    u64 result = 1 % m;
    base %= m;
    while (exponent) {
        if (exponent & 1) result = mulMod(result, base, m);
        base = mulMod(base, base, m);
        exponent >>= 1;
    }
    return result;
}

constexpr u64 kSmallPrimes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};

// Brent's variant of Pollard's rho; returns a proper divisor of the odd composite n.
u64 rho(u64 n) {
    for (u64 c = 1;; ++c) {
        u64 y = 2, x = 2, g = 1, q = 1, ys = 2;
        const u64 m = 128;
        u64 r = 1;
        auto f = [&](u64 v) { return (mulMod(v, v, n) + c) % n; };
        do {
            x = y;
            for (u64 i = 0; i < r; ++i) y = f(y);
            u64 k = 0;
            do {
                // Differences are multiplied together so that one gcd serves up to 128 steps; ys
                // keeps the start of the batch for the replay below.
                ys = y;
                for (u64 i = 0; i < std::min(m, r - k); ++i) {
                    y = f(y);
                    q = mulMod(q, x > y ? x - y : y - x, n);
                }
                g = std::gcd(q, n);
                k += m;
            } while (k < r && g == 1);
            r <<= 1;
        } while (g == 1);
        if (g == n) {
            // The batch overshot: step back one value at a time.
            do {
                ys = f(ys);
                g = std::gcd(x > ys ? x - ys : ys - x, n);
            } while (g == 1);
        }
        // If even the replay ends at n, this c gives no split and the next one is tried.
        if (g != n) return g;
    }
}

void collect(u64 n, std::vector<u64>& out) {
    if (n == 1) return;
    if (isPrime(n)) {
        out.push_back(n);
        return;
    }
    u64 d = rho(n);
    collect(d, out);
    collect(n / d, out);
}

}  // namespace

bool isPrime(std::uint64_t n) {
    if (n < 2) return false;
    for (u64 p : kSmallPrimes) {
        if (n % p == 0) return n == p;
    }
    u64 d = n - 1;
    int s = 0;
    // Writes n - 1 as d × 2^s with d odd. For n = 41, d is 5 and s is 3; base 2 gives 32, and one
    // squaring gives 1024 mod 41 = 40 = n - 1, so that base passes.
    while ((d & 1) == 0) {
        d >>= 1;
        ++s;
    }
    for (u64 a : kSmallPrimes) {
        u64 x = powMod(a, d, n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int i = 1; i < s; ++i) {
            x = mulMod(x, x, n);
            if (x == n - 1) {
                composite = false;
                break;
            }
        }
        if (composite) return false;
    }
    return true;
}

std::vector<std::uint64_t> factorize(std::uint64_t n) {
    std::vector<u64> out;
    if (n < 2) return out;
    // Small factors are cheapest by division.
    for (u64 p = 2; p < 1000 && p * p <= n; p += (p == 2 ? 1 : 2)) {
        while (n % p == 0) {
            out.push_back(p);
            n /= p;
        }
    }
    collect(n, out);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace quorvant::primes
