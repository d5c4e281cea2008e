// Text recognition: reading order and tables over made-up lines, the language table, and the
// tool over pages drawn with pango and PDFs drawn with cairo.
#include <gtest/gtest.h>

#include <cstdlib>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "pdf/PdfFixtures.hpp"
#include "platform/ocr/Ocr.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/OcrPages.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

using Line = OCRTool::Line;

// A line by its text, left edge, mid y and height (width 0.2).
Line at(std::string text, double minX, double midY, double height = 0.02) {
    // The stored y is the lower edge: midY 0.489 with height 0.02 is kept as 0.479, so the middle
    // of the box lands back on midY.
    return {std::move(text), 0.9f, minX, midY - height / 2, 0.2, height};
}

TEST(OcrText, ReadingOrderAndTablesFromLinePositions) {
    // The same lines go through both functions: `text` puts each line on its own row of output,
    // while `table` puts lines of one row side by side with tabs. The two use different
    // tolerances, so a pair can be two rows for `text` and still one row for `table`.
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::string text;
        std::string table;
    };
    // y grows upwards here, so 0.7 is read before 0.5. For the table, a line joins a row when it
    // is within 0.6 of its own height: at height 0.02 that is 0.012, so "b" joins "a" from 0.011
    // away and opens a row from 0.013 away. The tall line may be 0.06 away and joins from 0.03,
    // which a line of height 0.01 (0.006) could not. "both" goes to r1, 0.025 away, although r2 is
    // only 0.005 away.
    const std::vector<Case> cases = {
        {"higher first, even when it starts further right",
         {at("low", 0.1, 0.5), at("high", 0.6, 0.7)},
         "high\nlow",
         "high\nlow"},
        {"within 0.01 of mid y is one row, left to right",
         {at("right", 0.6, 0.505), at("left", 0.1, 0.5)},
         "left\nright",
         "left\tright"},
        {"just over 0.01 apart: two rows",
         {at("right", 0.6, 0.5), at("left", 0.1, 0.5111)},
         "left\nright",
         "left\tright"},
        {"same place keeps the recogniser's order",
         {at("first", 0.1, 0.5), at("second", 0.1, 0.5)},
         "first\nsecond",
         "first\tsecond"},
        {"a row joins within 0.6 of the joining line's height",
         {at("a", 0.1, 0.5), at("b", 0.5, 0.489, 0.02), at("c", 0.1, 0.40)},
         "a\nb\nc",
         "a\tb\nc"},
        {"outside the joining line's tolerance it opens a row",
         {at("a", 0.1, 0.5), at("b", 0.5, 0.487, 0.02)},
         "a\nb",
         "a\nb"},
        {"a tall line joins a row a short one would not",
         {at("a", 0.1, 0.5, 0.01), at("tall", 0.5, 0.47, 0.1)},
         "a\ntall",
         "a\ttall"},
        {"a line fitting two rows joins the first made",
         {at("r1", 0.1, 0.52, 0.01), at("r2", 0.1, 0.50, 0.01), at("both", 0.5, 0.495, 0.1)},
         "r1\nr2\nboth",
         "r1\tboth\nr2"},
        {"no lines", {}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OCRTool::text(c.lines), c.text) << c.what;
        EXPECT_EQ(OCRTool::table(c.lines), c.table) << c.what;
    }
    // The percentage is padded to three characters so the texts line up, and the lines keep the
    // order they were given in rather than being sorted by confidence.
    EXPECT_EQ(OCRTool::listing({{"half", 0.5f}, {"all", 1.0f}, {"none", 0.0f}}),
              " 50%  half\n100%  all\n  0%  none");
}

