// Tiny PDFs for the PDF tests: pages drawn with cairo, each showing its own name, so a page's
// text tells where it came from; locked and turned copies made with the qpdf program.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RawPdf.hpp"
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

// One real page showing `line`, in a page tree that claims `claimed` pages. Written with its own
// cross-reference table: qpdf would mend the count, and poppler believes it.
inline std::filesystem::path makeLyingPdf(const std::filesystem::path& path,
                                          const std::string& line, long long claimed) {
    const std::string content = "BT /F1 14 Tf 40 740 Td (" + line + ") Tj ET";
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count " + std::to_string(claimed) + ">>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 4 0 R>>>>"
        "/Contents 5 0 R>>",
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
        "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream"};
    std::ofstream(path, std::ios::binary) << pdfOfObjects(objects);
    return path;
}

// A one-page form written by hand and tidied by qpdf: the page shows `label`, a text field
// "name" holds `name` and a checkbox "agree" is on when `agreed`. cairo makes no forms.
inline std::filesystem::path makeFormPdf(const std::filesystem::path& path,
                                         const std::string& label, const std::string& name,
                                         bool agreed) {
    const std::string content = "BT /F1 18 Tf 40 740 Td (" + label + ") Tj ET";
    const std::string on = "0 g 0 0 14 14 re f";
    const std::string state = agreed ? "/Yes" : "/Off";
    auto stream = [](const std::string& dict, const std::string& data) {
        return "<<" + dict + "/Length " + std::to_string(data.size()) + ">> stream\n" + data +
               "\nendstream";
    };
    const std::string raw =
        "%PDF-1.7\n"
        "1 0 obj <</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R 5 0 R]"
        "/DA(/Helv 0 Tf 0 g)/DR<</Font<</Helv 6 0 R>>>>>>>> endobj\n"
        "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
        "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[4 0 R 5 0 R]"
        "/Resources<</Font<</F1 6 0 R>>>>/Contents 7 0 R>> endobj\n"
        "4 0 obj <</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(" +
        name +
        ")/Rect[100 680 300 700]/P 3 0 R/F 4/DA(/Helv 12 Tf 0 g)>> endobj\n"
        "5 0 obj <</Type/Annot/Subtype/Widget/FT/Btn/T(agree)/V" +
        state + "/AS" + state +
        "/Rect[100 640 114 654]/P 3 0 R/F 4/AP<</N<</Yes 8 0 R/Off 9 0 R>>>>>> endobj\n"
        "6 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>> "
        "endobj\n"
        "7 0 obj " +
        stream("", content) +
        " endobj\n"
        "8 0 obj " +
        stream("/Type/XObject/Subtype/Form/BBox[0 0 14 14]", on) +
        " endobj\n"
        "9 0 obj " +
        stream("/Type/XObject/Subtype/Form/BBox[0 0 14 14]", "") +
        " endobj\n"
        "trailer <</Root 1 0 R/Size 10>>\n%%EOF\n";
    const std::filesystem::path rawPath = path.string() + ".raw";
    std::ofstream(rawPath, std::ios::binary) << raw;
    qpdf("'" + rawPath.string() + "' '" + path.string() + "'");
    std::filesystem::remove(rawPath);
    return path;
}

inline std::vector<std::string> labels(const std::string& label, std::vector<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(label + std::to_string(n));
    return out;
}

}  // namespace quorvant::testing
