// Merge PDFs: every input's pages, images as pages of one point per pixel, with a bookmark per
// file.
#include "core/module/ModuleWork.hpp"
#include "platform/filetypes/FileType.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

// The kind is read from the extension alone, as the platform types it.
bool isPdfByName(const Path& file) {
    return FileType::forPath(file).conformsTo(FileType::pdf());
}

// An image as a one-page PDF as many points as it has pixels.
std::string imagePage(const Path& file) {
    Image image = Img::load(file);
    std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
    if (!rgba)
        throw ToolError::invalidInput("Can\u2019t decode \u201c" + file.filename().string() +
                                      "\u201d.");
    PdfPicture picture{image.width(), image.height(), std::move(*rgba), {}};
    return PdfImagePages::onePage(picture);
}

ToolResult merge(const ToolInput& input, const std::string&, const Params& params,
                 const ToolContext& context) {
    const auto& files = input.files();
    if (files.empty()) throw ToolError::invalidInput("Add PDFs to merge.");
    // Only "0" turns the bookmarks off; any other text, or none, keeps them.
    const bool bookmarks = !(params.has("bookmarks") && params["bookmarks"] == "0");
    PdfBuilder out;
    const double count = static_cast<double>(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        context.checkCancelled();
        const Path& file = files[i];
        const int start = out.pageCount();
        if (isPdfByName(file)) {
            PdfDocument doc = PdfDocument::open(file, "");
            for (int p = 0; p < doc.pageCount(); ++p) {
                context.checkCancelled();
                out.appendPage(doc, p);
            }
        } else {
            out.appendDocumentData(imagePage(file));
        }
        if (bookmarks && out.pageCount() > start) out.addBookmark(file.stem().string(), start);
        context.report(static_cast<double>(i + 1) / count);
    }
    Path written =
        pdfwork::writeNewFile(files.front(), "merged", "pdf", context, [&](const Path& temp) {
            out.save(temp, pdfwork::plannedName(files.front(), "merged", "pdf", context));
        });
    return ToolResult::makeFiles({written});
}

}  // namespace

QUORVANT_MODULE_WORK("pdfmerge", merge);

}  // namespace quorvant
