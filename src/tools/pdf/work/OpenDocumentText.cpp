/*
 * Adds text marks to the content XML of an OpenDocument text, for page breaks, direction,
 * alignment, heading numbers, notes, picture positions and nested tables. `marked` first gathers
 * the styles of both XML parts into one `Styles`, and a `Marker` then walks the content's tags
 * from front to back, copying the source and slipping marks in between. Tables found inside cells
 * are cut out and put at the end of the text, tied to their old place by a shared number. Breaks,
 * notes and heading counters carry over from one paragraph to the next, so the walk has to follow
 * document order.
 */
#include "tools/pdf/OpenDocumentText.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "tools/pdf/DocumentMarks.hpp"
#include "tools/pdf/XmlText.hpp"

namespace quorvant::odt {

namespace {

using xmltext::attribute;
using xmltext::Tag;

// Tables inside tables deeper than this stay where they are.
constexpr int kDeepestLift = 64;

// An unset property sends the lookup on to the parent style, while an explicit false ends it.
// `masterPage` has no such third state, so false simply means the parent is asked.
struct ParagraphStyle {
    std::string parent;
    std::optional<bool> breakBefore, breakAfter, rtl;
    std::optional<std::string> align;
    bool masterPage = false;
};

struct GraphicStyle {
    std::string parent;
    std::optional<std::string> horizontal, relative;
};

// One level of the outline's numbering.
struct Level {
    // An empty `format` means that headings of this level show no number, though they are still
    // counted.
    std::string format, prefix, suffix, listFormat;
    // How many levels the number shows, ending with this one: 2 on level 3 shows levels 2 and 3.
    int display = 1;
    long start = 1;
};

struct Styles {
    std::map<std::string, ParagraphStyle> paragraphs;
    std::map<std::string, GraphicStyle> graphics;
    std::map<int, Level> outline;
    std::optional<double> pageLeft;  // the first page layout's left margin
};

// A value other than "page", such as "auto", gives false rather than nothing, so a style can
// switch off a break its parent sets.
std::optional<bool> isPageBreak(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return *value == "page";
}

std::optional<std::string> side(const std::optional<std::string>& align) {
    if (!align) return std::nullopt;
    if (*align == "start" || *align == "left") return "left";
    if (*align == "end" || *align == "right") return "right";
    if (*align == "center" || *align == "justify") return *align;
    return std::nullopt;
}

// `stoi` reports both unreadable and oversized numbers with exceptions derived from `logic_error`.
// Negative values become 0, and the upper limit leaves room for the counters to go on counting.
int number(const std::optional<std::string>& text, int fallback) {
    if (!text) return fallback;
    try {
        return std::clamp(std::stoi(*text), 0, 1'000'000);
    } catch (const std::logic_error&) {
        return fallback;
    }
}

// A flat scan with no tree: `style` and `family` remember the style that is open, and the property
// tags that follow are stored under it.
void readStyles(std::string_view xml, Styles& styles) {
    std::string style, family;
    for (std::optional<Tag> tag = xmltext::nextTag(xml, 0); tag;
         tag = xmltext::nextTag(xml, tag->end)) {
        const std::string_view n = tag->name;
        if (n == "style:style") {
            // Cleared at the opening and the closing tag alike, so properties that stand outside a
            // named style aren't credited to the last one read.
            style.clear();
            if (tag->closing) continue;
            style = attribute(tag->attributes, "style:name").value_or("");
            family = attribute(tag->attributes, "style:family").value_or("");
            const std::string parent =
                attribute(tag->attributes, "style:parent-style-name").value_or("");
            if (family == "paragraph") {
                ParagraphStyle& p = styles.paragraphs[style];
                p.parent = parent;
                p.masterPage =
                    !attribute(tag->attributes, "style:master-page-name").value_or("").empty();
            } else if (family == "graphic") {
                styles.graphics[style].parent = parent;
            }
            // A self-closing style has no closing tag to end it, so it is ended here.
            if (tag->empty) style.clear();
        } else if (n == "style:paragraph-properties" && !style.empty() && family == "paragraph") {
            ParagraphStyle& p = styles.paragraphs[style];
            if (auto v = isPageBreak(attribute(tag->attributes, "fo:break-before")))
                p.breakBefore = v;
            if (auto v = isPageBreak(attribute(tag->attributes, "fo:break-after")))
                p.breakAfter = v;
            if (auto v = side(attribute(tag->attributes, "fo:text-align"))) p.align = v;
            // The mode "page" leaves the direction unset, so the parent style is asked. Values
            // that begin with "rl", such as "rl-tb", mean right to left.
            if (auto mode = attribute(tag->attributes, "style:writing-mode");
                mode && *mode != "page")
                p.rtl = mode->rfind("rl", 0) == 0;
        } else if (n == "style:graphic-properties" && !style.empty() && family == "graphic") {
            GraphicStyle& g = styles.graphics[style];
            if (auto v = attribute(tag->attributes, "style:horizontal-pos")) g.horizontal = v;
            if (auto v = attribute(tag->attributes, "style:horizontal-rel")) g.relative = v;
        } else if (n == "text:outline-level-style" && !tag->closing) {
            const int level = number(attribute(tag->attributes, "text:level"), 0);
            // Levels outside 1 to 10 are dropped, which matches the slots that `headingNumber`
            // keeps.
            if (level < 1 || level > 10) continue;
            Level& l = styles.outline[level];
            l.format = attribute(tag->attributes, "style:num-format").value_or("");
            l.prefix = attribute(tag->attributes, "style:num-prefix").value_or("");
            l.suffix = attribute(tag->attributes, "style:num-suffix").value_or("");
            l.listFormat = attribute(tag->attributes, "loext:num-list-format").value_or("");
            // Held between 1 and the level itself, so that the loop in `headingNumber` never
            // starts below level 1.
            l.display =
                std::clamp(number(attribute(tag->attributes, "text:display-levels"), 1), 1, level);
            l.start = number(attribute(tag->attributes, "text:start-value"), 1);
        } else if (n == "style:page-layout-properties" && !tag->closing && !styles.pageLeft) {
            if (auto margin = attribute(tag->attributes, "fo:margin-left"))
                styles.pageLeft = xmltext::points(*margin);
        }
    }
}

std::string pointsText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Holds a view of the content and a reference to the styles, so both must outlive it. Its state
// isn't reset, so one object serves one `run`.
class Marker {
  public:
    Marker(std::string_view content, const Styles& styles) : xml_(content), styles_(styles) {}

