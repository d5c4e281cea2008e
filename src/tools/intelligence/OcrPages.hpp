// The page pictures of a file for text recognition, handed out a few at a time: a PDF's pages are
// rendered, read and dropped before the next are rendered, so a long document never holds more
// than a few pages in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/ocr/Ocr.hpp"

namespace quorvant::ocrpages {

struct PageOptions {
    // The resolution PDF pages are rendered at; images keep their own pixels.
    int dpi = 200;
    // Whether each page carries its colour (ocr::Bitmap::rgb) beside the grey picture.
    bool colour = false;
    // Whether a PDF page's picture has the words the page already draws as text painted over in
    // white, so that what is read is only what is not text yet (a scan under a typed header, a
    // filled form field, a searchable scan read again).
    bool blankText = false;
};

// Whether the file's extension names a PDF type; other files are read as images.
bool isPdf(const Path& file);

// Calls `pages` with the file's page pictures in order, a few at a time, and their resolution (0
// when unknown): `batch()`, asked before each call, says how many (at least one; the last call
// may have fewer), and `done` (when given) hears the share of the file's pages handed out and
// read after each call. A locked PDF, one without pages, a page past the pixel budget and an
// unreadable image throw ToolError.invalidInput; a page that cannot be rendered throws
// ToolError.failed naming it. Checks for cancellation before each page.
void forEachBatch(const Path& file, const ToolContext& context,
                  const std::function<std::size_t()>& batch,
                  const std::function<void(std::vector<ocr::Bitmap>&&, int)>& pages,
                  const PageOptions& options = {}, const std::function<void(double)>& done = {});

// forEachBatch one page at a time.
void forEachPage(const Path& file, const ToolContext& context,
                 const std::function<void(ocr::Bitmap&&, int)>& page,
                 const PageOptions& options = {});

}  // namespace quorvant::ocrpages
