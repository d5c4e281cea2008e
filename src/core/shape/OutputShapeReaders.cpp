// Readers of the exact text forms the tools write (bars, swatches, diff, tables, key-value rows,
// type scales, gradients, shadows, password strength, contrast). Bad form gives an empty result.
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/shape/OutputShape.hpp"
#include "core/shape/ShapeText.hpp"
#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant {

namespace {

using regex::Regex;
using shapetext::readNumber;
using shapetext::trim;

// Patterns are fixed; each is compiled once and shared.
#define QV_PATTERN(name, text)             \
    const Regex& name() {                  \
        static const Regex compiled(text); \
        return compiled;                   \
    }

// "[0-9.]+" also matches text such as "1..2", so the readers below check what readNumber returns
// instead of relying on the match.
QV_PATTERN(percentPattern, "([0-9.]+)%")
QV_PATTERN(trailingCountPattern, "\\s+(\\d+)$")
QV_PATTERN(limitPattern, "(\\d+)\\s*/\\s*(\\d+)")
QV_PATTERN(hexRegex, OutputShape::hexPattern)
QV_PATTERN(customPropertyPattern, "--[\\w-]+")
QV_PATTERN(pxPattern, "[0-9.]+px")
QV_PATTERN(degPattern, "(-?[0-9.]+)deg")
QV_PATTERN(stopPattern, "(#[0-9A-Fa-f]{6})\\s*([0-9.]+)?%?")
QV_PATTERN(
    shadowPattern,
    "(-?[0-9.]+)(?:px)?\\s+(-?[0-9.]+)(?:px)?\\s+(-?[0-9.]+)(?:px)?(?:\\s+(-?[0-9.]+)(?:px)?)?\\s+"
    "rgba\\(\\s*\\d+,\\s*\\d+,\\s*\\d+,\\s*([0-9.]+)\\)")
QV_PATTERN(bitsPattern, "([0-9.]+) bits")
QV_PATTERN(ratioPattern, "[0-9.]+ : 1")
QV_PATTERN(levelPattern, "(AAA|AA)\\s+(Pass|Fail)")

#undef QV_PATTERN

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Removes the bytes from `begin` up to `end` and joins what is left without a space. The offsets
// must come from a match on this same string.
std::string cut(std::string_view s, std::size_t begin, std::size_t end) {
    std::string out(s.substr(0, begin));
    out.append(s.substr(end));
    return out;
}

// Whole numbers as decimal digits; beyond the 64-bit range, the shortest round-trip text.
std::string wholeText(double x) {
    // The range is checked before rounding, since the digits of a matched count may exceed 64
    // bits.
    if (number::fitsInt64(x)) return std::to_string(number::roundToInt64(x));
    return number::shortest(x);
}

// Runs a reader; a search that fails (time limit, memory) gives the empty result.
template <class T>
T guarded(T empty, const std::function<T()>& body) {
    // The result type is named at each call because it can't be deduced from a lambda. On failure,
    // rows gathered so far are dropped with the body's locals. The bad_alloc handler must stand
    // before the catch-all, which would otherwise turn lack of memory into an empty result.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return empty;
    }
}

}  // namespace

// Makes one bar from the first percentage in a line and skips lines without one. With
// `labelFirst`, a count at the end of the remaining text moves into the value: "Red 12 45%" leaves
// "Red 12", then gives label "Red", value "12 · 45%" and fraction 0.45. Without it, the label
// stays "Red 12" and the value "45%".
std::vector<OutputShape::Bar> OutputShape::percentBars(const Lines& lines, bool labelFirst) {
    return guarded<std::vector<Bar>>({}, [&] {
        std::vector<Bar> bars;
        Regex::Searcher percent(percentPattern());
        for (std::string_view raw : lines) {
            std::string_view line = trim(raw);
            auto m = percent.firstMatch(line);
            if (!m) continue;
            auto number = readNumber(m->group(1));
            if (!number) continue;
            const auto& whole = m->groups[0];
            // The match offsets refer to the trimmed line, so the cut is made on `line`, not
            // `raw`. Trimming afterwards also lets the trailing-count pattern meet its end anchor.
            std::string label(trim(cut(line, whole.begin, whole.end)));
            std::string value = whole.text;
            if (labelFirst) {
                if (auto count = trailingCountPattern().firstMatch(label)) {
                    value = count->group(1) + " · " + value;
                    label = cut(label, count->groups[0].begin, count->groups[0].end);
                }
            }
            // The bar stops at full width while the value keeps its text: "150%" gives fraction
            // 1.0 and still reads "150%".
            bars.push_back(Bar{label, std::min(*number / 100.0, 1.0), value});
        }
        return bars;
    });
}