    std::string run() {
        // The lifted tables go just before the last closing tag of the text body. Without that tag
        // the content is returned unchanged.
        const std::size_t end = xml_.rfind("</office:text>");
        if (end == std::string_view::npos) return std::string(xml_);
        std::string out = transform(0, end, 0);
        for (std::size_t k = 0; k < lifted_.size(); ++k)
            out +=
                "<text:p>" + marks::mark("table " + std::to_string(k)) + "</text:p>" + lifted_[k];
        out.append(xml_.substr(end));
        return out;
    }

  private:
    // A paragraph style's property: its own, else its parent's.
    template <typename Get>
    auto inherited(std::string name, Get get) const -> decltype(get(ParagraphStyle{})) {
        // The step limit ends the search when styles name each other as parents in a circle.
        for (int step = 0; step < 32 && !name.empty(); ++step) {
            const auto found = styles_.paragraphs.find(name);
            if (found == styles_.paragraphs.end()) break;
            if (auto value = get(found->second)) return value;
            name = found->second.parent;
        }
        return {};
    }

    std::optional<std::string> graphic(std::string name,
                                       std::optional<std::string> GraphicStyle::*field) const {
        for (int step = 0; step < 32 && !name.empty(); ++step) {
            const auto found = styles_.graphics.find(name);
            if (found == styles_.graphics.end()) break;
            if (found->second.*field) return found->second.*field;
            name = found->second.parent;
        }
        return std::nullopt;
    }

    // The marks that open a paragraph of style `style` ("text:h" when `heading`).
    std::string paragraphMarks(const Tag& tag) {
        const std::string style = attribute(tag.attributes, "text:style-name").value_or("");
        std::string out;
        // Paragraphs inside a note get no layout marks and leave the pending break alone. The
        // first one takes the note's mark, and the reset keeps later ones from repeating it.
        if (notes_ > 0) {
            if (pendingNote_) out += marks::mark("note " + *pendingNote_);
            pendingNote_.reset();
            return out;
        }
        const bool breakBefore =
            inherited(style, [](const ParagraphStyle& p) { return p.breakBefore; }).value_or(false);
        const bool newPage = inherited(style, [](const ParagraphStyle& p) {
                                 return p.masterPage ? std::optional<bool>(true) : std::nullopt;
                             }).value_or(false);
        // A break comes from this paragraph's style, from the one before asking for a break after
        // it, or from a new master page. The last is ignored on the first paragraph, which has no
        // earlier page to leave.
        if (breakBefore || breakPending_ || (newPage && seenParagraph_))
            out += marks::mark("break");
        breakPending_ =
            inherited(style, [](const ParagraphStyle& p) { return p.breakAfter; }).value_or(false);
        seenParagraph_ = true;
        const bool rtl =
            inherited(style, [](const ParagraphStyle& p) { return p.rtl; }).value_or(false);
        if (rtl) out += marks::mark("rtl");
        // A line's side as LibreOffice draws it: "start" is the left whatever the direction.
        const std::string align =
            inherited(style, [](const ParagraphStyle& p) { return p.align; }).value_or("left");
        // Left is what a paragraph without this mark has, so it is left out, except beside "rtl",
        // where the side is always spelled out.
        if (align != "left" || rtl) out += marks::mark("align " + align);
        if (tag.name == "text:h") out += headingNumber(tag);
        return out;
    }

