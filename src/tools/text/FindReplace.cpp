// Find and replace: plain mode searches the text literally and inserts the replacement as
// written; regex mode uses the replacement as a template ($1 for groups, \ for literals).
#include "tools/text/FindReplace.hpp"

#include "platform/regex/Regex.hpp"

namespace quorvant {

namespace {

ToolDeclaration findReplaceDeclaration() {
    return {.id = FindReplace::kId,
            .title = "Find and replace",
            .symbol = "arrow.left.arrow.right",
            .layouts = {{.kind = ResultLayout::Kind::plain}},
            .category = ToolCategory::text,
            .summary = "Replace plain text or regular expressions.",
            .keywords = {"search", "substitute", "regex", "sed"},
            .modes = {{"plain", "Plain text"}, {"regex", "Regex"}},
            .parameters = {ToolParameter::text("find", "Find", "", "Text to find"),
                           ToolParameter::text("replace", "Replace with", "",
                                               "Replacement ($1 for groups in regex mode)"),
                           ToolParameter::toggle("case", "Match case", true)},
            .sample = "Meeting moved to Tuesday. Tuesday works for everyone."};
}

}  // namespace

FindReplace::FindReplace() : TextTool(findReplaceDeclaration()) {}

std::string FindReplace::run(const std::string& text, const std::string& mode,
                             const Params& params) const {
    const std::string& find = params.string("find");
    if (find.empty()) return text;
    const bool matchCase = params.flag("case");
    const std::string& replacement = params.string("replace");
    if (mode == "plain") {
        // A literal pattern compares the way the regex mode does (case folding included), and
        // an escaped template inserts the replacement exactly as written.
        regex::Regex literal(find, {.caseInsensitive = !matchCase, .literal = true});
        return literal.replaceAll(text, regex::escapeTemplate(replacement));
    }
    if (mode == "regex") {
        auto pattern = regex::Regex::tryCompile(find, {.caseInsensitive = !matchCase});
        if (!pattern) throw ToolError::invalidInput("Invalid regular expression.");
        return pattern->replaceAll(text, replacement);
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
