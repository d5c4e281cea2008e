/*
 * Writes into a Word document's XML, as plain text runs, what a later converter would otherwise
 * not show: page breaks, writing direction, alignment, heading numbers, the place of anchored
 * pictures and note marks. The styles, numbering and settings parts are read first into lookup
 * tables; then one forward pass over the document resolves each paragraph against them and counts
 * lists and notes as it goes. That pass must come before the notes parts are handled, since it
 * gives each note id its mark. No tree is built: tags are scanned in order and the source is
 * copied in slices between the insertions, so whatever is not touched stays byte for byte.
 */
#include "tools/pdf/WordText.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tools/pdf/DocumentMarks.hpp"
#include "tools/pdf/XmlText.hpp"

namespace quorvant::word {

namespace {

using xmltext::attribute;
using xmltext::Tag;

// Word's switches: a property written without a value is on.
bool on(const Tag& tag) {
    const std::string v = attribute(tag.attributes, "w:val").value_or("true");
    // Only these three values switch a property off; "1", "true" or an unknown word leave it on.
    return v != "0" && v != "false" && v != "off";
}

// Reads a number from an attribute or element text. std::stol throws invalid_argument for text
// that starts with no number and out_of_range for one too large; both are logic_errors, so either
// gives the fallback, as does an absent attribute.
long whole(const std::optional<std::string>& text, long fallback) {
    if (!text) return fallback;
    try {
        return std::stol(*text);
    } catch (const std::logic_error&) {
        return fallback;
    }
}

// What one set of properties says, and no more. An empty optional means "not said here", which
// sends effective() on to the styles; a value of false or 0 is a real answer and ends that search.
// So a paragraph with numId 0 leaves the list its style would put it in.
struct Paragraph {
    std::optional<std::string> style;
    std::optional<bool> bidi, breakBefore;
    std::optional<std::string> jc;
    std::optional<long> outline, numId, level;
};

// The properties a <w:pPr> element [from, to) sets, tracked changes and the paragraph mark's own
// run properties left out.
Paragraph paragraphOf(std::string_view xml, std::size_t from, std::size_t to) {
    Paragraph p;
    for (std::size_t at = from;;) {
        const std::optional<Tag> tag = xmltext::nextTag(xml, at);
        if (!tag || tag->begin >= to) break;
        at = tag->end;
        if (tag->closing) continue;
        const std::string_view n = tag->name;
        // These elements hold tags of the same names with another meaning: w:pPrChange, for one,
        // carries the former w:pPr, whose w:jc would overwrite the current one if the scan went
        // inside. An empty element has no content to jump over.
        if ((n == "w:pPrChange" || n == "w:rPr" || n == "w:sectPr") && !tag->empty) {
            at = xmltext::pastElement(xml, *tag);
        } else if (n == "w:pStyle") {
            p.style = attribute(tag->attributes, "w:val");
        } else if (n == "w:bidi") {
            p.bidi = on(*tag);
        } else if (n == "w:pageBreakBefore") {
            p.breakBefore = on(*tag);
        } else if (n == "w:jc") {
            p.jc = attribute(tag->attributes, "w:val");
        } else if (n == "w:outlineLvl") {
            p.outline = whole(attribute(tag->attributes, "w:val"), 9);
        } else if (n == "w:numId") {
            // An unreadable id becomes 0, which numbered() takes as "in no list".
            p.numId = whole(attribute(tag->attributes, "w:val"), 0);
        } else if (n == "w:ilvl") {
            p.level = whole(attribute(tag->attributes, "w:val"), 0);
        }
    }
    return p;
}

// A paragraph style with just the properties it sets itself. Inherited ones are not merged in
// here; effective() follows basedOn when it needs them, so the order of the styles in the part
// does not matter.
struct Style {
    std::string basedOn;
    Paragraph own;
};

// One level of a list. The defaults also stand in for a level the list does not define: it counts
// 1, 2, 3, and its empty text makes numbered() show nothing for it.
struct Level {
    long start = 1;
    std::string format = "decimal", text, suffix = "tab";
};

// A paragraph names a num, the num names an abstract list, and the abstract holds the levels.
// Several nums may share one abstract, so a changed start is kept under the num and does not touch
// the others.
struct Numbering {
    std::map<long, std::map<long, Level>> abstracts;
    std::map<long, long> abstractOf;                 // num → abstract
    std::map<long, std::map<long, long>> overrides;  // num → level → start
};

// The one-letter counter style that marks::counted takes. Any format without a letter of its own,
// "decimal" included, counts in digits; numbered() deals with "none" and "bullet" before it gets
// here.
std::string counterStyle(const std::string& format) {
    if (format == "lowerLetter") return "a";
    if (format == "upperLetter") return "A";
    if (format == "lowerRoman") return "i";
    if (format == "upperRoman") return "I";
    return "1";
}

// Holds the tables and the running state for one document. List counters, the table depth, the
// pending break and the note marks are carried from paragraph to paragraph and not reset, so a
// second document needs a new Marker.
class Marker {
  public:
    Marker(std::string_view styles, std::string_view numbering, std::string_view settings) {
        readStyles(styles);
        readNumbering(numbering);
        readNotes(settings);
    }

