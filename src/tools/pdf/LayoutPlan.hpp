// Where PDF layout puts each page: the sheets of N-up, booklet, resize, margins and autocrop,
// worked out from the pages' visible sizes alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/PdfEdit.hpp"

namespace quorvant::layout {

// N-up with `per` pages a sheet (2, 4, 6 or 9; anything else is refused with a sentence naming
// them) on `paper` (portrait).
std::vector<PdfSheet> nup(const std::vector<PdfSize>& pages, std::int64_t per, PdfSize paper);
// Sides for saddle-stitch folding, each the paper turned landscape with two halves.
std::vector<PdfSheet> booklet(const std::vector<PdfSize>& pages, PdfSize paper);
// Each page fitted onto the paper turned like it.
std::vector<PdfSheet> resize(const std::vector<PdfSize>& pages, PdfSize paper);
// Each page with a blank border of `margin` points (a negative one cuts the edges).
std::vector<PdfSheet> margins(const std::vector<PdfSize>& pages, double margin);

// The smallest rectangle of pixels that are not near-white (any of red, green and blue at most
// 244) in RGBA rows, top row first: x, y from the top-left, width, height. None when all are.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<PixelRect> contentRect(const std::vector<std::uint8_t>& rgba, int width, int height);
// The sheet of one page of visible size `page` cut to `content` (in pixels of a rendering
// `imageWidth` × `imageHeight`) grown by 8 points, within the page; the whole page without it.
PdfSheet cropped(int index, PdfSize page, std::optional<PixelRect> content, int imageWidth,
                 int imageHeight);

// Refuses sheets the format cannot hold: a side above 14,400 points or without area.
void checkSheets(const std::vector<PdfSheet>& sheets);

}  // namespace quorvant::layout
