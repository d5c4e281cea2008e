// Compress PDF: balanced keeps text and re-encodes large images as JPEG; strong redraws every
// page as one JPEG picture.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfEdit.hpp"
#include "tools/pdf/PageImages.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

// Balanced images keep at most this many pixels per inch of their page, at this JPEG quality.
constexpr double kBalancedPpi = 150;
constexpr double kBalancedQuality = 0.75;

std::uintmax_t sizeOf(const Path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

std::optional<PdfJpegImage> recode(const PdfRawImage& raw) {
    const double most = kBalancedPpi / 72;
    const double scale =
        std::min({1.0, raw.page.width * most / raw.width, raw.page.height * most / raw.height});
    // A JPEG small enough already would only lose quality by being encoded again.
    if (!(scale > 0) || (raw.jpeg && scale >= 1)) return std::nullopt;
    // One or three bands straight from the samples: grey stays grey, and no alpha band to carry.
    Image image = Img::fromSamples(raw.width, raw.height, raw.channels, raw.samples);
    const int width = std::max(1, static_cast<int>(std::lround(raw.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(raw.height * scale)));
    if (width != raw.width || height != raw.height) {
        std::optional<Image> smaller = Img::resize(image, width, height);
        if (!smaller) return std::nullopt;
        image = *smaller;
    }
    PdfJpegImage out{width, height, raw.channels, Img::jpegData(image, kBalancedQuality)};
    if (out.jpeg.empty()) return std::nullopt;
    return out;
}

// Every page's picture must fit the pixel budget before anything is rendered or written.
void checkBudget(const PdfDocument& doc, double dpi) {
    for (int i = 0; i < doc.pageCount(); ++i) pdfwork::checkPageFits(i, doc.pageSize(i), dpi);
}

// Every page as one JPEG picture. A page that cannot be rendered or encoded fails the file,
// naming the page: leaving it out would shorten the document unnoticed.
void rasterize(const Path& file, const PdfDocument& doc, const Params& params, const Path& to,
               const ToolContext& context) {
    const double dpi = pdfwork::number(params, "dpi");
    const double quality = std::clamp(pdfwork::number(params, "quality") / 100, 0.0, 1.0);
    checkBudget(doc, dpi);
    PdfRenderer renderer = PdfRenderer::open(file, params["password"]);
    const int count = pdfPagesToRead(doc.pageCount(), renderer.pageCount());
    std::unique_ptr<PdfImagePages> out = PdfImagePages::create(to);
    if (!out)
        throw ToolError::failed(withReason("Can\u2019t create PDF.", writeFailure(to, errno)));
    for (int i = 0; i < count; ++i) {
        context.checkCancelled();
        const std::string page = "Page " + std::to_string(i + 1);
        std::optional<PdfPicture> picture = renderer.render(i, dpi);
        if (!picture) throw ToolError::failed(page + " couldn\u2019t be rendered.");
        PdfPicture jpeg;
        jpeg.width = picture->width;
        jpeg.height = picture->height;
        jpeg.jpeg =
            Img::jpegData(Img::fromRgba(picture->width, picture->height, picture->rgba), quality);
        picture.reset();
        if (jpeg.jpeg.empty()) throw ToolError::failed(page + " couldn\u2019t be re-encoded.");
        const PdfSize size = doc.pageSize(i);
        out->addPage(size, {0, 0, size.width, size.height}, jpeg);
        context.report(static_cast<double>(i + 1) / count);
    }
    if (!out->finish())
        throw ToolError::failed(withReason(
            "Couldn\u2019t write " + pdfwork::plannedName(file, "compressed", "pdf", context) + ".",
            writeFailure(to, errno)));
}

ToolResult compress(const ToolInput& input, const std::string& mode, const Params& params,
                    const ToolContext& context) {
    if (input.files().empty()) throw ToolError::invalidInput("Add a PDF.");
    const Path& file = input.files().front();
    PdfDocument doc = PdfDocument::open(file, params["password"]);
    const Path folder = OutputNaming::folderFor(file, context.outputDirectory);
    std::string temp = temporary::pattern(folder);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw ToolError::failed(withReason(
            "Couldn\u2019t write " + pdfwork::plannedName(file, "compressed", "pdf", context) + ".",
            errno));
    ::fchmod(fd, 0644);
    ::close(fd);
    try {
        std::string suffix = "compressed";
        if (mode == "balanced") {
            // The images re-encoded at once hold at most a quarter of the budget's pixels
            // between them, each as samples and as the image layer's copy.
            pdfRecodeImages(doc, Img::kPixelBudget / 4, recode, [&] { context.checkCancelled(); });
            pdfSaveCompact(doc, temp, pdfwork::plannedName(file, suffix, "pdf", context));
            // The name tells the user when re-saving brought nothing.
            if (sizeOf(temp) >= sizeOf(file)) suffix = "already-optimized";
        } else {
            rasterize(file, doc, params, temp, context);
            // The pictures of a protected document's pages are as private as its text.
            pdfProtectLike(doc, temp, pdfwork::plannedName(file, suffix, "pdf", context));
        }
        context.checkCancelled();
        return ToolResult::makeFiles({OutputNaming::placeNew(temp, file, suffix, "pdf", folder)});
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

}  // namespace

QUORVANT_MODULE_WORK("pdfcompress", {"balanced", compress}, {"strong", compress});

}  // namespace quorvant
