// The shared arithmetic of the calculators and of the CSS, aspect-ratio and media tools: an
// expression evaluator, the display text of a number and the greatest common divisor.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvant::MathExpr {

// The evaluator's only error; `what()` is a complete sentence shown to people unchanged.
class Err : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads one calculator expression ("2π", "sin(30)", "3!!", "ans*2") and computes it. Numeric
// trouble (1/0, sqrt(-1)) gives infinities or not-a-number, never an error.
double evaluate(std::string_view text, double ans = 0, bool degrees = false);

// The display text of a number: "Not a number", "∞", whole numbers without a point, "%.10g" for
// very large or small magnitudes, else up to twelve decimals without trailing zeros.
std::string format(double x);

// Greatest common divisor, never negative. Throws std::overflow_error only for the one answer
// that does not fit (2^63: both values the smallest 64-bit integer, or that one and 0).
std::int64_t gcd(std::int64_t a, std::int64_t b);

// The greatest common divisor as a magnitude, defined for every pair.
std::uint64_t gcdMagnitude(std::int64_t a, std::int64_t b);

}  // namespace quorvant::MathExpr
