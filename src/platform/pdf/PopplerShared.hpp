#pragma once
// What the whole-page renderer and the banded file writer both do with poppler.

#include <memory>
#include <optional>
#include <string>

#include "base/Path.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfTrees.hpp"

namespace poppler {
class document;
}
class PDFDoc;

namespace quorvant::popplershared {

// Silences poppler's reports on standard error, once per process.
void start();

// The document in `file`, opened with `password` as both the owner's and the user's, for a tool
// to read. Throws what pdfCheckReadable throws before poppler tries the file, then what
// `checkTrees` throws, then ToolError.invalidInput "Can’t open “name” as a PDF." when poppler
// can't read it, "“name” is password protected. Enter its password." when the password doesn't
// unlock it, and pdfNoPages when poppler finds no first page (it believes the count a page tree
// claims, so a tree without pages may claim some). With `core`, the file as poppler's own
// document too, for its renderer.
std::unique_ptr<poppler::document> open(const Path& file, const std::string& password,
                                        std::unique_ptr<PDFDoc>* core = nullptr);

// Refuses `file` (pdftrees::refusal) when a tree poppler follows by recursion is too deep or too
// large (PdfTrees.hpp), looked at through poppler's own document before any of poppler's readers
// opens the file. A file poppler can't open passes: its reader then says why.
void checkTrees(const Path& file, const std::string& password);

// The first tree of `doc` too deep or too large to follow.
std::optional<pdftrees::Fault> treeFault(PDFDoc& doc);

// A page's crop box in points, turned upright as the page is shown.
std::optional<PdfSize> pageSize(const poppler::document& doc, int index);

}  // namespace quorvant::popplershared