TEST(OcrText, LanguageCodesAndTheTesseractTable) {
    using V = std::vector<std::string>;
    // Empty parts are dropped, so a string of nothing but commas and spaces gives an empty list,
    // the same as an empty string.
    EXPECT_EQ(OCRTool::languageCodes(""), V{});
    EXPECT_EQ(OCRTool::languageCodes(" , ,, "), V{});
    EXPECT_EQ(OCRTool::languageCodes("en-US, de-DE"), (V{"en-US", "de-DE"}));
    EXPECT_EQ(OCRTool::languageCodes("en-US,de-DE"), (V{"en-US", "de-DE"}));
    // Case and the separator don't matter ("DE_at" gives "deu"), and a region without its own
    // entry falls back to its language. Chinese is the exception where the second part decides:
    // Hant and TW give the traditional data, while Hans, CN and plain "zh" give the simplified.
    const std::pair<const char*, const char*> table[] = {
        {"en-US", "eng"},       {"en", "eng"},          {"de-DE", "deu"},     {"DE_at", "deu"},
        {"zh-Hans", "chi_sim"}, {"zh-Hant", "chi_tra"}, {"zh-TW", "chi_tra"}, {"zh-CN", "chi_sim"},
        {"zh", "chi_sim"},      {"ja-JP", "jpn"},       {"pt-BR", "por"},     {"id", "ind"}};
    for (auto [code, language] : table) EXPECT_EQ(ocr::tesseractLanguage(code), language) << code;
    // "auto" has no entry because it isn't a language; `ocr::languages` deals with it before any
    // lookup. Tesseract joins languages with a plus sign and builds a file name from each one, so
    // codes holding "+" or "/" must not come through as a language.
    for (const char* unknown : {"xx-YY", "auto", "", "en--US", "../eng", "eng+deu", "en/US"})
        EXPECT_EQ(ocr::tesseractLanguage(unknown), std::nullopt) << unknown;
    // Debian package names can't hold an underscore, so the one in the language name becomes a
    // hyphen.
    EXPECT_EQ(ocr::package("chi_sim"), "tesseract-ocr-chi-sim");
}

// These tests change the environment of the whole process. TearDown runs even after a failed
// assertion, so a later test doesn't inherit the empty data folder or the German locale. It sets
// LC_ALL to C.UTF-8 rather than putting back the value from before the test.
class OcrLanguages : public ::testing::Test {
  protected:
    void TearDown() override {
        unsetenv("TESSDATA_PREFIX");
        setenv("LC_ALL", "C.UTF-8", 1);
    }
};

// The successful calls need the English and German Tesseract data installed on the machine that
// runs the tests.
TEST_F(OcrLanguages, OnlyTableCodesWithInstalledDataReachTesseract) {
    EXPECT_EQ(ocr::languages({}), "eng");
    EXPECT_EQ(ocr::languages({"auto"}), "eng");
    // en-US and en-GB both map to "eng", which appears once, at its first place.
    EXPECT_EQ(ocr::languages({"en-US", "de-DE", "en-GB"}), "eng+deu");
    // With no codes given, the locale's language comes first and English is added after it.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(ocr::languages({}), "deu+eng");
    // Back to a locale that names no language; the last check below relies on this to end up at
    // English.
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(
        errorMessage([] { ocr::languages({"xx-YY"}); }),
        "Text recognition doesn\u2019t know the language \u201cxx-YY\u201d. Use codes such as "
        "en-US, de-DE or zh-Hans.");
    // Nine codes for nine different languages, so dropping duplicates can't bring the list down to
    // the limit of eight.
    EXPECT_EQ(errorMessage([] {
                  ocr::languages({"en", "de", "fr", "es", "it", "pt", "nl", "pl", "ru"});
              }),
              "Choose at most 8 languages.");
    ScratchDir empty;
    // Tesseract's data is now looked for in a folder that has none, so even languages installed on
    // this machine count as missing.
    setenv("TESSDATA_PREFIX", empty.path().c_str(), 1);
    EXPECT_EQ(errorMessage([] { ocr::languages({"de-DE"}); }),
              "Recognizing \u201cde-DE\u201d text needs the package tesseract-ocr-deu. Install it "
              "with apt.");
    // No code was asked for, yet the message still names one: "en", from the English default.
    EXPECT_EQ(
        errorMessage([] { ocr::languages({}); }),
        "Recognizing \u201cen\u201d text needs the package tesseract-ocr-eng. Install it with "
        "apt.");
}

// Googletest builds a new fixture for each test, so every test has its own folder and file names
// can be reused between them.
class OcrToolTest : public ::testing::Test {
  protected:
    std::string ocr(std::vector<Path> files, const std::string& mode = "text", Params params = {},
                    ToolContext context = {}) {
        return runText("ocr", mode, ToolInput::makeFiles(std::move(files)), std::move(params),
                       std::move(context));
    }
    ScratchDir dir_;
};

