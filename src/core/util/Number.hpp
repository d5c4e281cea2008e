// Locale-free number reading and writing for parameter values and machine-readable output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant::number {

// Reads the whole text as a C-locale floating-point number (strtod's grammar); nothing else may
// stand before or after it. Leading white space is not skipped.
std::optional<double> parseDouble(std::string_view text);

// Shortest text that reads back as the same double ("0.5", "0.30000000000000004", "1e+15").
std::string shortest(double x);

// Rounds half away from zero into the 64-bit range: non-finite values give 0, values beyond
// the range give its nearest end.
std::int64_t roundToInt64(double x);

// True when x is finite and lies within [lo, hi] after rounding to a whole number.
bool fitsInt64(double x);

}  // namespace quorvant::number
