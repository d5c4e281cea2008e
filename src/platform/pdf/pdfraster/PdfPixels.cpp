/*
 * Converts a page size in points to whole pixels, giving nothing when a side overflows a signed
 * 32-bit integer.
 */
#include <algorithm>
#include <cmath>

#include "platform/pdf/Pdf.hpp"

namespace quorvant {

std::optional<PdfPixelSize> pdfPixelSize(PdfSize visible, double dpi) {
    const double scale = dpi / 72;
    const double w = std::trunc(scale * visible.width);
    const double h = std::trunc(scale * visible.height);
    constexpr double limit = 2147483647.0;
    // Tested before the casts below, which are undefined for NaN or infinity.
    if (!std::isfinite(w) || !std::isfinite(h) || w > limit || h > limit) return std::nullopt;
    // A side truncated to 0, as at 0 dpi, becomes 1.
    return PdfPixelSize{std::max<std::int64_t>(1, static_cast<std::int64_t>(w)),
                        std::max<std::int64_t>(1, static_cast<std::int64_t>(h))};
}

}  // namespace quorvant
