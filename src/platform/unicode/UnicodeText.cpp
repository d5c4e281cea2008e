// UTF-8 scalars, digit lengths, trimming and line breaks: direct code in the program and the ICU
// module alike, asking the character data only through the property functions.
#include "platform/unicode/Unicode.hpp"

#include "base/Utf8.hpp"

#include "platform/unicode/Segments.hpp"

namespace quorvant::unicode {

// Reads and cuts UTF-8 text one scalar at a time, and bad bytes never stop it. The centre is
// decode, which moves the caller's position on by at least one byte, so the loops built on it end;
// a malformed sequence gives U+FFFD and uses up one byte. scalarBefore and trim also walk
// backwards, then decode forwards to check that the scalar ends exactly where they began. No state
// is shared, and the views that trim and splitLines return point into the caller's text, which
// must outlive them.
bool isAscii(std::string_view s) {
    // Eight bytes at a time: the text of a tool run is often megabytes of plain ASCII.
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        __builtin_memcpy(&word, s.data() + i, 8);
        // The mask tests the top bit of eight bytes at once, so byte order does not matter.
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    }
    return true;
}

char32_t decode(std::string_view s, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The caller must pass a position inside the text; an empty rest is not checked here.
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t need = 0;
    char32_t c = 0, min = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF, so they
    // fall through to the error branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + need >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        unsigned char b = byte(pos + k);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Well-shaped bytes can still be invalid: E0 80 80 gives 0, below the minimum 0x800, and ED A0
    // 80 gives the surrogate D800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += need + 1;
    return c;
}

char32_t firstScalar(std::string_view s) {
    if (s.empty()) return 0;
    std::size_t pos = 0;
    return decode(s, pos);
}

char32_t scalarBefore(std::string_view s, std::size_t end) {
    if (end == 0) return 0;
    std::size_t start = end - 1;
    // A scalar is at most four bytes: step back over continuation bytes only that far.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    std::size_t pos = start;
    char32_t c = decode(s, pos);
    // For "a" followed by a stray 0x80, the step back reaches "a", decoding ends at 1 instead of
    // 2, and the answer is U+FFFD.
    return pos == end ? c : 0xFFFD;
}

void appendUtf8(std::string& out, char32_t c) {
    utf8::append(out, c);
}

std::size_t scalarCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) decode(s, pos);
    return n;
}

std::size_t decimalDigitLength(std::string_view s) {
    if (s.empty()) return 0;
    std::size_t pos = 0;
    return isDecimalDigit(decode(s, pos)) ? pos : 0;
}

std::string_view trim(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t next = start;
        if (!isWhiteSpace(decode(s, next))) break;
        start = next;
    }
    std::size_t end = s.size();
    while (end > start) {
        std::size_t begin = end - 1;
        while (begin > start && end - begin < 4 &&
               (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80)
            --begin;
        std::size_t probe = begin;
        char32_t c = decode(s, probe);
        if (probe != end || !isWhiteSpace(c)) break;
        end = begin;
    }
    return s.substr(start, end - start);
}

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

namespace {

// Byte length of the line break that starts at byte `i`, or 0; CR LF is one break.
std::size_t breakAt(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    if (b >= '\n' && b <= '\f') return 1;
    if (b < 0xC2) return 0;
    std::size_t pos = i;
    char32_t c = decode(s, pos);
    return c >= 0x80 && isLineBreak(c) ? pos - i : 0;
}

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::size_t b = breakAt(text, i)) {
            lines.push_back(text.substr(start, i - start));
            i += b;
            start = i;
        } else {
            // Single-byte steps are enough: a continuation byte is below 0xC2, so breakAt cannot
            // find a break in the middle of a scalar.
            ++i;
        }
    }
    // The text after the last break is added even when empty: "a\n" gives "a" and "", and empty
    // text gives one empty line.
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace quorvant::unicode