TEST_F(OcrToolTest, ReadsDrawnLinesInReadingOrder) {
    // The lines are listed out of order, at 200, 80 and 320 from the top, so the expected text can
    // only come from sorting by position and not from the order of drawing.
    const Path page = writeBytes(dir_ / "page.png", textPage({{"Second line here", 60, 200},
                                                              {"First line here", 60, 80},
                                                              {"Third line here", 60, 320}}));
    EXPECT_EQ(ocr({page}), "First line here\nSecond line here\nThird line here");
    EXPECT_EQ(ocr({page}, "text", {{"level", "fast"}}),
              "First line here\nSecond line here\nThird line here");
    // "Fast" is not "fast": still accurate.
    EXPECT_EQ(ocr({page}, "text", {{"level", "Fast"}, {"langs", "en-US, de-DE"}}),
              "First line here\nSecond line here\nThird line here");
    const std::string lines = ocr({page}, "lines");
    EXPECT_NE(lines.find("%  First line here"), std::string::npos) << lines;
    // The confidence of a real recognition varies, so only its shape is checked: three characters
    // of padded number, then "%  " from index 3.
    EXPECT_EQ(lines.substr(3, 3), "%  ") << lines;
    EXPECT_EQ(errorMessage([&] {
                  ocr({page}, "text", {{"langs", "tlh"}});
              }),
              "Text recognition doesn\u2019t know the language \u201ctlh\u201d. Use codes such as "
              "en-US, de-DE or zh-Hans.");
}

TEST_F(OcrToolTest, FilesAndPagesAreJoinedWithHeaders) {
    const Path image = writeBytes(dir_ / "note.png", textPage({{"Hello there", 60, 80}}, 700, 200));
    const Path pdf = makePdf(dir_ / "two.pdf", 2, "Page ");
    std::vector<double> progress;
    ToolContext context;
    context.progress = [&](double f) { progress.push_back(f); };
    // With several files each one gets a header with its name. A blank line separates files, and
    // also the pages inside a PDF.
    EXPECT_EQ(ocr({image, pdf}, "text", {}, context),
              "\u2014 note.png\nHello there\n\n\u2014 two.pdf\nPage 1\n\nPage 2");
    // Progress counts files, not pages: one of two done is 0.5, and the two pages of the PDF add
    // no steps of their own.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
    // A single file gets no header.
    EXPECT_EQ(ocr({pdf}), "Page 1\n\nPage 2");

    const Path blank = writeBytes(dir_ / "blank.png", textPage({}, 300, 200));
    const Path blank2 = writeBytes(dir_ / "blank2.png", textPage({}, 300, 200));
    EXPECT_EQ(ocr({blank}), "No text found.");
    // "No text found." is only for a lone file here; with two, the headers stay and the text under
    // them is empty.
    EXPECT_EQ(ocr({blank, blank2}), "\u2014 blank.png\n\n\n\u2014 blank2.png\n");
}

