// A PDF drawn page by page in memory over cairo and pango: wrapped text in a box measured from the
// top of the page, hairlines, and text that flows on over pages. Lives in the business module.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/business/Sheet.hpp"

namespace quorvant {

class SheetPdf {
  public:
    enum class Align { left, right };

    // Pages of `width` × `height` points; the first page is begun. A page past `maxPages` throws
    // ToolError.invalidInput.
    SheetPdf(double width, double height, int maxPages);
    ~SheetPdf();
    SheetPdf(const SheetPdf&) = delete;
    SheetPdf& operator=(const SheetPdf&) = delete;

    double width() const;
    double height() const;
    int pages() const;

    // Ends the page and begins the next one.
    void newPage();

    // The height of `text` wrapped at `boxWidth`, rounded up to a whole point.
    double measure(std::string_view text, double boxWidth, SheetFont font) const;
    // Draws `text` wrapped at `boxWidth` with its box's top `top` points below the page's top
    // edge; returns the height as `measure` does.
    double text(std::string_view text, double x, double top, double boxWidth, SheetFont font,
                SheetColor color, Align align = Align::left);
    // Like `text`, but lines that would pass `bottom` (points below the top edge) go on to new
    // pages, starting `restartTop` below their top. Returns where the text ends on the last page.
    double flowingText(std::string_view text, double x, double top, double boxWidth, SheetFont font,
                       SheetColor color, double bottom, double restartTop);
    // A horizontal line `top` points below the top edge.
    void hairline(double top, double x0, double x1, double lineWidth, SheetColor color);

    // Ends the last page and gives the file's bytes.
    std::string finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant
