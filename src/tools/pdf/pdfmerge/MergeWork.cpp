#include "tools/pdf/MergeWork.hpp"

#include "platform/pdf/Pdf.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant::pdfwork {

ToolResult mergeFiles(const ToolInput& input, const Params& params, const ToolContext& context,
                      const ImagePage& imagePage) {
    const auto& files = input.files();
    if (files.empty()) throw ToolError::invalidInput("Add PDFs to merge.");
    // Only "0" turns the bookmarks off; any other text, or none, keeps them.
    const bool bookmarks = !(params.has("bookmarks") && params["bookmarks"] == "0");
    PdfBuilder out;
    out.keepDestinations();
    const double count = static_cast<double>(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        context.checkCancelled();
        const Path& file = files[i];
        const int start = out.pageCount();
        // Without a maker of image pages, the caller has already found every file a PDF.
        if (!imagePage || isPdfByName(file)) {
            PdfDocument doc = PdfDocument::open(file, "");
            // The owner's restrictions (no changes, no printing) hold for the pages wherever they
            // go, so the whole takes them: merging must be no way round them. One file gets one
            // protection, so when files are protected differently the first protected file's
            // encryption, passwords and permissions stand for all.
            out.keepProtectionOf(doc);
            for (int p = 0; p < doc.pageCount(); ++p) {
                context.checkCancelled();
                out.appendPage(doc, p);
            }
        } else {
            for (std::string& page : imagePage(file)) out.appendDocumentData(std::move(page));
        }
        if (bookmarks && out.pageCount() > start) out.addBookmark(file.stem().string(), start);
        context.report(static_cast<double>(i + 1) / count);
    }
    Path written = writeNewFile(files.front(), "merged", "pdf", context, [&](const Path& temp) {
        out.save(temp, plannedName(files.front(), "merged", "pdf", context));
    });
    return ToolResult::makeFiles({written});
}

}  // namespace quorvant::pdfwork
