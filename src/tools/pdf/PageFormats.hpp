// The formats PDF pages are drawn in by "pdf2img", as the image layer's table says (light: the
// declarations ask it as well as the page renderer's module).
#pragma once

#include <string_view>
#include <vector>

#include "platform/img/ImageFormats.hpp"

namespace quorvant::pdfwork {

// The format pages of "pdf2img" in `mode` are written in: one the image layer's table offers for
// PDF pages (ImageFormat::pdfPages), named by the suffix it is offered under or written with
// ("jpg", "jpeg"); none for any other mode.
inline const ImageFormat* pageFormat(std::string_view mode) {
    const ImageFormat* f = imgformats::bySuffix(mode);
    if (!f || !f->pdfPages || (mode != f->choice && mode != f->suffixes.front())) return nullptr;
    return f;
}

// Whether the page renderer's own module writes it, through libpng and libjpeg alone; the PDF
// module writes every other format through the image layer.
inline bool drawnByRenderer(const ImageFormat& format) {
    return format.writer == ImageWriter::png || format.writer == ImageWriter::jpeg;
}

// The modes of "pdf2img" whose pages the renderer's module draws (`byRenderer`), or the PDF
// module: every format the table offers for PDF pages goes to one of the two.
inline std::vector<const char*> pageModes(bool byRenderer) {
    std::vector<const char*> modes;
    for (const ImageFormat& f : imgformats::all())
        if (f.pdfPages && drawnByRenderer(f) == byRenderer) modes.push_back(f.choice.c_str());
    return modes;
}

}  // namespace quorvant::pdfwork
