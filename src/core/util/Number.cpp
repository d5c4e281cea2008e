/*
 * Converts between doubles, text and 64-bit integers, independent of the process's locale. Reading
 * goes through strtod_l with a shared C locale, writing through std::to_chars.
 */
#include "core/util/Number.hpp"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvant::number {

namespace {

locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // strtod would skip leading white space (line breaks included); the whole text must be the
    // number.
    unsigned char first = static_cast<unsigned char>(text.front());
    if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
    // strtod_l needs a terminated string, which a string_view doesn't promise.
    std::string copy(text);
    if (copy.find('\0') != std::string::npos) return std::nullopt;
    char* end = nullptr;
    double value = strtod_l(copy.c_str(), &end, cLocale());
    // The first test catches text without a number, the second anything left over, as in "1.5x".
    // "inf" and "nan" pass, so the result may be non-finite.
    if (end == copy.c_str() || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::string shortest(double x) {
    // The shortest form takes at most 24 characters, as in "-2.2250738585072014e-308", so the
    // conversion can't run out of room.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

bool fitsInt64(double x) {
    if (!std::isfinite(x)) return false;
    double r = std::round(x);
    // 2^63 is exactly representable; every double below it converts without overflow.
    return r >= -9223372036854775808.0 && r < 9223372036854775808.0;
}

std::int64_t roundToInt64(double x) {
    if (std::isnan(x)) return 0;
    if (std::isinf(x)) return 0;
    double r = std::round(x);
    // The largest int64 has no exact double, so the test is against 2^63 itself, whose cast would
    // be undefined.
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace quorvant::number
