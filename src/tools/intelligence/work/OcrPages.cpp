// The page pictures text recognition reads: an image file's picture (each page of a multi-page
// scan), or each page of a PDF rendered over white, one at a time.
#include "tools/intelligence/OcrPages.hpp"

#include <algorithm>

#include "platform/pdf/Pdf.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"

namespace quorvant::ocrpages {

namespace {

ocr::Bitmap bitmap(int width, int height, const std::vector<std::uint8_t>& premultipliedRgba,
                   bool colour) {
    ocr::Bitmap b{width, height, intelligencework::grayOverWhite(premultipliedRgba), {}};
    if (colour) b.rgb = intelligencework::rgbOverWhite(premultipliedRgba);
    return b;
}

// Paints the words `page` holds as text white in its picture at `dpi`, with a margin of a fifth
// of their height for the ink a font draws past its box.
void blankText(PdfPicture& picture, const PdfRenderer& renderer, int page, double dpi) {
    const std::optional<PdfSize> size = renderer.pageSize(page);
    if (!size) return;
    const double scale = dpi / 72;
    for (const PdfRect& box : renderer.textBoxes(page)) {
        if (!(box.width > 0 && box.height > 0)) continue;
        const double margin = box.height / 5;
        // In pixels, the rows counted from the page's top.
        const auto pixel = [&](double points, int limit) {
            return static_cast<int>(std::clamp(points * scale, 0.0, static_cast<double>(limit)));
        };
        const int left = pixel(box.x - margin, picture.width);
        const int right = pixel(box.x + box.width + margin, picture.width);
        const int top = pixel(size->height - box.y - box.height - margin, picture.height);
        const int bottom = pixel(size->height - box.y + margin, picture.height);
        for (int y = top; y < bottom; ++y)
            std::fill_n(
                picture.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * picture.width + left) * 4,
                static_cast<std::ptrdiff_t>(right - left) * 4, std::uint8_t{255});
    }
}

}  // namespace

bool isPdf(const Path& file) {
    std::string ext = file.extension().string();
    if (ext.empty()) return false;
    std::optional<FileType> type = FileType::fromExtension(ext.substr(1));
    return type && type->conformsTo(FileType::pdf());
}

void forEachBatch(const Path& file, const ToolContext& context,
                  const std::function<std::size_t()>& batch,
                  const std::function<void(std::vector<ocr::Bitmap>&&, int)>& pages,
                  const PageOptions& options, const std::function<void(double)>& done) {
    std::vector<ocr::Bitmap> pending;
    if (!isPdf(file)) {
        // Every page of a multi-page scan is read, in batches as a PDF's pages are.
        const ImageSource source = Img::source(file);
        const int count = Img::documentPages(source);
        std::size_t wanted = 0;
        for (int index = 0; index < count; ++index) {
            context.checkCancelled();
            if (pending.empty()) wanted = std::max<std::size_t>(1, batch());
            Image image = Img::load(source, {}, index);
            std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
            if (!rgba)
                throw ToolError::invalidInput("Can\u2019t decode \u201c" +
                                              file.filename().string() + "\u201d.");
            pending.push_back(bitmap(image.width(), image.height(), *rgba, options.colour));
            if (pending.size() < wanted && index + 1 < count) continue;
            pages(std::move(pending), 0);
            pending.clear();
            if (done) done(static_cast<double>(index + 1) / count);
        }
        return;
    }
    const double dpi = options.dpi;
    // A locked file fails here with its own message: there is no password to give.
    const int walked = PdfDocument::open(file, "").pageCount();
    PdfRenderer renderer = PdfRenderer::open(file, "");
    // A page poppler counts but can't draw fails the file below, as a page left out would shift
    // every later page's text; a count poppler doesn't reach fails here.
    const int count = std::max(pdfPagesToRead(walked, renderer.pageCount()), renderer.pageCount());
    std::size_t wanted = 0;
    for (int index = 0; index < count; ++index) {
        context.checkCancelled();
        if (pending.empty()) wanted = std::max<std::size_t>(1, batch());
        const std::string number = std::to_string(index + 1);
        // A page left out would shift every later page's text: the file fails instead.
        std::optional<PdfSize> size = renderer.pageSize(index);
        if (!size) throw ToolError::failed("Page " + number + " can\u2019t be rendered.");
        std::optional<PdfPixelSize> px = pdfPixelSize(*size, dpi);
        const bool fits =
            px && px->width <= Img::kPixelBudget && px->height <= Img::kPixelBudget / px->width;
        if (!fits)
            throw ToolError::invalidInput(
                "Page " + number + " at " + std::to_string(options.dpi) +
                " dpi is more than the 256 megapixels an image may have.");
        std::optional<PdfPicture> picture = renderer.render(index, dpi);
        if (!picture || picture->width <= 0 || picture->height <= 0 ||
            picture->rgba.size() != static_cast<std::size_t>(picture->width) * picture->height * 4)
            throw ToolError::failed("Page " + number + " can\u2019t be rendered.");
        if (options.blankText) blankText(*picture, renderer, index, dpi);
        pending.push_back(bitmap(picture->width, picture->height, picture->rgba, options.colour));
        picture.reset();
        if (pending.size() < wanted && index + 1 < count) continue;
        pages(std::move(pending), options.dpi);
        pending.clear();
        if (done) done(static_cast<double>(index + 1) / count);
    }
}

void forEachPage(const Path& file, const ToolContext& context,
                 const std::function<void(ocr::Bitmap&&, int)>& page, const PageOptions& options) {
    forEachBatch(
        file, context, [] { return std::size_t{1}; },
        [&](std::vector<ocr::Bitmap>&& pages, int dpi) { page(std::move(pages.front()), dpi); },
        options);
}

}  // namespace quorvant::ocrpages
