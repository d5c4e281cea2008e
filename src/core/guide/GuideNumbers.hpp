// Whole-number helpers for captions: truncation and rounding that never overflow.
#pragma once

#include <cmath>
#include <string>

#include "core/util/Number.hpp"

namespace quorvant::guidenum {

// v truncated toward zero as plain digits; values beyond 64 bits or not finite as the shortest
// text.
inline std::string intText(double v) {
    double t = std::trunc(v);
    if (number::fitsInt64(t)) return std::to_string(number::roundToInt64(t));
    return number::shortest(t);
}

// v truncated toward zero, limited to [lo, hi] (both small); not a number gives lo.
inline long long clampedInt(double v, long long lo, long long hi) {
    if (std::isnan(v)) return lo;
    double t = std::trunc(v);
    if (t <= static_cast<double>(lo)) return lo;
    if (t >= static_cast<double>(hi)) return hi;
    return static_cast<long long>(t);
}

// n as decimal digits with leading zeros to at least `width` digits (a minus sign first).
inline std::string zeroPadded(long long n, long long width) {
    unsigned long long magnitude =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    std::string digits = std::to_string(magnitude);
    std::string out = n < 0 ? "-" : "";
    long long have = static_cast<long long>(digits.size()) + (n < 0 ? 1 : 0);
    if (width > have) out.append(static_cast<std::size_t>(width - have), '0');
    return out + digits;
}

}  // namespace quorvant::guidenum
