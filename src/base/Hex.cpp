/*
 * Reads hexadecimal digits by character range and undoes percent escapes in a single pass, so
 * decoded bytes are not decoded again: "%2541" gives "%41".
 */
#include "base/Hex.hpp"

namespace quorvant::hex {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+' && plusIsSpace) {
            out += ' ';
            continue;
        }
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be there: for "%4", i + 2 equals the size, 2, and the whole text is
        // refused.
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = digitValue(s[i + 1]), lo = digitValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace quorvant::hex