    // The order matters: note properties in the document replace those from the settings, the
    // margin must be known before body() places pictures, and body() must fill the note marks
    // before notes() looks them up.
    Parts run(Parts parts) {
        readNotes(parts.document);  // a section's own note properties
        readMargin(parts.document);
        parts.document = body(parts.document);
        parts.footnotes = notes(parts.footnotes, "w:footnote", footnoteMarks_);
        parts.endnotes = notes(parts.endnotes, "w:endnote", endnoteMarks_);
        return parts;
    }

  private:
    void readStyles(std::string_view xml) {
        for (std::size_t at = 0;;) {
            const std::optional<Tag> tag = xmltext::nextTag(xml, at);
            if (!tag) break;
            at = tag->end;
            // Character, table and numbering styles are passed over: a paragraph's w:pStyle refers
            // to paragraph styles only.
            if (tag->name != "w:style" || tag->closing || tag->empty ||
                attribute(tag->attributes, "w:type").value_or("") != "paragraph")
                continue;
            const std::size_t end = xmltext::pastElement(xml, *tag);
            const std::string id = attribute(tag->attributes, "w:styleId").value_or("");
            Style& style = styles_[id];
            // Paragraphs that name no style take their properties from this one.
            if (attribute(tag->attributes, "w:default").value_or("") == "1") defaultStyle_ = id;
            for (std::size_t i = tag->end;;) {
                const std::optional<Tag> inner = xmltext::nextTag(xml, i);
                if (!inner || inner->begin >= end) break;
                i = inner->end;
                if (inner->name == "w:basedOn")
                    style.basedOn = attribute(inner->attributes, "w:val").value_or("");
                if (inner->name == "w:pPr" && !inner->closing && !inner->empty) {
                    // The jump past w:pPr keeps the loop from walking its children again;
                    // paragraphOf() has read them.
                    const std::size_t pEnd = xmltext::pastElement(xml, *inner);
                    style.own = paragraphOf(xml, inner->end, pEnd);
                    i = pEnd;
                }
            }
            at = end;
        }
    }

    // Works as a small state machine: abstract, num and level hold the ids of the elements the
    // scan is inside, and each closing tag clears its own. For example, w:num 3 holding
    // w:abstractNumId 7 gives abstractOf[3] = 7, and a w:startOverride of 5 under its
    // w:lvlOverride 0 gives overrides[3][0] = 5.
    void readNumbering(std::string_view xml) {
        std::optional<long> abstract, num, level;
        for (std::size_t at = 0;;) {
            const std::optional<Tag> tag = xmltext::nextTag(xml, at);
            if (!tag) break;
            at = tag->end;
            const std::string_view n = tag->name;
            if (n == "w:abstractNum") {
                abstract = tag->closing ? std::nullopt
                                        : std::optional<long>(whole(
                                              attribute(tag->attributes, "w:abstractNumId"), -1));
            } else if (n == "w:num") {
                num = tag->closing
                          ? std::nullopt
                          : std::optional<long>(whole(attribute(tag->attributes, "w:numId"), -1));
            } else if (n == "w:lvl" || n == "w:lvlOverride") {
                level = tag->closing
                            ? std::nullopt
                            : std::optional<long>(whole(attribute(tag->attributes, "w:ilvl"), 0));
            } else if (n == "w:abstractNumId" && num) {
                // Inside a w:num this is an element with a w:val; on w:abstractNum the same name
                // is an attribute, read above.
                numbering_.abstractOf[*num] = whole(attribute(tag->attributes, "w:val"), -1);
            } else if (n == "w:startOverride" && num && level) {
                numbering_.overrides[*num][*level] = whole(attribute(tag->attributes, "w:val"), 1);
            } else if (abstract && level && !num) {
                // Reached only outside a w:num, so a level written out inside an override does not
                // change the abstract list that other nums share.
                Level& l = numbering_.abstracts[*abstract][*level];
                if (n == "w:start") l.start = whole(attribute(tag->attributes, "w:val"), 1);
                if (n == "w:numFmt") l.format = attribute(tag->attributes, "w:val").value_or("");
                if (n == "w:lvlText") l.text = attribute(tag->attributes, "w:val").value_or("");
                if (n == "w:suff") l.suffix = attribute(tag->attributes, "w:val").value_or("tab");
            }
        }
    }

