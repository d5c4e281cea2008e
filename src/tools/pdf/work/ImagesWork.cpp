// PDF to images in the formats of the image layer (pages rendered by poppler, written by libvips)
// and images to PDF (each image, each page of a multi-page scan, re-encoded as JPEG and embedded
// as it is on a page of its own).
#include <algorithm>
#include <cmath>

#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/pdf/PageFormats.hpp"
#include "tools/pdf/PageImages.hpp"
#include "tools/pdf/PdfUtil.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

// HEIC, TIFF and the other types the image layer writes. PNG and JPEG have a lighter path of
// their own (RasterWork.cpp).
ToolResult toImages(const ToolInput& input, const std::string& mode, const Params& params,
                    const ToolContext& context) {
    const Path& file = pdfwork::onePdf(input);
    pdfwork::checkFormatMode(mode);
    PdfDocument doc = PdfDocument::open(file, params["password"]);
    const std::vector<int> pages = PDFUtil::ranges(params["pages"], doc.pageCount());
    const ImageType type = Img::type(mode);
    Img::checkWritable(type);
    const double dpi = pdfwork::number(params, "dpi");
    PdfRenderer renderer = PdfRenderer::open(file, params["password"]);
    pdfwork::checkPageBudget(pages, dpi, [&](int index) { return renderer.pageSize(index); });
    Path folder = pdfwork::writePageImages(
        file, mode, pages, context, [&](int index, const Path& to, const std::string& name) {
            std::optional<PdfPicture> picture = renderer.render(index, dpi);
            if (!picture) return;
            Image image = Img::fromRgba(picture->width, picture->height, picture->rgba);
            picture.reset();
            // The page is opaque: the files carry no alpha band.
            if (std::optional<Image> flat = Img::flatten(image, Rgba{255, 255, 255, 255}))
                image = *flat;
            image = Img::withResolution(image, dpi);
            Img::write(image, to, type, 0.9, false, context.stop, name);
        });
    return ToolResult::makeFiles({folder});
}

struct Placement {
    PdfSize page;
    PdfRect place;
};

// Where an image of `points` size goes: on a paper page inset by the margin, scaled to fit and
// centred; else on a page of its own size.
Placement placement(const std::string& mode, const Params& params, PdfSize points, int pixelWidth,
                    int pixelHeight) {
    const std::optional<PdfSize> paper =
        mode == "paper" ? PDFUtil::pageSize(params["size"]) : std::nullopt;
    if (!paper) return {points, {0, 0, points.width, points.height}};
    PdfSize page = *paper;
    const std::string& orient = params["orient"];
    if (orient == "landscape" || (orient == "auto" && pixelWidth > pixelHeight))
        std::swap(page.width, page.height);
    const double margin = pdfwork::number(params, "margin");
    const double cw = page.width - 2 * margin;
    const double ch = page.height - 2 * margin;
    // A margin that leaves no room leaves the page blank.
    if (!(cw > 0) || !(ch > 0)) return {page, {}};
    const double scale = std::min(cw / points.width, ch / points.height);
    const double w = points.width * scale;
    const double h = points.height * scale;
    return {page, {margin + (cw - w) / 2, margin + (ch - h) / 2, w, h}};
}

// Image `index` of the file over white, as a JPEG of `quality` where it can be one.
PdfPicture pagePicture(const ImageSource& source, int index, double quality) {
    Image image = Img::load(source, {}, index);
    if (std::optional<Image> flat = Img::flatten(image, Rgba{255, 255, 255, 255})) image = *flat;
    PdfPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    // A picture past the page layer's largest side is drawn from scaled pixels, so its JPEG would
    // go unused.
    if (picture.width <= PdfImagePages::kLargestSide &&
        picture.height <= PdfImagePages::kLargestSide)
        picture.jpeg = Img::jpegData(image, quality);
    // Without a JPEG the pixels themselves go into the page.
    if (picture.jpeg.empty()) {
        std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
        if (!rgba)
            throw ToolError::invalidInput("Can\u2019t decode \u201c" +
                                          source.path().filename().string() + "\u201d.");
        picture.rgba = std::move(*rgba);
    }
    return picture;
}

ToolResult fromImages(const ToolInput& input, const std::string& mode, const Params& params,
                      const ToolContext& context) {
    const auto& files = input.files();
    if (files.empty()) throw ToolError::invalidInput("Add images.");
    const double quality = pdfwork::number(params, "quality") / 100;
    Path written =
        pdfwork::writeNewFile(files.front(), "images", "pdf", context, [&](const Path& temp) {
            std::unique_ptr<PdfImagePages> pdf = PdfImagePages::create(temp);
            if (!pdf)
                throw ToolError::failed(
                    withReason("Can\u2019t create PDF.", writeFailure(temp, errno)));
            for (std::size_t i = 0; i < files.size(); ++i) {
                context.checkCancelled();
                const ImageSource source = Img::source(files[i]);
                // Every page of a multi-page scan becomes a page.
                const int pages = Img::documentPages(source);
                for (int index = 0; index < pages; ++index) {
                    context.checkCancelled();
                    const PdfPicture picture = pagePicture(source, index, quality);
                    const PdfSize points{picture.width * 72.0 / 150, picture.height * 72.0 / 150};
                    const Placement where =
                        placement(mode, params, points, picture.width, picture.height);
                    pdf->addPage(where.page, where.place, picture);
                    context.report((static_cast<double>(i) + (index + 1.0) / pages) /
                                   static_cast<double>(files.size()));
                }
            }
            if (!pdf->finish())
                throw ToolError::failed(withReason(
                    "Couldn\u2019t write " +
                        pdfwork::plannedName(files.front(), "images", "pdf", context) + ".",
                    writeFailure(temp, errno)));
        });
    return ToolResult::makeFiles({written});
}

// The formats the PDF module draws pages in, one row each.
std::vector<ModeWork> imageRows() {
    std::vector<ModeWork> rows;
    for (const char* mode : pdfwork::pageModes(false)) rows.push_back({mode, toImages});
    return rows;
}

}  // namespace

QUORVANT_MODULE_WORK_ROWS("pdf2img", imageRows);
QUORVANT_MODULE_WORK("img2pdf", {"fit", fromImages}, {"paper", fromImages});

}  // namespace quorvant
