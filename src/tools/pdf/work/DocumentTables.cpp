/*
 * Reads the borders of tables from OpenDocument or Word XML, with column widths and cell spans
 * from OpenDocument, and lays them over the HTML that pandoc made of the same document. Both
 * readers walk the XML with the same tag scanner and list a table when its start tag is met, so an
 * outer table comes before one nested in it. The HTML is scanned in that same order, and tables,
 * rows and cells are then paired purely by position. The vector of tables is the only link between
 * reading and applying. Throughout, an empty optional side means that nothing was said about the
 * line, while a side that is set but draws nothing means that there is to be no line.
 */
#include "tools/pdf/DocumentTables.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <stdexcept>

#include "base/Strings.hpp"

namespace quorvant::tables {

namespace {

// ---- Reading XML ------------------------------------------------------------------------------

// A tag of a well-formed XML document: its name, its attributes' text, and how it closes.
struct Tag {
    // Both views point into the scanned XML, so a Tag is only good while that text lives; copy
    // what has to outlast it.
    std::string_view name;
    std::string_view attributes;
    bool closing = false;  // </name>
    bool empty = false;    // <name/>
};

// Calls `seen` with each tag of `xml` in order; comments, declarations and text are passed over.
template <typename Seen>
void eachTag(std::string_view xml, Seen seen) {
    // The loop header only looks for the next '<' from i on, so each path through the body must
    // first move i past what it has handled, or the loop would never end.
    for (std::size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i)) {
        if (xml.substr(i, 4) == "<!--") {
            const std::size_t end = xml.find("-->", i);
            if (end == std::string_view::npos) return;
            i = end + 3;
            continue;
        }
        // A quoted attribute value may hold '>'.
        std::size_t end = i + 1;
        // Holds the quote character that opened the current value, or 0 outside one. In <a
        // b="x>y"> the first '>' is met while quote is '"' and is skipped; the second ends the
        // tag.
        char quote = 0;
        for (; end < xml.size(); ++end) {
            if (quote) {
                if (xml[end] == quote) quote = 0;
            } else if (xml[end] == '"' || xml[end] == '\'') {
                quote = xml[end];
            } else if (xml[end] == '>') {
                break;
            }
        }
        // The text ran out before the tag closed: the scan stops without reporting the partial
        // tag.
        if (end >= xml.size()) return;
        std::string_view inside = xml.substr(i + 1, end - i - 1);
        i = end + 1;
        if (inside.empty() || inside[0] == '?' || inside[0] == '!') continue;
        Tag tag;
        if (inside[0] == '/') {
            tag.closing = true;
            inside.remove_prefix(1);
        }
        // The slash is cut off before the name is split from the attributes, so <w:tr/> gives the
        // name "w:tr" rather than "w:tr/".
        if (!inside.empty() && inside.back() == '/') {
            tag.empty = true;
            inside.remove_suffix(1);
        }
        const std::size_t space = inside.find_first_of(" \t\r\n");
        tag.name = inside.substr(0, space);
        // The attributes keep their leading white space: attribute() accepts a name only when
        // white space stands before it, so the first attribute would be missed without it.
        if (space != std::string_view::npos) tag.attributes = inside.substr(space);
        seen(tag);
    }
}

// The value of the attribute `name` among `attributes`; none when it isn't there.
std::optional<std::string> attribute(std::string_view attributes, std::string_view name) {
    for (std::size_t at = attributes.find(name); at != std::string_view::npos;
         at = attributes.find(name, at + 1)) {
        // A match in the middle of a longer name, or at the very start, has no white space before
        // it and is passed over; the search goes on one character further.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(attributes[at - 1]))) continue;
        std::size_t p = at + name.size();
        while (p < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[p])))
            ++p;
        // The name must end here too: looking for "fo:border" in fo:border-top="..." stops at '-'
        // instead of '=', and the search moves on to a later match.
        if (p >= attributes.size() || attributes[p] != '=') continue;
        ++p;
        while (p < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[p])))
            ++p;
        if (p >= attributes.size() || (attributes[p] != '"' && attributes[p] != '\'')) continue;
        const std::size_t close = attributes.find(attributes[p], p + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return std::string(attributes.substr(p + 1, close - p - 1));
    }
    return std::nullopt;
}