    // The numbering of the notes (<w:footnotePr>, <w:endnotePr>) in settings or a section.
    void readNotes(std::string_view xml) {
        // Both pointers are null except inside a note properties element, so a w:numFmt or
        // w:numStart found elsewhere changes nothing. Inside one they point at the footnote or the
        // endnote fields, and a later element overwrites an earlier one.
        std::string* format = nullptr;
        long* start = nullptr;
        for (std::size_t at = 0;;) {
            const std::optional<Tag> tag = xmltext::nextTag(xml, at);
            if (!tag) break;
            at = tag->end;
            const std::string_view n = tag->name;
            if (n == "w:footnotePr" || n == "w:endnotePr") {
                const bool foot = n == "w:footnotePr";
                format = tag->closing || tag->empty ? nullptr
                         : foot                     ? &footnoteFormat_
                                                    : &endnoteFormat_;
                start = tag->closing || tag->empty ? nullptr
                        : foot                     ? &footnoteStart_
                                                   : &endnoteStart_;
            } else if (n == "w:numFmt" && format) {
                *format = attribute(tag->attributes, "w:val").value_or(*format);
            } else if (n == "w:numStart" && start) {
                *start = whole(attribute(tag->attributes, "w:val"), 1);
            }
        }
    }

    // The body's left margin (<w:pgMar w:left>, in twentieths of a point).
    void readMargin(std::string_view xml) {
        // The last margin found holds for the whole document: with w:left 1440, pageLeft_ is 72
        // points.
        for (std::size_t at = 0;;) {
            const std::optional<Tag> tag = xmltext::nextTag(xml, at);
            if (!tag) break;
            at = tag->end;
            if (tag->name == "w:pgMar")
                pageLeft_ =
                    static_cast<double>(whole(attribute(tag->attributes, "w:left"), 0)) / 20;
        }
    }

    // A paragraph's property: its own, else its style's, else the styles it is based on.
    template <typename T>
    std::optional<T> effective(const Paragraph& own, std::optional<T> Paragraph::*field) const {
        // Each field is looked up by itself, so the alignment may come from the paragraph and the
        // list from a style two steps up.
        if (own.*field) return own.*field;
        std::string name = own.style.value_or(defaultStyle_);
        // The limit of 32 steps ends the walk when styles are based on each other in a circle. An
        // unknown style ends it too, as does an empty name, which a style based on nothing has.
        for (int step = 0; step < 32 && !name.empty(); ++step) {
            const auto found = styles_.find(name);
            if (found == styles_.end()) break;
            if (found->second.own.*field) return found->second.own.*field;
            name = found->second.basedOn;
        }
        return std::nullopt;
    }

