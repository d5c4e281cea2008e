/*
 * Plans where existing pages go on new sheets, as plain geometry without opening or writing a
 * file. Each planner takes the page sizes in points and returns sheets, each with a size and the
 * rectangles that its pages, named by zero-based index, are to fill. Sheet rectangles are measured
 * from the bottom left corner, while pixel rectangles start at the top left, so `cropped` turns
 * the vertical axis over. For cropping, the result of `contentRect` is the input of `cropped`. The
 * planners don't check the sizes they produce; `checkSheets` does that on the finished list.
 */
#include "tools/pdf/LayoutPlan.hpp"

#include <algorithm>
#include <cmath>

#include "base/ToolError.hpp"

namespace quorvant::layout {

namespace {

// The format's largest page side.
constexpr double kLargestSide = 14400;
// Space around each page of an N-up sheet, and around the content that autocrop keeps.
constexpr double kGap = 8;

PdfRect shrunk(PdfRect r, double by) {
    return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

}  // namespace

// The count picks the grid, and a count without one throws before the pages are looked at, so even
// an empty list tests it. Two per sheet on 600 by 800 paper gives an 800 by 600 sheet with two
// cells of 400 by 600.
std::vector<PdfSheet> nup(const std::vector<PdfSize>& pages, std::int64_t per, PdfSize paper) {
    int rows = 0, columns = 0;
    bool landscape = false;
    switch (per) {
        case 2:
            rows = 1, columns = 2, landscape = true;
            break;
        case 4:
            rows = 2, columns = 2;
            break;
        case 6:
            rows = 2, columns = 3, landscape = true;
            break;
        case 9:
            rows = 3, columns = 3;
            break;
        default:
            throw ToolError::invalidInput("Choose 2, 4, 6 or 9 pages per sheet.");
    }
    const PdfSize sheet = landscape ? PdfSize{paper.height, paper.width} : paper;
    const double cellWidth = sheet.width / columns;
    const double cellHeight = sheet.height / rows;
    std::vector<PdfSheet> sheets;
    for (std::size_t first = 0; first < pages.size(); first += static_cast<std::size_t>(per)) {
        PdfSheet s{sheet, {}};
        for (int j = 0; j < per && first + j < pages.size(); ++j) {
            const int column = j % columns;
            const int row = j / columns;
            // Rows are counted from the top but y grows upwards. On an 800 point high sheet with
            // two rows, row 0 starts at y 400 and row 1 at y 0.
            const PdfRect cell{column * cellWidth, sheet.height - (row + 1) * cellHeight, cellWidth,
                               cellHeight};
            // Each cell gives up its own gap, so neighbouring pages end up 16 points apart and 8
            // from the sheet's edge.
            s.placed.push_back({static_cast<int>(first) + j, shrunk(cell, kGap)});
        }
        sheets.push_back(std::move(s));
    }
    return sheets;
}

std::vector<PdfSheet> booklet(const std::vector<PdfSize>& pages, PdfSize paper) {
    // -1 is a blank: the order is filled up to a multiple of four.
    std::vector<int> order;
    for (std::size_t i = 0; i < pages.size(); ++i) order.push_back(static_cast<int>(i));
    while (order.size() % 4 != 0) order.push_back(-1);
    const std::size_t length = order.size();
    const PdfSize side{paper.height, paper.width};
    const PdfRect left{0, 0, side.width / 2, side.height};
    const PdfRect right{side.width / 2, 0, side.width / 2, side.height};
    std::vector<PdfSheet> sheets;
    // Each step makes one side of a sheet, taking pages from both ends inwards and swapping halves
    // on every other side. Eight pages, counted from 0, give 7|0, 1|6, 5|2 and 3|4, which read in
    // order once printed on both sides and folded.
    for (std::size_t k = 0; k < length / 2; ++k) {
        const int l = k % 2 == 0 ? order[length - 1 - k] : order[k];
        const int r = k % 2 == 0 ? order[k] : order[length - 1 - k];
        PdfSheet s{side, {}};
        // A blank leaves its half empty but the side is still added, so fronts and backs stay
        // paired.
        if (l >= 0) s.placed.push_back({l, left});
        if (r >= 0) s.placed.push_back({r, right});
        sheets.push_back(std::move(s));
    }
    return sheets;
}

std::vector<PdfSheet> resize(const std::vector<PdfSize>& pages, PdfSize paper) {
    std::vector<PdfSheet> sheets;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The paper is turned for each page separately, and a square page keeps it upright. The
        // page's size decides nothing else here, as its rectangle is the whole sheet.
        const bool landscape = pages[i].width > pages[i].height;
        const PdfSize target = landscape ? PdfSize{paper.height, paper.width} : paper;
        sheets.push_back({target, {{static_cast<int>(i), {0, 0, target.width, target.height}}}});
    }
    return sheets;
}

std::vector<PdfSheet> margins(const std::vector<PdfSize>& pages, double margin) {
    std::vector<PdfSheet> sheets;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PdfSize p = pages[i];
        // The sheet grows while the page keeps its size: 100 by 200 with a margin of 10 becomes
        // 120 by 220, with the page at (10, 10).
        sheets.push_back({{p.width + 2 * margin, p.height + 2 * margin},
                          {{static_cast<int>(i), {margin, margin, p.width, p.height}}}});
    }
    return sheets;
}

