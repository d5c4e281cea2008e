// PDF layout: pages placed anew as forms (text stays text) on N-up sheets, booklet sides, paper
// of a chosen size, with margins, or cut to their content.
#include "core/module/ModuleWork.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfEdit.hpp"
#include "tools/pdf/LayoutPlan.hpp"
#include "tools/pdf/PdfUtil.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

// Autocrop looks for content at half a pixel per point.
constexpr double kFindDpi = 36;

// Gives one sheet for each page, in order. The small rendering serves only to find the content's
// bounds, and the sheets hold just page indices and rectangles.
std::vector<PdfSheet> autocrop(const Path& file, const std::vector<PdfSize>& pages,
                               const Params& params, const ToolContext& context) {
    PdfRenderer renderer = PdfRenderer::open(file, params["password"]);
    std::vector<PdfSheet> sheets;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        context.checkCancelled();
        const int index = static_cast<int>(i);
        std::optional<PdfPixelSize> px = pdfPixelSize(pages[i], kFindDpi);
        // Dividing the budget by the width asks whether width times height fits, without forming a
        // product that could overflow.
        const bool fits =
            px && px->width <= Img::kPixelBudget && px->height <= Img::kPixelBudget / px->width;
        std::optional<PdfPicture> picture;
        if (fits) picture = renderer.render(index, kFindDpi);
        // A page too large to render, or one that gives no picture, keeps its full size instead of
        // failing the whole document.
        if (!picture) {
            sheets.push_back(layout::cropped(index, pages[i], std::nullopt, 0, 0));
            continue;
        }
        sheets.push_back(layout::cropped(
            index, pages[i], layout::contentRect(picture->rgba, picture->width, picture->height),
            picture->width, picture->height));
    }
    return sheets;
}

// A size that `pageSize` doesn't know falls back to A4.
PdfSize paper(const Params& params) {
    return PDFUtil::pageSize(params["size"]).value_or(PdfSize{595.28, 841.89});
}

// How one mode places the document's pages on sheets.
using Placing = std::vector<PdfSheet> (*)(const Path& file, const std::vector<PdfSize>& pages,
                                          const Params& params, const ToolContext& context);

// The path shared by the modes: read the page sizes, let `place` plan the sheets, check them, then
// write. Planning and checking come before `writeNewFile`, so a layout that can't be made fails
// before any output is started.
ToolResult lay(const ToolInput& input, const std::string& mode, const Params& params,
               const ToolContext& context, Placing place) {
    if (input.files().empty()) throw ToolError::invalidInput("Add a PDF.");
    const Path& file = input.files().front();
    PdfDocument doc = PdfDocument::open(file, params["password"]);
    std::vector<PdfSize> pages;
    // All pages are collected in document order, because the planners use a position in this list
    // as the page's index.
    for (int i = 0; i < doc.pageCount(); ++i) pages.push_back(doc.pageSize(i));
    const std::vector<PdfSheet> sheets = place(file, pages, params, context);
    layout::checkSheets(sheets);

    const std::string shown = pdfwork::plannedName(file, mode, "pdf", context);
    return ToolResult::makeFiles(
        {pdfwork::writeNewFile(file, mode, "pdf", context, [&](const Path& temp) {
            // The document is read again here to draw its pages, so it has to stay open until the
            // writing is done. The callback lets a cancel take effect during that work.
            pdfImpose(doc, sheets, temp, shown, [&] { context.checkCancelled(); });
        })});
}

// Taking the placing function as a template argument gives each mode a plain function with the
// four parameters a module row takes, without a wrapper written by hand for each.
template <Placing place>
ToolResult layOut(const ToolInput& input, const std::string& mode, const Params& params,
                  const ToolContext& context) {
    return lay(input, mode, params, context, place);
}

std::vector<PdfSheet> nup(const Path&, const std::vector<PdfSize>& pages, const Params& params,
                          const ToolContext&) {
    return layout::nup(pages, params.integer("per"), paper(params));
}

// Nothing is opened or written for a count of pages per sheet it cannot lay out.
ToolResult nupFirstChecked(const ToolInput& input, const std::string& mode, const Params& params,
                           const ToolContext& context) {
    // With no pages the planner makes no sheets, so the call does nothing except throw for a wrong
    // count. The same check inside `lay` would come only after the document has been opened.
    layout::nup({}, params.integer("per"), {});
    return lay(input, mode, params, context, nup);
}

std::vector<PdfSheet> booklet(const Path&, const std::vector<PdfSize>& pages, const Params& params,
                              const ToolContext&) {
    return layout::booklet(pages, paper(params));
}

std::vector<PdfSheet> resize(const Path&, const std::vector<PdfSize>& pages, const Params& params,
                             const ToolContext&) {
    return layout::resize(pages, paper(params));
}

std::vector<PdfSheet> margins(const Path&, const std::vector<PdfSize>& pages, const Params& params,
                              const ToolContext&) {
    // The number isn't limited here. A margin that leaves a page no area, or makes it too large,
    // is caught by `checkSheets` in `lay`.
    return layout::margins(pages, pdfwork::number(params, "margin"));
}

}  // namespace

// "nup" goes through its own entry because of the early check; the other modes go straight to
// `lay` through `layOut`.
QUORVANT_MODULE_WORK("pdflayout", {"nup", nupFirstChecked}, {"booklet", layOut<booklet>},
                     {"resize", layOut<resize>}, {"margins", layOut<margins>},
                     {"autocrop", layOut<autocrop>});

}  // namespace quorvant
