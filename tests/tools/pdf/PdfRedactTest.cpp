// Redact PDF through the loaded module: which pages lose their text, where the boxes go, what the
// new document leaves behind, and the refusals.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <cmath>
#include <filesystem>

#include "PdfFixtures.hpp"
#include "PdfTextFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
namespace fs = std::filesystem;

namespace {

// Runs PDFRedact on small generated PDFs and judges the new file two ways: by the text that can
// still be extracted and by near-black pixels counted in the rendered pages. Every test builds its
// inputs in one scratch directory and lets the tool write to another, so a refusal is shown by the
// second staying empty. Tests that expect a file go through the helper that returns it, and
// refusals through the one that returns the error's message. Output stays in place until the test
// ends, so a second run on the same document gets a numbered name.
class PdfRedactTest : public ::testing::Test {
  protected:
    ToolResult run(std::vector<Path> files, const std::string& mode, Params params = {},
                   std::stop_token stop = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        context.stop = stop;
        return PDFRedact().perform(ToolInput::makeFiles(std::move(files)), mode, params, context);
    }
    Path one(std::vector<Path> files, const std::string& mode, Params params = {}) {
        ToolResult r = run(std::move(files), mode, std::move(params));
        // The streamed part is evaluated only when the expectation fails, so front() is not
        // reached with an empty list.
        EXPECT_TRUE(r.failures.empty()) << r.failures.front();
        // at() throws when the tool returned no file, which ends the test here instead of reading
        // past the end.
        return r.files().at(0);
    }
    std::string failure(const Path& file, const std::string& mode, Params params = {}) {
        return qt::errorMessage([&] { run({file}, mode, std::move(params)); });
    }
    // Dark pixels in the band of line `k` of a page rendered at 72 dpi.
    static int darkInLine(const PdfPicture& page, int k) {
        // At 72 dpi one point is one pixel, so the baseline in points serves as a pixel row. The
        // band takes 14 rows above it and 4 below, over the whole page width, and counts ordinary
        // black letters as well as boxes. Thresholds must therefore lie above what the text alone
        // gives.
        const int base = static_cast<int>(qt::lineBaseline(k));
        return qt::countNear(page, 0, base - 14, page.width, base + 4, {0, 0, 0});
    }
    std::vector<std::string> outputs() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(out_.path()))
            n.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make them comparable.
        std::sort(n.begin(), n.end());
        return n;
    }

    qt::ScratchDir in_;
    qt::ScratchDir out_;
};

TEST_F(PdfRedactTest, TermsGoFromEveryPageThatHoldsThemAndOtherPagesKeepTheirText) {
    const Path contract =
        qt::makeTextPdf(in_ / "contract.pdf", {{"Agreement", "Client: Jane Roe"},
                                               {"Nothing here", "Reference"},
                                               {"Call 555-1234 or JANE ROE", "jane roe again"}});
    // Splitting at the commas gives five pieces: two are blank and one repeats the first, which
    // leaves "Jane Roe" and "555-1234". A blank piece taken as a term could match page 2, which
    // has to keep its text. Without the case option, "JANE ROE" and "jane roe" match too.
    const Path out = one({contract}, "terms", {{"terms", " Jane Roe,, 555-1234 ,\t, Jane Roe"}});
    EXPECT_EQ(out.filename(), "contract-redacted.pdf");
    const std::vector<std::string> texts = qt::pageTexts(out);
    ASSERT_EQ(texts.size(), 3u);
    // The whole page loses its text, including "Agreement", which matched nothing, because a page
    // with a match becomes a picture.
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "Nothing here\n\nReference");
    EXPECT_EQ(texts[2], "");
    // Flattened pages are pictures of the page with the matches black; the rest is still seen.
    const PdfPicture first = qt::renderPage(out, 0);
    EXPECT_GT(darkInLine(first, 1), 600);
    EXPECT_LT(darkInLine(first, 0), 300);
    // The upper limit above would also hold for an erased line, so this asks that some ink of
    // "Agreement" is left.
    EXPECT_GT(qt::countNear(first, 0, 60, 120, 84, {0, 0, 0}), 20);
    const PdfPicture third = qt::renderPage(out, 2);
    // Two terms match on this line, hence twice the threshold used for a single name.
    EXPECT_GT(darkInLine(third, 0), 1200);
    EXPECT_GT(darkInLine(third, 1), 600);
    PdfDocument doc = PdfDocument::open(out, "");
    EXPECT_NEAR(doc.pageSize(0).width, 612, 1);
    EXPECT_NEAR(doc.pageSize(0).height, 792, 1);

    // The first output is still in the directory, so the second run must pick a new name rather
    // than overwrite it.
    EXPECT_EQ(one({contract}, "terms", {{"terms", "Reference"}}).filename(),
              "contract-redacted 2.pdf");
}

