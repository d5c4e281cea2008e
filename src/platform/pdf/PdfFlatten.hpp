// Flattening: every page of a PDF drawn, with its annotations and form fields, into a new PDF.
// Vectors stay vectors; a rotated page comes out in its displayed orientation. The new document
// holds the drawing only: takePageDrawings (PdfPages.hpp) puts it into the original's pages.
#pragma once

#include <optional>
#include <string>

namespace quorvant::pdf {

// The flattened document's bytes, or nothing when poppler cannot read `bytes` (or the password
// does not open them) or cairo cannot write the result.
std::optional<std::string> flattenPdf(const std::string& bytes, const std::string& password);

}  // namespace quorvant::pdf
