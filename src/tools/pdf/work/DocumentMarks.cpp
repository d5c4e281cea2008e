#include "tools/pdf/DocumentMarks.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "base/Strings.hpp"

namespace quorvant::marks {

namespace {

// U+10FFFD, the last private-use character: no document's text holds it.
constexpr std::string_view kEdge = "\xF4\x8F\xBF\xBD";
constexpr std::size_t kLongestMark = 64;

struct Found {
    std::size_t begin, end;
    std::string what;
};

// Every mark of `html`, in order.
std::vector<Found> marksOf(std::string_view html) {
    std::vector<Found> out;
    for (std::size_t at = html.find(kEdge); at != std::string_view::npos;) {
        const std::size_t close = html.find(kEdge, at + kEdge.size());
        if (close == std::string_view::npos) break;
        const std::string_view what = html.substr(at + kEdge.size(), close - at - kEdge.size());
        if (what.size() > kLongestMark || what.find('<') != std::string_view::npos) {
            at = close;  // an edge alone: the next one may open a mark
            continue;
        }
        out.push_back({at, close + kEdge.size(), std::string(what)});
        at = html.find(kEdge, close + kEdge.size());
    }
    return out;
}

// The text after the mark's kind ("table 3" → "3"); empty when the mark is of another kind.
std::optional<std::string> argumentOf(const Found& mark, std::string_view kind) {
    if (mark.what == kind) return std::string();
    if (mark.what.size() > kind.size() && mark.what.compare(0, kind.size(), kind) == 0 &&
        mark.what[kind.size()] == ' ')
        return mark.what.substr(kind.size() + 1);
    return std::nullopt;
}

// ---- Reading pandoc's HTML ----------------------------------------------------------------------

struct Tag {
    std::size_t begin = 0, end = 0;  // '<' and past '>'
    std::string name;                // lower-case
    bool closing = false;
};

// The tag that opens at `at` ('<'); none for a comment or text that isn't a tag.
std::optional<Tag> tagAt(std::string_view html, std::size_t at) {
    if (at >= html.size() || html[at] != '<') return std::nullopt;
    Tag tag;
    tag.begin = at;
    std::size_t i = at + 1;
    if (i < html.size() && html[i] == '/') tag.closing = true, ++i;
    while (i < html.size() && std::isalnum(static_cast<unsigned char>(html[i])))
        tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[i++])));
    if (tag.name.empty()) return std::nullopt;
    char quote = 0;
    for (; i < html.size(); ++i) {
        if (quote) {
            if (html[i] == quote) quote = 0;
        } else if (html[i] == '"' || html[i] == '\'') {
            quote = html[i];
        } else if (html[i] == '>') {
            tag.end = i + 1;
            return tag;
        }
    }
    return std::nullopt;
}

