#include "core/util/CFormat.hpp"

#include <charconv>

namespace quorvant::cformat {

namespace {

std::string convert(double x, std::chars_format format, int precision) {
    // Large enough for any double in fixed notation (309 digits) with the asked-for fraction.
    char buffer[400 + 64];
    if (precision > 64) precision = 64;
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string fixed(double x, int precision) {
    return convert(x, std::chars_format::fixed, precision);
}

std::string general(double x, int precision) {
    return convert(x, std::chars_format::general, precision);
}

}  // namespace quorvant::cformat
