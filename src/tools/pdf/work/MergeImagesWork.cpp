// Merge PDFs in the PDF family's module: images among the files become pages of one point per
// pixel, through the image layer and cairo.
#include "core/module/ModuleWork.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/pdf/MergeWork.hpp"

namespace quorvant {

namespace {

// Each page of an image file (one, unless it is a multi-page scan) as a one-page PDF as many
// points as it has pixels.
std::vector<std::string> imagePages(const Path& file) {
    const ImageSource source = Img::source(file);
    std::vector<std::string> pages;
    for (int index = 0; index < Img::documentPages(source); ++index) {
        Image image = Img::load(source, {}, index);
        std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
        if (!rgba)
            throw ToolError::invalidInput("Can\u2019t decode \u201c" + file.filename().string() +
                                          "\u201d.");
        PdfPicture picture{image.width(), image.height(), std::move(*rgba), {}};
        pages.push_back(PdfImagePages::onePage(picture));
    }
    return pages;
}

ToolResult merge(const ToolInput& input, const std::string&, const Params& params,
                 const ToolContext& context) {
    return pdfwork::mergeFiles(input, params, context, imagePages);
}

}  // namespace

QUORVANT_MODULE_WORK("pdfmerge", {"merge", merge});

}  // namespace quorvant
