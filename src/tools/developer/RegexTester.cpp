#include "tools/developer/RegexTester.hpp"

#include <algorithm>
#include <string_view>

#include "base/ResultLimit.hpp"
#include "core/tool/Prompt.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant {

namespace {

std::set<std::string> patternModes() {
    return {"matches", "groups", "split"};
}

// Past this a result is refused rather than built, as in every tool whose result grows with
// its input.
constexpr std::size_t maxResultBytes = kMaxResultBytes;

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
    : TextTool(
          {.id = RegexTester::kId,
           .title = "Regex tester",
           .symbol = "asterisk",
           .layouts = {{.kind = ResultLayout::Kind::regexMatches, .modes = {"matches", "groups"}},
                       {.kind = ResultLayout::Kind::plain}},
           .category = ToolCategory::developer,
           .summary = "Test a regular expression against text. Lists matches and groups.",
           .keywords = {"regular expression", "pattern", "match", "test", "regexp"},
           .modes = {{"matches", "Matches"},
                     {"groups", "Groups"},
                     {"split", "Split"},
                     {"escape", "Escape text"}},
           .parameters = {ToolParameter::text("pattern", "Pattern", "", "e.g. (\\w+)@(\\w+)\\.com",
                                              patternModes()),
                          ToolParameter::toggle("i", "Ignore case", false, patternModes()),
                          ToolParameter::toggle("m", "Multiline (^ $ per line)", false,
                                                patternModes()),
                          ToolParameter::toggle("s", "Dot matches newline", false, patternModes())},
           .sample = "Contact ana@example.com or ben@sample.com for access.",
           .modeSamples = {{"escape", "price: $5.00 (approx.)"}},
           .sampleValues = {
               {.modes = {"matches", "groups"}, .values = {{"pattern", R"((\w+)@(\w+)\.com)"}}},
               {.modes = {"split"}, .values = {{"pattern", R"(\s+or\s+)"}}}}}) {}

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
    // sentence, which reaches the user unchanged. Matches are written out as they are found
    // and never kept, and the result stops at the size every tool keeps to.
    std::string out;
    // Refuses before writing `more` bytes that would take the result past the limit.
    auto room = [&](std::size_t more) {
        if (more > maxResultBytes - std::min(out.size(), maxResultBytes))
            throw ToolError::invalidInput(
                "The result would be larger than 512 MB. Use a pattern that matches less.");
    };
    auto piece = [&](const regex::Group& g) {
        return std::string_view(text).substr(g.begin, g.end - g.begin);
    };

    if (mode == "split") {
        std::size_t cursor = 0;
        compiled->forEachMatch(
            text,
            [&](const regex::Match& m) {
                room(m.groups[0].begin - cursor + 1);
                out.append(text, cursor, m.groups[0].begin - cursor);
                out += '\n';
                cursor = m.groups[0].end;
                return true;
            },
            regex::GroupText::offsetsOnly);
        room(text.size() - cursor);
        out.append(text, cursor);
        return out;
    }
    std::size_t count = 0;
    if (mode == "matches") {
        // Room for the count line, which is known only at the end and written over the front.
        constexpr std::size_t headRoom = 32;
        out.assign(headRoom, ' ');
        compiled->forEachMatch(
            text,
            [&](const regex::Match& m) {
                const std::string_view whole = piece(m.groups[0]);
                room(whole.size() + 1);
                if (count++) out += '\n';
                out += whole;
                return true;
            },
            regex::GroupText::offsetsOnly);
        if (count == 0) return "No matches.";
        out.replace(0, headRoom,
                    std::to_string(count) + (count == 1 ? " match" : " matches") + "\n\n");
        return out;
    }
    const std::size_t groups = compiled->groupCount();
    const std::string_view notMatched = "—";
    compiled->forEachMatch(
        text,
        [&](const regex::Match& m) {
            // Every group may repeat the whole match: the size is known before any is written.
            const std::string head = std::string(count ? "\n\n" : "") + "Match " +
                                     std::to_string(count + 1) + " @ " +
                                     std::to_string(m.groups[0].begin16) + ": ";
            std::size_t size = head.size() + piece(m.groups[0]).size();
            for (std::size_t g = 1; g <= groups; ++g)
                size += 8 + std::to_string(g).size() +
                        (m.matched(g) ? piece(m.groups[g]).size() : notMatched.size());
            room(size);
            ++count;
            out += head;
            out += piece(m.groups[0]);
            for (std::size_t g = 1; g <= groups; ++g) {
                out += "\n  $" + std::to_string(g) + "  ";
                out += m.matched(g) ? piece(m.groups[g]) : notMatched;
            }
            return true;
        },
        regex::GroupText::offsetsOnly);
    if (count == 0) return "No matches.";
    return out;
}

}  // namespace quorvant