// A length ("0.5pt", "4cm", "1.2in") in points; none without a known unit.
std::optional<double> points(std::string_view length) {
    std::size_t used = 0;
    double value = 0;
    try {
        // stod leaves in `used` where the number ended, and the rest is taken as the unit:
        // "1.27cm" gives 1.27 and "cm", so 36 points. Its two exceptions, for no number and for
        // one out of range, are both logic_errors.
        value = std::stod(std::string(length), &used);
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
    const std::string unit = asciiLower(length.substr(used));
    if (unit == "pt") return value;
    if (unit == "cm") return value * 72 / 2.54;
    if (unit == "mm") return value * 72 / 25.4;
    if (unit == "in" || unit == "inch") return value * 72;
    if (unit == "pc") return value * 12;
    // CSS has 96 px to the inch against 72 points, hence three quarters of a point for each px.
    if (unit == "px") return value * 0.75;
    return std::nullopt;
}

// Reads a count, held between 1 and 1000: "0" gives 1 and "5000" gives 1000, which also bounds the
// loop that repeats a column. A missing, non-numeric or overflowing value gives the fallback.
int positive(const std::optional<std::string>& number, int fallback) {
    if (!number) return fallback;
    try {
        return std::clamp(std::stoi(*number), 1, 1000);
    } catch (const std::logic_error&) {
        return fallback;
    }
}

// The width of a line whose width is unsaid, in points.
constexpr double kUnsaidLine = 0.5;

// ---- OpenDocument -----------------------------------------------------------------------------

// An OpenDocument border ("0.5pt solid #000000", "none").
std::optional<Side> openDocumentSide(const std::string& value) {
    Side side;
    const std::string lower = asciiLower(value);
    // Returns a set Side and not an empty optional: the document did speak of this border, and
    // what it said is that no line is drawn.
    if (lower == "none" || lower == "hidden") return side;
    bool drawn = false;
    std::size_t i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && lower[i] == ' ') ++i;
        // find gives npos, the largest size_t, after the last word, so min turns it into the end
        // of the string.
        const std::size_t end = std::min(lower.size(), lower.find(' ', i));
        const std::string word = lower.substr(i, end - i);
        i = end;
        if (word.empty()) continue;
        if (word[0] == '#') {
            side.color = word;
        } else if (const std::optional<double> width = points(word)) {
            side.points = *width;
        } else if (word == "solid" || word == "double" || word == "dotted" || word == "dashed") {
            side.style = word;
            drawn = true;
        } else if (word == "none" || word == "hidden") {
            return Side{};
        }
    }
    // With neither a style nor a width the value says nothing usable. A style alone, as in
    // "solid", gets the default width.
    if (!drawn && side.points <= 0) return std::nullopt;
    if (side.points <= 0) side.points = kUnsaidLine;
    return side;
}

// What one named style says, for a column or for a cell. The relative width is kept apart from the
// one in points, as it serves only when the latter is missing.
struct OpenDocumentStyle {
    std::optional<double> width;  // a column's, in points
    std::optional<double> relative;
    std::array<std::optional<Side>, 4> sides;
};

}  // namespace

