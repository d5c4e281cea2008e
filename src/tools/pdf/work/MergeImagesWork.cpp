// Merge PDFs in the PDF family's module: images among the files become pages of one point per
// pixel, through the image layer and cairo.
#include "core/module/ModuleWork.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/pdf/MergeWork.hpp"

namespace quorvant {

namespace {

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
    return pdfwork::mergeFiles(input, params, context, imagePage);
}

}  // namespace

QUORVANT_MODULE_WORK("pdfmerge", merge);

}  // namespace quorvant
