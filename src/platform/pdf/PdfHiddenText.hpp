// Text a PDF holds besides what its pages' contents draw: what its annotations carry (form field
// values, comments and their authors, link targets), its document information, its XMP metadata
// and its bookmark titles. A redaction that looked only at the pages would leave these behind.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/Pdf.hpp"

namespace quorvant {

struct PdfAnnotationText {
    std::vector<std::string> texts;
    // Where a form field or a text box shows its value, in the upright page's space (from its
    // bottom-left corner, y upward); none for other annotations, whose texts show in a pop-up or
    // nowhere.
    std::optional<PdfRect> shows;
};
// The annotations of page `index`, each with the texts it carries (none, for some).
std::vector<PdfAnnotationText> pdfAnnotationTexts(const PdfDocument& doc, int index);

// The document information's texts, bookmark titles and, with `complete`, the dates of the
// information and the values of the XMP metadata too (which also hold identifiers and times).
std::vector<std::string> pdfDocumentTexts(const PdfDocument& doc, bool complete);

// The prefixes of the document's page labels ("A-" of "A-1"), which a copy that keeps the
// labels carries along.
std::vector<std::string> pdfPageLabelTexts(const PdfDocument& doc);

// Whether `text` holds `needle`, letter case ignored unless `matchCase`.
bool pdfTextHolds(const std::string& text, const std::string& needle, bool matchCase);

}  // namespace quorvant
