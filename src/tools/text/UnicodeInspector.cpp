// Scalar-level inspection, escaping and clean-up of text.
#include "tools/text/UnicodeInspector.hpp"

#include <cstdio>

#include "base/Hex.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// The four header names stand in the order in which inspect writes its tab-separated fields, so
// the two change together.
ToolDeclaration inspectorDeclaration() {
    return {.id = UnicodeInspector::kId,
            .title = "Unicode inspector",
            .symbol = "character",
            .layouts = {{.kind = ResultLayout::Kind::table,
                         .modes = {"inspect"},
                         .header = {"Char", "Code point", "UTF-8", "Name"}},
                        {.kind = ResultLayout::Kind::plain}},
            .category = ToolCategory::text,
            .summary =
                "Code points, names and UTF-8 bytes of every character. Spots hidden characters.",
            .keywords = {"code point", "character", "invisible", "zero width", "whitespace", "utf8",
                         "escape"},
            .modes = {{"inspect", "Inspect"},
                      {"escape", "Escape to \\u{\u2026}"},
                      {"unescape", "Unescape"},
                      {"invisible", "Remove invisible characters"}},
            .sample = "Café ✓ 👋",
            .modeSamples = {{"unescape", R"(Caf\u{E9} \u{2713})"},
                            {"invisible", "Hello\u200BWorld\u00A0!"}}};
}

// The listing stops here however long the text is.
constexpr std::size_t kMaxInspected = 2000;

// Writes one line per decoded scalar with four tab-separated fields: the character, its code
// point, its bytes and its name. For é the first three are é, U+00E9 and C3 A9. Empty text gives
// an empty string.
std::string inspect(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t n = 0; n < kMaxInspected && pos < text.size(); ++n) {
        char32_t c = unicode::decode(text, pos);
        if (n) out.push_back('\n');
        // A raw tab or line feed would split the field or the line when the table is read back, so
        // white space, format and control characters show as a middle dot.
        bool hidden = unicode::isWhiteSpace(c) || unicode::isFormat(c) || unicode::isControl(c);
        if (hidden) {
            out += "\u00B7";
        } else {
            unicode::appendUtf8(out, c);
        }
        char field[16];
        std::snprintf(field, sizeof field, "\tU+%04X\t", static_cast<unsigned>(c));
        out += field;
        std::string bytes;
        unicode::appendUtf8(bytes, c);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::snprintf(field, sizeof field, i ? " %02X" : "%02X",
                          static_cast<unsigned char>(bytes[i]));
            out += field;
        }
        std::string name = unicode::characterName(c);
        // Appended apart: GCC 12 misreports "literal" + std::string (-Wrestrict).
        (out += '\t') += name.empty() ? std::string("\u2014") : name;
    }
    return out;
}

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = unicode::decode(text, pos);
        if (c >= 0x20 && c <= 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char field[16];
            std::snprintf(field, sizeof field, "\\u{%X}", static_cast<unsigned>(c));
            out += field;
        }
    }
    return out;
}

// Exactly `count` hexadecimal digits at `at`, or nothing.
std::optional<char32_t> hexDigits(std::string_view s, std::size_t at, std::size_t count) {
    if (at + count > s.size()) return std::nullopt;
    // Callers ask for at most six digits, so v stays below 0x1000000 and cannot overflow. E9 gives
    // 14 * 16 + 9 = 233.
    char32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int h = hex::digitValue(s[at + i]);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<char32_t>(h);
    }
    return v;
}

// Matches, at a backslash, the first of the forms \u{h…}, \uhhhh, \xhh, \n and \t; gives the
// match length and its replacement (the scalar, or the matched text when it is no scalar).
std::optional<std::pair<std::size_t, std::string>> escapeAt(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size() || s[i] != '\\') return std::nullopt;
    auto scalar = [&](std::size_t length, char32_t v) {
        std::string out;
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
            out = std::string(s.substr(i, length));
        } else {
            unicode::appendUtf8(out, v);
        }
        return std::make_pair(length, out);
    };
    char kind = s[i + 1];
    if (kind == 'u' && i + 2 < s.size() && s[i + 2] == '{') {
        std::size_t digits = 0;
        while (digits < 6 && i + 3 + digits < s.size() && hex::digitValue(s[i + 3 + digits]) >= 0)
            ++digits;
        if (digits > 0 && i + 3 + digits < s.size() && s[i + 3 + digits] == '}') {
            return scalar(digits + 4, *hexDigits(s, i + 3, digits));
        }
    }
    if (kind == 'u') {
        if (auto v = hexDigits(s, i + 2, 4)) return scalar(6, *v);
    }
    if (kind == 'x') {
        if (auto v = hexDigits(s, i + 2, 2)) return scalar(4, *v);
    }
    if (kind == 'n') return std::make_pair(std::size_t{2}, std::string("\n"));
    if (kind == 't') return std::make_pair(std::size_t{2}, std::string("\t"));
    return std::nullopt;
}

// Each step uses up a whole match or one byte, so the loop ends. Replacements are not scanned
// again: \x5Cn gives a backslash and an n, not a line feed.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (auto m = escapeAt(text, i)) {
            out += m->second;
            i += m->first;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// Tab and line feed are exempted first because they are control characters, which the last line
// would remove. The no-break, figure and narrow no-break spaces are listed by value because they
// are space characters, not format characters.
bool invisible(char32_t c) {
    if (c == '\t' || c == '\n') return false;
    if (c == 0x00A0 || c == 0x2007 || c == 0x202F) return true;
    return unicode::isControl(c) || unicode::isFormat(c) || unicode::isPrivateUse(c);
}

std::string removeInvisible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        // Marks the scalar's first byte, so a kept character is copied from the source, not
        // encoded anew.
        std::size_t start = pos;
        char32_t c = unicode::decode(text, pos);
        if (!invisible(c)) out.append(text.substr(start, pos - start));
    }
    return out;
}

}  // namespace

UnicodeInspector::UnicodeInspector() : TextTool(inspectorDeclaration()) {}

std::string UnicodeInspector::run(const std::string& text, const std::string& mode,
                                  const Params&) const {
    if (mode == "inspect") return inspect(text);
    if (mode == "escape") return escape(text);
    if (mode == "unescape") return unescape(text);
    if (mode == "invisible") return removeInvisible(text);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
