#include "tools/developer/EscapeTool.hpp"

#include <optional>

#include "core/util/Hex.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/developer/Encoder.hpp"

namespace quorvant {

namespace {

std::string jsonString(std::string_view text) {
    const char* hex = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += {hex[c >> 4], hex[c & 15]};
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::optional<char32_t> readHex4(std::string_view s, std::size_t at) {
    if (at + 4 > s.size()) return std::nullopt;
    char32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int d = hex::digitValue(s[at + k]);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<char32_t>(d);
    }
    return v;
}

// The text of one JSON string literal that makes up the whole input; none for anything else.
std::optional<std::string> readJsonString(std::string_view s) {
    if (s.size() < 2 || s.front() != '"') return std::nullopt;
    std::string out;
    std::size_t i = 1;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"') {
            // Only JSON white space may follow the literal.
            for (std::size_t k = i + 1; k < s.size(); ++k) {
                if (s[k] != ' ' && s[k] != '\t' && s[k] != '\n' && s[k] != '\r')
                    return std::nullopt;
            }
            return out;
        }
        if (c < 0x20) return std::nullopt;
        if (c != '\\') {
            std::size_t start = i;
            char32_t scalar = unicode::decode(s, i);
            if (scalar == 0xFFFD && i - start != 3) return std::nullopt;
            out.append(s.substr(start, i - start));
            continue;
        }
        if (i + 1 >= s.size()) return std::nullopt;
        char e = s[i + 1];
        i += 2;
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto unit = readHex4(s, i);
                if (!unit) return std::nullopt;
                i += 4;
                char32_t scalar = *unit;
                if (scalar >= 0xDC00 && scalar <= 0xDFFF) return std::nullopt;
                if (scalar >= 0xD800 && scalar <= 0xDBFF) {
                    if (s.substr(i, 2) != "\\u") return std::nullopt;
                    auto low = readHex4(s, i + 2);
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                    i += 6;
                    scalar = 0x10000 + ((scalar - 0xD800) << 10) + (*low - 0xDC00);
                }
                unicode::appendUtf8(out, scalar);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Wraps in `quote`, replacing each quote byte; every byte counts, even one a combining mark
// follows, since the program that reads the literal reads bytes.
std::string quoted(std::string_view text, char quote, std::string_view replacement) {
    std::string out(1, quote);
    for (char c : text) {
        if (c == quote)
            out += replacement;
        else
            out += c;
    }
    out += quote;
    return out;
}

}  // namespace

EscapeTool::EscapeTool()
    : TextTool(
          {.id = "escape",
           .title = "Escape",
           .category = ToolCategory::developer,
           .summary = "Escape or unescape strings for JSON, JavaScript, SQL, shell, CSV and XML.",
           .keywords = {"string", "quote", "json string", "backslash", "sql", "shell"},
           .modes = {{"json", "JSON string"},
                     {"unjson", "Unescape JSON string"},
                     {"sql", "SQL literal"},
                     {"shell", "Shell argument"},
                     {"csv", "CSV field"},
                     {"xml", "XML"}}}) {}

std::string EscapeTool::run(const std::string& text, const std::string& mode, const Params&) const {
    if (mode == "json") return jsonString(text);
    if (mode == "unjson") {
        std::string literal(unicode::trim(text));
        if (literal.empty() || literal.front() != '"') literal = "\"" + literal + "\"";
        auto value = readJsonString(literal);
        if (!value) throw ToolError::invalidInput("Not a valid JSON string.");
        return *value;
    }
    if (mode == "sql") return quoted(text, '\'', "''");
    if (mode == "shell") return quoted(text, '\'', "'\\''");
    if (mode == "csv") {
        if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
        return quoted(text, '"', "\"\"");
    }
    if (mode == "xml") return Encoder::encodeEntities(text);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
