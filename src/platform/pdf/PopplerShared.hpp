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

// The document in `file`, opened with `password` as both the owner's and the user's, for a tool
// to read. Throws what pdfCheckReadable throws before poppler tries the file, then
// ToolError.invalidInput "Can’t open “name” as a PDF." when poppler can't read it, "“name” is
// password protected. Enter its password." when the password doesn't unlock it, and pdfNoPages
// when poppler finds no first page (it believes the count a page tree claims, so a tree without
// pages may claim some).
std::unique_ptr<poppler::document> open(const Path& file, const std::string& password);

// A page's crop box in points, turned upright as the page is shown.
std::optional<PdfSize> pageSize(const poppler::document& doc, int index);

}  // namespace quorvant::popplershared
