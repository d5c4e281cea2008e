/*
 * Finds the tab and Unicode spaces at either end of UTF-8 text by comparing bytes with a fixed
 * table. The length functions measure one character, and `trim` calls them until they give 0.
 */
#include "core/util/Whitespace.hpp"

#include <array>

namespace quorvant::whitespace {

namespace {

// UTF-8 forms of the tab and the Unicode space separators (category Zs).
constexpr std::array<std::string_view, 18> kSpaces = {
    "\t",     " ",      "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
    "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"};

}  // namespace

std::size_t leadingLength(std::string_view s) {
    // No entry begins or ends with another, so the table's order doesn't affect the result.
    for (auto sp : kSpaces) {
        if (s.substr(0, sp.size()) == sp) return sp.size();
    }
    return 0;
}

std::size_t trailingLength(std::string_view s) {
    for (auto sp : kSpaces) {
        if (s.size() >= sp.size() && s.substr(s.size() - sp.size()) == sp) return sp.size();
    }
    return 0;
}

std::string_view trim(std::string_view s) {
    while (std::size_t n = leadingLength(s)) s.remove_prefix(n);
    while (std::size_t n = trailingLength(s)) s.remove_suffix(n);
    return s;
}

}  // namespace quorvant::whitespace