    // The number a heading shows, counted with every numbered paragraph of its list.
    std::string numbered(const Paragraph& p) {
        const long num = effective(p, &Paragraph::numId).value_or(0);
        if (num <= 0) return {};
        // The clamp keeps the level a valid index into the nine counters, whatever number the
        // document gives.
        const long level = std::clamp(effective(p, &Paragraph::level).value_or(0), 0L, 8L);
        const auto abstract = numbering_.abstractOf.find(num);
        if (abstract == numbering_.abstractOf.end()) return {};
        const std::map<long, Level>& levels = numbering_.abstracts[abstract->second];
        // A level's definition with this num's own start put in. It works on a copy, so the shared
        // abstract list stays as read.
        const auto levelAt = [&](long k) {
            const auto found = levels.find(k);
            Level l = found == levels.end() ? Level{} : found->second;
            const auto over = numbering_.overrides.find(num);
            if (over != numbering_.overrides.end() && over->second.count(k))
                l.start = over->second.at(k);
            return l;
        };
        // Counters belong to the num and start at 0. A counter at 0 takes the level's start, any
        // other goes up by one.
        std::vector<long>& counters = counters_[num];
        counters.resize(9, 0);
        counters[static_cast<std::size_t>(level)] =
            counters[static_cast<std::size_t>(level)] == 0
                ? levelAt(level).start
                : counters[static_cast<std::size_t>(level)] + 1;
        // A new number restarts the levels below it: after 1, 1.1 and 1.2 comes 2, and the next
        // deeper heading is 2.1, not 2.3.
        for (long deeper = level + 1; deeper < 9; ++deeper)
            counters[static_cast<std::size_t>(deeper)] = 0;
        // This test stands after the counting on purpose: an item without an outline level shows
        // no number from here, yet the headings that follow in the same list must count it.
        if (!effective(p, &Paragraph::outline)) return {};  // a list's item: pandoc numbers it
        const Level l = levelAt(level);
        if (l.format == "none") return {};
        std::string shown;
        // A bullet's text is a symbol, not a number, so it is dropped and the result is empty.
        const std::string& text = l.format == "bullet" ? std::string() : l.text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A percent sign with a digit from 1 to 9 stands for that level's counter, and
            // everything else is copied. With counters 2 and 3, "%1.%2" gives "2.3".
            if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
                const long k = text[i + 1] - '1';
                // A higher level that has not occurred yet shows its start without being counted:
                // a second-level heading at the top of a document gives "1.1".
                const long value = counters[static_cast<std::size_t>(k)] > 0
                                       ? counters[static_cast<std::size_t>(k)]
                                       : levelAt(k).start;
                shown += levelAt(k).format == "none"
                             ? std::string()
                             : marks::counted(value, counterStyle(levelAt(k).format));
                ++i;
            } else {
                shown += text[i];
            }
        }
        if (shown.empty()) return {};
        // A tab and a space both become one blank; only "nothing" joins the number to the text.
        return l.suffix == "nothing" ? shown : shown + " ";
    }

    // The text to put at the start of a paragraph: break, direction, alignment, then number. It
    // moves the list counters on and uses up the pending break, so it must be called exactly once
    // per paragraph, in document order.
    std::string paragraphMarks(const Paragraph& p) {
        std::string out;
        const bool breakBefore = effective(p, &Paragraph::breakBefore).value_or(false);
        // No break is marked inside a table. The pending one is cleared either way.
        if ((breakBefore || breakPending_) && tables_ == 0) out += marks::mark("break");
        breakPending_ = false;
        const bool rtl = effective(p, &Paragraph::bidi).value_or(false);
        if (rtl) out += marks::mark("rtl");
        // "left" and "start" are the side a line starts from, the right on a right-to-left one.
        const std::string jc = effective(p, &Paragraph::jc).value_or("start");
        // The comparison flips the side for right-to-left text: "start" gives false != true, hence
        // "right", while "end" gives true != true, hence "left".
        std::string side = jc == "center"                          ? "center"
                           : jc == "both" || jc == "distribute"    ? "justify"
                           : (jc == "right" || jc == "end") != rtl ? "right"
                                                                   : "left";
        // Left is the normal side of a left-to-right paragraph and needs no mark; a right-to-left
        // one has its side written every time.
        if (side != "left" || rtl) out += marks::mark("align " + side);
        return out + numbered(p);
    }

    // The preserve attribute keeps the blank that numbered() puts at the end of its text.
    static std::string textRun(const std::string& text) {
        return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    }