// Goes through the content twice: first to collect the styles by name, then to build the tables,
// so that a style is found wherever it stands in the document.
std::vector<Table> fromOpenDocument(std::string_view content) {
    std::map<std::string, OpenDocumentStyle> styles;
    std::string style;  // the style whose properties are read
    eachTag(content, [&](const Tag& tag) {
        if (tag.name == "style:style" && !tag.closing) {
            // A style without a name leaves `style` empty, and the properties inside it are then
            // ignored, like those that stand outside a style.
            style = attribute(tag.attributes, "style:name").value_or("");
            if (tag.empty) style.clear();
        } else if (tag.name == "style:style") {
            style.clear();
        } else if (!style.empty() && tag.name == "style:table-column-properties") {
            if (auto w = attribute(tag.attributes, "style:column-width"))
                styles[style].width = points(*w);
            if (auto r = attribute(tag.attributes, "style:rel-column-width")) try {
                    // stod stops at the first character that isn't part of the number, so "3276*"
                    // gives 3276. No unit is needed, since applied() uses the widths only as
                    // shares of their sum.
                    styles[style].relative = std::stod(*r);
                } catch (const std::logic_error&) {
                }
        } else if (!style.empty() && tag.name == "style:table-cell-properties") {
            auto& sides = styles[style].sides;
            // The shorthand goes first and sets all four sides; the single sides below then
            // override it, whatever order the attributes have in the tag.
            if (auto all = attribute(tag.attributes, "fo:border"))
                sides.fill(openDocumentSide(*all));
            static const std::pair<const char*, int> named[] = {{"fo:border-top", top},
                                                                {"fo:border-right", right},
                                                                {"fo:border-bottom", bottom},
                                                                {"fo:border-left", left}};
            for (const auto& [name, index] : named)
                if (auto one = attribute(tag.attributes, name))
                    sides[static_cast<std::size_t>(index)] = openDocumentSide(*one);
        }
    });

    std::vector<Table> tables;
    struct Open {
        // A position and not a pointer, because a nested table grows `tables` and may move its
        // elements.
        std::size_t index;
        bool widthsKnown = true;
    };
    // The tables being read, innermost last. Columns, rows and cells go to the last one, and when
    // a nested table closes, the outer one goes on in the row it had reached.
    std::vector<Open> open;
    const auto styleOf = [&](const Tag& tag) -> const OpenDocumentStyle* {
        const auto name = attribute(tag.attributes, "table:style-name");
        if (!name) return nullptr;
        const auto found = styles.find(*name);
        return found == styles.end() ? nullptr : &found->second;
    };
    eachTag(content, [&](const Tag& tag) {
        if (tag.name == "table:table") {
            if (tag.closing) {
                if (open.empty()) return;
                // One column without a usable width makes the shares of all the others
                // meaningless, so the whole list is dropped, and applied() then leaves the column
                // widths of the HTML as they are.
                if (!open.back().widthsKnown) tables[open.back().index].columns.clear();
                open.pop_back();
            } else if (!tag.empty) {
                // The index is taken before the table is added, so it is the position that the new
                // table gets.
                open.push_back({tables.size()});
                tables.emplace_back();
            }
            return;
        }
        if (open.empty() || tag.closing) return;
        Open& now = open.back();
        Table& table = tables[now.index];
        if (tag.name == "table:table-column") {
            const int repeated =
                positive(attribute(tag.attributes, "table:number-columns-repeated"), 1);
            const OpenDocumentStyle* s = styleOf(tag);
            // The width in points wins over the relative one; a column with neither, or without a
            // known style, has no width.
            const std::optional<double> width =
                s ? (s->width ? s->width : s->relative) : std::nullopt;
            if (!width || *width <= 0) now.widthsKnown = false;
            // A column of unknown width is still added, as 0, though the list is cleared when the
            // table closes.
            for (int k = 0; k < repeated; ++k) table.columns.push_back(width.value_or(0));
        } else if (tag.name == "table:table-row") {
            table.rows.emplace_back();
        } else if (tag.name == "table:table-cell" && !table.rows.empty()) {
            // pandoc leaves out the covered cells, the places of a cell that spans others.
            Cell cell;
            cell.columns = positive(attribute(tag.attributes, "table:number-columns-spanned"), 1);
            cell.rows = positive(attribute(tag.attributes, "table:number-rows-spanned"), 1);
            // A cell without a known style keeps its sides as they are in a new Cell.
            if (const OpenDocumentStyle* s = styleOf(tag)) cell.sides = s->sides;
            table.rows.back().cells.push_back(cell);
        }
    });
    return tables;
}

