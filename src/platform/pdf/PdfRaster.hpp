// Pages of a PDF straight to PNG or JPEG files over poppler's Splash renderer, libpng and
// libjpeg alone. A page larger than one band is drawn a band of rows at a time and each band is
// encoded before the next is drawn, so a page never holds more than one band of pixels,
// whatever its size.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "base/Path.hpp"
#include "platform/pdf/Pdf.hpp"

namespace quorvant {

enum class PdfRasterFormat { png, jpeg };

class PdfRaster {
  public:
    // Throws ToolError.invalidInput "“name” is password protected. Enter its password." for a
    // locked file the password does not open, "Can’t open “name” as a PDF." for anything else
    // poppler cannot read, and the refusal of a tree too deep or too large to follow, before
    // poppler reads the pages (as popplershared::open).
    static PdfRaster open(const Path& file, const std::string& password);
    ~PdfRaster();
    PdfRaster(PdfRaster&&) noexcept;

    int pageCount() const;
    // The visible size (crop box, turned by the page's rotation); none for a missing page.
    std::optional<PdfSize> pageSize(int index) const;

    enum class Written { done, skipped, stopped };
    // Draws page `index` at `dpi` over white and writes it to `to` as an opaque 8-bit RGB image
    // that records `dpi` (pHYs in PNG, JFIF density in JPEG); `quality` (1–100) is the JPEG's.
    // `skipped` when the page cannot be drawn (nothing is written then), `stopped` when `stop`
    // was asked, which the drawing itself looks at between instructions (the part written stays
    // for the caller to remove). `bandRows` sets the rows drawn at a time; 0 picks them from
    // kBandBytes and kMostBands. Throws ToolError.invalidInput, before drawing, for a page holding
    // a picture of more than 256 megapixels or more than 256 MB of drawing instructions;
    // ToolError.failed "Couldn’t create <shownName>." when the file cannot be made, "Couldn’t
    // write <shownName>." when encoding or writing fails.
    Written write(int index, double dpi, PdfRasterFormat format, int quality, const Path& to,
                  const std::string& shownName, std::stop_token stop, int bandRows = 0) const;

    // The pixels of one band, in bytes (RGB, 3 bytes a pixel). Each band draws the page's content
    // again, so a page of ordinary size is drawn in one (as other renderers hold a whole page),
    // and a page is never cut into more than kMostBands; past that, bands grow with the page.
    static constexpr std::size_t kBandBytes = std::size_t(48) << 20;
    static constexpr int kMostBands = 32;

  private:
    struct Impl;
    explicit PdfRaster(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant
