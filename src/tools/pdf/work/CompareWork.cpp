// Compare PDFs: the two documents' text line by line, or each pair of pages rendered at 100 dpi
// with the pixels that differ painted red over the revised page in pale grey.
#include <algorithm>
#include <cmath>

#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfEdit.hpp"
#include "tools/pdf/PdfWork.hpp"
#include "tools/text/SharedText.hpp"

namespace quorvant {

namespace {

// compare turns pixels back into points with 72 / 100 = 0.72, so a change here needs the same
// change there.
constexpr double kDpi = 100;

std::string wholeText(const PdfRenderer& renderer, int pages, const ToolContext& context) {
    std::string text;
    for (int i = 0; i < pages; ++i) {
        context.checkCancelled();
        // The line break stands between pages, not after the last, so the last line of one page
        // and the first of the next stay separate lines in the diff.
        if (i > 0) text += '\n';
        text += renderer.text(i);
    }
    return text;
}

std::string quoted(const Path& file) {
    return "\u201c" + file.filename().string() + "\u201d";
}

// The page at 100 dpi over white; none when the document has no such page. A page it has that
// cannot be rendered, or that is too large, fails the run.
std::optional<PdfPicture> renderPage(const PdfRenderer& renderer, int pages, int index,
                                     const Path& file) {
    if (index >= pages) return std::nullopt;
    const std::string page = "Page " + std::to_string(index + 1) + " of " + quoted(file);
    std::optional<PdfSize> size = renderer.pageSize(index);
    std::optional<PdfPixelSize> px = size ? pdfPixelSize(*size, kDpi) : std::nullopt;
    // Dividing the budget by the width, instead of multiplying the two sides, avoids an overflow
    // for huge pages. The test comes before rendering, so no oversized picture is allocated. A
    // page without a size skips it and fails below as one that can't be rendered.
    if (px && !(px->width <= Img::kPixelBudget && px->height <= Img::kPixelBudget / px->width))
        throw ToolError::invalidInput(page +
                                      " is more than the 256 megapixels an image may have at "
                                      "100 dpi.");
    std::optional<PdfPicture> picture = px ? renderer.render(index, kDpi) : std::nullopt;
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->rgba.size() != static_cast<std::size_t>(picture->width) * picture->height * 4)
        throw ToolError::failed(page + " can\u2019t be rendered.");
    return picture;
}

// `picture` stretched to `width` × `height`.
PdfPicture stretched(const PdfPicture& picture, int width, int height) {
    // Width and height are scaled independently, so a page of other proportions is distorted to
    // fill the base page. The size check below matters to overlay, which indexes both pictures by
    // the same offsets.
    std::optional<Image> resized =
        Img::resize(Img::fromRgba(picture.width, picture.height, picture.rgba), width, height);
    std::optional<std::vector<std::uint8_t>> rgba =
        resized ? Img::premultipliedRgba(*resized) : std::nullopt;
    if (!rgba || rgba->size() != static_cast<std::size_t>(width) * height * 4)
        throw ToolError::failed("Can\u2019t compare pages of different sizes.");
    return {width, height, std::move(*rgba), {}};
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Luminance as a colour filter without saturation sees it.
double luma(double r, double g, double b) {
    return 0.2125 * r + 0.7154 * g + 0.0721 * b;
}

// Where base and other differ, the mark colour; elsewhere the other page, grey and faded.
PdfPicture overlay(const PdfPicture& base, const PdfPicture& other) {
    // Both pictures must have the same dimensions: the loop is bounded by base alone and reads
    // other at the same offsets.
    PdfPicture out{base.width, base.height, std::vector<std::uint8_t>(base.rgba.size()), {}};
    constexpr double markR = 1.0, markG = 0.0, markB = 0.2;
    for (std::size_t i = 0; i + 3 < base.rgba.size(); i += 4) {
        const double ar = base.rgba[i] / 255.0, ag = base.rgba[i + 1] / 255.0,
                     ab = base.rgba[i + 2] / 255.0;
        const double br = other.rgba[i] / 255.0, bg = other.rgba[i + 1] / 255.0,
                     bb = other.rgba[i + 2] / 255.0;
        // Differences are taken per channel before weighting, so a rise in one channel can't
        // cancel a fall in another, as it could if two luminances were subtracted.
        const double difference = luma(std::fabs(br - ar), std::fabs(bg - ag), std::fabs(bb - ab));
        // A steep ramp around 0.5: differences up to about 0.417 give 0 and those from about 0.583
        // give 1, so faint changes such as light smoothing at edges stay unmarked. Black against
        // white differs by 1 and is marked fully.
        const double mask = clamp01((difference - 0.5) * 6 + 0.5);
        // Works out as luminance / 2 + 0.375, so black becomes 0.375 (96 of 255) and white 0.875
        // (223). The page stays readable but pale behind the marks.
        const double faded = clamp01((luma(br, bg, bb) + 0.25 - 0.5) * 0.5 + 0.5);
        const auto mix = [&](double mark) {
            return static_cast<std::uint8_t>(std::lround((mark * mask + faded * (1 - mask)) * 255));
        };
        out.rgba[i] = mix(markR);
        out.rgba[i + 1] = mix(markG);
        out.rgba[i + 2] = mix(markB);
        // The result is opaque; the alpha of both inputs is ignored.
        out.rgba[i + 3] = 255;
    }
    return out;
}

ToolResult compare(const ToolInput& input, const std::string& mode, const Params&,
                   const ToolContext& context) {
    const auto& files = input.files();
    // The order counts: the first file is the base of the overlay and gives the output its name.
    if (files.size() != 2)
        throw ToolError::invalidInput("Add exactly two PDFs: original, then revised.");
    const PdfDocument docA = PdfDocument::open(files[0], "");
    const PdfDocument docB = PdfDocument::open(files[1], "");
    PdfRenderer a = PdfRenderer::open(files[0], "");
    PdfRenderer b = PdfRenderer::open(files[1], "");
    const int pagesA = pdfPagesToRead(docA.pageCount(), a.pageCount());
    const int pagesB = pdfPagesToRead(docB.pageCount(), b.pageCount());

    // The text comparison ends here with a text result, before any output file is created.
    if (mode == "text") {
        const std::string original = wholeText(a, pagesA, context);
        return ToolResult::makeText(sharedtext::lineDiff(original, wholeText(b, pagesB, context)));
    }

    // The longer document sets the count, so for each index at least one of the two pages exists
    // and base below can be bound. With 3 and 5 pages, the last two come from the second file
    // alone.
    const int pages = std::max(pagesA, pagesB);
    Path written =
        pdfwork::writeNewFile(files[0], "compare", "pdf", context, [&](const Path& temp) {
            std::unique_ptr<PdfImagePages> pdf = PdfImagePages::create(temp);
            if (!pdf)
                throw ToolError::failed(
                    withReason("Can\u2019t create PDF.", writeFailure(temp, errno)));
            for (int i = 0; i < pages; ++i) {
                context.checkCancelled();
                std::optional<PdfPicture> first = renderPage(a, pagesA, i, files[0]);
                std::optional<PdfPicture> second = renderPage(b, pagesB, i, files[1]);
                // A page only one file has is set against a white page of its size.
                const PdfPicture& base = first ? *first : *second;
                PdfPicture other;
                if (first && second) {
                    // base refers into first here, so moving from second leaves it intact. When
                    // first is missing, base is second itself, and the other branch moves nothing.
                    other = second->width == base.width && second->height == base.height
                                ? std::move(*second)
                                : stretched(*second, base.width, base.height);
                } else {
                    other = {base.width,
                             base.height,
                             std::vector<std::uint8_t>(base.rgba.size(), 255),
                             {}};
                }
                const PdfPicture result = overlay(base, other);
                // The page size comes from the pixels, not from the source page, so the picture
                // fills it exactly: 827 pixels become 595.44 points.
                const PdfSize size{base.width * 0.72, base.height * 0.72};
                pdf->addPage(size, {0, 0, size.width, size.height}, result);
                context.report(static_cast<double>(i + 1) / static_cast<double>(pages));
            }
            // The PDF must be finished before pdfProtectLike works on the file at temp. Both
            // happen inside the callback, so the file is placed only once protection has been
            // applied, and a failure in either removes it.
            if (!pdf->finish())
                throw ToolError::failed(
                    withReason("Couldn\u2019t write " +
                                   pdfwork::plannedName(files[0], "compare", "pdf", context) + ".",
                               writeFailure(temp, errno)));
            // The pictures show the pages, as private as their text: the comparison is protected
            // as the first protected document is.
            pdfProtectLike(docA.isProtected() ? docA : docB, temp,
                           pdfwork::plannedName(files[0], "compare", "pdf", context));
        });
    return ToolResult::makeFiles({written});
}

}  // namespace

// Both modes run the same function, which tests only for "text"; another mode registered with it
// would get the picture comparison.
QUORVANT_MODULE_WORK("pdfcompare", {"text", compare}, {"visual", compare});

}  // namespace quorvant
