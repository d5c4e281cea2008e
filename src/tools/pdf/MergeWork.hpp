// Merging PDFs, shared by the module that merges PDFs alone over qpdf and the PDF family's module,
// which also turns images into pages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/filetypes/FileType.hpp"

namespace quorvant::pdfwork {

// Whether merging takes the file as a PDF: the kind is read from the extension alone, as the
// platform types it.
inline bool isPdfByName(const Path& file) {
    return FileType::forPath(file).conformsTo(FileType::pdf());
}

// An image file as the bytes of one-page PDFs, one point per pixel: one for each page of a
// multi-page scan, else one.
using ImagePage = std::function<std::vector<std::string>(const Path&)>;

// Every input's pages in order, with a bookmark per file unless "bookmarks" is "0", written as
// "<first input>-merged.pdf". Files that are not PDFs go through `imagePage`; without one, every
// file is opened as a PDF.
ToolResult mergeFiles(const ToolInput& input, const Params& params, const ToolContext& context,
                      const ImagePage& imagePage);

}  // namespace quorvant::pdfwork
