// The document layer: opening locked and unlocked files, page sizes, rendering, copying and
// marking pages.
#include <cairo.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <fstream>

#include "PdfFixtures.hpp"
#include "PdfTextFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/pdf/Pdf.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;

namespace {

// Checks PDF handling by making small files in a scratch folder, passing them through PdfDocument,
// PdfBuilder, PdfRenderer or pdfMarkPages, and reading back what was saved. Results are judged
// from page counts and sizes, extracted text, rendered pixels and, for annotations, the raw
// objects qpdf sees. Files build on one another within a test, each step saving under a new name
// that the next one opens, so the order of the steps matters. Nothing passes between tests, since
// GoogleTest makes a fresh fixture, and so a fresh folder member, for each.
class PdfLayerTest : public ::testing::Test {
  protected:
    qt::ScratchDir dir_;
};

TEST_F(PdfLayerTest, OpensLockedFilesOnlyWithTheirPassword) {
    const Path plain = qt::makePdf(dir_ / "plain.pdf", 2);
    const Path locked = qt::lockPdf(plain, dir_ / "locked.pdf", "s3cret");
    // The message names the file without its folder, and is the same for an empty password as for
    // a wrong one.
    const std::string protectedMessage =
        "\u201clocked.pdf\u201d is password protected. Enter its password.";
    // An unlocked file opens whatever the password.
    EXPECT_EQ(PdfDocument::open(plain, "").pageCount(), 2);
    EXPECT_EQ(PdfDocument::open(plain, "anything").pageCount(), 2);
    EXPECT_EQ(qt::errorMessage([&] { PdfDocument::open(locked, ""); }), protectedMessage);
    EXPECT_EQ(qt::errorMessage([&] { PdfDocument::open(locked, "wrong"); }), protectedMessage);
    EXPECT_EQ(PdfDocument::open(locked, "s3cret").pageCount(), 2);
    // The text is read through PdfRenderer, which opens the file by itself, so the password has to
    // work there as well as in PdfDocument.
    EXPECT_EQ(qt::pageTexts(locked, "s3cret"), qt::labels("P", {1, 2}));

    // The name ends in .pdf but the content has no PDF structure, so the refusal has to come from
    // reading the file, not from its extension.
    const Path notPdf = dir_ / "notes.pdf";
    std::ofstream(notPdf) << "just some words";
    EXPECT_EQ(qt::errorMessage([&] { PdfDocument::open(notPdf, ""); }),
              "Can\u2019t open \u201cnotes.pdf\u201d as a PDF.");
    // A file that isn't there says so, rather than being taken for a damaged PDF.
    EXPECT_EQ(qt::errorMessage([&] { PdfDocument::open(dir_ / "missing.pdf", ""); }),
              "Couldn\u2019t read \u201cmissing.pdf\u201d: No such file or directory.");
}

TEST_F(PdfLayerTest, RendersAtTheVisibleSizeTimesTheResolution) {
    const Path letter = qt::makePdf(dir_ / "letter.pdf", 1);
    PdfDocument doc = PdfDocument::open(letter, "");
    doc.setRotation(0, 90);
    doc.save(dir_ / "turned.pdf", "turned.pdf");
    // The turn survives saving, and pageSize reports the page as seen: 612 × 792 turned by 90
    // degrees is 792 wide.
    EXPECT_EQ(PdfDocument::open(dir_ / "turned.pdf", "").pageSize(0).width, 792);

    struct Case {
        Path file;
        double dpi;
        int width, height;
    };
    // A side in pixels is points × dpi / 72, so 612 points at 150 dpi give 1275. A side never
    // falls below one pixel: at 0.05 dpi the width works out at 0.425 and still gives 1, as does a
    // resolution of 0.
    const std::vector<Case> cases = {
        {letter, 72, 612, 792}, {letter, 150, 1275, 1650}, {dir_ / "turned.pdf", 72, 792, 612},
        {letter, 0, 1, 1},      {letter, 0.05, 1, 1},
    };
    for (const auto& c : cases) {
        PdfRenderer r = PdfRenderer::open(c.file, "");
        std::optional<PdfPicture> p = r.render(0, c.dpi);
        ASSERT_TRUE(p) << c.dpi;
        EXPECT_EQ(p->width, c.width) << c.file << " at " << c.dpi;
        EXPECT_EQ(p->height, c.height) << c.file << " at " << c.dpi;
        // Four bytes a pixel with no padding between rows, which the index arithmetic below relies
        // on.
        EXPECT_EQ(p->rgba.size(), static_cast<std::size_t>(c.width) * c.height * 4);
        // Over opaque white: the top-right corner holds nothing but paper.
        EXPECT_EQ(p->rgba[(c.width - 1) * 4], 255);
        EXPECT_EQ(p->rgba[(c.width - 1) * 4 + 3], 255);
    }
    // A size too large to hold, or one that is not a number, gives no size at all instead of a
    // bogus one.
    EXPECT_FALSE(pdfPixelSize({612, 792}, 1e300));
    EXPECT_FALSE(pdfPixelSize({612, 792}, std::nan("")));
}

TEST_F(PdfLayerTest, CopiesPagesInAnyOrderAndAsOftenAsAsked) {
    PdfDocument doc = PdfDocument::open(qt::makePdf(dir_ / "three.pdf", 3), "");
    PdfBuilder out;
    // Indexes count from 0, so 2, 0, 2 gives P3, P1, P3; the same source page may be appended
    // twice.
    for (int i : {2, 0, 2}) EXPECT_TRUE(out.appendPage(doc, i));
    // With three pages, 3 is the first index past the end. Refused calls return false and leave
    // the builder usable: the saved copy holds just the three pages accepted before them.
    EXPECT_FALSE(out.appendPage(doc, 3));
    EXPECT_FALSE(out.appendPage(doc, -1));
    out.save(dir_ / "copy.pdf", "copy.pdf");
    EXPECT_EQ(qt::pageTexts(dir_ / "copy.pdf"), qt::labels("P", {3, 1, 3}));
    EXPECT_TRUE(qt::qpdf("--check '" + (dir_ / "copy.pdf").string() + "'"));
    // The source is not changed.
    EXPECT_EQ(qt::pageTexts(dir_ / "three.pdf"), qt::labels("P", {1, 2, 3}));
}

// A page with a comment whose text lives only in the annotation's appearance.
Path withNote(const Path& source, const Path& to) {
    QPDF q;
    q.processFile(source.c_str());
    QPDFObjectHandle page = QPDFPageDocumentHelper(q).getAllPages().at(0).getObjectHandle();
    QPDFObjectHandle ap = q.newStream(std::string("BT /F1 14 Tf 5 5 Td (NOTE-TEXT) Tj ET"));
    ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // The box is 200 × 30, the same size as the annotation's /Rect below, so the appearance is
    // shown unscaled.
    ap.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 200 30]"));
    ap.getDict().replaceKey(
        "/Resources",
        QPDFObjectHandle::parse("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                                "/Helvetica >> >> >>"));
    // An indirect object, so the page's /Annots array refers to the annotation instead of
    // containing it.
    QPDFObjectHandle annot = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /FreeText /Rect [100 500 300 530] /F 4 /Contents (NOTE-TEXT) "
        "/DA (/Helv 14 Tf 0 g) >>"));
    annot.replaceKey("/AP", QPDFObjectHandle::newDictionary());
    annot.getKey("/AP").replaceKey("/N", ap);
    page.replaceKey("/Annots", QPDFObjectHandle::newArray({annot}));
    QPDFWriter w(q, to.c_str());
    w.write();
    return to;
}

