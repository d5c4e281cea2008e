// PDF to PNG or JPEG in a module of its own, over poppler, libpng and libjpeg alone: a run loads
// no more than the renderer and the two encoders, and each page is drawn and encoded a band of
// rows at a time.
#include "core/module/ModuleWork.hpp"
#include "platform/pdf/PdfRaster.hpp"
#include "tools/pdf/PageFormats.hpp"
#include "tools/pdf/PageImages.hpp"
#include "tools/pdf/PdfUtil.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

ToolResult toImages(const ToolInput& input, const std::string& mode, const Params& params,
                    const ToolContext& context) {
    const Path& file = pdfwork::onePdf(input);
    const ImageFormat* written = pdfwork::pageFormat(mode);
    if (!written || !pdfwork::drawnByRenderer(*written)) throw ToolError::unknownMode(mode);
    const PdfRasterFormat format =
        written->writer == ImageWriter::png ? PdfRasterFormat::png : PdfRasterFormat::jpeg;
    PdfRaster raster = PdfRaster::open(file, params["password"]);
    // No qpdf here to walk the page tree: a document poppler gives no page of (it does so when the
    // claimed page count is absurd) fails rather than leaving an empty folder.
    if (raster.pageCount() <= 0) throw pdfPageUnopened(0);
    const std::vector<int> pages = PDFUtil::ranges(params["pages"], raster.pageCount());
    const double dpi = pdfwork::number(params, "dpi");
    pdfwork::checkPageBudget(pages, dpi, [&](int index) { return raster.pageSize(index); });
    Path folder = pdfwork::writePageImages(
        file, mode, pages, context, [&](int index, const Path& to, const std::string& name) {
            if (raster.write(index, dpi, format, 90, to, name, context.stop) ==
                PdfRaster::Written::stopped)
                context.checkCancelled();
        });
    return ToolResult::makeFiles({folder});
}

// The formats the renderer draws pages in, one row each.
std::vector<ModeWork> rasterRows() {
    std::vector<ModeWork> rows;
    for (const char* mode : pdfwork::pageModes(true)) rows.push_back({mode, toImages});
    return rows;
}

}  // namespace

QUORVANT_MODULE_WORK_ROWS("pdf2img", rasterRows);

}  // namespace quorvant