    // Where a picture anchored beside a paragraph stands, from its drawing [from, to).
    std::optional<std::string> placed(std::string_view xml, std::size_t from,
                                      std::size_t to) const {
        const std::string_view drawing = xml.substr(from, to - from);
        // Only a picture with an anchor is placed. An inline one stands in the text already, and
        // an anchored shape without a picture gets no mark.
        if (drawing.find("<wp:anchor") == std::string_view::npos ||
            drawing.find("<pic:pic") == std::string_view::npos)
            return std::nullopt;
        const std::size_t h = drawing.find("<wp:positionH");
        if (h == std::string_view::npos) return std::nullopt;
        const std::optional<Tag> position = xmltext::nextTag(drawing, h);
        // The end of w:positionH bounds the searches below, because the vertical position uses the
        // same wp:align and wp:posOffset elements and its values must not be taken for horizontal
        // ones.
        const std::size_t end = position ? xmltext::pastElement(drawing, *position) : h;
        const std::string relative =
            position ? attribute(position->attributes, "relativeFrom").value_or("column")
                     : "column";
        const std::size_t align = drawing.find("<wp:align>", h);
        if (align != std::string_view::npos && align < end) {
            const std::string side =
                xmltext::textOf(drawing, align, drawing.find("</wp:align>", align));
            // Left is where a picture stands without a mark, so it returns nothing.
            if (side == "right" || side == "center") return side;
            return std::nullopt;
        }
        const std::size_t offset = drawing.find("<wp:posOffset>", h);
        if (offset == std::string_view::npos || offset > end) return std::nullopt;
        // Offsets are in English Metric Units, 12700 to the point: 914400 gives 72 points.
        double x =
            static_cast<double>(whole(
                xmltext::textOf(drawing, offset, drawing.find("</wp:posOffset>", offset)), 0)) /
            12700;
        // An offset from the page's edge is turned into one from the body's left edge: 144 points
        // on a page with a margin of 72 leaves 72.
        if (relative == "page") x -= pageLeft_;
        if (relative != "column" && relative != "margin" && relative != "page") return std::nullopt;
        // A picture at the left edge, within half a point, or out in the margin gets no mark.
        if (x <= 0.5) return std::nullopt;
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", x);
        return std::string(text);
    }

    // Whether a paragraph shows anything after `from` (up to its end `to`).
    static bool showsMore(std::string_view xml, std::size_t from, std::size_t to) {
        // Decides whether a page break splits its paragraph. Text counts only if there is at least
        // one character between the w:t tags; the elements listed further down show something
        // without any text. Properties, bookmarks and further breaks do not count.
        for (std::size_t at = from;;) {
            const std::optional<Tag> tag = xmltext::nextTag(xml, at);
            if (!tag || tag->begin >= to) return false;
            at = tag->end;
            if (tag->closing) continue;
            const std::string_view n = tag->name;
            if (n == "w:t" && !tag->empty) {
                const std::size_t close = xml.find("</w:t>", tag->end);
                if (close != std::string_view::npos && close > tag->end) return true;
            }
            if (n == "w:drawing" || n == "w:pict" || n == "w:object" || n == "w:tab" ||
                n == "w:sym" || n == "mc:AlternateContent")
                return true;
        }
    }

