// Trim, drop, dedupe, sort, reverse, collapse, straighten and number lines.
#include "tools/text/TextCleaner.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/tool/TextRunStop.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

ToolDeclaration cleanerDeclaration() {
    return {.id = TextCleaner::kId,
            .title = "Text cleaner",
            .symbol = "sparkles",
            .layouts = {{.kind = ResultLayout::Kind::plain}},
            .category = ToolCategory::text,
            .summary = "Trim, dedupe, sort and tidy lines.",
            .keywords = {"lines", "whitespace", "duplicate", "sort", "empty", "quotes"},
            .modes = {{"trim", "Trim lines"},
                      {"empty", "Remove empty lines"},
                      {"dedupe", "Remove duplicate lines"},
                      {"sort", "Sort lines"},
                      {"reverse", "Reverse lines"},
                      {"spaces", "Collapse spaces"},
                      {"quotes", "Straighten quotes"},
                      {"number", "Number lines"}},
            .sample = "  banana\napple\n\n  cherry   pie\napple\n“quoted”   text  \n\nbanana"};
}

// Each run of spaces and tabs becomes one space, also at the ends, since nothing is trimmed: "
// cherry   pie" gives " cherry pie". Other kinds of space pass through unchanged.
std::string collapseSpaces(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The inner loop stops on the last blank of the run, and the outer ++i then steps past it.
        if (line[i] == ' ' || line[i] == '\t') {
            while (i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '\t')) ++i;
            out.push_back(' ');
        } else {
            out.push_back(line[i]);
        }
    }
    return out;
}

// Goes over the bytes once, trying each mark at every position. In UTF-8 a mark's bytes cannot
// match from the middle of another character, so copying the rest byte by byte is sound.
std::string straightenQuotes(std::string_view text) {
    struct Swap {
        std::string_view from;
        char to;
    };
    constexpr Swap swaps[] = {{"\u201C", '"'},  {"\u201D", '"'}, {"\u2018", '\''},
                              {"\u2019", '\''}, {"\u2033", '"'}, {"\u2032", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool swapped = false;
        for (const auto& s : swaps) {
            // Near the end compare() sees only the bytes that are left, so a cut-off sequence
            // doesn't match and is copied as it is.
            if (text.compare(i, s.from.size(), s.from) == 0) {
                out.push_back(s.to);
                i += s.from.size();
                swapped = true;
                break;
            }
        }
        if (!swapped) out.push_back(text[i++]);
    }
    return out;
}

std::string numberLines(const std::vector<std::string_view>& lines) {
    std::size_t width = std::to_string(lines.size()).size();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out.push_back('\n');
        std::string n = std::to_string(i + 1);
        out.append(width - n.size(), ' ');
        out += n;
        out += "  ";
        out.append(lines[i]);
    }
    return out;
}

}  // namespace

TextCleaner::TextCleaner() : TextTool(cleanerDeclaration()) {}

std::string TextCleaner::run(const std::string& text, const std::string& mode,
                             const Params&) const {
    // Quotes need no lines: the whole text is rewritten, and its line breaks stay as they were.
    if (mode == "quotes") return straightenQuotes(text);
    if (!hasMode(mode)) throw ToolError::unknownMode(mode);

    // These are views, so trimming, dropping and reordering below change only the list and copy no
    // line until the join at the end.
    std::vector<std::string_view> lines = text::splitLines(text);
    if (mode == "trim") {
        for (auto& line : lines) line = whitespace::trim(line);
    } else if (mode == "empty") {
        // Trimming only decides here; lines that stay keep their outer spaces.
        std::erase_if(lines, [](std::string_view l) { return whitespace::trim(l).empty(); });
    } else if (mode == "dedupe") {
        // Canonically equivalent lines count as the same line.
        std::unordered_set<std::string> seen;
        textrun::Pace pace;
        // The first of equal lines stays, in its place. Case and outer spaces count, so "  banana"
        // and "banana" both remain, while a second empty line goes.
        std::erase_if(lines, [&](std::string_view l) {
            pace.check();
            return !seen.insert(unicode::nfc(l)).second;
        });
    } else if (mode == "sort") {
        unicode::StandardCollator().sort(lines);
    } else if (mode == "reverse") {
        std::reverse(lines.begin(), lines.end());
    } else if (mode == "spaces") {
        // Collapsed lines are new strings that views into the text can't stand for, so this mode
        // joins its own list.
        std::vector<std::string> collapsed;
        collapsed.reserve(lines.size());
        textrun::Pace pace;
        for (auto line : lines) {
            pace.check();
            collapsed.push_back(collapseSpaces(line));
        }
        return text::joinWith(collapsed, "\n");
    } else if (mode == "number") {
        // Numbers make the result longer than the text, so this mode skips the join below and its
        // size estimate.
        return numberLines(lines);
    }
    // The result is never longer than the text: one allocation holds it.
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out.push_back('\n');
        out.append(lines[i]);
    }
    return out;
}

}  // namespace quorvant
