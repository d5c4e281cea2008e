#pragma once
// What the whole-page renderer and the banded file writer both do with poppler.

#include <memory>
#include <optional>
#include <string>

#include "base/Path.hpp"
#include "platform/pdf/Pdf.hpp"

namespace poppler {
class document;
}

namespace quorvant::popplershared {

// Silences poppler's reports on standard error, once per process.
void start();

// The document in `file`, opened with `password` as both the owner's and the user's; nullptr
// when poppler can't read it. A document it could not decrypt comes back locked.
std::unique_ptr<poppler::document> load(const Path& file, const std::string& password);

// A page's crop box in points, turned upright as the page is shown.
std::optional<PdfSize> pageSize(const poppler::document& doc, int index);

}  // namespace quorvant::popplershared