namespace {

// ---- Word -------------------------------------------------------------------------------------

// A Word border element (<w:top w:val="single" w:sz="4" w:color="000000"/>): its size is in
// eighths of a point.
std::optional<Side> wordSide(const Tag& tag) {
    const std::optional<std::string> kind = attribute(tag.attributes, "w:val");
    if (!kind) return std::nullopt;
    Side side;
    if (*kind == "nil" || *kind == "none") return side;
    // The tests run in order and heed case: "dotDash" holds "dot" and becomes dotted,
    // "dashSmallGap" becomes dashed, and a kind that matches none of them, such as "single" or
    // "thick", becomes solid.
    side.style = *kind == "double"                         ? "double"
                 : kind->find("dot") != std::string::npos  ? "dotted"
                 : kind->find("dash") != std::string::npos ? "dashed"
                                                           : "solid";
    side.points = kUnsaidLine;
    if (auto size = attribute(tag.attributes, "w:sz")) try {
            // A size of 4 makes 0.5 points. If the size can't be read, the default width set above
            // stays.
            side.points = std::stod(*size) / 8;
        } catch (const std::logic_error&) {
        }
    // Only a value of six characters is taken as a color; "auto" has four, so the side keeps its
    // default color.
    if (auto color = attribute(tag.attributes, "w:color");
        color && color->size() == 6 && *color != "auto")
        side.color = "#" + asciiLower(*color);
    return side;
}

// A table's own borders: its four sides and the lines between its rows and columns.
struct Frame {
    // Indexed by top, right, bottom and left, like a cell's sides. A cell's own borders are read
    // into a Frame as well, and only this part of it is then used.
    std::array<std::optional<Side>, 4> outer;
    std::optional<Side> betweenRows, betweenColumns;
};

// Reads a border element inside <w:tblBorders> or <w:tcBorders> into `frame`.
void wordBorder(const Tag& tag, Frame& frame) {
    // The caller must pass no closing tags: one has no attributes, so it would reset the side that
    // its start tag had just set.
    const std::string_view n = tag.name;
    if (n == "w:top")
        frame.outer[top] = wordSide(tag);
    else if (n == "w:bottom")
        frame.outer[bottom] = wordSide(tag);
    else if (n == "w:left" || n == "w:start")
        frame.outer[left] = wordSide(tag);
    else if (n == "w:right" || n == "w:end")
        frame.outer[right] = wordSide(tag);
    else if (n == "w:insideH")
        frame.betweenRows = wordSide(tag);
    else if (n == "w:insideV")
        frame.betweenColumns = wordSide(tag);
}

// Each cell's sides where its own borders say nothing: the table's frame.
void frameCells(Table& table, const Frame& frame) {
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        auto& cells = table.rows[r].cells;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto& sides = cells[c].sides;
            // Fills only a side that is unset. A cell that says "nil" has a set side, so the
            // table's line doesn't come back there.
            const auto fill = [&](int side, const std::optional<Side>& value) {
                if (!sides[static_cast<std::size_t>(side)])
                    sides[static_cast<std::size_t>(side)] = value;
            };
            // In a table of two rows and two columns, the first cell takes its top and left from
            // the outer frame, its bottom from the line between rows and its right from the line
            // between columns.
            fill(top, r == 0 ? frame.outer[top] : frame.betweenRows);
            fill(bottom, r + 1 == table.rows.size() ? frame.outer[bottom] : frame.betweenRows);
            fill(left, c == 0 ? frame.outer[left] : frame.betweenColumns);
            fill(right, c + 1 == cells.size() ? frame.outer[right] : frame.betweenColumns);
        }
    }
}

}  // namespace

