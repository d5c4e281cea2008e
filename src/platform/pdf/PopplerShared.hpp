#pragma once
// What the whole-page renderer and the banded file writer both do with poppler.

#include <optional>

#include "platform/pdf/Pdf.hpp"

namespace poppler {
class document;
}

namespace quorvant::popplershared {

// Silences poppler's reports on standard error, once per process.
void start();

// A page's crop box in points, turned upright as the page is shown.
std::optional<PdfSize> pageSize(const poppler::document& doc, int index);

}  // namespace quorvant::popplershared
