#include "core/shape/ShapeText.hpp"

#include <algorithm>

#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant::shapetext {

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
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
    auto mayBeSpace = [](char c) { return c == ' ' || c == '\t' || static_cast<unsigned char>(c) >= 0x80; };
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
    } catch (...) {
        return text.size();
    }
}

bool hasLetter(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') return true;
        if (u >= 0x80) ascii = false;
    }
    if (ascii) return false;
    static const regex::Regex letter("[\\p{L}\\p{M}]");
    try {
        return letter.contains(text);
    } catch (...) {
        return false;
    }
}

std::optional<double> readNumber(std::string_view text) {
    // strtod also reads "inf", "nan" and hexadecimal; only plain decimals count here.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
    }
    return number::parseDouble(text);
}

}  // namespace quorvant::shapetext