    // Must run for each heading outside notes, in order, even where no number is shown, because it
    // moves the counters on.
    std::string headingNumber(const Tag& tag) {
        if (attribute(tag.attributes, "text:is-list-header").value_or("") == "true") return {};
        const int level =
            std::clamp(number(attribute(tag.attributes, "text:outline-level"), 1), 1, 10);
        counters_.resize(11, 0);
        const auto levelOf = [&](int l) {
            const auto found = styles_.outline.find(l);
            return found == styles_.outline.end() ? Level{} : found->second;
        };
        // Zero stands for "not counted yet", so a restart falls into the branch below, which takes
        // the heading's own start value or else the level's.
        if (attribute(tag.attributes, "text:restart-numbering").value_or("") == "true")
            counters_[level] = 0;
        if (counters_[level] == 0)
            counters_[level] = attribute(tag.attributes, "text:start-value")
                                   ? number(attribute(tag.attributes, "text:start-value"), 1)
                                   : levelOf(level).start;
        else
            ++counters_[level];
        // A new heading restarts the levels below it: after 1.2, the next top heading is 2 and its
        // first child 2.1.
        for (int deeper = level + 1; deeper <= 10; ++deeper) counters_[deeper] = 0;
        const Level l = levelOf(level);
        if (l.format.empty()) return {};
        // A level that no heading has reached yet shows its start value, so a document opening
        // with a level 2 heading can still show "1.1". A level without a format is shown in the
        // format "1".
        const auto at = [&](int k) {
            return marks::counted(counters_[k] > 0 ? counters_[k] : levelOf(k).start,
                                  levelOf(k).format.empty() ? "1" : levelOf(k).format);
        };
        std::string shown;
        if (!l.listFormat.empty()) {
            // "%1%.%2%": each level's number where its place stands.
            for (std::size_t i = 0; i < l.listFormat.size(); ++i) {
                // Only a percent sign, one digit from 1 up to the level, and another percent sign
                // make a place; anything else is copied as it is. With counters 3 and 1,
                // "%1%.%2%." gives "3.1.".
                const std::size_t close = l.listFormat.find('%', i + 1);
                if (l.listFormat[i] == '%' && close != std::string::npos && close - i == 2 &&
                    l.listFormat[i + 1] >= '1' && l.listFormat[i + 1] <= '9' &&
                    l.listFormat[i + 1] - '0' <= level) {
                    shown += at(l.listFormat[i + 1] - '0');
                    i = close;
                } else {
                    shown += l.listFormat[i];
                }
            }
        } else {
            // For level 3 showing 2 levels, with counters 1, 4 and 2, this gives "4.2", and the
            // prefix and suffix may make it "(4.2)".
            for (int k = level - l.display + 1; k <= level; ++k)
                shown += (shown.empty() ? "" : ".") + at(k);
            shown = l.prefix + shown + l.suffix;
        }
        return shown.empty() ? std::string() : shown + " ";
    }

    // Where a picture placed beside its paragraph stands; none for one in the line, or at the
    // left.
    std::optional<std::string> placed(const Tag& frame) const {
        const std::string anchor = attribute(frame.attributes, "text:anchor-type").value_or("");
        if (anchor != "paragraph" && anchor != "char") return std::nullopt;
        // The frame counts as a picture only if an image is the first tag inside it; a frame that
        // starts with a text box gets no mark.
        const std::optional<Tag> first = xmltext::nextTag(xml_, frame.end);
        if (!first || first->name != "draw:image" || first->closing) return std::nullopt;
        const std::string style = attribute(frame.attributes, "draw:style-name").value_or("");
        const std::string horizontal =
            graphic(style, &GraphicStyle::horizontal).value_or("from-left");
        if (horizontal == "right" || horizontal == "center") return horizontal;
        if (horizontal != "from-left") return std::nullopt;
        std::optional<double> x =
            xmltext::points(attribute(frame.attributes, "svg:x").value_or(""));
        if (!x) return std::nullopt;
        const std::string relative = graphic(style, &GraphicStyle::relative).value_or("paragraph");
        // An offset from the page's edge is turned into one from the text's edge: 100 points with
        // a left margin of 56.7 gives "43.3".
        if (relative == "page" || relative == "page-start-margin")
            *x -= styles_.pageLeft.value_or(0);
        if (*x <= 0.5) return std::nullopt;
        return pointsText(*x);
    }