TEST_F(PdfRedactTest, MatchCaseLimitsTheTermsToTheirOwnLetterCase) {
    const Path doc = qt::makeTextPdf(in_ / "doc.pdf", {{"Jane Roe signs"}, {"JANE ROE"}});
    EXPECT_EQ(failure(doc, "terms", {{"terms", "jane roe"}, {"case", "1"}}),
              "doc.pdf: No matches found.");
    // "yes" switches the option on just as "1" does. Only page 1 has this exact spelling, so page
    // 2 keeps its text.
    const Path out = one({doc}, "terms", {{"terms", "Jane Roe"}, {"case", "yes"}});
    EXPECT_EQ(qt::pageTexts(out), (std::vector<std::string>{"", "JANE ROE"}));
}

TEST_F(PdfRedactTest, MatchThatWrapsIsBoxedOnEachLine) {
    // Lines of one paragraph: 17 points apart.
    const Path doc =
        qt::makeTextPdf(in_ / "wrap.pdf", {{"Signed by Jane", "Roe on Monday"}}, 612, 792, 17);
    std::vector<PdfRect> boxes = PdfTextSearch::open(doc, "").find(0, "jane roe", false);
    // Both boxes are read by index below, so any other count has to end the test here.
    ASSERT_EQ(boxes.size(), 2u);
    // One box on each line: from the bottom, y upward, on a 792-point page.
    EXPECT_NEAR(792 - (boxes[0].y + boxes[0].height), qt::lineBaseline(0, 17) - 14, 4);
    EXPECT_NEAR(792 - (boxes[1].y + boxes[1].height), qt::lineBaseline(1, 17) - 14, 4);
    // The first box begins after "Signed by ", well inside the line, while the second begins at
    // the left margin where "Roe" stands.
    EXPECT_GT(boxes[0].x, 100);
    EXPECT_NEAR(boxes[1].x, qt::kLineLeft, 2);

    const PdfPicture page = qt::renderPage(one({doc}, "terms", {{"terms", "Jane Roe"}}), 0);
    EXPECT_GT(qt::countNear(page, 100, 60, 612, 80, {0, 0, 0}), 400);
    EXPECT_GT(qt::countNear(page, 0, 84, 80, 100, {0, 0, 0}), 300);
}

TEST_F(PdfRedactTest, SensitiveModeCoversEmailPhoneAndCard) {
    const Path doc = qt::makeTextPdf(
        in_ / "pii.pdf", {{"Write to jane.roe@example.com today",
                           "or phone (650) 253-0000 after six", "Card 4111 1111 1111 1111 expires"},
                          {"Page without any of them"}});
    const Path out = one({doc}, "pii");
    const std::vector<std::string> texts = qt::pageTexts(out);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "Page without any of them"}));
    const PdfPicture page = qt::renderPage(out, 0);
    // Each line holds one kind of match: email, phone, then card.
    for (int k = 0; k < 3; ++k) EXPECT_GT(darkInLine(page, k), 1000) << k;
}

