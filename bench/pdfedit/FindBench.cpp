// Finding a word in the PDF editor: the document opened, every page searched the way the find
// bar does it (off the GUI thread, ignoring case and accents), the matches counted. One run per
// process, so a timing compares with one run of pdftotext piped into grep.
// Usage: quorvant_pdffind_bench make <file> <pages>   writes a text PDF to search
//        quorvant_pdffind_bench find <file> <word>    prints the number of matches
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/pdfedit/EditDocument.hpp"
#include "app/pdfedit/EditingPdfView.hpp"
#include "app/pdfedit/PdfBytes.hpp"
#include "app/pdfedit/PdfEditorModel.hpp"

namespace {

// Pages of running text in Helvetica; every seventh page has "Café" in its fifth line.
QByteArray textPdf(int pages) {
    const char* words[] = {"lorem",      "ipsum", "dolor", "sit", "amet",    "consectetur",
                           "adipiscing", "elit",  "sed",   "do",  "eiusmod", "tempor"};
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                       "/Encoding /WinAnsiEncoding >>"};
    QByteArray kids;
    for (int p = 0; p < pages; ++p) {
        const int object = 4 + 2 * p;
        kids += QByteArray::number(object) + " 0 R ";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
            "/Font << /F1 3 0 R >> >> /Contents " +
            QByteArray::number(object + 1) + " 0 R >>");
        QByteArray content = "BT /F1 10 Tf 54 740 Td 13 TL ";
        for (int line = 0; line < 50; ++line) {
            QByteArray text;
            for (int w = 0; w < 12; ++w)
                text += QByteArray(words[(line * 7 + w * 5 + p) % 12]) + ' ';
            if (line == 4 && p % 7 == 0) text += "Caf\351 ";
            content += "(" + text + ") Tj T* ";
        }
        content += "ET";
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return quorvant::testing::pdfOf(objects);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvant::app::pdfedit;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s make <file> <pages> | find <file> <word>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "make") {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(textPdf(std::atoi(argv[3])));
        return 0;
    }
    QElapsedTimer opening;
    opening.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::shared_ptr<EditDocument> doc = EditDocument::load(QString::fromLocal8Bit(argv[2]));
    if (!doc) return 1;
    EditingPdfView surface(doc);
    PdfEditorModel model(QString::fromLocal8Bit(argv[2]), doc, surface);
    // The editor's start: the toolkit, the document, the window's model with its thumbnails.
    std::fprintf(stderr, "open: %lld ms\n", static_cast<long long>(opening.elapsed()));
    model.setSearchOpen(true);
    model.setSearchText(QString::fromUtf8(argv[3]));
    QElapsedTimer timer;
    timer.start();
    model.search();
    while (model.searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The search alone, from the call to the last page's matches on the GUI thread.
    std::fprintf(stderr, "search: %lld ms\n", static_cast<long long>(timer.elapsed()));
    const std::size_t found = model.matches().size();
    // One letter more, as typing gives it: the pages' text is read already.
    model.setSearchText(QString::fromUtf8(argv[3]) + QLatin1Char(' '));
    timer.restart();
    model.search();
    while (model.searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::fprintf(stderr, "one letter more: %lld ms\n", static_cast<long long>(timer.elapsed()));
    std::printf("%zu\n", found);
    return 0;
}