    // Copies the document and inserts the marks. Everything before `done` has been copied or
    // deliberately dropped; each change copies the slice up to its place, adds its text and moves
    // `done` on. `at` is where the scan goes on, and it may run ahead of `done`.
    std::string body(std::string_view xml) {
        std::string out;
        out.reserve(xml.size() + xml.size() / 16);
        std::size_t done = 0;
        struct Open {
            std::string properties;  // its <w:pPr>, for a part split off at a page break
            std::size_t end = 0;
            bool section = false;  // it ends a section that starts its next one on a new page
        };
        // A stack, since a text box can hold paragraphs inside a paragraph; the innermost one is
        // at the back.
        std::vector<Open> paragraphs;
        std::string runProperties;
        std::size_t runBegin = 0;
        int footnotes = 0, endnotes = 0;
        for (std::size_t at = 0;;) {
            const std::optional<Tag> tag = xmltext::nextTag(xml, at);
            if (!tag) break;
            at = tag->end;
            const std::string_view n = tag->name;
            if (n == "w:tbl" && !tag->empty) {
                // Tables nest, so this is a depth and not a flag. paragraphMarks() reads it too.
                tables_ += tag->closing ? -1 : 1;
            } else if (n == "w:p" && tag->closing) {
                if (!paragraphs.empty()) {
                    // The break waits for the next paragraph, as it belongs before that one's
                    // text. Paragraphs nested in another cannot end a section.
                    if (paragraphs.back().section && paragraphs.size() == 1) breakPending_ = true;
                    paragraphs.pop_back();
                }
            } else if (n == "w:p" && !tag->empty) {
                Open open;
                open.end = xmltext::pastElement(xml, *tag);
                Paragraph p;
                // Marks go after w:pPr, which has to stay the first child of its paragraph;
                // without one they go right after the opening tag.
                std::size_t insert = tag->end;
                const std::optional<Tag> first = xmltext::nextTag(xml, tag->end);
                if (first && first->name == "w:pPr" && !first->closing && !first->empty) {
                    insert = xmltext::pastElement(xml, *first);
                    p = paragraphOf(xml, first->end, insert);
                    open.properties =
                        withoutSplitParts(xml.substr(first->begin, insert - first->begin));
                    const std::string_view pPr = xml.substr(first->begin, insert - first->begin);
                    const std::size_t sect = pPr.find("<w:sectPr");
                    if (sect != std::string_view::npos) {
                        const std::size_t type = pPr.find("<w:type ", sect);
                        const std::optional<Tag> t = type == std::string_view::npos
                                                         ? std::nullopt
                                                         : xmltext::nextTag(pPr, type);
                        // A w:sectPr without a w:type counts as "nextPage", the format's default.
                        const std::string kind =
                            t ? attribute(t->attributes, "w:val").value_or("nextPage") : "nextPage";
                        open.section = kind != "continuous" && kind != "nextColumn";
                    }
                }
                paragraphs.push_back(open);
                // Called even for paragraphs that end up with no mark, because the call also
                // counts list items.
                const std::string added = paragraphMarks(p);
                if (!added.empty()) {
                    out.append(xml.substr(done, insert - done));
                    out += textRun(added);
                    done = at = insert;
                }
            } else if (n == "w:r" && !tag->closing && !tag->empty) {
                // The run's start and formatting are kept so that a mark can be set before the
                // run, or the run closed and opened again with the same look.
                runBegin = tag->begin;
                runProperties.clear();
                const std::optional<Tag> first = xmltext::nextTag(xml, tag->end);
                if (first && first->name == "w:rPr" && !first->closing && !first->empty)
                    runProperties = std::string(
                        xml.substr(first->begin, xmltext::pastElement(xml, *first) - first->begin));
            } else if (n == "w:br" && !tag->closing &&
                       attribute(tag->attributes, "w:type").value_or("") == "page" &&
                       !paragraphs.empty() && tables_ == 0) {
                // The w:br itself is left out of the copy; the mark replaces it. When visible
                // content follows, the run and paragraph are closed here and new ones opened, and
                // the original closing tags further on then close the new ones, so the XML stays
                // balanced.
                out.append(xml.substr(done, tag->begin - done));
                done = tag->end;
                if (showsMore(xml, tag->end, paragraphs.back().end)) {
                    // The rest of the paragraph opens the next page.
                    out += "</w:r></w:p><w:p>" + paragraphs.back().properties +
                           textRun(marks::mark("break")) + "<w:r>" + runProperties;
                } else {
                    // With nothing visible left, a split would only make an empty paragraph, so
                    // the next paragraph carries the break.
                    breakPending_ = true;
                }
            } else if ((n == "mc:AlternateContent" || n == "w:drawing") && !tag->closing &&
                       !tag->empty) {
                const std::size_t end = xmltext::pastElement(xml, *tag);
                // pandoc reads a run that holds a drawing as the drawing alone: the mark stands in
                // a run of its own before it.
                if (const auto where = placed(xml, tag->begin, end)) {
                    const std::string mark = marks::mark("at " + *where);
                    // The mark can go before the run only while the run's opening tag has not been
                    // copied. After a page break split this run, `done` lies past its start, and
                    // the run is closed and reopened around the mark instead.
                    if (runBegin >= done && runBegin < tag->begin) {
                        out.append(xml.substr(done, runBegin - done));
                        out += textRun(mark);
                        done = runBegin;
                    } else {
                        out.append(xml.substr(done, tag->begin - done));
                        out += "</w:r>" + textRun(mark) + "<w:r>" + runProperties;
                        done = tag->begin;
                    }
                }
                // The whole drawing is skipped, so paragraphs in its text boxes get no marks and
                // the fallback copy in mc:AlternateContent is not handled a second time.
                at = end;
            } else if ((n == "w:footnoteReference" || n == "w:endnoteReference") && !tag->closing) {
                const bool foot = n == "w:footnoteReference";
                const std::string id = attribute(tag->attributes, "w:id").value_or("");
                // A note with a mark of its own takes no number, so the notes after it go on
                // without a gap.
                if (attribute(tag->attributes, "w:customMarkFollows").value_or("0") == "1" ||
                    attribute(tag->attributes, "w:customMarkFollows").value_or("") == "true")
                    continue;
                // Numbers follow the order of the references in the text, not the ids: with a
                // start of 1, the third counted footnote gets 3 whatever its id. notes() finds the
                // mark by that id.
                const long k = foot ? footnoteStart_ + footnotes++ : endnoteStart_ + endnotes++;
                (foot ? footnoteMarks_ : endnoteMarks_)[id] =
                    marks::counted(k, counterStyle(foot ? footnoteFormat_ : endnoteFormat_));
            }
        }
        out.append(xml.substr(done));
        return out;
    }