// A card number's box covers its digits and no more: the space after it and the next word stay
// as they were.
TEST_F(PdfRedactTest, CardNumberBoxEndsWithItsLastDigit) {
    const std::string line = "Card 4111 1111 1111 1111 expires soon";
    const Path doc = qt::makeTextPdf(in_ / "card.pdf", {{line}});
    // Where the pieces of the line stand, from the same font cairo drew it with.
    auto advance = [](const std::string& text) {
        // Nothing is drawn, so a single pixel is enough to measure text with.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, qt::kLineSize);
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        // The advance counts a trailing space, which the ink width would leave out. That is what
        // separates the end of the digits from the start of the next word.
        return qt::kLineLeft + e.x_advance;
    };
    const double digitsStart = advance("Card ");
    const double digitsEnd = advance("Card 4111 1111 1111 1111");
    const double wordStart = advance("Card 4111 1111 1111 1111 ");
    const double wordEnd = advance("Card 4111 1111 1111 1111 expires");

    const Path out = one({doc}, "pii");
    PdfRenderer renderer = PdfRenderer::open(out, "");
    constexpr double kScale = 4;
    // Four pixels to a point, 288 dpi, so that the narrow gap after the digits spans several
    // pixels.
    const PdfPicture page = *renderer.render(0, 72 * kScale);
    const double baseline = qt::lineBaseline(0);
    // Near-black share of a stretch of the line, from x0 to x1 in points, over the letters'
    // height.
    auto black = [&](double x0, double x1) {
        // Rounding inward leaves out pixels that lie only partly in the stretch: 100.1 to 110.1
        // points becomes columns 401 up to 440.
        const int px0 = static_cast<int>(std::ceil(x0 * kScale));
        const int px1 = static_cast<int>(std::floor(x1 * kScale));
        const int y0 = static_cast<int>((baseline - 9) * kScale);
        const int y1 = static_cast<int>((baseline - 1) * kScale);
        // A stretch narrower than a pixel would give zero or less, so the divisor is held at 1.
        const int area = std::max(1, (px1 - px0) * (y1 - y0));
        return static_cast<double>(qt::countNear(page, px0, y0, px1, y1, {0, 0, 0}, 40)) / area;
    };
    EXPECT_GT(black(digitsStart, digitsEnd), 0.99);
    // The box may run 1.5 points past the last digit. Beyond that, not one near-black pixel is
    // accepted before the next word.
    EXPECT_EQ(black(digitsEnd + 1.5, wordStart - 0.3), 0.0);
    // Letters ink less than half of their stretch, whereas a box over them would fill nearly all
    // of it.
    EXPECT_LT(black(wordStart + 0.8, wordEnd), 0.5);
}

TEST_F(PdfRedactTest, RefusalsWriteNothing) {
    const Path doc = qt::makeTextPdf(in_ / "doc.pdf", {{"Plain words only"}});
    // A page that is only a picture: no text to search.
    PdfPicture white{40, 40, std::vector<std::uint8_t>(40 * 40 * 4, 255), {}};
    const Path scan = in_ / "scan.pdf";
    {
        // The inner block destroys the stream, which flushes and closes the file before the tool
        // reads it.
        std::ofstream f(scan, std::ios::binary);
        f << PdfImagePages::onePage(white);
    }
    EXPECT_EQ(failure(doc, "terms", {{"terms", " , ,\t,"}}), "doc.pdf: Enter words to redact.");
    EXPECT_EQ(failure(doc, "terms"), "doc.pdf: Enter words to redact.");
    EXPECT_EQ(failure(doc, "terms", {{"terms", "absent"}}), "doc.pdf: No matches found.");
    EXPECT_EQ(failure(doc, "pii"), "doc.pdf: Nothing sensitive found.");
    EXPECT_EQ(failure(scan, "pii"), "scan.pdf: Nothing sensitive found.");
    EXPECT_EQ(failure(scan, "terms", {{"terms", "Plain"}}), "scan.pdf: No matches found.");
    // 71 and 601 lie just outside the limits, and 1e300 fits no integer type. Each gets the same
    // message instead of a silent default.
    for (const std::string dpi : {"71", "601", "abc", "-200", "1e300"})
        EXPECT_EQ(failure(doc, "terms", {{"terms", "Plain"}, {"dpi", dpi}}),
                  "doc.pdf: Flatten DPI must be between 72 and 600.")
            << dpi;
    // A page too large to flatten is refused by number before anything is drawn.
    const Path huge = qt::makeHugePdf(in_ / "huge.pdf", 200000);
    // 72 is the lowest resolution accepted, so no permitted setting brings this page under the
    // limit.
    EXPECT_EQ(failure(huge, "terms", {{"terms", "Secret"}, {"dpi", "72"}}),
              "huge.pdf: Page 1 at 72 dpi is more than the 256 megapixels an image may have. "
              "Choose a lower DPI.");
    std::stop_source stop;
    stop.request_stop();
    // Called directly because the exception's type matters here, not its message.
    EXPECT_THROW(run({doc}, "terms", {{"terms", "Plain"}}, stop.get_token()), Cancelled);
    // All the refusals above share this directory, so one look at the end covers them.
    EXPECT_TRUE(outputs().empty());
}

