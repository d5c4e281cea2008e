// Compare PDFs through the loaded module: the text difference and the red overlay page by page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PdfFixtures.hpp"
#include "PdfTextFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;

namespace {

// Runs PDFCompare on small PDFs made in a scratch folder and checks what comes back: a line diff
// in text mode, a new PDF in visual mode. Each test reaches the tool through run(), directly or by
// way of text() and failure(). Visual results are mostly judged by rendering their pages again and
// counting pixels near a colour, so the thresholds are loose on purpose.
constexpr qt::Rgb kRed{255, 0, 51};

class PdfCompareTest : public ::testing::Test {
  protected:
    ToolResult run(std::vector<Path> files, const std::string& mode) {
        ToolContext context;
        context.outputDirectory = out_.path();
        return PDFCompare().perform(ToolInput::makeFiles(std::move(files)), mode, {}, context);
    }
    std::string text(const Path& a, const Path& b) { return run({a, b}, "text").text(); }
    std::string failure(std::vector<Path> files, const std::string& mode) {
        return qt::errorMessage([&] { run(std::move(files), mode); });
    }
    // A one-page PDF holding a flat 60 by 60 picture and no text, for the case where text mode has
    // nothing to compare.
    Path scan(const std::string& name, std::uint8_t grey) {
        PdfPicture picture{60, 60, std::vector<std::uint8_t>(60 * 60 * 4, grey), {}};
        // The fill above set all four bytes of a pixel to the grey, alpha included. Bytes 3, 7, 11
        // and so on go back to 255, or a scan of grey 0 would be fully transparent instead of
        // black.
        for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
        const Path p = in_ / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before its path is handed on.
        std::ofstream(p, std::ios::binary) << PdfImagePages::onePage(picture);
        return p;
    }
    static int red(const PdfPicture& page) {
        return qt::countNear(page, 0, 0, page.width, page.height, kRed, 40);
    }

    // GoogleTest builds a new fixture for each test, so names such as a.pdf can be used again
    // without clashing.
    qt::ScratchDir in_;
    qt::ScratchDir out_;
};

TEST_F(PdfCompareTest, TextModeComparesLines) {
    const Path a = qt::makeTextPdf(in_ / "a.pdf", {{"one", "two"}, {"three"}});
    const Path copy = qt::makeTextPdf(in_ / "copy.pdf", {{"one", "two"}, {"three"}});
    const Path b = qt::makeTextPdf(in_ / "b.pdf", {{"one", "2"}, {"three"}});
    EXPECT_EQ(text(a, copy), "No differences.");
    const std::string diff = text(a, b);
    // The line breaks on both sides demand a whole diff line, not a match inside a longer one.
    EXPECT_NE(diff.find("\n- two\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("\n+ 2\n"), std::string::npos) << diff;
    // rfind with position 0 can match only at the start, so the summary has to open the text.
    EXPECT_EQ(diff.rfind("1 added, 1 removed", 0), 0u) << diff;
    // Pictures without text have no text to differ.
    EXPECT_EQ(text(scan("s1.pdf", 0), scan("s2.pdf", 255)), "No differences.");
}

TEST_F(PdfCompareTest, NeedsExactlyTwoReadablePdfs) {
    const Path a = qt::makePdf(in_ / "a.pdf", 1);
    for (const auto& files : std::vector<std::vector<Path>>{{a}, {a, a, a}, {}})
        EXPECT_EQ(failure(files, "visual"), "Add exactly two PDFs: original, then revised.");
    const Path locked = qt::lockPdf(a, in_ / "locked.pdf", "pw");
    EXPECT_EQ(failure({locked, a}, "text"),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");
    const Path huge = qt::makeHugePdf(in_ / "huge.pdf", 200000);
    // The faulty file is second here and first in the locked case: the message must name the file
    // at fault, not just the first one.
    EXPECT_EQ(failure({a, huge}, "visual"),
              "Page 1 of \u201chuge.pdf\u201d is more than the 256 megapixels an image may have "
              "at 100 dpi.");
    EXPECT_EQ(failure({a, in_.write("junk.pdf", "not a pdf")}, "visual"),
              "Can\u2019t open \u201cjunk.pdf\u201d as a PDF.");
}

TEST_F(PdfCompareTest, VisualModeMarksChangedPixelsRedOnEveryPageIndex) {
    const Path a = qt::makeTextPdf(in_ / "a.pdf", {{"same"}, {"before"}, {"only in a"}});
    const Path b = qt::makeTextPdf(in_ / "b.pdf", {{"same"}, {"after!"}});
    const Path out = run({a, b}, "visual").files().at(0);
    EXPECT_EQ(out.filename(), "a-compare.pdf");
    PdfDocument doc = PdfDocument::open(out, "");
    // The longer file decides the page count: 3 against 2 gives 3. The test stops here otherwise,
    // since index 2 is rendered below.
    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_NEAR(doc.pageSize(0).width, 612, 1);
    EXPECT_NEAR(doc.pageSize(0).height, 792, 1);
    const PdfPicture same = qt::renderPage(out, 0);
    EXPECT_EQ(red(same), 0);
    // The unchanged page is there in pale grey.
    EXPECT_GT(qt::countNear(same, 30, 60, 200, 90, {96, 96, 96}, 30), 20);
    EXPECT_GT(red(qt::renderPage(out, 1)), 30);
    const PdfPicture onlyA = qt::renderPage(out, 2);
    EXPECT_GT(red(onlyA), 30);
    // A page with no counterpart is shaded as a whole: over half its pixels must be near this
    // grey, not only those around its text.
    EXPECT_GT(qt::countNear(onlyA, 0, 0, onlyA.width, onlyA.height, {223, 223, 223}, 8),
              onlyA.width * onlyA.height / 2);

    // The other way round, the revised file's extra page is marked.
    EXPECT_GT(red(qt::renderPage(run({b, a}, "visual").files().at(0), 2)), 30);
}

TEST_F(PdfCompareTest, RevisedPageOfAnotherSizeIsStretchedToTheOriginal) {
    const Path a = qt::makeTextPdf(in_ / "a.pdf", {{"same"}});
    // 306 by 396 is half of 612 by 792 each way, so the proportions match and only the scale
    // differs.
    const Path b = qt::makeTextPdf(in_ / "b.pdf", {{"same"}}, 306, 396);
    const Path out = run({a, b}, "visual").files().at(0);
    PdfDocument doc = PdfDocument::open(out, "");
    EXPECT_NEAR(doc.pageSize(0).width, 612, 1);
    EXPECT_NEAR(doc.pageSize(0).height, 792, 1);
    // The one page yields no text, so the comparison is drawn as a picture rather than copied from
    // the sources.
    EXPECT_EQ(qt::pageTexts(out), std::vector<std::string>{""});
}

}  // namespace