// Reads a count against its limit: "Title 72/60 characters" gives label "Title", value "72 / 60 ·
// characters" and fraction 1.2. Unlike in percentBars the fraction is not capped, so going over
// the limit stays visible.
std::vector<OutputShape::Bar> OutputShape::limitBars(const Lines& lines) {
    return guarded<std::vector<Bar>>({}, [&] {
        std::vector<Bar> bars;
        Regex::Searcher limit(limitPattern());
        for (std::string_view line : lines) {
            auto m = limit.firstMatch(line);
            if (!m) continue;
            std::vector<double> numbers;
            std::string_view matched = m->text();
            std::size_t from = 0;
            // Splits the matched text at the slash. After the last piece no slash is found and the
            // loop breaks; the bound keeps `from` valid for substr.
            while (from <= matched.size()) {
                std::size_t at = matched.find('/', from);
                std::string_view piece = matched.substr(
                    from, at == std::string_view::npos ? std::string_view::npos : at - from);
                if (!piece.empty()) {
                    if (auto n = readNumber(trim(piece))) numbers.push_back(*n);
                }
                if (at == std::string_view::npos) break;
                from = at + 1;
            }
            // A limit of zero is skipped, which keeps the division below defined.
            if (numbers.size() != 2 || !(numbers[1] > 0)) continue;
            const auto& whole = m->groups[0];
            std::string_view label = trim(line.substr(0, whole.begin));
            std::string_view rest = trim(line.substr(whole.end));
            std::string value = wholeText(numbers[0]) + " / " + wholeText(numbers[1]);
            if (!rest.empty()) value += " · " + std::string(rest);
            bars.push_back(Bar{std::string(label), numbers[0] / numbers[1], value});
        }
        return bars;
    });
}

// Colours come in text order and repeats are kept. Upper case makes "#ff00aa" and "#FF00AA" the
// same text.
std::vector<std::string> OutputShape::hexes(std::string_view text) {
    return guarded<std::vector<std::string>>({}, [&] {
        std::vector<std::string> out;
        for (const auto& m : hexRegex().allMatches(text)) out.push_back(upper(m.text()));
        return out;
    });
}

// Collects the colours of a line and uses the text around them as its label: "#112233 Accent
// #445566" gives two colours and the label "Accent". A line without a colour gives no row, and one
// with nothing else gives an empty label.
std::vector<OutputShape::SwatchRow> OutputShape::swatchRows(const Lines& lines) {
    return guarded<std::vector<SwatchRow>>({}, [&] {
        std::vector<SwatchRow> rows;
        for (std::string_view line : lines) {
            auto found = hexRegex().allMatches(line);
            if (found.empty()) continue;
            SwatchRow row;
            std::string rest;
            std::size_t from = 0;
            for (const auto& m : found) {
                row.hexes.push_back(upper(m.text()));
                // `from` is the end of the previous match. The subtraction relies on matches
                // coming in order without overlap, as it would wrap otherwise.
                rest.append(line.substr(from, m.groups[0].begin - from));
                from = m.groups[0].end;
            }
            rest.append(line.substr(from));
            row.label = std::string(trim(rest));
            rows.push_back(std::move(row));
        }
        return rows;
    });
}

// The prefixes are tested before the summary, so a first line that starts with "+ " counts as a
// change. The space is part of the prefix: "+foo" further down is an unchanged line, kept whole. A
// summary with no lines after it gives plain.
OutputShape OutputShape::diff(const Lines& lines) {
    Diff result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.starts_with("+ ")) {
            result.lines.push_back({DiffLine::Kind::added, std::string(line.substr(2))});
        } else if (line.starts_with("- ")) {
            result.lines.push_back({DiffLine::Kind::removed, std::string(line.substr(2))});
        } else if (i == 0 && !line.empty()) {
            result.summary = std::string(line);
        } else if (line.empty()) {
            // Wholly empty lines are dropped, while a line of two spaces goes on to become an
            // unchanged empty line.
            continue;
        } else {
            std::string_view text = line.starts_with("  ") ? line.substr(2) : line;
            result.lines.push_back({DiffLine::Kind::same, std::string(text)});
        }
    }
    if (result.lines.empty()) return plain();
    return OutputShape(std::move(result));
}