    // A paragraph's properties for a part split off it: no numbering (the part is no new item) and
    // no section end (that stays with the paragraph's end).
    static std::string withoutSplitParts(std::string_view properties) {
        std::string out(properties);
        for (const char* name : {"<w:numPr", "<w:sectPr"}) {
            const std::size_t at = out.find(name);
            if (at == std::string::npos) continue;
            const std::optional<Tag> tag = xmltext::nextTag(out, at);
            if (!tag) continue;
            out.erase(at, xmltext::pastElement(out, *tag) - at);
        }
        return out;
    }

    // The notes part with each note's mark at the start of its text.
    static std::string notes(std::string_view xml, std::string_view element,
                             const std::map<std::string, std::string>& marksOf) {
        // Without marks there is nothing to insert and the part is returned unchanged.
        if (xml.empty() || marksOf.empty()) return std::string(xml);
        std::string out;
        std::size_t done = 0;
        for (std::size_t at = 0;;) {
            const std::optional<Tag> tag = xmltext::nextTag(xml, at);
            if (!tag) break;
            at = tag->end;
            if (tag->name != element || tag->closing || tag->empty) continue;
            const auto found = marksOf.find(attribute(tag->attributes, "w:id").value_or(""));
            // Notes the body gave no mark stay as they are, such as the separator entries and
            // notes with a custom mark.
            if (found == marksOf.end()) continue;
            const std::size_t end = xmltext::pastElement(xml, *tag);
            const std::size_t paragraph = xml.find("<w:p", tag->end);
            // The plain search for "<w:p" also matches names such as w:pPr, so the tags are
            // stepped through until a real w:p turns up or the note ends.
            std::optional<Tag> p =
                paragraph < end ? xmltext::nextTag(xml, paragraph) : std::nullopt;
            while (p && p->name != "w:p" && p->begin < end) p = xmltext::nextTag(xml, p->end);
            if (!p || p->begin >= end || p->empty) continue;
            std::size_t insert = p->end;
            const std::optional<Tag> first = xmltext::nextTag(xml, p->end);
            if (first && first->name == "w:pPr" && !first->empty && !first->closing)
                insert = xmltext::pastElement(xml, *first);
            out.append(xml.substr(done, insert - done));
            out += textRun(marks::mark("note " + found->second));
            done = insert;
            // Going on after the note means that only its first paragraph gets the mark.
            at = end;
        }
        out.append(xml.substr(done));
        return out;
    }

    std::map<std::string, Style> styles_;
    std::string defaultStyle_;
    Numbering numbering_;
    // Keyed by num, nine counters each, one per level.
    std::map<long, std::vector<long>> counters_;
    // These formats and starts hold unless the settings or the document say otherwise.
    std::string footnoteFormat_ = "decimal", endnoteFormat_ = "lowerRoman";
    long footnoteStart_ = 1, endnoteStart_ = 1;
    std::map<std::string, std::string> footnoteMarks_, endnoteMarks_;
    double pageLeft_ = 0;
    int tables_ = 0;
    // Set by a section end or by a page break with nothing after it; the next paragraph clears it.
    bool breakPending_ = false;
};

}  // namespace

// The three string views are read only while the Marker is constructed, and each call makes a new
// one, so no counts pass from one document to the next.
Parts marked(Parts parts, std::string_view styles, std::string_view numbering,
             std::string_view settings) {
    return Marker(styles, numbering, settings).run(std::move(parts));
}

}  // namespace quorvant::word