// Reads the frames of the table styles first, then the tables of the document. Only borders and
// the number of rows and cells are taken: column widths and spans stay as a new Table and Cell
// have them.
std::vector<Table> fromWord(std::string_view document, std::string_view styles) {
    // The table styles' frames.
    std::map<std::string, Frame> styleFrames;
    {
        std::string style;
        bool inBorders = false;
        eachTag(styles, [&](const Tag& tag) {
            if (tag.name == "w:style") {
                // The name is cleared at the end of a style, so that borders outside a named style
                // are not stored.
                style = tag.closing || tag.empty
                            ? ""
                            : attribute(tag.attributes, "w:styleId").value_or("");
            } else if (tag.name == "w:tblBorders") {
                inBorders = !tag.closing && !tag.empty;
            } else if (inBorders && !style.empty() && !tag.closing) {
                wordBorder(tag, styleFrames[style]);
            }
        });
    }
    std::vector<Table> tables;
    struct Open {
        std::size_t index;
        // Starts empty and gathers the table's style and its own borders; it is laid over the
        // cells only when the table closes.
        Frame frame;
        // Kept per open table, so a table nested in a cell doesn't disturb the outer cell, which
        // is finished after the nested table has closed.
        std::optional<Frame> cell;  // the borders of the cell being read
        bool covered = false;
    };
    std::vector<Open> open;
    // Which border list is being read. The same names, such as w:top, occur in both lists, so the
    // list decides whether they go to the table or to the cell.
    enum class In { nothing, tableBorders, cellBorders } in = In::nothing;
    // Runs at the end of a table and no sooner: frameCells has to know which row and which cell
    // are the last, and the frame must be complete.
    const auto close = [&] {
        Open& now = open.back();
        frameCells(tables[now.index], now.frame);
        open.pop_back();
    };
    eachTag(document, [&](const Tag& tag) {
        const std::string_view n = tag.name;
        if (n == "w:tbl") {
            if (tag.closing && !open.empty()) close();
            if (!tag.closing && !tag.empty) {
                open.push_back({tables.size(), {}, std::nullopt, false});
                tables.emplace_back();
            }
            return;
        }
        if (open.empty()) return;
        Open& now = open.back();
        Table& table = tables[now.index];
        if (n == "w:tblBorders") {
            in = tag.closing || tag.empty ? In::nothing : In::tableBorders;
        } else if (n == "w:tcBorders") {
            in = tag.closing || tag.empty ? In::nothing : In::cellBorders;
        } else if (in == In::tableBorders && !tag.closing) {
            wordBorder(tag, now.frame);
        } else if (in == In::cellBorders && !tag.closing && now.cell) {
            wordBorder(tag, *now.cell);
        } else if (n == "w:tblStyle" && !tag.closing) {
            // The style's frame under what the table itself says.
            const auto found = styleFrames.find(attribute(tag.attributes, "w:val").value_or(""));
            if (found != styleFrames.end()) {
                Frame own = now.frame;
                // The style's frame becomes the base and the sides already set by the table are
                // put back over it. Borders read later write straight into this frame, so the
                // table wins in either order.
                now.frame = found->second;
                for (std::size_t k = 0; k < 4; ++k)
                    if (own.outer[k]) now.frame.outer[k] = own.outer[k];
                if (own.betweenRows) now.frame.betweenRows = own.betweenRows;
                if (own.betweenColumns) now.frame.betweenColumns = own.betweenColumns;
            }
        } else if (n == "w:tr" && !tag.closing && !tag.empty) {
            table.rows.emplace_back();
        } else if (n == "w:tc" && !tag.closing && !tag.empty) {
            now.cell = Frame{};
            now.covered = false;
        } else if (n == "w:vMerge" && !tag.closing && now.cell) {
            // Without a value the element means "continue", so only another value, such as
            // "restart", leaves the cell in place as the start of a merged one.
            now.covered = attribute(tag.attributes, "w:val").value_or("continue") == "continue";
        } else if (n == "w:tc" && tag.closing && now.cell) {
            // pandoc writes no cell for one that continues a cell above.
            if (!now.covered && !table.rows.empty()) {
                Cell cell;
                cell.sides = now.cell->outer;
                table.rows.back().cells.push_back(cell);
            }
            now.cell.reset();
        }
    });
    while (!open.empty()) close();
    return tables;
}

