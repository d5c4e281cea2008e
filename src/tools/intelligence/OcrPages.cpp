// The page pictures text recognition reads: an image file's first image, or each page of a PDF
// rendered at 200 dpi over white, one at a time.
#include "tools/intelligence/OcrPages.hpp"

#include "platform/pdf/Pdf.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"

namespace quorvant::ocrpages {

namespace {

constexpr double kPdfDpi = 200;

}  // namespace

bool isPdf(const Path& file) {
    std::string ext = file.extension().string();
    if (ext.empty()) return false;
    std::optional<FileType> type = FileType::fromExtension(ext.substr(1));
    return type && type->conformsTo(FileType::pdf());
}

void forEachPage(const Path& file, const ToolContext& context,
                 const std::function<void(ocr::Bitmap&&, int)>& page) {
    if (!isPdf(file)) {
        Image image = Img::load(file);
        ocr::Bitmap bitmap{image.width(), image.height(),
                           intelligencework::grayOverWhite(image, file)};
        page(std::move(bitmap), 0);
        return;
    }
    // A locked file fails here with its own message: there is no password to give.
    PdfDocument::open(file, "");
    PdfRenderer renderer = PdfRenderer::open(file, "");
    for (int index = 0; index < renderer.pageCount(); ++index) {
        context.checkCancelled();
        std::optional<PdfSize> size = renderer.pageSize(index);
        if (!size) continue;
        std::optional<PdfPixelSize> px = pdfPixelSize(*size, kPdfDpi);
        const bool fits =
            px && px->width <= Img::kPixelBudget && px->height <= Img::kPixelBudget / px->width;
        if (!fits)
            throw ToolError::invalidInput(
                "Page " + std::to_string(index + 1) +
                " at 200 dpi is more than the 256 megapixels an image may have.");
        std::optional<PdfPicture> picture = renderer.render(index, kPdfDpi);
        if (!picture) continue;
        ocr::Bitmap bitmap{picture->width, picture->height,
                           intelligencework::grayOverWhite(picture->rgba)};
        picture.reset();
        page(std::move(bitmap), static_cast<int>(kPdfDpi));
    }
}

}  // namespace quorvant::ocrpages
