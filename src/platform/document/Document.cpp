// The document layer's light half: builds the page text and calls into the document module.
#include "platform/document/Document.hpp"

#include <algorithm>
#include <exception>

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/document/DocumentAbi.h"

namespace quorvant::document {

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
    text.page += css;
    text.page += "\n</style></head><body>";
    text.page += body;
    text.page += "</body></html>";
    return text;
}

namespace {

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
        put(sink, text.data(), text.size());
        return 1;
    } catch (...) {
        footing->thrown = std::current_exception();
        return 0;
    }
}

}  // namespace

Pdf pdf(const StyledText& text, PageSize page, double margin, const Footer& footer, int maxPages) {
    static const auto& t =
        layer::table<QuorvantDocumentTable>(kDocumentModule, QUORVANT_DOCUMENT_ABI);
    Footing footing{footer, nullptr};
    layer::Buffer bytes(t.header), message(t.header);
    int outcome = QUORVANT_DOCUMENT_DONE, pages = 0;
    const int status = t.pdf(
        layer::span(text.page), page.width, page.height, margin, footer ? footerText : nullptr,
        &footing, std::clamp(maxPages, 1, kMaxPages), &outcome, &pages, bytes.out(), message.out());
    if (footing.thrown) std::rethrow_exception(footing.thrown);
    layer::check(status, message);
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
