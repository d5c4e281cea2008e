// Tiny PDFs for the PDF tests: pages drawn with cairo, each showing its own name, so a page's
// text tells where it came from; locked and turned copies made with the qpdf program.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pdf/Pdf.hpp"

namespace quorvant::testing {

// A PDF whose page k (from 1) is w × h points and shows "<label><k>".
inline std::filesystem::path makePdf(const std::filesystem::path& path, int pages,
                                     const std::string& label = "P", double w = 612,
                                     double h = 792) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), w, h);
    cairo_t* cr = cairo_create(surface);
    for (int k = 1; k <= pages; ++k) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 24);
        cairo_move_to(cr, 40, 80);
        cairo_show_text(cr, (label + std::to_string(k)).c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// Runs the qpdf program; true when it succeeded (3 is success with warnings).
inline bool qpdf(const std::string& arguments) {
    const int rc = std::system(("qpdf " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) && (WEXITSTATUS(rc) == 0 || WEXITSTATUS(rc) == 3);
}

// A copy of `source` locked with a user password.
inline std::filesystem::path lockPdf(const std::filesystem::path& source,
                                     const std::filesystem::path& to, const std::string& user) {
    qpdf("--encrypt " + user + " owner-" + user + " 256 -- '" + source.string() + "' '" +
         to.string() + "'");
    return to;
}

// The text of every page, trimmed.
inline std::vector<std::string> pageTexts(const std::filesystem::path& pdf,
                                          const std::string& password = "") {
    PdfRenderer r = PdfRenderer::open(pdf, password);
    std::vector<std::string> texts;
    for (int i = 0; i < r.pageCount(); ++i) {
        std::string t = r.text(i);
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(0, 1);
        texts.push_back(t);
    }
    return texts;
}

inline std::vector<std::string> labels(const std::string& label, std::vector<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(label + std::to_string(n));
    return out;
}

}  // namespace quorvant::testing
