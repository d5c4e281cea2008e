// The page pictures of a file for text recognition, handed out one at a time: a PDF page is
// rendered, read and dropped before the next is rendered, so a long document never holds more
// than one page in memory.
#pragma once

#include <functional>

#include "core/tool/ToolValues.hpp"
#include "platform/ocr/Ocr.hpp"

namespace quorvant::ocrpages {

struct PageOptions {
    // The resolution PDF pages are rendered at; images keep their own pixels.
    int dpi = 200;
    // Whether each page carries its colour (ocr::Bitmap::rgb) beside the grey picture.
    bool colour = false;
};

// Whether the file's extension names a PDF type; other files are read as images.
bool isPdf(const Path& file);

// Calls `page` with each page picture of the file in order and its resolution (0 when unknown).
// A locked PDF, a page past the pixel budget and an unreadable image throw ToolError.invalidInput;
// a page that cannot be rendered throws ToolError.failed naming it. Checks for cancellation
// before each page.
void forEachPage(const Path& file, const ToolContext& context,
                 const std::function<void(ocr::Bitmap&&, int)>& page,
                 const PageOptions& options = {});

}  // namespace quorvant::ocrpages