// Splits at commas outside quotes and keeps spaces as they are. The result has at least one field,
// since an empty line gives one empty field and a trailing comma adds another. An unclosed quote
// takes in the rest of the line, commas included.
std::vector<std::string> OutputShape::csvFields(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    bool justClosed = false;
    for (char c : line) {
        if (c == '"') {
            // A quote right after a closing one stands for a quote character and reopens the
            // field. In "a""b", with its outer quotes, the second quote closes, the third adds the
            // character, and the field ends up as a"b.
            if (!quoted && justClosed) {
                field.push_back('"');
                quoted = true;
                justClosed = false;
            } else {
                justClosed = quoted;
                quoted = !quoted;
            }
            continue;
        }
        // Other characters end the chance of a doubled quote, so the next quote opens a quoted
        // part again.
        justClosed = false;
        if (c == ',' && !quoted) {
            fields.push_back(std::move(field));
            // A moved-from string has an unspecified value, so it is cleared before the next field
            // is built.
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    fields.push_back(std::move(field));
    return fields;
}

// Splits the lines into fields and makes the rows equally wide, or gives nothing if they don't
// look like a table. Callers pass non-blank lines: a blank one would hold a single field and rule
// out tables of three or more columns.
std::optional<OutputShape> OutputShape::table(
    const Lines& lines, const std::optional<std::vector<std::string>>& header) {
    if (lines.empty()) return std::nullopt;
    // Tabs separate fields only if every line has one; a single line without a tab sends the whole
    // text to the comma reader. Quotes have no special meaning between tabs.
    bool tabs = std::all_of(lines.begin(), lines.end(), [](std::string_view l) {
        return l.find('\t') != std::string_view::npos;
    });
    std::vector<std::vector<std::string>> rows;
    rows.reserve(lines.size());
    std::size_t width = 0;
    for (std::string_view line : lines) {
        std::vector<std::string> fields;
        if (tabs) {
            std::size_t from = 0;
            while (true) {
                std::size_t at = line.find('\t', from);
                fields.emplace_back(line.substr(
                    from, at == std::string_view::npos ? std::string_view::npos : at - from));
                if (at == std::string_view::npos) break;
                from = at + 1;
            }
        } else {
            fields = csvFields(line);
        }
        width = std::max(width, fields.size());
        rows.push_back(std::move(fields));
    }
    if (width < 2) return std::nullopt;
    for (auto& row : rows) {
        // A row may lack one field, which is filled with an empty one. At width 3, a row of two
        // fields is padded, and a row of one means the text is not a table.
        if (row.size() + 1 < width) return std::nullopt;
        row.resize(width);
    }
    Table t;
    // With a declared header, every line is data, and the header is cut or padded to the width
    // found. Otherwise the first row, already padded, moves into the header, and the data starts
    // at the second.
    if (header) {
        t.header.assign(header->begin(), header->begin() + std::min(width, header->size()));
        t.header.resize(width);
        t.rows = std::move(rows);
    } else {
        t.header = std::move(rows.front());
        t.rows.assign(std::make_move_iterator(rows.begin() + 1),
                      std::make_move_iterator(rows.end()));
    }
    return OutputShape(std::move(t));
}

namespace {

// False only when the line cannot hold a separator: plain ASCII without control white space and
// without two spaces in a row. Most lines of a long result are like that.
bool mayHoldSeparator(std::string_view line) {
    for (char c : line) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the comparison
        // without this cast.
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (u >= 0x09 && u <= 0x0D)) return true;
    }
    return line.find("  ") != std::string_view::npos;
}

// A label and value as views into the line; text is copied only for a result that is kept.
std::optional<std::pair<std::string_view, std::string_view>> splitViews(std::string_view line) {
    if (!mayHoldSeparator(line)) return std::nullopt;
    auto found = shapetext::findSeparator(line);
    if (!found) return std::nullopt;
    std::string_view label = trim(line.substr(0, found->first));
    std::string_view value = trim(line.substr(found->second));
    if (label.empty() || value.empty()) return std::nullopt;
    if (shapetext::longerThan(label, 32)) return std::nullopt;
    // A short label that starts with "#" is a colour code such as "#1A2B3C", seven characters
    // long, and not the name of a row.
    if (label.front() == '#' && !shapetext::longerThan(label, 7)) return std::nullopt;
    // Long labels without a letter are data: "12345" is refused, while "2024" passes with four
    // characters.
    if (shapetext::longerThan(label, 4) && !shapetext::hasLetter(label)) return std::nullopt;
    // The checks above measure the label with its colon; one colon is then dropped, so "Size:"
    // becomes "Size".
    if (label.back() == ':') label.remove_suffix(1);
    return std::pair{label, value};
}

std::optional<OutputShape::KV> splitWith(std::string_view line) {
    auto views = splitViews(line);
    if (!views) return std::nullopt;
    return OutputShape::KV{std::string(views->first), std::string(views->second)};
}

}  // namespace

