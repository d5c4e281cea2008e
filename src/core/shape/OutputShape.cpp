// Dispatch from a tool id, a mode id and a text result to the structure the result views draw.
#include "core/shape/OutputShape.hpp"

#include <algorithm>

#include "core/shape/ShapeText.hpp"
#include "core/util/Whitespace.hpp"

namespace quorvant {

namespace {

using Lines = OutputShape::Lines;

// Length in bytes of the line break that ends or starts `s`: LF, CR, VT, FF, NEL, LS, PS.
std::size_t breakAtEnd(std::string_view s) {
    if (s.empty()) return 0;
    char c = s.back();
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (s.ends_with("\xC2\x85")) return 2;
    if (s.ends_with("\xE2\x80\xA8") || s.ends_with("\xE2\x80\xA9")) return 3;
    return 0;
}

std::size_t breakAtStart(std::string_view s) {
    if (s.empty()) return 0;
    char c = s.front();
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (s.starts_with("\xC2\x85")) return 2;
    if (s.starts_with("\xE2\x80\xA8") || s.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

std::string_view trimBreaks(std::string_view s) {
    while (std::size_t n = breakAtStart(s)) s.remove_prefix(n);
    while (std::size_t n = breakAtEnd(s)) s.remove_suffix(n);
    return s;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options) {
    return std::find(options.begin(), options.end(), value) != options.end();
}

// The list rule: tools whose results are one item per line.
bool listsItems(std::string_view tool, std::string_view mode) {
    if (isOneOf(tool, {"uuid", "extract", "password"})) return true;
    if (tool == "random") return mode == "pick";
    if (tool == "semver") return mode == "sort";
    if (tool == "cidr") return mode == "split";
    if (tool == "lines") return isOneOf(mode, {"shuffle", "split", "sortLength", "reverseText"});
    if (tool == "language") return mode == "sentences";
    if (tool == "sysinfo") return mode == "network";
    return false;
}

std::optional<OutputShape> bars(std::vector<OutputShape::Bar> found) {
    if (found.empty()) return std::nullopt;
    return OutputShape(OutputShape::Bars{std::move(found)});
}

// The tool-specific rules; `decided` is set when the rule's answer is final.
std::optional<OutputShape> toolRule(std::string_view tool, std::string_view mode,
                                    const Lines& lines, const Lines& nonBlank, bool& decided) {
    if (tool == "palette" || (tool == "screengrab" && mode == "color")) {
        auto rows = OutputShape::swatchRows(nonBlank);
        if (!rows.empty()) return OutputShape(OutputShape::Swatches{std::move(rows)});
        return std::nullopt;
    }
    if (tool == "diff" || (tool == "jsonx" && mode == "diff")) {
        decided = true;
        return OutputShape::diff(lines);
    }
    if (tool == "language" && mode == "detect") {
        return bars(OutputShape::percentBars(nonBlank, false));
    }
    if (tool == "frequency" && mode == "words") {
        return bars(OutputShape::percentBars(nonBlank, true));
    }
    if (tool == "limits") {
        return bars(OutputShape::limitBars(nonBlank));
    }
    if ((tool == "csvjson" && (mode == "toCSV" || mode == "toTSV")) ||
        (tool == "csv" && mode != "profile") || (tool == "mock" && mode == "csv")) {
        return OutputShape::table(nonBlank, std::nullopt);
    }
    if (tool == "unicode" && mode == "inspect") {
        return OutputShape::table(nonBlank,
                                  std::vector<std::string>{"Char", "Code point", "UTF-8", "Name"});
    }
    if (tool == "language" && mode == "pos") {
        return OutputShape::table(nonBlank, std::vector<std::string>{"Word", "Part of speech"});
    }
    if (listsItems(tool, mode)) {
        if (nonBlank.size() < 2) return std::nullopt;
        std::vector<std::string> items;
        items.reserve(nonBlank.size());
        for (std::string_view line : nonBlank) items.emplace_back(shapetext::trim(line));
        return OutputShape(OutputShape::List{std::move(items)});
    }
    return std::nullopt;
}

}  // namespace

const std::vector<std::string_view>& OutputShape::textTransforms() {
    static const std::vector<std::string_view> ids = {
        "clean",  "lines",     "replace", "escape", "markdown", "unicode", "hashtags",
        "redact", "translate", "write",   "lorem",  "regex",    "thread",  "bizwrite"};
    return ids;
}

OutputShape OutputShape::detect(std::string_view tool, std::string_view mode,
                                std::string_view output) {
    std::string_view text = trimBreaks(output);
    if (text.empty()) return plain();

    Lines lines = shapetext::splitLines(text);
    Lines nonBlank;
    nonBlank.reserve(lines.size());
    for (std::string_view line : lines) {
        if (!shapetext::trim(line).empty()) nonBlank.push_back(line);
    }

    bool decided = false;
    if (auto shape = toolRule(tool, mode, lines, nonBlank, decided)) return std::move(*shape);
    if (decided) return plain();

    const auto& transforms = textTransforms();
    if (std::find(transforms.begin(), transforms.end(), tool) != transforms.end() ||
        (tool == "frequency" && mode == "phrases")) {
        return plain();
    }
    if (auto shape = keyValue(lines)) return std::move(*shape);
    if (nonBlank.empty() || nonBlank.size() > 4) return plain();

    std::string_view first = nonBlank.front();
    std::size_t limit = nonBlank.size() == 1 ? 140 : 90;
    if (shapetext::longerThan(first, limit)) return plain();
    if (first.front() == ' ') return plain();
    if (looksLikeCode(text)) return plain();

    Hero hero{std::string(first), std::nullopt};
    if (nonBlank.size() > 1) {
        std::string caption;
        for (std::size_t i = 1; i < nonBlank.size(); ++i) {
            if (i > 1) caption.push_back('\n');
            caption.append(nonBlank[i]);
        }
        hero.caption = std::move(caption);
    }
    return OutputShape(std::move(hero));
}

}  // namespace quorvant