namespace {

// ---- Laying tables over HTML ------------------------------------------------------------------

struct HtmlCell {
    std::size_t begin, tagEnd, end;  // its start tag, past that tag, past its end tag
};

// Positions in the HTML text, not copies of it. The colgroup runs from its start tag to past its
// end tag, so it can be replaced as a whole.
struct HtmlTable {
    std::size_t begin = 0, tagEnd = 0;
    std::optional<std::pair<std::size_t, std::size_t>> colgroup;
    std::vector<std::vector<HtmlCell>> rows;
};

// The character after the name must end it: at "<thead>" the name "th" is followed by 'e' and
// doesn't match. `at` is the first character past '<' or '</'.
bool nameAt(std::string_view lower, std::size_t at, std::string_view name) {
    if (lower.substr(at, name.size()) != name) return false;
    const std::size_t after = at + name.size();
    return after < lower.size() && (lower[after] == '>' || lower[after] == '/' ||
                                    std::isspace(static_cast<unsigned char>(lower[after])));
}

// The tables of pandoc's HTML, in the order they open, with their rows and cells.
std::vector<HtmlTable> htmlTables(std::string_view html) {
    // Positions found in this copy are used on the original HTML, so lowering must not change the
    // length of the text.
    const std::string lower = asciiLower(html);
    std::vector<HtmlTable> tables;
    std::vector<std::size_t> open;
    // Grows and shrinks together with `open`, so that the end tag of a nested table's cell closes
    // that cell and not the one around it.
    std::vector<std::optional<std::size_t>> cellOpen;  // per open table: the cell being read
    std::optional<std::size_t> colgroupAt;
    for (std::size_t i = lower.find('<'); i != std::string::npos; i = lower.find('<', i + 1)) {
        const std::size_t end = lower.find('>', i);
        if (end == std::string::npos) break;
        const bool closing = i + 1 < lower.size() && lower[i + 1] == '/';
        const std::size_t at = closing ? i + 2 : i + 1;
        if (nameAt(lower, at, "table")) {
            if (!closing) {
                open.push_back(tables.size());
                cellOpen.emplace_back();
                tables.emplace_back();
                tables.back().begin = i;
                tables.back().tagEnd = end + 1;
            } else if (!open.empty()) {
                open.pop_back();
                cellOpen.pop_back();
            }
        } else if (!open.empty()) {
            HtmlTable& t = tables[open.back()];
            if (nameAt(lower, at, "colgroup")) {
                if (!closing) colgroupAt = i;
                if (closing && colgroupAt) t.colgroup = std::make_pair(*colgroupAt, end + 1);
            } else if (nameAt(lower, at, "tr") && !closing) {
                t.rows.emplace_back();
                cellOpen.back().reset();
            } else if ((nameAt(lower, at, "td") || nameAt(lower, at, "th")) && !t.rows.empty()) {
                if (!closing) {
                    // The end is set to the end of the start tag for now, and moved when the end
                    // tag is found. A cell that is never closed therefore has no content and
                    // counts as blank.
                    t.rows.back().push_back({i, end + 1, end + 1});
                    cellOpen.back() = t.rows.back().size() - 1;
                } else if (cellOpen.back() && *cellOpen.back() < t.rows.back().size()) {
                    t.rows.back()[*cellOpen.back()].end = end + 1;
                    cellOpen.back().reset();
                }
            }
        }
        i = end;
    }
    return tables;
}

// Whether a cell shows nothing: no text and no picture between its tags.
bool blank(std::string_view html, const HtmlCell& cell) {
    if (cell.end <= cell.tagEnd) return true;
    bool inTag = false;
    for (std::size_t i = cell.tagEnd; i < cell.end; ++i) {
        const char c = html[i];
        if (c == '<') {
            inTag = true;
            // Pictures have to be looked for by tag, since the text of tags is otherwise skipped.
            // An entity such as &nbsp; is text, so a cell that holds one isn't blank.
            if (asciiLower(html.substr(i, 4)) == "<img") return false;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag && !std::isspace(static_cast<unsigned char>(c))) {
            // The closing tag itself.
            if (i + 1 >= cell.end) break;
            return false;
        }
    }
    return true;
}

// Two decimals at most, without idle zeros: 33.333 gives "33.33", and 50 goes from "50.00" to
// "50." to "50". The point stops the loop, so zeros of the whole part stay.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The start tag `tag` with `columns` and `rows` spans (0: as it is) and `style` added.
std::string cellTag(std::string_view tag, int columns, int rows, const std::string& style) {
    std::string out(tag.substr(0, tag.size() - 1));  // without '>'
    if (!out.empty() && out.back() == '/') out.pop_back();
    // Removes the attribute if it is there and appends the new one, so that it never stands twice
    // in the tag.
    const auto setAttribute = [&](const std::string& name, const std::string& value) {
        const std::string lower = asciiLower(out);
        const std::size_t at = lower.find(" " + name + "=");
        if (at != std::string::npos) {
            // Past the space, the name and the '=': for colspan that is 9 characters, which is
            // where the value or its opening quote starts.
            std::size_t v = at + name.size() + 2;
            std::size_t end;
            if (v < out.size() && (out[v] == '"' || out[v] == '\'')) {
                end = out.find(out[v], v + 1);
                end = end == std::string::npos ? out.size() : end + 1;
            } else {
                end = std::min(out.size(), out.find(' ', v));
            }
            out.erase(at, end - at);
        }
        out += " " + name + "=\"" + value + "\"";
    };
    if (columns > 0) setAttribute("colspan", std::to_string(columns));
    if (rows > 0) setAttribute("rowspan", std::to_string(rows));
    if (!style.empty()) {
        const std::string lower = asciiLower(out);
        const std::size_t at = lower.find(" style=\"");
        // The new declarations go right after the opening quote, 8 characters on, ahead of those
        // already there. They must end in a semicolon, as sidesStyle() makes them, or the two
        // would run together.
        if (at != std::string::npos)
            out.insert(at + 8, style);
        else
            out += " style=\"" + style + "\"";
    }
    out += '>';
    return out;
}

// The layout reads a line's width in whole CSS px alone (a width in pt, or under half a px, is
// drawn 3 px wide): each line is as many px as its points make, and at least one.
std::string sidesStyle(const std::array<std::optional<Side>, 4>& sides) {
    // In the order of the side indices, since k picks both the name and the side.
    static const char* const names[] = {"top", "right", "bottom", "left"};
    std::string style;
    for (std::size_t k = 0; k < 4; ++k) {
        style += "border-" + std::string(names[k]) + ": ";
        const std::optional<Side>& side = sides[k];
        // A missing side is written as "none" rather than left out, so that no border from a style
        // sheet shows through in its place.
        if (!side || side->points <= 0 || side->style == "none") {
            style += "none; ";
            continue;
        }
        // Half a point makes 0.67 px and rounds to 1; a quarter makes 0.33, rounds to 0 and is
        // raised to 1; 3 points make 4 px.
        const long px = std::clamp(std::lround(side->points * 96 / 72), 1L, 20L);
        style += std::to_string(px) + "px " + side->style + " " + side->color + "; ";
    }
    return style;
}

}  // namespace

