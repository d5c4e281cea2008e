// The document layer's light half: builds the page text and calls into the document module.
#include "platform/document/Document.hpp"

#include <algorithm>

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/document/DocumentAbi.hpp"

namespace quorvant::document {

StyledText html(std::string_view body, std::string_view css) {
    StyledText text;
    text.page = "<html><head><meta charset=\"utf-8\"><style>\n";
    text.page +=
        "body { font-family: -apple-system, Helvetica, sans-serif; font-size: 11pt; "
        "line-height: 1.45; color: #171717; }\n"
        "h1 { font-size: 22pt; font-weight: 600; margin: 0 0 8pt; } h2 { font-size: 15pt; "
        "font-weight: 600; margin: 14pt 0 6pt; }\n"
        "h3 { font-size: 12pt; font-weight: 600; } code, pre { font-family: Menlo, monospace; "
        "font-size: 9.5pt; }\n"
        "pre { background: #f5f5f5; padding: 8pt; } blockquote { color: #555; margin-left: "
        "12pt; }\n"
        "table { border-collapse: collapse; width: 100%; } td, th { border-bottom: 0.5pt solid "
        "#ddd; padding: 4pt 6pt; text-align: left; }\n"
        "th { font-weight: 600; } .muted { color: #666; } .right { text-align: right; }\n";
    text.page += css;
    text.page += "\n</style></head><body>";
    text.page += body;
    text.page += "</body></html>";
    return text;
}

Pdf pdf(const StyledText& text, PageSize page, double margin, const Footer& footer, int maxPages) {
    static const auto render =
        ModuleLoader::shared().function<abi::RenderFunction>(kDocumentModule, abi::kRenderSymbol);
    abi::Outcome out;
    render(&text.page, page.width, page.height, margin, footer ? &footer : nullptr,
           std::clamp(maxPages, 1, kMaxPages), &out);
    if (out.failure == abi::Outcome::Failure::tooManyPages)
        throw ToolError::invalidInput(
            "The document runs past " +
            (maxPages >= kMaxPages ? std::string("1,000") : std::to_string(maxPages)) +
            " pages. Shorten the text.");
    if (out.failure == abi::Outcome::Failure::noPlatform)
        throw ToolError::unavailable(
            "Documents can\u2019t be laid out here: the Qt offscreen platform did not start.");
    return std::move(out.pdf);
}

}  // namespace quorvant::document
