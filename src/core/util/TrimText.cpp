/*
 * Strips both ends of a string one character at a time, asking the white-space helpers first and
 * its own table of breaks second. Only the view shrinks; the text itself is not copied.
 */
#include "core/util/TrimText.hpp"

#include <array>

#include "core/util/Whitespace.hpp"

namespace quorvant {

namespace {

// CR LF needs no entry of its own, as the trimming loops take it as two breaks in two rounds.
constexpr std::array<std::string_view, 7> kBreaks = {"\n",     "\r",     "\v",    "\f",
                                                     "\u0085", "\u2028", "\u2029"};

std::size_t leadingBreak(std::string_view s) {
    for (auto b : kBreaks) {
        if (s.starts_with(b)) return b.size();
    }
    return 0;
}

std::size_t trailingBreak(std::string_view s) {
    for (auto b : kBreaks) {
        if (s.ends_with(b)) return b.size();
    }
    return 0;
}

}  // namespace

std::string_view trimSpacesAndLineBreaks(std::string_view s) {
    for (;;) {
        std::size_t n = whitespace::leadingLength(s);
        if (n == 0) n = leadingBreak(s);
        if (n == 0) break;
        s.remove_prefix(n);
    }
    for (;;) {
        std::size_t n = whitespace::trailingLength(s);
        if (n == 0) n = trailingBreak(s);
        if (n == 0) break;
        s.remove_suffix(n);
    }
    return s;
}

}  // namespace quorvant