// Returns the HTML with the tables' widths, spans and borders put in. Pairing by position only
// holds if both sides have as many tables, so with another number the HTML comes back unchanged; a
// single table whose row count differs is skipped alone.
std::string applied(std::string_view html, const std::vector<Table>& tables) {
    const std::vector<HtmlTable> found = htmlTables(html);
    if (found.size() != tables.size() || tables.empty()) return std::string(html);
    // Replacements, each of [begin, end) by a text, kept in order of position.
    std::map<std::size_t, std::pair<std::size_t, std::string>> edits;
    for (std::size_t k = 0; k < found.size(); ++k) {
        const HtmlTable& h = found[k];
        const Table& t = tables[k];
        if (h.rows.size() != t.rows.size()) continue;
        // One side given anywhere in the table, even as "no line", makes all its cells get
        // explicit borders. If no side is given, the borders are left to the HTML.
        const bool lined = std::any_of(t.rows.begin(), t.rows.end(), [](const Row& row) {
            return std::any_of(row.cells.begin(), row.cells.end(), [](const Cell& cell) {
                return std::any_of(cell.sides.begin(), cell.sides.end(),
                                   [](const auto& side) { return side.has_value(); });
            });
        });
        const double total = std::accumulate(t.columns.begin(), t.columns.end(), 0.0);
        if (!t.columns.empty() && total > 0) {
            std::string group = "<colgroup>";
            // Widths become shares of their sum, whatever their unit: 2cm and 6cm give 25% and
            // 75%.
            for (double w : t.columns)
                group += "<col style=\"width: " + number(w * 100 / total) + "%\" />";
            group += "</colgroup>";
            if (h.colgroup)
                edits[h.colgroup->first] = {h.colgroup->second, group};
            else
                edits[h.tagEnd] = {h.tagEnd, group};
        }
        for (std::size_t r = 0; r < h.rows.size(); ++r) {
            const std::vector<HtmlCell>& cells = h.rows[r];
            const std::vector<Cell>& given = t.rows[r].cells;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const HtmlCell& cell = cells[c];
                // A cell pandoc added to fill the row out, or one merged into another.
                if (c >= given.size() || given[c].covered) {
                    // Only a blank surplus cell is taken out, whole with its tags; one with
                    // content stays untouched, so no text is lost.
                    if (blank(html, cell)) edits[cell.begin] = {cell.end, ""};
                    continue;
                }
                const Cell& g = given[c];
                const std::string style = lined ? sidesStyle(g.sides) : "";
                // No span past the table's columns, when they are known, or past its last row.
                const int columns = t.columns.empty()
                                        ? g.columns
                                        : std::min(g.columns, static_cast<int>(t.columns.size()));
                // In the third of four rows, r is 2 and at most 2 rows are left, so a span of 5
                // becomes 2.
                const int rows = std::min(g.rows, static_cast<int>(h.rows.size() - r));
                if (columns <= 1 && rows <= 1 && style.empty()) continue;
                // Only the start tag is replaced, so edits inside the cell, as for a nested table,
                // still apply. A span of one is passed as 0, which leaves any such attribute of
                // the tag alone.
                edits[cell.begin] = {
                    cell.tagEnd, cellTag(html.substr(cell.begin, cell.tagEnd - cell.begin),
                                         columns > 1 ? columns : 0, rows > 1 ? rows : 0, style)};
            }
        }
    }
    std::string out;
    out.reserve(html.size() + edits.size() * 64);
    std::size_t done = 0;
    for (const auto& [begin, edit] : edits) {
        // Starts inside a range that is already replaced, such as a nested table in a removed
        // blank cell. Applying it would bring back part of what was taken out.
        if (begin < done) continue;
        out.append(html.substr(done, begin - done));
        out += edit.second;
        done = edit.first;
    }
    out.append(html.substr(done));
    return out;
}

}  // namespace quorvant::tables