// Past the element whose start tag is `open`: its matching end tag, elements of the same name
// inside it counted.
std::size_t pastElement(std::string_view html, const Tag& open) {
    int depth = 0;
    for (std::size_t i = open.begin; i < html.size();) {
        const std::optional<Tag> tag = tagAt(html, i);
        if (!tag) {
            i = html.find('<', i + 1);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (tag->name == open.name) depth += tag->closing ? -1 : 1;
        if (depth == 0) return tag->end;
        i = tag->end;
    }
    return html.size();
}

bool isBlock(const std::string& name) {
    static const std::set<std::string> blocks = {"p",   "h1",         "h2",  "h3", "h4",
                                                 "h5",  "h6",         "li",  "td", "th",
                                                 "div", "blockquote", "pre", "dd", "dt"};
    return blocks.count(name) > 0;
}

// The start tag of the block that holds `at`: the nearest block start before it with no block
// ended in between; none when the text stands in no block.
std::optional<Tag> blockAround(std::string_view html, std::size_t at) {
    for (std::size_t i = html.rfind('<', at); i != std::string_view::npos && i > 0;
         i = html.rfind('<', i - 1)) {
        const std::optional<Tag> tag = tagAt(html, i);
        if (!tag || !isBlock(tag->name)) continue;
        if (tag->closing) return std::nullopt;
        return tag;
    }
    if (const std::optional<Tag> tag = tagAt(html, 0); tag && isBlock(tag->name) && !tag->closing)
        return tag;
    return std::nullopt;
}

// Points as CSS pixels, 96 to the inch.
std::string pixels(const std::string& points) {
    try {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", std::stod(points) * 96 / 72);
        return text;
    } catch (const std::logic_error&) {
        return "0";
    }
}

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// A start tag with `style` put first in its style attribute and, when `rtl`, a direction.
std::string restyled(std::string_view tag, const std::string& style, bool rtl) {
    std::string out(tag);
    const std::string lower = asciiLower(out);
    if (!style.empty()) {
        const std::size_t at = lower.find(" style=\"");
        if (at != std::string::npos) {
            out.insert(at + 8, style + " ");
        } else {
            const std::size_t close =
                out.size() - (out.size() > 1 && out[out.size() - 2] == '/' ? 2 : 1);
            out.insert(close, " style=\"" + style + "\"");
        }
    }
    if (rtl && lower.find(" dir=") == std::string::npos) {
        const std::size_t nameEnd = out.find_first_of(" />", 1);
        out.insert(nameEnd == std::string::npos ? out.size() - 1 : nameEnd, " dir=\"rtl\"");
    }
    return out;
}

// ---- Tables lifted out of cells -----------------------------------------------------------------

std::string withTablesInTheirCells(std::string_view html) {
    std::map<std::string, std::string> lifted;  // by number
    std::vector<std::pair<std::size_t, std::size_t>> cut;
    for (const Found& m : marksOf(html)) {
        const std::optional<std::string> n = argumentOf(m, "table");
        if (!n) continue;
        const std::optional<Tag> paragraph = blockAround(html, m.begin);
        if (!paragraph || paragraph->name != "p") continue;
        const std::size_t paragraphEnd = html.find("</p>", m.end);
        if (paragraphEnd == std::string_view::npos) continue;
        const std::size_t tableAt = html.find('<', paragraphEnd + 4);
        const std::optional<Tag> table = tagAt(html, tableAt);
        if (!table || table->name != "table" || table->closing ||
            !blank(html.substr(paragraphEnd + 4, tableAt - paragraphEnd - 4)))
            continue;
        const std::size_t tableEnd = pastElement(html, *table);
        lifted[*n] = std::string(html.substr(tableAt, tableEnd - tableAt));
        cut.emplace_back(paragraph->begin, tableEnd);
    }
    if (lifted.empty()) return std::string(html);
    std::string rest;
    std::size_t done = 0;
    for (const auto& [from, to] : cut) {
        if (from < done) continue;
        rest.append(html.substr(done, from - done));
        done = to;
    }
    rest.append(html.substr(done));
    // Each table goes where its mark stands, once: a table in a lifted table goes in with it.
    std::set<std::string> placed;
    const auto place = [&](const auto& self, std::string_view text) -> std::string {
        std::string out;
        std::size_t from = 0;
        for (const Found& m : marksOf(text)) {
            const std::optional<std::string> n = argumentOf(m, "nest");
            if (!n || !lifted.count(*n) || placed.count(*n)) continue;
            placed.insert(*n);
            // The mark's own paragraph goes with it.
            std::size_t begin = m.begin, end = m.end;
            if (begin >= 3 && text.substr(begin - 3, 3) == "<p>" && text.substr(end, 4) == "</p>")
                begin -= 3, end += 4;
            out.append(text.substr(from, begin - from));
            out += self(self, lifted[*n]);
            from = end;
        }
        out.append(text.substr(from));
        return out;
    };
    return place(place, rest);
}

// ---- Paragraphs and placed pictures -------------------------------------------------------------

struct BlockEdit {
    std::size_t tagEnd = 0;
    std::string tagName;
    bool pageBreak = false, rtl = false;
    std::string align;
    std::string pictures;  // paragraphs of pictures placed beside the block, drawn before it
};

// Where the first thing the page shows stands: a character outside tags and marks, or a picture,
// a rule or a table.
std::size_t firstShown(std::string_view html) {
    for (std::size_t i = 0; i < html.size();) {
        if (html.compare(i, kEdge.size(), kEdge) == 0) {
            const std::size_t close = html.find(kEdge, i + kEdge.size());
            if (close == std::string_view::npos) return i;
            i = close + kEdge.size();
        } else if (html[i] == '<') {
            const std::optional<Tag> tag = tagAt(html, i);
            if (!tag) return i;
            if (!tag->closing && (tag->name == "img" || tag->name == "hr" || tag->name == "table"))
                return i;
            i = tag->end;
        } else if (std::isspace(static_cast<unsigned char>(html[i]))) {
            ++i;
        } else {
            return i;
        }
    }
    return html.size();
}

std::string withParagraphMarks(std::string_view html) {
    std::map<std::size_t, BlockEdit> blocks;     // by start tag
    std::map<std::size_t, std::size_t> removed;  // [begin, end)
    const std::size_t first = firstShown(html);
    for (const Found& m : marksOf(html)) {
        if (argumentOf(m, "note")) continue;  // the notes' own, read with them
        const std::optional<Tag> block = blockAround(html, m.begin);
        std::size_t end = m.end;
        BlockEdit* edit = nullptr;
        if (block) {
            edit = &blocks[block->begin];
            edit->tagEnd = block->end;
            edit->tagName = block->name;
        }
        if (argumentOf(m, "break")) {
            // A break before the first thing the page shows would leave the first page blank.
            if (edit && edit->tagName != "td" && edit->tagName != "th" && block->begin > first)
                edit->pageBreak = true;
        } else if (argumentOf(m, "rtl")) {
            if (edit) edit->rtl = true;
        } else if (const auto side = argumentOf(m, "align")) {
            if (edit) edit->align = *side;
        } else if (const auto where = argumentOf(m, "at")) {
            const std::size_t next = html.find('<', m.end);
            const std::optional<Tag> picture =
                next == std::string_view::npos ? std::nullopt : tagAt(html, next);
            if (edit && picture && picture->name == "img" &&
                blank(html.substr(m.end, next - m.end))) {
                std::string style = "margin-top: 0; margin-bottom: 0;";
                if (*where == "right" || *where == "center")
                    style += " text-align: " + *where + ";";
                else
                    style += " margin-left: " + pixels(*where) + "px;";
                edit->pictures += "<p style=\"" + style + "\">" +
                                  std::string(html.substr(next, picture->end - next)) + "</p>";
                end = picture->end;
            }
        }
        removed[m.begin] = end;
    }
    if (blocks.empty() && removed.empty()) return std::string(html);
    std::map<std::size_t, std::pair<std::size_t, std::string>> edits;
    for (const auto& [at, edit] : blocks) {
        // The layout mirrors a side on a right-to-left line: the side the file names is asked
        // for as the other one there.
        std::string style;
        if (edit.pageBreak) style += "page-break-before: always;";
        std::string side = edit.align;
        if (edit.rtl && side == "left")
            side = "right";
        else if (edit.rtl && side == "right")
            side = "";
        else if (!edit.rtl && side == "left")
            side = "";
        if (!side.empty()) style += (style.empty() ? "" : " ") + ("text-align: " + side + ";");
        const std::string tag = restyled(html.substr(at, edit.tagEnd - at), style, edit.rtl);
        const bool cell = edit.tagName == "td" || edit.tagName == "th";
        edits[at] = {edit.tagEnd, cell ? tag + edit.pictures : edit.pictures + tag};
    }
    for (const auto& [begin, end] : removed) edits.emplace(begin, std::make_pair(end, ""));
    std::string out;
    out.reserve(html.size());
    std::size_t done = 0;
    for (const auto& [begin, edit] : edits) {
        if (begin < done) continue;
        out.append(html.substr(done, begin - done));
        out += edit.second;
        done = edit.first;
    }
    out.append(html.substr(done));
    return out;
}

// ---- Notes --------------------------------------------------------------------------------------

// The value of attribute `name` in a start tag.
std::optional<std::string> attributeOf(std::string_view tag, std::string_view name) {
    const std::string lower = asciiLower(tag);
    std::size_t at = lower.find(std::string(name) + "=\"");
    while (at != std::string::npos && !std::isspace(static_cast<unsigned char>(lower[at - 1])))
        at = lower.find(std::string(name) + "=\"", at + 1);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + name.size() + 2;
    const std::size_t close = tag.find('"', from);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(tag.substr(from, close - from));
}

// pandoc numbers every note and lists them all at the end. Each note keeps the mark its file
// gives it, in the text and before its words, and both ends of its links are places the
// layout can name: the notes are paragraphs opening with their mark.
std::string withNoteMarks(std::string_view html) {
    const std::size_t section = html.find("<section class=\"footnotes");
    if (section == std::string_view::npos) return std::string(html);
    const std::optional<Tag> sectionTag = tagAt(html, section);
    if (!sectionTag) return std::string(html);
    const std::size_t sectionEnd = pastElement(html, *sectionTag);
    std::map<std::string, std::string> markOf;  // note id → its mark
    std::string notes;
    std::size_t listAt = html.find("<ol", sectionTag->end);
    const std::optional<Tag> list = listAt < sectionEnd ? tagAt(html, listAt) : std::nullopt;
    if (!list || list->name != "ol") return std::string(html);
    const std::size_t listEnd = pastElement(html, *list);
    for (std::size_t at = html.find("<li", list->end);
         at != std::string_view::npos && at < listEnd;) {
        const std::optional<Tag> item = tagAt(html, at);
        if (!item || item->name != "li") {
            at = html.find("<li", at + 3);
            continue;
        }
        const std::size_t itemEnd = pastElement(html, *item);
        const std::string tag(html.substr(at, item->end - at));
        const std::string id = attributeOf(tag, "id").value_or("");
        std::string body(html.substr(item->end, itemEnd - item->end));
        if (const std::size_t close = body.rfind("</li>"); close != std::string::npos)
            body.erase(close);
        std::string shown = std::to_string(markOf.size() + 1);
        for (const Found& m : marksOf(body))
            if (const auto given = argumentOf(m, "note")) {
                shown = *given;
                body.erase(m.begin, m.end - m.begin);
                break;
            }
        markOf[id] = shown;
        // The mark opens the note's first paragraph.
        const std::string opening =
            (id.empty() ? "" : "<a name=\"" + id + "\"></a>") + "<sup>" + shown + "</sup>&#160;";
        const std::size_t paragraph = body.find("<p");
        const std::optional<Tag> first =
            paragraph == std::string::npos ? std::nullopt : tagAt(body, paragraph);
        if (first && first->name == "p")
            body.insert(first->end, opening);
        else
            body.insert(0, opening);
        notes += "<div class=\"footnote\">" + body + "</div>\n";
        at = html.find("<li", itemEnd);
    }
    std::string out(html.substr(0, list->begin));
    out += notes;
    out.append(html.substr(listEnd));
    // Each reference shows its note's mark and is a place the note's back link can name.
    std::string done;
    std::size_t from = 0;
    for (std::size_t at = out.find("<a href=\"#"); at != std::string::npos;
         at = out.find("<a href=\"#", at + 1)) {
        const std::optional<Tag> link = tagAt(out, at);
        if (!link) continue;
        const std::string tag = out.substr(at, link->end - at);
        if (tag.find("footnote-ref") == std::string::npos) continue;
        const std::string target = attributeOf(tag, "href").value_or("#").substr(1);
        const auto found = markOf.find(target);
        if (found == markOf.end()) continue;
        const std::size_t linkEnd = pastElement(out, *link);
        std::string named = tag;
        if (const auto id = attributeOf(tag, "id"))
            named.insert(named.size() - 1, " name=\"" + *id + "\"");
        done.append(out, from, at - from);
        done += named + "<sup>" + found->second + "</sup></a>";
        from = linkEnd;
    }
    done.append(out, from, std::string::npos);
    return done;
}

// The text without marks, nor edges left alone.
std::string unmarked(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    std::size_t done = 0;
    for (const Found& m : marksOf(html)) {
        out.append(html.substr(done, m.begin - done));
        done = m.end;
    }
    out.append(html.substr(done));
    for (std::size_t at = out.find(kEdge); at != std::string::npos; at = out.find(kEdge, at))
        out.erase(at, kEdge.size());
    return out;
}

}  // namespace

std::string mark(std::string_view what) {
    std::string out(kEdge);
    out.append(what);
    out.append(kEdge);
    return out;
}

std::string applied(std::string_view html) {
    if (html.find(kEdge) == std::string_view::npos) return std::string(html);
    return unmarked(withNoteMarks(withParagraphMarks(withTablesInTheirCells(html))));
}

std::string counted(long n, std::string_view style) {
    if (n <= 0) return std::to_string(n);
    if (style == "a" || style == "A") {
        // a … z, then aa … zz, as word processors count on.
        const char first = style == "a" ? 'a' : 'A';
        const long letter = (n - 1) % 26, times = (n - 1) / 26 + 1;
        return std::string(static_cast<std::size_t>(std::min(times, 1000L)),
                           static_cast<char>(first + letter));
    }
    if ((style == "i" || style == "I") && n < 4000) {
        static const std::pair<int, const char*> numerals[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        std::string out;
        long left = n;
        for (const auto& [value, letters] : numerals)
            while (left >= value) out += letters, left -= value;
        if (style == "I")
            for (char& c : out) c = asciiUpper(c);
        return out;
    }
    return std::to_string(n);
}

}  // namespace quorvant::marks