// Expects a trimmed line, as keyValue passes to splitViews, because indentation holds the double
// space that counts as a possible separator. A failing search gives no pair, while lack of memory
// reaches the caller.
std::optional<OutputShape::KV> OutputShape::splitKV(std::string_view trimmedLine) {
    try {
        return splitWith(trimmedLine);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

// Works in two passes over the same lines: the first sorts them into rows and titles and decides,
// the second builds the sections. Both use splitViews on the trimmed line, so they agree on what
// is a row.
std::optional<OutputShape> OutputShape::keyValue(const Lines& lines) {
    try {
        // First only count, so that the many long results that are not reports allocate nothing.
        std::size_t rowCount = 0;
        std::size_t titleCount = 0;
        for (std::string_view raw : lines) {
            std::string_view line = trim(raw);
            if (line.empty()) continue;
            if (splitViews(line)) {
                // A line that is no row can still be a title, but not with a double space in it or
                // when it is too long. One such line means the text is no report.
                ++rowCount;
            } else if (line.find("  ") != std::string_view::npos ||
                       shapetext::longerThan(line, 60)) {
                return std::nullopt;
            } else {
                ++titleCount;
            }
        }
        // There must be at least two rows, and two for each title on average: four rows with two
        // titles pass, three rows with two titles don't.
        if (rowCount < 2 || rowCount < 2 * titleCount) return std::nullopt;

        // The untitled first section takes the rows that come before a title. It is removed at the
        // end if it stayed empty; the row check above ensures that another section then remains.
        std::vector<KVSection> sections(1);
        for (std::string_view raw : lines) {
            std::string_view line = trim(raw);
            if (line.empty()) continue;
            if (auto row = splitViews(line)) {
                sections.back().rows.push_back(
                    KV{std::string(row->first), std::string(row->second)});
            } else {
                sections.push_back(KVSection{std::string(line), {}});
            }
        }
        if (sections.front().rows.empty()) sections.erase(sections.begin());
        return OutputShape(KeyValue{std::move(sections)});
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

// One of these marks is enough, even a semicolon in a sentence; detect then shows the text as
// plain instead of as a hero value.
bool OutputShape::looksLikeCode(std::string_view text) {
    return text.find('{') != std::string_view::npos || text.find(';') != std::string_view::npos ||
           text.find("</") != std::string_view::npos || text.find("=>") != std::string_view::npos;
}

std::vector<OutputShape::TypeStep> OutputShape::typeScale(std::string_view text) {
    return guarded<std::vector<TypeStep>>({}, [&] {
        std::vector<TypeStep> out;
        for (std::string_view line : shapetext::splitLines(text)) {
            auto name = customPropertyPattern().firstMatch(line);
            auto px = pxPattern().firstMatch(line);
            if (!name || !px) continue;
            std::string_view pxText = px->text();
            // Drops the two characters of "px", which the pattern guarantees at the end.
            auto n = readNumber(pxText.substr(0, pxText.size() - 2));
            if (!n) continue;
            out.push_back(TypeStep{name->text().substr(2), *n});
        }
        return out;
    });
}

// Looks at the first px match alone; if its number can't be read, the result is empty and later
// sizes are not tried.
std::optional<double> OutputShape::firstPx(std::string_view text) {
    return guarded<std::optional<double>>(std::nullopt, [&]() -> std::optional<double> {
        auto px = pxPattern().firstMatch(text);
        if (!px) return std::nullopt;
        std::string_view pxText = px->text();
        return readNumber(pxText.substr(0, pxText.size() - 2));
    });
}

// Needs an angle in "deg" and at least two colours. Stops without a position are spread evenly by
// index: in "90deg, #ff0000, #00ff00 25%, #0000ff" they would lie at 0, 0.5 and 1, and the written
// 25% changes the middle one to 0.25.
std::optional<OutputShape::Gradient> OutputShape::gradient(std::string_view text) {
    return guarded<std::optional<Gradient>>(std::nullopt, [&]() -> std::optional<Gradient> {
        auto deg = degPattern().firstMatch(text);
        if (!deg) return std::nullopt;
        auto angle = readNumber(deg->group(1));
        if (!angle) return std::nullopt;
        auto found = stopPattern().allMatches(text);
        Gradient g{*angle, {}};
        std::size_t n = found.size();
        for (std::size_t i = 0; i < n; ++i) {
            const auto& m = found[i];
            // With a single stop, n - 1 would be zero, so the division is avoided before the count
            // is checked below.
            double at = n < 2 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1);
            if (m.matched(2)) {
                // A position that can't be read leaves the even one in place.
                if (auto position = readNumber(m.group(2))) at = *position / 100.0;
            }
            g.stops.push_back(GradientStop{upper(m.group(1)), at});
        }
        if (g.stops.size() < 2) return std::nullopt;
        return g;
    });
}

// Reads lengths followed by an rgba colour, of which only the alpha is kept: "0px 4px 12px -2px
// rgba(0, 0, 0, 0.25)" gives x 0, y 4, blur 12, spread -2 and alpha 0.25.
std::vector<OutputShape::Shadow> OutputShape::shadows(std::string_view text) {
    return guarded<std::vector<Shadow>>({}, [&] {
        std::vector<Shadow> out;
        for (const auto& m : shadowPattern().allMatches(text)) {
            auto x = readNumber(m.group(1));
            auto y = readNumber(m.group(2));
            auto blur = readNumber(m.group(3));
            auto alpha = readNumber(m.group(5));
            if (!x || !y || !blur || !alpha) continue;
            double spread = 0;
            // The fourth length is optional, so a missing or unreadable spread counts as 0,
            // whereas the other numbers are required and their failure drops the shadow.
            if (m.matched(4)) spread = readNumber(m.group(4)).value_or(0.0);
            out.push_back(Shadow{*x, *y, *blur, spread, *alpha});
        }
        return out;
    });
}

std::optional<OutputShape::Strength> OutputShape::strength(std::string_view text) {
    return guarded<std::optional<Strength>>(std::nullopt, [&]() -> std::optional<Strength> {
        // The verdict is the first line, or the whole text if there is no line feed, as substr
        // accepts npos as a length. The bits may stand anywhere in the text.
        std::string_view verdict = trim(text.substr(0, text.find('\n')));
        if (verdict.empty()) return std::nullopt;
        auto m = bitsPattern().firstMatch(text);
        if (!m) return std::nullopt;
        auto bits = readNumber(m->group(1));
        if (!bits) return std::nullopt;
        return Strength{std::string(verdict), *bits};
    });
}

// The ratio, such as "4.54 : 1", is required, but lines with levels are not: without them the
// result has no rows. "Normal text AA Pass AAA Fail" gives the label "Normal text" with AA passed
// and AAA not passed.
std::optional<OutputShape::Contrast> OutputShape::contrast(std::string_view text) {
    return guarded<std::optional<Contrast>>(std::nullopt, [&]() -> std::optional<Contrast> {
        auto ratio = ratioPattern().firstMatch(text);
        if (!ratio) return std::nullopt;
        Contrast c{ratio->text(), {}};
        for (std::string_view line : shapetext::splitLines(text)) {
            auto found = levelPattern().allMatches(line);
            if (found.empty()) continue;
            // The label is what precedes the first level; front() is valid because lines without a
            // match were skipped.
            ContrastRow row{std::string(trim(line.substr(0, found.front().groups[0].begin))), {}};
            for (const auto& m : found) row.levels.emplace_back(m.group(1), m.group(2) == "Pass");
            c.rows.push_back(std::move(row));
        }
        return c;
    });
}

}  // namespace quorvant
