#include "tools/developer/RegexTester.hpp"
#include "core/tool/Prompt.hpp"

#include <string_view>

#include "platform/regex/Regex.hpp"

namespace quorvant {

namespace {

const std::set<std::string> patternModes = {"matches", "groups", "split"};

// Every metacharacter of the dialect gets a backslash, the way other programs write an
// escaped pattern (never a \Q…\E block, which people cannot read at a glance).
std::string escapeMetacharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (std::string_view("\\*?+[(){}^$|./").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

RegexTester::RegexTester()
    : TextTool({.id = "regex",
                .title = "Regex tester",
                .category = ToolCategory::developer,
                .summary = "Test a regular expression against text. Lists matches and groups.",
                .keywords = {"regular expression", "pattern", "match", "test", "regexp"},
                .modes = {{"matches", "Matches"},
                          {"groups", "Groups"},
                          {"split", "Split"},
                          {"escape", "Escape text"}},
                .parameters = {
                    ToolParameter::text("pattern", "Pattern", "", "e.g. (\\w+)@(\\w+)\\.com",
                                        patternModes),
                    ToolParameter::toggle("i", "Ignore case", false, patternModes),
                    ToolParameter::toggle("m", "Multiline (^ $ per line)", false, patternModes),
                    ToolParameter::toggle("s", "Dot matches newline", false, patternModes)}}) {}

std::string RegexTester::run(const std::string& text, const std::string& mode,
                             const Params& params) const {
    if (mode == "escape") return escapeMetacharacters(text);
    const std::string& pattern = params.string("pattern");
    if (pattern.empty()) return prompt("Enter a pattern.");

    regex::Options options;
    options.caseInsensitive = params.flag("i");
    options.multiline = params.flag("m");
    options.dotMatchesAll = params.flag("s");
    // The tester runs live while the user types: a runaway pattern should give up within a
    // second or two rather than the layer's default of several seconds.
    options.timeLimit = 1500;
    std::optional<regex::Regex> compiled;
    try {
        compiled.emplace(pattern, options);
    } catch (const ToolError& e) {
        throw ToolError::invalidInput("Invalid pattern: " + std::string(e.what()));
    }
    if (mode != "matches" && mode != "groups" && mode != "split")
        throw ToolError::unknownMode(mode);

    // A pattern that backtracks without end stops at the layer's time limit with its own
    // sentence, which reaches the user unchanged.
    std::vector<regex::Match> matches = compiled->allMatches(text);

    if (mode == "split") {
        std::string out;
        std::size_t cursor = 0;
        for (const regex::Match& m : matches) {
            out.append(text, cursor, m.groups[0].begin - cursor);
            out += '\n';
            cursor = m.groups[0].end;
        }
        out.append(text, cursor);
        return out;
    }
    if (matches.empty()) return "No matches.";
    std::string out;
    if (mode == "matches") {
        out =
            std::to_string(matches.size()) + (matches.size() == 1 ? " match" : " matches") + "\n\n";
        for (std::size_t k = 0; k < matches.size(); ++k) {
            if (k) out += '\n';
            out += matches[k].text();
        }
        return out;
    }
    const std::size_t groups = compiled->groupCount();
    for (std::size_t k = 0; k < matches.size(); ++k) {
        const regex::Match& m = matches[k];
        if (k) out += "\n\n";
        out += "Match " + std::to_string(k + 1) + " @ " + std::to_string(m.groups[0].begin16) +
               ": " + m.text();
        for (std::size_t g = 1; g <= groups; ++g) {
            out += "\n  $" + std::to_string(g) + "  ";
            out += m.matched(g) ? m.groups[g].text : std::string("—");
        }
    }
    return out;
}

}  // namespace quorvant
