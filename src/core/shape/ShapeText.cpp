/*
 * Splits, trims, measures and scans UTF-8 text through string views. Cheap byte tests come first,
 * and the regular expressions run only when bytes outside ASCII, or a carriage return when
 * counting, leave the answer open. longerThan builds on characterCount, while findSeparator walks
 * the text by code point with its own decoder. Returned views point into the caller's text, so
 * they are valid only as long as that text is.
 */
#include "core/shape/ShapeText.hpp"

#include <algorithm>

#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant::shapetext {

// A text without a line feed, even an empty one, gives one piece, and a closing line feed adds an
// empty last piece: "a\n\nb\n" gives "a", "", "b" and "".
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // One allocation up front: growing a large vector step by step costs more than counting.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t from = 0;
    while (true) {
        std::size_t at = text.find('\n', from);
        if (at == std::string_view::npos) {
            lines.push_back(text.substr(from));
            return lines;
        }
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

std::string_view trim(std::string_view text) {
    // A byte from 0x80 up may be part of a wider space such as U+00A0 (bytes C2 A0), so it is left
    // to the full trim to decide.
    auto mayBeSpace = [](char c) {
        return c == ' ' || c == '\t' || static_cast<unsigned char>(c) >= 0x80;
    };
    if (text.empty() || (!mayBeSpace(text.front()) && !mayBeSpace(text.back()))) return text;
    return whitespace::trim(text);
}

namespace {

bool isPlainAscii(std::string_view text) {
    // Outside ASCII, or a carriage return (which joins a following line feed), needs ICU.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

}  // namespace

std::size_t characterCount(std::string_view text, std::size_t cap) {
    if (isPlainAscii(text)) return std::min(text.size(), cap + 1);
    static const regex::Regex cluster("\\X");
    try {
        return cluster.allMatches(text, cap + 1).size();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // The byte count is never below the character count, so after a failed match longerThan
        // reports the text as too long rather than letting it through.
        return text.size();
    }
}

bool longerThan(std::string_view text, std::size_t cap) {
    if (text.size() <= cap) return false;
    // Every character holds at least one code point (one lead byte).
    std::size_t codePoints = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++codePoints;
    }
    // With a cap of 2, "éé" has 4 bytes but only 2 lead bytes, so the answer is settled here
    // without a cluster match.
    if (codePoints <= cap) return false;
    return characterCount(text, cap) > cap;
}

namespace {

// The code point that starts at `i` and its length; malformed bytes read as U+FFFD, one at a time.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) return {b, 1};
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > s.size()) return {0xFFFD, 1};
    // The shift leaves the lead byte's payload bits: 5, 4 or 3 for lengths 2, 3 and 4. For E2 80
    // 83 the value goes 0x2, 0x80, 0x2003, which isWhiteSpace accepts.
    char32_t cp = b & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    return {cp, length};
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> findSeparator(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        auto [c, length] = decode(line, i);
        if (!isWhiteSpace(c)) {
            i += length;
            continue;
        }
        std::size_t end = i + length;
        std::size_t run = 1;
        while (end < line.size()) {
            auto [next, nextLength] = decode(line, end);
            if (!isWhiteSpace(next)) break;
            end += nextLength;
            ++run;
        }
        // In "a \tb" the space and tab form one run, giving {1, 3}. In "a b\tc" the lone space is
        // stepped over and the tab gives {3, 4}.
        if (run >= 2) return std::pair{i, end};
        if (c == '\t') return std::pair{i, i + 1};
        i = end;
    }
    return std::nullopt;
}

bool hasLetter(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Setting bit 0x20 folds capitals onto small letters. Bytes from 0x80 up become at least
        // 0xA0, above 'z', so they can't pass as ASCII letters.
        if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') return true;
        if (u >= 0x80) ascii = false;
    }
    if (ascii) return false;
    static const regex::Regex letter("[\\p{L}\\p{M}]");
    try {
        return letter.contains(text);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

std::optional<double> readNumber(std::string_view text) {
    // strtod also reads "inf", "nan" and hexadecimal; only plain decimals count here.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    // An empty text passes the loop untouched, so parseDouble decides what it and misplaced signs
    // or points mean.
    return number::parseDouble(text);
}

}  // namespace quorvant::shapetext
