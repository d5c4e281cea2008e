/*
 * Renders bytes for display, replacing control characters other than tab, and bytes that aren't
 * valid UTF-8, with visible escapes. oneLine walks the text one UTF-8 sequence at a time and cuts
 * it at a limit; input adds curly quotes and a fixed limit.
 */
#include "core/util/Quote.hpp"

#include <algorithm>
#include <cstdint>

#include "base/Utf8.hpp"

namespace quorvant::quote {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`; 0 when it isn't one.
std::size_t sequenceLength(std::string_view s) {
    // `s` must not be empty.
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (n > s.size() || !utf8::isValid(s.substr(0, n))) return 0;
    return n;
}

// Takes a sequence already accepted by sequenceLength. The masks strip the marker bits: C3 A9
// gives (3 << 6) | 0x29 = 0xE9.
std::uint32_t codePoint(std::string_view seq) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(seq[i]) & 0xFFu; };
    switch (seq.size()) {
        case 1:
            return b(0);
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                   (b(3) & 0x3F);
    }
}

void appendHex(std::string& out, std::uint32_t value, int digits) {
    static const char* const hex = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

}  // namespace

std::string oneLine(std::string_view text, std::size_t limit) {
    std::string out;
    // A UTF-8 character has at most four bytes. This is only an estimate, since escapes can be
    // longer. npos is set apart because multiplying it would wrap.
    out.reserve(std::min(text.size(), limit == std::string_view::npos ? text.size() : limit * 4));
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        // Counts input characters, an escape being one. Testing before reading the next means a
        // text of exactly `limit` characters gets no ellipsis.
        if (count == limit) {
            out += "\u2026";
            break;
        }
        const std::size_t n = sequenceLength(text.substr(i));
        if (n == 0) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(text[i]), 2);
            // Skips just one byte, so a valid character right after a broken one survives: C3 41
            // gives "\xC3" and then "A".
            ++i;
            continue;
        }
        const std::string_view seq = text.substr(i, n);
        const std::uint32_t cp = codePoint(seq);
        i += n;
        if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if ((cp < 0x20 && cp != '\t') || cp == 0x7F) {
            out += "\\x";
            appendHex(out, cp, 2);
        } else if (cp >= 0x80 && cp <= 0x9F) {
            out += "\\u{";
            appendHex(out, cp, 2);
            out += '}';
        } else {
            out += seq;
        }
    }
    return out;
}

std::string input(std::string_view text) {
    return "\u201c" + oneLine(text, kInputLimit) + "\u201d";
}

}  // namespace quorvant::quote
