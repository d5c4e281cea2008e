/*
 * Formats, pads and trims pieces of text and rounds numbers for plain-text reports; the functions
 * keep no state between calls. Padding counts code points, not bytes, so "µm" takes up 2 places.
 */
#include "tools/utility/ReportText.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/Utf8.hpp"
#include "tools/utility/MathExpr.hpp"

namespace quorvant::report {

std::string cformat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures. It uses up its argument list, which is why it gets a copy; a
    // negative length means the format failed and leaves the result empty.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

std::string padRight(std::string_view s, std::size_t width) {
    std::size_t count = utf8::codePointCount(s);
    std::string out(s);
    if (count < width) out.append(width - count, ' ');
    return out;
}

std::string padLeft(std::string_view s, std::size_t width) {
    std::size_t count = utf8::codePointCount(s);
    std::string out = count < width ? std::string(width - count, ' ') : std::string();
    out += s;
    return out;
}

double roundTo(double v, int decimals) {
    double scale = std::pow(10.0, decimals);
    // 1234.5678 to 2 places: 123456.78 becomes 123457, then 1234.57.
    double scaled = v * scale;
    if (!std::isfinite(scaled)) return v;
    return std::round(scaled) / scale;
}

std::string rounded(double v, int decimals) {
    return MathExpr::format(roundTo(v, decimals));
}

std::string_view trimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace quorvant::report
