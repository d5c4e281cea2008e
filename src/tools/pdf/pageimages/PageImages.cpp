/*
 * Checks and writes one PDF's page images, whichever renderer draws them. The caller passes in how
 * a page is measured and drawn, so nothing here opens the PDF. The writing doesn't repeat the size
 * check, so checkPageBudget has to run first.
 */
#include "tools/pdf/PageImages.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/img/Img.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant::pdfwork {

namespace {

std::string fmtNumber(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace

const Path& onePdf(const ToolInput& input) {
    if (input.files().size() != 1) throw ToolError::invalidInput("Add one PDF file.");
    return input.files().front();
}

// The mode becomes the file extension in writePageImages, so a slash or dot in it would change the
// path.
void checkFormatMode(const std::string& mode) {
    const bool plain =
        !mode.empty() && mode.size() <= 16 &&
        std::all_of(mode.begin(), mode.end(), [](unsigned char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    if (!plain) throw ToolError::unknownMode(mode);
}

void checkPageFits(int index, std::optional<PdfSize> size, double dpi) {
    std::optional<PdfPixelSize> px = size ? pdfPixelSize(*size, dpi) : std::nullopt;
    // Dividing the budget by the width avoids a product of the sides that could overflow. A
    // missing size is refused too.
    const bool fits =
        px && px->width <= Img::kPixelBudget && px->height <= Img::kPixelBudget / px->width;
    if (!fits)
        throw ToolError::invalidInput(
            "Page " + std::to_string(index + 1) + " at " + fmtNumber(dpi) +
            " dpi is more than the 256 megapixels an image may have. Choose a lower DPI.");
}

void checkPageBudget(const std::vector<int>& pages, double dpi,
                     const std::function<std::optional<PdfSize>(int)>& size) {
    // A page without a known size is skipped here, though checkPageFits would refuse it.
    for (int index : pages)
        if (std::optional<PdfSize> points = size(index)) checkPageFits(index, points, dpi);
}

Path writePageImages(const Path& pdf, const std::string& mode, const std::vector<int>& pages,
                     const ToolContext& context,
                     const std::function<void(int, const Path&, const std::string&)>& write) {
    return writeNewFolder(pdf, "pages", context, [&](const Path& temp) {
        for (std::size_t k = 0; k < pages.size(); ++k) {
            context.checkCancelled();
            const int index = pages[k];
            char name[48];
            // Index 6 with mode "png" gives "page-007.png", and numbers from 1000 up just grow
            // wider. An index listed twice would get the same name twice.
            std::snprintf(name, sizeof name, "page-%03d.", index + 1);
            const std::string fileName = name + mode;
            write(index, temp / fileName, fileName);
            context.report(static_cast<double>(k + 1) / static_cast<double>(pages.size()));
        }
    });
}

}  // namespace quorvant::pdfwork