    // [from, to) marked; tables in its cells lifted out.
    std::string transform(std::size_t from, std::size_t to, int depth) {
        // `done` is how far the source has been copied and `at` how far it has been scanned. Text
        // is copied only when something has to be inserted, so unmarked stretches go over
        // unchanged in one piece.
        std::string out;
        std::size_t done = from;
        // Counts the open cells of this range only. A lifted table starts again at 0, so its own
        // opening tag isn't taken for a nested table and lifted once more.
        int cells = 0;
        for (std::size_t at = from;;) {
            const std::optional<Tag> tag = xmltext::nextTag(xml_, at);
            if (!tag || tag->begin >= to) break;
            at = tag->end;
            const std::string_view n = tag->name;
            if (n == "table:table-cell" || n == "table:covered-table-cell") {
                if (!tag->empty) cells += tag->closing ? -1 : 1;
            } else if (n == "table:table" && !tag->closing && !tag->empty && cells > 0 &&
                       depth < kDeepestLift) {
                const std::size_t end = std::min(to, xmltext::pastElement(xml_, *tag));
                out.append(xml_.substr(done, tag->begin - done));
                std::string table = transform(tag->begin, end, depth + 1);
                // The number is taken after the recursive call, because tables deeper inside have
                // been added to the list by then. The innermost table therefore gets the lowest
                // number.
                const std::size_t k = lifted_.size();
                lifted_.push_back(std::move(table));
                out += "<text:p>" + marks::mark("nest " + std::to_string(k)) + "</text:p>";
                // Scan and copy both jump past the table, which was already handled by the
                // recursive call.
                done = at = end;
            } else if (n == "text:note") {
                if (!tag->empty) notes_ += tag->closing ? -1 : 1;
            } else if (n == "text:note-citation" && !tag->closing && !tag->empty) {
                // The citation comes before the note's body, so its text is kept until the body
                // opens and then waits for the body's first paragraph.
                const std::size_t close = xml_.find("</text:note-citation>", tag->end);
                if (close != std::string_view::npos)
                    citation_ = xmltext::textOf(xml_, tag->end, close);
            } else if (n == "text:note-body" && !tag->closing && !tag->empty) {
                pendingNote_ = citation_;
            } else if ((n == "text:p" || n == "text:h") && !tag->closing) {
                const std::string added = paragraphMarks(*tag);
                if (added.empty()) continue;
                out.append(xml_.substr(done, tag->end - done));
                if (tag->empty) {
                    // An empty paragraph opens to hold its marks.
                    out.erase(out.size() - 2);
                    // `<text:p/>` becomes `<text:p>`, the marks and `</text:p>`, with its
                    // attributes kept.
                    out += ">" + added + "</" + std::string(n) + ">";
                } else {
                    out += added;
                }
                done = tag->end;
            } else if (n == "draw:frame" && !tag->closing && !tag->empty) {
                if (const auto where = placed(*tag)) {
                    out.append(xml_.substr(done, tag->begin - done));
                    out += marks::mark("at " + *where);
                    // Copying resumes at the frame itself, so the mark stands right before it and
                    // the frame follows unchanged.
                    done = tag->begin;
                }
            }
        }
        out.append(xml_.substr(done, to - done));
        return out;
    }

    std::string_view xml_;
    const Styles& styles_;
    // A table's position here is the number in both its "nest" and its "table" mark, so entries
    // must not be reordered or removed.
    std::vector<std::string> lifted_;
    std::vector<long> counters_;
    int notes_ = 0;
    std::string citation_;
    std::optional<std::string> pendingNote_;
    bool breakPending_ = false, seenParagraph_ = false;
};

}  // namespace

std::string marked(std::string_view content, std::string_view styles) {
    Styles read;
    // The content is read second, so its automatic styles can add to or override what the styles
    // part set. The left margin works the other way round: the first one found stays.
    readStyles(styles, read);
    readStyles(content, read);
    return Marker(content, read).run();
}

}  // namespace quorvant::odt
