// PDF to images, whichever renderer draws the pages: the pixel budget checked before anything is
// drawn, the new folder with one file per page, and progress and cancellation page by page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/pdf/Pdf.hpp"

namespace quorvant::pdfwork {

// The one PDF of a run of "pdf2img"; ToolError.invalidInput "Add one PDF file." otherwise.
const Path& onePdf(const ToolInput& input);

// Throws ToolError.unknownMode unless the mode is a plain word, fit to be a file extension.
void checkFormatMode(const std::string& mode);

// Throws ToolError.invalidInput when page `index` (from 0) at `dpi` would pass the pixel budget,
// or has no size.
void checkPageFits(int index, std::optional<PdfSize> size, double dpi);

// Throws ToolError.invalidInput for the first page whose bitmap at `dpi` would pass the pixel
// budget, before anything is drawn or written. Pages without a size are left to the drawing.
void checkPageBudget(const std::vector<int>& pages, double dpi,
                     const std::function<std::optional<PdfSize>(int)>& size);

// Writes the folder "<pdf base>-pages[ n]": `write` puts page `index` into the file `to`
// (page-001.<mode> and so on), or writes nothing for a page it skips. Progress after each page;
// cancellation is looked for before each. A failure or cancellation removes the folder.
Path writePageImages(
    const Path& pdf, const std::string& mode, const std::vector<int>& pages,
    const ToolContext& context,
    const std::function<void(int index, const Path& to, const std::string& name)>& write);

}  // namespace quorvant::pdfwork