TEST_F(PdfLayerTest, MarksLandUprightOnTurnedAndCroppedPagesAndKeepTheRest) {
    // Page k is turned by 90 × (k − 1) degrees; the last one also shows only part of its media.
    PdfDocument doc = PdfDocument::open(qt::makePdf(dir_ / "four.pdf", 4), "");
    for (int i = 1; i < 4; ++i) doc.setRotation(i, 90 * i);
    doc.save(dir_ / "turned.pdf", "turned.pdf");
    const Path noted = withNote(dir_ / "turned.pdf", dir_ / "noted.pdf");
    {
        QPDF q;
        q.processFile(noted.c_str());
        // The last page is turned by 270 degrees, so this 400 × 500 crop is seen as 500 × 400,
        // with its corner away from the media box's origin. A mark placed by the media box would
        // miss the visible corner.
        QPDFPageDocumentHelper(q).getAllPages().at(3).getObjectHandle().replaceKey(
            "/CropBox", QPDFObjectHandle::parse("[100 200 500 700]"));
        const Path cropped = dir_ / "cropped.pdf";
        QPDFWriter w(q, cropped.c_str());
        w.write();
    }

    // A red block at the bottom-left corner of the page as a viewer shows it, 60 × 20 points.
    std::vector<std::pair<int, int>> calls;
    // The callback draws in the viewer's frame, with the origin at the bottom left and y going up,
    // whatever the page's turn or crop.
    pdfMarkPages(PdfDocument::open(dir_ / "cropped.pdf", ""), dir_ / "marked.pdf", "marked.pdf",
                 [&](_cairo* cr, PdfSize, int number, int count) {
                     calls.emplace_back(number, count);
                     cairo_set_source_rgb(cr, 1, 0, 0);
                     cairo_rectangle(cr, 0, 0, 60, 20);
                     cairo_fill(cr);
                 });
    // The callback runs once for each page, in order, with the page number counted from 1 and the
    // total.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_TRUE(qt::qpdf("--check '" + (dir_ / "marked.pdf").string() + "'"));

    PdfDocument out = PdfDocument::open(dir_ / "marked.pdf", "");
    ASSERT_EQ(out.pageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // The page keeps its turn and its text, and the mark is where the viewer's corner is.
        EXPECT_EQ(out.rotation(i), 90 * i);
        const PdfPicture page = qt::renderPage(dir_ / "marked.pdf", i);
        ASSERT_GT(page.width, 80) << i;
        const int bottom = page.height;
        // The box lies 2 pixels inside the 60 × 20 block, about 56 × 16 = 896 pixels; asking for
        // more than 700 leaves room for soft edges.
        EXPECT_GT(qt::countNear(page, 2, bottom - 18, 58, bottom - 2, {255, 0, 0}, 30), 50 * 14)
            << "page " << i + 1;
        EXPECT_EQ(qt::countNear(page, 64, bottom - 18, 120, bottom - 2, {255, 0, 0}, 30), 0)
            << "page " << i + 1;
        // The strips to the right of the block and above it must hold no red. A block left lying
        // sideways, 20 wide and 60 high, would reach into this upper strip.
        EXPECT_EQ(qt::countNear(page, 2, bottom - 44, 58, bottom - 24, {255, 0, 0}, 30), 0)
            << "page " << i + 1;
    }
    EXPECT_NEAR(out.pageSize(3).width, 500, 0.01);
    EXPECT_NEAR(out.pageSize(3).height, 400, 0.01);
    // The comment stays a comment.
    QPDF q;
    q.processFile((dir_ / "marked.pdf").c_str());
    QPDFObjectHandle annots =
        QPDFPageDocumentHelper(q).getAllPages().at(0).getObjectHandle().getKey("/Annots");
    ASSERT_TRUE(annots.isArray());
    // The subtype is still there on the first page, where withNote put it, so marking did not
    // flatten the annotation into the page's content.
    EXPECT_EQ(annots.getArrayItem(0).getKey("/Subtype").getName(), "/FreeText");
    EXPECT_EQ(qt::pageTexts(dir_ / "marked.pdf").at(2).rfind("P3", 0), 0u);
}

}  // namespace
