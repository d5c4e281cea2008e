// Numbers in words through the locale layer.
#include "tools/utility/SpellOut.hpp"

#include <charconv>
#include <cmath>

#include "platform/locale/NumberFormat.hpp"

namespace quorvant::spellout {

std::string words(double x, const std::string& locale) {
    return locale::spellOut(x, locale);
}

std::string words(std::int64_t x, const std::string& locale) {
    return locale::spellOut(x, locale);
}

std::optional<std::string> wholeWords(double x, const std::string& locale) {
    // The exact value of the double in digits: a precision of 0 prints every integer digit.
    char buffer[400];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::trunc(x), std::chars_format::fixed, 0);
    if (result.ec != std::errc()) return std::nullopt;
    return locale::spellOutWhole(std::string_view(buffer, result.ptr - buffer), locale);
}

}  // namespace quorvant::spellout
