/*
 * Checks, repairs, measures and writes UTF-8 by hand. Whole and piecewise validation share
 * validPrefix, which leaps over ASCII and hands each longer sequence to sequenceLength. Where the
 * end cuts a sequence short it stops there: isValid rejects that, while Validator keeps the bytes
 * in pending_ for the next feed. Counting and cutting only tell lead bytes from continuation
 * bytes, so they accept invalid text too.
 */
#include "base/Utf8.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

namespace quorvant::utf8 {

namespace {

// Length of the valid sequence at p, or 0 when it is invalid.
int sequenceLength(const unsigned char* p, const unsigned char* end) {
    // Reads a byte at once, so callers must make sure that p is before end.
    unsigned char c = *p;
    if (c < 0x80) return 1;
    int len;
    char32_t cp;
    // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so neither is
    // accepted as a lead.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (end - p < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms show only after decoding: E0 80 80 gives 0, which is below 0x800. Two-byte
    // forms need no such test, since the lead C2 already starts at 0x80.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return len;
}

// Length a sequence starting with this lead byte must have; 0 for a byte that can't lead one.
int expectedLength(unsigned char c) {
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// Skips ASCII eight bytes at a time: most text is mostly ASCII.
const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (end - p >= 32) {
        std::uint64_t a, b, c, d;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 8);
        std::memcpy(&c, p + 16, 8);
        std::memcpy(&d, p + 24, 8);
        // One test covers 32 bytes; on a hit p stays at the block's start and the narrower loops
        // below find the exact byte.
        if (((a | b | c | d) & kHighBits) != 0) break;
        p += 32;
    }
    while (end - p >= 8) {
        std::uint64_t a;
        std::memcpy(&a, p, 8);
        if ((a & kHighBits) != 0) break;
        p += 8;
    }
    while (p < end && *p < 0x80) ++p;
    return p;
}

// Validates [p, end) and returns where the check stopped: `end`, or the start of a sequence that
// `end` cuts short. Nothing when something is invalid.
std::optional<const unsigned char*> validPrefix(const unsigned char* p, const unsigned char* end) {
    for (;;) {
        p = skipAscii(p, end);
        if (p == end) return p;
        const int expected = expectedLength(*p);
        if (expected == 0) return std::nullopt;
        // Must come before sequenceLength, which returns 0 for a cut sequence just as for an
        // invalid one.
        if (end - p < expected) return p;
        const int len = sequenceLength(p, end);
        if (len == 0) return std::nullopt;
        p += len;
    }
}

}  // namespace

bool isValid(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    const auto stop = validPrefix(p, end);
    return stop && *stop == end;
}

bool Validator::feed(std::string_view piece) {
    if (!valid_) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* end = p + piece.size();
    if (pendingSize_ > 0) {
        // Complete the sequence the last piece cut short.
        const auto expected = static_cast<std::size_t>(expectedLength(pending_[0]));
        while (pendingSize_ < expected && p < end) pending_[pendingSize_++] = *p++;
        // The piece ended before the sequence did, as when one byte arrives at a time; the bytes
        // wait for the next call.
        if (pendingSize_ < expected) return true;
        valid_ = sequenceLength(pending_, pending_ + pendingSize_) == static_cast<int>(expected);
        pendingSize_ = 0;
        if (!valid_) return false;
    }
    const auto stop = validPrefix(p, end);
    if (!stop) return valid_ = false;
    // At most three bytes are left, since validPrefix stops early only when fewer than the
    // expected two to four remain.
    for (const auto* q = *stop; q < end; ++q) pending_[pendingSize_++] = *q;
    return true;
}

bool Validator::finish() {
    if (pendingSize_ > 0) valid_ = false;
    pendingSize_ = 0;
    return valid_;
}

std::string repair(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        int len = sequenceLength(p, end);
        if (len == 0) {
            out += "\uFFFD";
            // Only one byte is skipped, so a valid character right after a broken lead survives; a
            // cut E2 82 gives two U+FFFD.
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
            p += len;
        }
    }
    return out;
}

std::size_t codePointCount(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string_view prefix(std::string_view s, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte after the wanted ones, which keeps the last character's
            // continuation bytes: "aéb" cut to 2 gives three bytes.
            if (seen == count) return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

std::string padOrCut(std::string_view s, std::size_t width) {
    std::size_t n = codePointCount(s);
    if (n >= width) return std::string(prefix(s, width));
    return std::string(s) + std::string(width - n, ' ');
}

void append(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then 6 and 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace quorvant::utf8
