// Small writers for the calculators' plain-text reports: C formats, padded labels, rounding; and
// the trimming of the numbers they read.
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

// `s` without ASCII spaces and tabs at either end (other white space stays, as a number reader
// would reject it).
std::string_view trimSpacesAndTabs(std::string_view s);

}  // namespace quorvant::report
