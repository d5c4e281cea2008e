#include "tools/developer/EscapeTool.hpp"

#include "core/json/Json.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/developer/Encoder.hpp"

namespace quorvant {

namespace {

// A JSON string literal, written by the shared JSON writer: it never fails for a string.
std::string jsonString(std::string_view text) {
    return *Json(std::string(text)).write();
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

// An SQL string literal cannot carry a NUL byte: each one is joined in with CHAR(0), so the
// value is the text itself rather than the text cut short where a driver reads the NUL.
std::string sqlLiteral(std::string_view text) {
    if (text.find('\0') == std::string_view::npos) return quoted(text, '\'', "''");
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nul = text.find('\0', start);
        const std::string_view piece = text.substr(
            start, nul == std::string_view::npos ? std::string_view::npos : nul - start);
        if (!piece.empty()) out += (out.empty() ? "" : " || ") + quoted(piece, '\'', "''");
        if (nul == std::string_view::npos) break;
        out += (out.empty() ? "" : " || ") + std::string("CHAR(0)");
        start = nul + 1;
    }
    return out;
}

}  // namespace

EscapeTool::EscapeTool()
    : TextTool(
          {.id = EscapeTool::kId,
           .title = "Escape",
           .symbol = "quote.opening",
           .layouts = {{.kind = ResultLayout::Kind::plain}},
           .category = ToolCategory::developer,
           .summary = "Escape or unescape strings for JSON, JavaScript, SQL, shell, CSV and XML.",
           .keywords = {"string", "quote", "json string", "backslash", "sql", "shell"},
           .modes = {{"json", "JSON string"},
                     {"unjson", "Unescape JSON string"},
                     {"sql", "SQL literal"},
                     {"shell", "Shell argument"},
                     {"csv", "CSV field"},
                     {"xml", "XML"}},
           .sample = "She said \"hi\"\nand left",
           .modeSamples = {{"unjson", R"("She said \"hi\"\nand left")"}}}) {}

std::string EscapeTool::run(const std::string& text, const std::string& mode, const Params&) const {
    if (mode == "json") return jsonString(text);
    if (mode == "unjson") {
        std::string literal(unicode::trim(text));
        if (literal.empty() || literal.front() != '"') literal = "\"" + literal + "\"";
        // One JSON string literal and nothing else, read by the strict JSON reader.
        const auto value = Json::parse(literal);
        if (!value || !value->isString()) throw ToolError::invalidInput("Not a valid JSON string.");
        return *value->string();
    }
    if (mode == "sql") return sqlLiteral(text);
    if (mode == "shell") {
        // The operating system ends every argument at its first NUL byte, so no quoting can
        // pass one on; the quoted text would silently be cut short.
        if (text.find('\0') != std::string::npos)
            throw ToolError::invalidInput(
                "A shell argument can’t contain a NUL character. Remove it and try again.");
        return quoted(text, '\'', "'\\''");
    }
    if (mode == "csv") {
        if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
        return quoted(text, '"', "\"\"");
    }
    if (mode == "xml") return Encoder::encodeEntities(text);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
