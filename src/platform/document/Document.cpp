// The document layer's light half: builds the page text and calls into the document module.
#include "platform/document/Document.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/Strings.hpp"
#include "base/ToolError.hpp"
#include "platform/document/DocumentAbi.h"

namespace quorvant::document {

// Both arguments go in unescaped, so plain text has to be escaped by the caller beforehand.
StyledText html(std::string_view body, std::string_view css) {
    StyledText text;
    text.page = "<html><head><meta charset=\"utf-8\"><style>\n";
    // A cell's padding and its lines' widths in px: the layout reads them in no other unit.
    text.page +=
        "body { font-family: -apple-system, Helvetica, sans-serif; font-size: 11pt; "
        "line-height: 1.45; color: #171717; }\n"
        "h1 { font-size: 22pt; font-weight: 600; margin: 0 0 8pt; } h2 { font-size: 15pt; "
        "font-weight: 600; margin: 14pt 0 6pt; }\n"
        "h3 { font-size: 12pt; font-weight: 600; } code, pre { font-family: Menlo, monospace; "
        "font-size: 9.5pt; }\n"
        "pre { background: #f5f5f5; padding: 8pt; } blockquote { color: #555; margin-left: "
        "12pt; }\n"
        "table { border-collapse: collapse; width: 100%; } td, th { border-bottom: 1px solid "
        "#ddd; padding: 5px 8px; text-align: left; }\n"
        "th { font-weight: 600; } .muted { color: #666; } .right { text-align: right; }\n";
    // The caller's rules follow the built-in ones, so at equal specificity theirs win: an h1
    // font-size of 18pt given here beats the 22pt above.
    text.page += css;
    text.page += "\n</style></head><body>";
    text.page += body;
    text.page += "</body></html>";
    return text;
}

namespace {

// How deep a page nests its elements and its tables, read as the layout's HTML reader reads it: a
// void element holds nothing, an end tag closes what its element holds, and a paragraph, a list
// item, a row or a cell ends where the next of its kind starts.
struct Nesting {
    int elements = 0, tables = 0;
};

// Walks the tags once, keeping the names of open elements on a stack and recording its greatest
// height. A table holding one row with one cell adds three elements and one table. The table count
// must fall with each table popped, or later siblings would count as nested.
Nesting nesting(std::string_view html) {
    static const std::set<std::string, std::less<>> voids = {
        "area",  "base", "br",   "col",   "embed",  "hr",    "img",
        "input", "link", "meta", "param", "source", "track", "wbr"};
    static const std::set<std::string, std::less<>> blocks = {
        "address", "blockquote", "div", "dl", "h1",  "h2",      "h3",    "h4", "h5",
        "h6",      "hr",         "ol",  "p",  "pre", "section", "table", "ul"};
    std::vector<std::string> open;
    int tables = 0;
    Nesting deepest;
    // Pops elements down to the nearest `name` when it stands above any of `bounds`.
    const auto closeTo = [&](std::initializer_list<std::string_view> names,
                             std::initializer_list<std::string_view> bounds) {
        for (std::size_t k = open.size(); k-- > 0;) {
            if (std::find(bounds.begin(), bounds.end(), open[k]) != bounds.end()) return;
            if (std::find(names.begin(), names.end(), open[k]) == names.end()) continue;
            while (open.size() > k) {
                if (open.back() == "table") --tables;
                open.pop_back();
            }
            return;
        }
    };
    for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        if (html.substr(i, 4) == "<!--") {
            i = html.find("-->", i);
            if (i == std::string_view::npos) break;
            continue;
        }
        std::size_t k = i + 1;
        const bool closing = k < html.size() && html[k] == '/';
        if (closing) ++k;
        std::string name;
        while (k < html.size() && std::isalnum(static_cast<unsigned char>(html[k])))
            name += asciiLower(html[k++]);
        // A "<" without a letter or digit behind it, as in "a < b" or a doctype, opens nothing.
        if (name.empty()) continue;
        const std::size_t end = html.find('>', k);
        if (end == std::string_view::npos) break;
        if (closing) {
            // An end tag with no open partner is ignored. Otherwise everything above the partner
            // goes with it: closing table over table, tr, td pops all three and lowers the table
            // count by one.
            const auto found = std::find(open.rbegin(), open.rend(), name);
            if (found != open.rend())
                while (!open.empty()) {
                    const bool last = open.back() == name;
                    if (open.back() == "table") --tables;
                    open.pop_back();
                    if (last) break;
                }
        } else if (name == "script" || name == "style") {
            // Their text is no markup.
            std::size_t close = html.find("</", end);
            while (close != std::string_view::npos &&
                   asciiLower(html.substr(close + 2, name.size())) != name)
                close = html.find("</", close + 2);
            if (close == std::string_view::npos) break;
            // The script or style element was not pushed, so the search moves past its end tag
            // instead of closing anything. A style block in the head thus adds no depth.
            i = close;
            continue;
        } else if (!voids.count(name) && html[end - 1] != '/') {
            // Implied ends come before the push: three li elements in a row without end tags stay
            // at one level instead of stacking to three.
            if (name == "li") closeTo({"li"}, {"ul", "ol"});
            if (name == "dt" || name == "dd") closeTo({"dt", "dd"}, {"dl"});
            if (name == "td" || name == "th") closeTo({"td", "th"}, {"tr", "table"});
            if (name == "tr") closeTo({"tr"}, {"table"});
            if (blocks.count(name) && !open.empty() && open.back() == "p") open.pop_back();
            open.push_back(name);
            if (name == "table") ++tables;
            deepest.elements = std::max(deepest.elements, static_cast<int>(open.size()));
            deepest.tables = std::max(deepest.tables, tables);
        }
        i = end;
    }
    return deepest;
}

// The caller's footer, asked from inside the module: what it throws waits here until the module
// has returned.
struct Footing {
    const Footer& footer;
    std::exception_ptr thrown;
};

int footerText(void* state, int page, int count,
               void (*put)(void* sink, const char* text, std::size_t size), void* sink) {
    auto* footing = static_cast<Footing*>(state);
    try {
        const std::string text = footing->footer(page, count);
        // The string dies when this function returns, so the sink has to take its bytes during
        // this call.
        put(sink, text.data(), text.size());
        return 1;
    } catch (...) {
        footing->thrown = std::current_exception();
        return 0;
    }
}

}  // namespace

