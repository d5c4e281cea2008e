/*
 * Checks and repairs UTF-8, and counts, cuts and pads text by code points. Checking and repairing
 * both walk the bytes through sequenceLength, so they agree on what is valid. Counting and cutting
 * only look for bytes that aren't continuation bytes, and don't check the text.
 */
#include "core/util/Utf8.hpp"

namespace quorvant::utf8 {

namespace {

// Length of the valid sequence at p, or 0 when it is invalid.
int sequenceLength(const unsigned char* p, const unsigned char* end) {
    // Reads a byte at once, so `p` must lie before `end`.
    unsigned char c = *p;
    if (c < 0x80) return 1;
    int len;
    char32_t cp;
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
    // Refuses values written in more bytes than they need: E0 80 80 decodes to 0, which is below
    // 0x800.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return len;
}

}  // namespace

bool isValid(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        int len = sequenceLength(p, end);
        if (len == 0) return false;
        p += len;
    }
    return true;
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
            // Moves on by one byte only, so a valid character after a broken sequence survives: E2
            // 82 41 becomes two U+FFFD and "A".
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
            // Cuts just before the next character starts, so the last one kept has all its bytes:
            // "éa" with a count of 1 gives both bytes of "é".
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

}  // namespace quorvant::utf8