std::optional<PixelRect> contentRect(const std::vector<std::uint8_t>& rgba, int width, int height) {
    // A buffer shorter than the size promises would be read past its end below. The product is
    // widened first so that it isn't computed as an `int`.
    if (width < 1 || height < 1 || rgba.size() < static_cast<std::size_t>(width) * height * 4)
        return std::nullopt;
    // The limits start inside out, so the first content pixel sets all four, and `maxX` stays at
    // -1 when there is none.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            // Background needs all three colours above 244: (245, 245, 245) is skipped, while
            // (250, 250, 240) counts as content. Alpha isn't consulted.
            if (p[0] > 244 && p[1] > 244 && p[2] > 244) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return std::nullopt;
    // Both ends are inclusive, hence the added one: columns 3 to 7 are 5 wide.
    return PixelRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

PdfSheet cropped(int index, PdfSize page, std::optional<PixelRect> content, int imageWidth,
                 int imageHeight) {
    // The whole page is the fallback when there is no content, no image size, or nothing left
    // after clamping.
    PdfRect crop{0, 0, page.width, page.height};
    if (content && imageWidth > 0 && imageHeight > 0) {
        // On a 600 by 800 page drawn as 300 by 400 pixels, one pixel is 2 points. Content at y 50
        // with height 100 then spans y 492 to 708 from the bottom, gap included.
        const double sx = page.width / imageWidth;
        const double sy = page.height / imageHeight;
        const double x0 = std::max(0.0, content->x * sx - kGap);
        const double y0 = std::max(0.0, page.height - (content->y + content->height) * sy - kGap);
        const double x1 = std::min(page.width, (content->x + content->width) * sx + kGap);
        const double y1 = std::min(page.height, page.height - content->y * sy + kGap);
        if (x1 > x0 && y1 > y0) crop = {x0, y0, x1 - x0, y1 - y0};
    }
    // The page keeps its size; the sheet shows only the crop rectangle of it.
    return {{crop.width, crop.height}, {{index, {-crop.x, -crop.y, page.width, page.height}}}};
}

void checkSheets(const std::vector<PdfSheet>& sheets) {
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const PdfSize s = sheets[i].size;
        const std::string page = "Page " + std::to_string(i + 1);
        // Written as "not greater than zero" so that a NaN size is refused as well; a test for `<=
        // 0` would let it through.
        if (!(s.width > 0) || !(s.height > 0))
            throw ToolError::invalidInput(page + " would have no area left.");
        if (s.width > kLargestSide || s.height > kLargestSide)
            throw ToolError::invalidInput(page +
                                          " would be larger than 14,400 points, the most a "
                                          "PDF page can be.");
    }
}

}  // namespace quorvant::layout
