// From a tool's declared layouts, a mode id and a text result to the structure the result views
// draw.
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
    // The whole UTF-8 sequence is compared, since its last byte can also end a letter: "Å" is C3
    // 85.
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

// Strips breaks one by one, so CR LF takes two passes. Spaces stay, because detect later reads the
// first line's indentation.
std::string_view trimBreaks(std::string_view s) {
    while (std::size_t n = breakAtStart(s)) s.remove_prefix(n);
    while (std::size_t n = breakAtEnd(s)) s.remove_suffix(n);
    return s;
}

// Turns "no bars found" into no shape, so that detect goes on to the next layout.
std::optional<OutputShape> bars(std::vector<OutputShape::Bar> found) {
    if (found.empty()) return std::nullopt;
    return OutputShape(OutputShape::Bars{std::move(found)});
}

// An empty declared header means none was declared; the reader then takes the first line as the
// header.
std::optional<OutputShape> table(const Lines& nonBlank, const std::vector<std::string>& header) {
    if (header.empty()) return OutputShape::table(nonBlank, std::nullopt);
    return OutputShape::table(nonBlank, header);
}

// The structure one declared layout finds; `decided` is set when its answer is final.
std::optional<OutputShape> laidOut(const ResultLayout& layout, const Lines& lines,
                                   const Lines& nonBlank, bool& decided) {
    using Kind = ResultLayout::Kind;
    switch (layout.kind) {
        case Kind::swatches: {
            auto rows = OutputShape::swatchRows(nonBlank);
            if (!rows.empty()) return OutputShape(OutputShape::Swatches{std::move(rows)});
            return std::nullopt;
        }
        // The diff reader gets the unfiltered lines: an unchanged empty line is written as two
        // spaces and would be lost among the non-blank ones. Its result ends the search even when
        // it is plain.
        case Kind::diff:
            decided = true;
            return OutputShape::diff(lines);
        case Kind::shareBars:
            return bars(OutputShape::percentBars(nonBlank, false));
        case Kind::countBars:
            return bars(OutputShape::percentBars(nonBlank, true));
        case Kind::limitBars:
            return bars(OutputShape::limitBars(nonBlank));
        case Kind::table:
            return table(nonBlank, layout.header);
        case Kind::list: {
            // A single line is no list; it is left to later layouts or to the hero rule.
            if (nonBlank.size() < 2) return std::nullopt;
            std::vector<std::string> items;
            items.reserve(nonBlank.size());
            for (std::string_view line : nonBlank) items.emplace_back(shapetext::trim(line));
            return OutputShape(OutputShape::List{std::move(items)});
        }
        default:  // plain, and the layouts the result views draw themselves
            return std::nullopt;
    }
}

}  // namespace

// Tries the declared layouts first, in their order, and guesses from the text only when none of
// them fits: key-value rows, then a short hero value, then plain. The views in `lines` and
// `nonBlank` point into `output`, and the shapes copy what they keep.
OutputShape OutputShape::detect(const std::vector<ResultLayout>& layouts, std::string_view mode,
                                std::string_view output) {
    std::string_view text = trimBreaks(output);
    // Text of spaces alone passes this test but leaves `nonBlank` empty, which is why that is
    // checked again before front() is called.
    if (text.empty()) return plain();

    Lines lines = shapetext::splitLines(text);
    Lines nonBlank;
    nonBlank.reserve(lines.size());
    for (std::string_view line : lines) {
        if (!shapetext::trim(line).empty()) nonBlank.push_back(line);
    }

    // Plain layouts are skipped here and looked at afterwards, so a plain entry listed before a
    // table does not stop the table from being tried. What a covering plain entry does stop is the
    // guessing below.
    for (const ResultLayout& layout : layouts) {
        if (layout.kind == ResultLayout::Kind::plain || !layout.covers(mode)) continue;
        bool decided = false;
        if (auto shape = laidOut(layout, lines, nonBlank, decided)) return std::move(*shape);
        if (decided) return plain();
    }
    for (const ResultLayout& layout : layouts) {
        if (layout.kind == ResultLayout::Kind::plain && layout.covers(mode)) return plain();
    }
    if (auto shape = keyValue(lines)) return std::move(*shape);
    if (nonBlank.empty() || nonBlank.size() > 4) return plain();

    std::string_view first = nonBlank.front();
    // A lone line may be longer than one that has a caption under it.
    std::size_t limit = nonBlank.size() == 1 ? 140 : 90;
    if (shapetext::longerThan(first, limit)) return plain();
    // An indented first line is taken as part of laid-out text, not as a value. front() is valid
    // because blank lines were filtered out.
    if (first.front() == ' ') return plain();
    if (looksLikeCode(text)) return plain();

    Hero hero{std::string(first), std::nullopt};
    if (nonBlank.size() > 1) {
        std::string caption;
        // The remaining lines, at most three, become the caption, joined by line feeds with none
        // at the end.
        for (std::size_t i = 1; i < nonBlank.size(); ++i) {
            if (i > 1) caption.push_back('\n');
            caption.append(nonBlank[i]);
        }
        hero.caption = std::move(caption);
    }
    return OutputShape(std::move(hero));
}

}  // namespace quorvant
