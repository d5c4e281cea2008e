// Small writers for the calculators' plain-text reports: C formats, padded labels, rounding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant::report {

// printf-style formatting into a string; numbers always use "." and no grouping.
std::string cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `s` followed by spaces up to `width` characters; a longer text is left whole.
std::string padRight(std::string_view s, std::size_t width);
// Spaces then `s`, right-aligned in `width` characters; a longer text is left whole.
std::string padLeft(std::string_view s, std::size_t width);

// v rounded half away from zero to `decimals` places; values too large to scale stay as they are.
double roundTo(double v, int decimals);

// MathExpr::format of v rounded to `decimals` places.
std::string rounded(double v, int decimals);

}  // namespace quorvant::report