TEST_F(PdfRedactTest, LockedTurnedInputGivesAnUprightUnlockedOutputWithNothingElseOfTheInput) {
    const Path plain = in_ / "plain.pdf";
    {
        cairo_surface_t* s = cairo_pdf_surface_create(plain.c_str(), 612, 792);
        // Title, author and outline put words into the file outside the page content, where
        // redacting pages alone would not reach them.
        cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, "Secret title");
        cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_AUTHOR, "Jane Roe");
        cairo_t* cr = cairo_create(s);
        cairo_pdf_surface_add_outline(s, CAIRO_PDF_OUTLINE_ROOT, "Jane Roe chapter", "page=1",
                                      CAIRO_PDF_OUTLINE_FLAG_OPEN);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 14);
        cairo_move_to(cr, 40, 80);
        cairo_show_text(cr, "Jane Roe");
        cairo_show_page(cr);
        cairo_move_to(cr, 40, 80);
        cairo_show_text(cr, "Second page");
        cairo_show_page(cr);
        cairo_destroy(cr);
        // Cairo finishes the PDF when the surface's last reference goes, so this has to come
        // before qpdf reads the file.
        cairo_surface_destroy(s);
    }
    const Path turned = in_ / "turned.pdf";
    // Only page 1 is turned, and by its rotation entry, so its content stays as drawn.
    ASSERT_TRUE(qt::qpdf("--rotate=+90:1 '" + plain.string() + "' '" + turned.string() + "'"));
    const Path locked = qt::lockPdf(turned, in_ / "locked.pdf", "pw");
    EXPECT_EQ(failure(locked, "terms", {{"terms", "Jane"}}),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");
    const Path out = one({locked}, "terms", {{"terms", "Jane"}, {"password", "pw"}});
    PdfDocument doc = PdfDocument::open(out, "");
    EXPECT_NEAR(doc.pageSize(0).width, 792, 1);
    EXPECT_NEAR(doc.pageSize(0).height, 612, 1);
    // The turn is now part of the picture: width and height have changed places and no rotation
    // entry is left to apply it again.
    EXPECT_EQ(doc.rotation(0), 0);
    // The name ran down the right edge of the upright page; its box is there.
    EXPECT_GT(qt::countNear(qt::renderPage(out, 0), 680, 35, 740, 120, {0, 0, 0}), 600);
    EXPECT_EQ(qt::pageTexts(out), (std::vector<std::string>{"", "Second page"}));

    QPDF q;
    q.processFile(out.c_str());
    EXPECT_FALSE(q.isEncrypted());
    QPDFObjectHandle info = q.getTrailer().getKey("/Info");
    // The output may have no /Info at all, so the key is looked up only when a dictionary is
    // there.
    EXPECT_FALSE(info.isDictionary() && info.hasKey("/Title"));
    EXPECT_FALSE(q.getRoot().hasKey("/Outlines"));
    EXPECT_FALSE(q.getRoot().hasKey("/Metadata"));
}

}  // namespace