Pdf pdf(const StyledText& text, PageSize page, double margin, const Footer& footer, int maxPages) {
    const Nesting deepest = nesting(text.page);
    if (deepest.tables > kDeepestTables || deepest.elements > kDeepestElements)
        throw ToolError::invalidInput("The document is nested too deeply to lay out.");
    // Fetched on the first call that gets this far and kept for later ones; if the fetch throws,
    // the next call tries again.
    static const auto& t =
        layer::table<QuorvantDocumentTable>(kDocumentModule, QUORVANT_DOCUMENT_ABI);
    Footing footing{footer, nullptr};
    layer::Buffer bytes(t.header), message(t.header);
    int outcome = QUORVANT_DOCUMENT_DONE, pages = 0;
    // An empty footer is passed as a null callback, so footerText never calls an empty function.
    // The page limit is held between 1 and kMaxPages: a maxPages of 0 asks for 1.
    const int status = t.pdf(
        layer::span(text.page), page.width, page.height, margin, footer ? footerText : nullptr,
        &footing, std::clamp(maxPages, 1, kMaxPages), &outcome, &pages, bytes.out(), message.out());
    // Comes before the status check so that the caller gets the footer's own exception, not the
    // module's account of a failed call.
    if (footing.thrown) std::rethrow_exception(footing.thrown);
    layer::check(status, message);
    // A page overrun and a missing platform arrive through outcome, apart from status, so each
    // gets its own error type and wording.
    if (outcome == QUORVANT_DOCUMENT_TOO_MANY_PAGES)
        throw ToolError::invalidInput(
            "The document runs past " +
            (maxPages >= kMaxPages ? std::string("1,000") : std::to_string(maxPages)) +
            " pages. Shorten the text.");
    if (outcome == QUORVANT_DOCUMENT_NO_PLATFORM)
        throw ToolError::unavailable(
            "Documents can\u2019t be laid out here: the Qt offscreen platform did not start.");
    return {bytes.text(), pages};
}

}  // namespace quorvant::document