TEST_F(OcrToolTest, LockedHugeAndUnreadableFilesFailTheRun) {
    const Path pdf = makePdf(dir_ / "open.pdf", 1, "Page ");
    const Path locked = lockPdf(pdf, dir_ / "locked.pdf", "secret");
    const Path image = writeBytes(dir_ / "note.png", textPage({{"Hello", 60, 80}}, 400, 200));
    // The readable image comes first, but its text is not returned: one failing file ends the
    // whole run with an error.
    EXPECT_EQ(errorMessage([&] {
                  ocr({image, locked});
              }),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");
    // 200 inches square at 200 dpi is far past the pixel budget: refused before rendering.
    const Path huge = makePdf(dir_ / "huge.pdf", 1, "Page ", 14400, 14400);
    // A point is 1/72 inch, so 14400 points at 200 dpi are 40000 pixels a side, or 1600
    // megapixels.
    EXPECT_EQ(errorMessage([&] { ocr({huge}); }),
              "Page 1 at 200 dpi is more than the 256 megapixels an image may have.");
    const Path junk = dir_.write("junk.png", "not a picture");
    EXPECT_EQ(errorMessage([&] { ocr({junk}); }),
              "Can\u2019t read \u201cjunk.png\u201d as an image.");
}

TEST_F(OcrToolTest, PdfPagesAreRenderedAndReadOneAtATime) {
    // Page 2 is past the pixel budget: the first page has been handed out (and could be read and
    // dropped) before the second is even looked at.
    const Path pdf = dir_ / "mixed.pdf";
    {
        cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 612, 792);
        cairo_t* cr = cairo_create(surface);
        cairo_show_page(cr);
        // A new size applies to the page about to be drawn, so it is set after the first page is
        // shown and before the second has any content.
        cairo_pdf_surface_set_size(surface, 14400, 14400);
        cairo_show_page(cr);
        cairo_destroy(cr);
        // The context holds a reference to the surface, so the PDF is only completed once both are
        // released. That must happen before the file is read below.
        cairo_surface_destroy(surface);
    }
    std::vector<std::pair<int, int>> seen;
    const std::string error = errorMessage([&] {
        ocrpages::forEachPage(
            pdf, {}, [&](ocr::Bitmap&& page, int dpi) { seen.emplace_back(page.width, dpi); });
    });
    EXPECT_EQ(error, "Page 2 at 200 dpi is more than the 256 megapixels an image may have.");
    // 612 points are 8.5 inches, which at 200 dpi makes 1700 pixels. The single entry shows that
    // page 1 reached the callback before page 2 raised the error.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1700, 200}}));
    // Cancelled after the first page: the second is never rendered.
    std::stop_source stop;
    ToolContext context;
    context.stop = stop.get_token();
    seen.clear();
    EXPECT_THROW(ocrpages::forEachPage(makePdf(dir_ / "three.pdf", 3), context,
                                       [&](ocr::Bitmap&& page, int dpi) {
                                           seen.emplace_back(page.width, dpi);
                                           // The stop is requested from inside the callback, so
                                           // page 1 is already delivered when `forEachPage` next
                                           // looks at the token and throws.
                                           stop.request_stop();
                                       }),
                 Cancelled);
    EXPECT_EQ(seen.size(), 1u);
    // A PDF named as something else is read as an image.
    EXPECT_FALSE(ocrpages::isPdf(dir_ / "page.png"));
    // Neither file exists in this test's folder: the extension alone decides, in upper or lower
    // case.
    EXPECT_TRUE(ocrpages::isPdf(dir_ / "Scan.PDF"));
}

TEST(OcrEngine, WordsWithBoxesAndASearchablePdfForOtherTools) {
    ScratchDir dir;
    Canvas canvas(800, 200);
    // A new canvas is all zeros. Without the white background its red bytes would be 0 everywhere,
    // and the black words couldn't be told from it.
    Draw::fillRect(canvas, 0, 0, 800, 200, {1, 1, 1, 1});
    Draw::text(canvas, "Searchable words", 40, 80, 48, {0, 0, 0, 1}, 0, false);
    const std::vector<std::uint8_t> rgba = canvas.rgba();
    ocr::Bitmap page{800, 200, {}};
    // Black on opaque white has equal red, green and blue, so the first byte of each pixel serves
    // as its gray value: 640000 bytes become 160000.
    for (std::size_t i = 0; i < rgba.size(); i += 4) page.gray.push_back(rgba[i]);
    ocr::Engine engine("eng", true);
    const std::vector<ocr::Line> words = engine.words(page, 200);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Searchable");
    EXPECT_EQ(words[1].text, "words");
    EXPECT_LT(words[0].x + words[0].width, words[1].x);
    // Drawn 80 pixels up from the bottom of 200: the box sits in the lower half.
    EXPECT_GT(words[0].y, 0.3);
    // Boxes are fractions of the page measured from the bottom. The text starts at 80/200 = 0.4
    // and a size of 48 adds about 0.24, so 0.3 to 0.8 leaves room for font differences.
    EXPECT_LT(words[0].y + words[0].height, 0.8);
    {
        ocr::PdfWriter writer(engine, dir / "searchable.pdf", "Scan", false);
        writer.addPage(page, 200);
        writer.addPage(page, 200);
        writer.finish();
    }
    const std::vector<std::string> texts = pageTexts(dir / "searchable.pdf");
    ASSERT_EQ(texts.size(), 2u);
    // The second page is the one searched, which shows that the text layer is written for later
    // pages too.
    EXPECT_NE(texts[1].find("Searchable words"), std::string::npos) << texts[1];
}

}  // namespace
