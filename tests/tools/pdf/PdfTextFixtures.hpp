// PDFs with chosen lines of text for the redaction, signing and comparison tests, drawn with
// cairo in DejaVu Sans, and a look at the pixels of a page.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PdfFixtures.hpp"
#include "platform/pdf/Pdf.hpp"

namespace quorvant::testing {

// Where line `k` (from 0) of a page sits: its baseline, from the top, in points.
inline double lineBaseline(int k, double gap = 30) {
    return 80.0 + gap * k;
}
inline constexpr double kLineLeft = 40;
inline constexpr double kLineSize = 14;

// A PDF whose pages hold the given lines, each page w × h points, baselines `gap` apart.
inline std::filesystem::path makeTextPdf(const std::filesystem::path& path,
                                         const std::vector<std::vector<std::string>>& pages,
                                         double w = 612, double h = 792, double gap = 30) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), w, h);
    cairo_t* cr = cairo_create(surface);
    for (const auto& lines : pages) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, kLineSize);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            cairo_move_to(cr, kLineLeft, lineBaseline(static_cast<int>(k), gap));
            cairo_show_text(cr, lines[k].c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// A one-page PDF `side` points square showing "Secret" near its corner, written by hand and
// tidied by qpdf: far larger pages than cairo makes.
inline std::filesystem::path makeHugePdf(const std::filesystem::path& path, double side) {
    const std::string content = "BT /F1 12 Tf 10 10 Td (Secret) Tj ET";
    const std::string raw =
        "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
        "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
        "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 " +
        std::to_string(side) + " " + std::to_string(side) +
        "]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>> endobj\n"
        "4 0 obj <</Length " +
        std::to_string(content.size()) + ">> stream\n" + content +
        "\nendstream endobj\n"
        "5 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj\n"
        "trailer <</Root 1 0 R>>\n%%EOF\n";
    const std::filesystem::path rawPath = path.string() + ".raw";
    std::ofstream(rawPath, std::ios::binary) << raw;
    qpdf("'" + rawPath.string() + "' '" + path.string() + "'");
    std::filesystem::remove(rawPath);
    return path;
}

// The page rendered at 72 dpi: one pixel per point, top row first.
inline PdfPicture renderPage(const std::filesystem::path& pdf, int index) {
    PdfRenderer r = PdfRenderer::open(pdf, "");
    std::optional<PdfPicture> p = r.render(index, 72);
    return p ? *p : PdfPicture{};
}

// The pixel at (x, y) from the top-left corner.
struct Rgb {
    int r, g, b;
};
inline Rgb pixelAt(const PdfPicture& p, int x, int y) {
    const std::uint8_t* px = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
    return {px[0], px[1], px[2]};
}

// How many pixels of the region (top-left origin) are close to `colour`.
inline int countNear(const PdfPicture& p, int x0, int y0, int x1, int y1, Rgb colour,
                     int tolerance = 60) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
            Rgb c = pixelAt(p, x, y);
            if (std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
                std::abs(c.b - colour.b) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace quorvant::testing
