// Text recognition: reading order and tables over made-up lines, the language table, and the
// tool over pages drawn with pango and PDFs drawn with cairo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "IntelligenceFixtures.hpp"
#include "PdfWords.hpp"
#include "RawPdf.hpp"
#include "TestSupport.hpp"
#include "platform/ocr/Ocr.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/OcrPages.hpp"
#include "tools/pdf/PdfFixtures.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

using Line = OCRTool::Line;

// A line by its text, left edge, mid y and height (width 0.2).
Line at(std::string text, double minX, double midY, double height = 0.02) {
    return {std::move(text), 0.9f, minX, midY - height / 2, 0.2, height};
}

TEST(OcrText, ReadingOrderAndTablesFromLinePositions) {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::string text;
        std::string table;
    };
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
    EXPECT_EQ(OCRTool::listing({{"half", 0.5f}, {"all", 1.0f}, {"none", 0.0f}}),
              " 50%  half\n100%  all\n  0%  none");
}

TEST(OcrText, LanguageCodesAndTheTesseractTable) {
    using V = std::vector<std::string>;
    EXPECT_EQ(OCRTool::languageCodes(""), V{});
    EXPECT_EQ(OCRTool::languageCodes(" , ,, "), V{});
    EXPECT_EQ(OCRTool::languageCodes("en-US, de-DE"), (V{"en-US", "de-DE"}));
    EXPECT_EQ(OCRTool::languageCodes("en-US,de-DE"), (V{"en-US", "de-DE"}));
    const std::pair<const char*, const char*> table[] = {
        {"en-US", "eng"},       {"en", "eng"},          {"de-DE", "deu"},     {"DE_at", "deu"},
        {"zh-Hans", "chi_sim"}, {"zh-Hant", "chi_tra"}, {"zh-TW", "chi_tra"}, {"zh-CN", "chi_sim"},
        {"zh", "chi_sim"},      {"ja-JP", "jpn"},       {"pt-BR", "por"},     {"id", "ind"}};
    for (auto [code, language] : table) EXPECT_EQ(ocr::tesseractLanguage(code), language) << code;
    for (const char* unknown : {"xx-YY", "auto", "", "en--US", "../eng", "eng+deu", "en/US"})
        EXPECT_EQ(ocr::tesseractLanguage(unknown), std::nullopt) << unknown;
    EXPECT_EQ(ocr::package("chi_sim"), "tesseract-ocr-chi-sim");
}

class OcrLanguages : public ::testing::Test {
  protected:
    void TearDown() override {
        unsetenv("TESSDATA_PREFIX");
        setenv("LC_ALL", "C.UTF-8", 1);
    }
};

TEST_F(OcrLanguages, OnlyTableCodesWithInstalledDataReachTesseract) {
    EXPECT_EQ(ocr::languages({}), "eng");
    EXPECT_EQ(ocr::languages({"auto"}), "eng");
    EXPECT_EQ(ocr::languages({"en-US", "de-DE", "en-GB"}), "eng+deu");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(ocr::languages({}), "deu+eng");
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(
        errorMessage([] { ocr::languages({"xx-YY"}); }),
        "Text recognition doesn\u2019t know the language \u201cxx-YY\u201d. Use codes such as "
        "en-US, de-DE or zh-Hans.");
    EXPECT_EQ(errorMessage([] {
                  ocr::languages({"en", "de", "fr", "es", "it", "pt", "nl", "pl", "ru"});
              }),
              "Choose at most 8 languages.");
    ScratchDir empty;
    setenv("TESSDATA_PREFIX", empty.path().c_str(), 1);
    EXPECT_EQ(errorMessage([] { ocr::languages({"de-DE"}); }),
              "Recognizing \u201cde-DE\u201d text needs the package tesseract-ocr-deu. Install it "
              "with apt.");
    EXPECT_EQ(
        errorMessage([] { ocr::languages({}); }),
        "Recognizing \u201cen\u201d text needs the package tesseract-ocr-eng. Install it with "
        "apt.");
}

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
    EXPECT_EQ(lines.substr(3, 3), "%  ") << lines;
    EXPECT_EQ(errorMessage([&] {
                  ocr({page}, "text", {{"langs", "tlh"}});
              }),
              "Text recognition doesn\u2019t know the language \u201ctlh\u201d. Use codes such as "
              "en-US, de-DE or zh-Hans.");
}

// The characters of a UTF-8 text, each as its own bytes.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !out.empty())
            out.back() += c;
        else
            out.emplace_back(1, c);
    }
    return out;
}

// Edits (insertions, deletions, substitutions) from the read text to the truth, per character of
// the truth.
double characterErrorRate(const std::string& read, const std::string& truth) {
    const std::vector<std::string> a = characters(read), b = characters(truth);
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return static_cast<double>(row[b.size()]) / static_cast<double>(b.size());
}

const std::vector<std::string> kGerman = {
    "\u00dcber die Br\u00fccke gingen wir fr\u00fch am Morgen.",
    "Die Stra\u00dfe war nass, und die B\u00e4ume trugen",
    "schwere \u00c4ste. Gr\u00f6\u00dfere H\u00e4user standen still."};

// A short page of running text: the lines at 28 pixels, 45 pixels apart, with a margin.
Path paragraphPage(const Path& path, const std::vector<std::string>& lines) {
    std::vector<DrawnLine> drawn;
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawn.push_back({lines[i], 30, 30 + 45.0 * static_cast<double>(i), 28});
    return writeBytes(path, textPage(drawn, 760, 190));
}

TEST_F(OcrToolTest, WithoutLanguagesThePageTellsItsOwn) {
    // No language asked for, and the user's own is none: each page is read in the language it is
    // written in, accents and all, and English stays English.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> mustRead;
    } pages[] = {
        {"de.png", kGerman, {"Br\u00fccke", "fr\u00fch", "Stra\u00dfe", "Gr\u00f6\u00dfere"}},
        {"fr.png",
         {"Le gar\u00e7on a pr\u00e9f\u00e9r\u00e9 rester \u00e0 la maison.",
          "O\u00f9 sont les \u00e9l\u00e8ves ? Ils \u00e9tudient d\u00e9j\u00e0",
          "le fran\u00e7ais avec leur ma\u00eetre tr\u00e8s \u00e2g\u00e9."},
         {"gar\u00e7on", "\u00e9l\u00e8ves", "ma\u00eetre"}},
        // Another script: found by script detection, since an English reading tells nothing.
        {"ru.png",
         {"\u042f \u0434\u0443\u043c\u0430\u044e, \u0447\u0442\u043e \u043c\u044b "
          "\u0437\u043d\u0430\u0435\u043c, \u0447\u0442\u043e \u043e\u043d\u0430 "
          "\u0431\u0435\u0436\u0438\u0442 \u0434\u043e\u043c\u043e\u0439.",
          "\u041e\u043d \u0434\u0430\u043b \u043c\u043d\u0435 \u043a\u043d\u0438\u0433\u0443, "
          "\u0430 \u044f \u0447\u0438\u0442\u0430\u044e \u0435\u0451 "
          "\u0432\u0435\u0447\u0435\u0440\u043e\u043c."},
         {"\u0434\u0443\u043c\u0430\u044e", "\u043a\u043d\u0438\u0433\u0443"}},
        {"en.png",
         {"The quick brown fox jumps over the lazy dog.",
          "Every morning we walk to the old harbour", "and watch the ships leave for the sea."},
         {"harbour"}},
    };
    for (const auto& p : pages) {
        const Path file = paragraphPage(dir_ / p.name, p.lines);
        std::string truth;
        for (const std::string& l : p.lines) truth += (truth.empty() ? "" : "\n") + l;
        const std::string read = ocr({file});
        EXPECT_LE(characterErrorRate(read, truth), 0.02) << p.name << "\n" << read;
        for (const std::string& word : p.mustRead)
            EXPECT_NE(read.find(word), std::string::npos) << p.name << ": " << word << "\n" << read;
    }
}

TEST_F(OcrToolTest, FilesAndPagesAreJoinedWithHeaders) {
    const Path image = writeBytes(dir_ / "note.png", textPage({{"Hello there", 60, 80}}, 700, 200));
    const Path pdf = makePdf(dir_ / "two.pdf", 2, "Page ");
    std::vector<double> progress;
    ToolContext context;
    context.progress = [&](double f) { progress.push_back(f); };
    EXPECT_EQ(ocr({image, pdf}, "text", {}, context),
              "\u2014 note.png\nHello there\n\n\u2014 two.pdf\nPage 1\n\nPage 2");
    // Progress moves with every page read: half at the end of the picture, then the PDF's pages.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 0.75, 1.0}));
    EXPECT_EQ(ocr({pdf}), "Page 1\n\nPage 2");

    const Path blank = writeBytes(dir_ / "blank.png", textPage({}, 300, 200));
    const Path blank2 = writeBytes(dir_ / "blank2.png", textPage({}, 300, 200));
    EXPECT_EQ(ocr({blank}), "No text found.");
    EXPECT_EQ(ocr({blank, blank2}), "\u2014 blank.png\n\n\n\u2014 blank2.png\n");
}

TEST_F(OcrToolTest, LockedHugeAndUnreadableFilesFailTheRun) {
    const Path pdf = makePdf(dir_ / "open.pdf", 1, "Page ");
    const Path locked = lockPdf(pdf, dir_ / "locked.pdf", "secret");
    const Path image = writeBytes(dir_ / "note.png", textPage({{"Hello", 60, 80}}, 400, 200));
    EXPECT_EQ(errorMessage([&] {
                  ocr({image, locked});
              }),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");
    // 200 inches square at 200 dpi is far past the pixel budget: refused before rendering.
    const Path huge = makePdf(dir_ / "huge.pdf", 1, "Page ", 14400, 14400);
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
        cairo_pdf_surface_set_size(surface, 14400, 14400);
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<std::pair<int, int>> seen;
    const std::string error = errorMessage([&] {
        ocrpages::forEachPage(
            pdf, {}, [&](ocr::Bitmap&& page, int dpi) { seen.emplace_back(page.width, dpi); });
    });
    EXPECT_EQ(error, "Page 2 at 200 dpi is more than the 256 megapixels an image may have.");
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1700, 200}}));
    // Cancelled after the first page: the second is never rendered.
    std::stop_source stop;
    ToolContext context;
    context.stop = stop.get_token();
    seen.clear();
    EXPECT_THROW(ocrpages::forEachPage(makePdf(dir_ / "three.pdf", 3), context,
                                       [&](ocr::Bitmap&& page, int dpi) {
                                           seen.emplace_back(page.width, dpi);
                                           stop.request_stop();
                                       }),
                 Cancelled);
    EXPECT_EQ(seen.size(), 1u);
    // A PDF named as something else is read as an image.
    EXPECT_FALSE(ocrpages::isPdf(dir_ / "page.png"));
    EXPECT_TRUE(ocrpages::isPdf(dir_ / "Scan.PDF"));
}

// A scanned letter page: the text rasterised at 200 dpi with cairo and placed as a picture, so
// the PDF holds no text of its own.
Path scannedPdf(const Path& path, const std::vector<std::string>& pages) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 612, 792);
    cairo_t* cr = cairo_create(pdf);
    for (const std::string& text : pages) {
        cairo_surface_t* scan = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1700, 2200);
        cairo_t* s = cairo_create(scan);
        cairo_set_source_rgb(s, 1, 1, 1);
        cairo_paint(s);
        cairo_set_source_rgb(s, 0, 0, 0);
        cairo_select_font_face(s, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(s, 80);
        cairo_move_to(s, 150, 300);
        cairo_show_text(s, text.c_str());
        cairo_destroy(s);
        cairo_save(cr);
        cairo_scale(cr, 72.0 / 200, 72.0 / 200);
        cairo_set_source_surface(cr, scan, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(scan);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
    return path;
}

// A PDF whose page tree promises two pages and holds one: poppler cannot give the second.
Path pdfWithAMissingPage(const Path& path) {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
    std::ofstream(path, std::ios::binary) << quorvant::testing::pdfOfObjects(objects);
    return path;
}

// A page's text with each run of blanks made one space: the invisible words are placed one by
// one, and a text extractor may see wider gaps between them.
std::string words(std::string text) {
    std::string out;
    for (char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out.push_back(blank ? ' ' : c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

class PdfOcrTest : public ::testing::Test {
  protected:
    Path searchable(const Path& file, const std::string& mode = "accurate", Params params = {},
                    ToolContext context = {}) {
        const Tool* tool = ToolRegistry::tool("pdfocr");
        if (!tool) throw std::runtime_error("pdfocr is not registered");
        ToolResult r =
            tool->perform(ToolInput::makeFiles({file}), mode, tool->mergedParams(params), context);
        if (r.kind() != ToolResult::Kind::files || r.files().size() != 1)
            throw std::runtime_error("pdfocr gave no file");
        return r.files().front();
    }
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    ScratchDir dir_;
};

TEST_F(PdfOcrTest, ScannedPagesBecomeSearchableBesideTheScan) {
    const Path scan = scannedPdf(dir_ / "scan.pdf", {"Invoice number 4711", "Second page here"});
    ASSERT_EQ(pageTexts(scan), (std::vector<std::string>{"", ""}));
    const Path out = searchable(scan);
    EXPECT_EQ(out, dir_ / "scan-searchable.pdf");
    const std::vector<std::string> texts = pageTexts(out);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(words(texts[0]), "Invoice number 4711");
    EXPECT_EQ(words(texts[1]), "Second page here");
    // The letter page keeps its size; "fast" reads at 150 dpi, still a letter page.
    PdfRenderer renderer = PdfRenderer::open(out, "");
    EXPECT_NEAR(renderer.pageSize(0)->width, 612, 0.5);
    EXPECT_NEAR(renderer.pageSize(0)->height, 792, 0.5);
    const Path fast = searchable(scan, "fast");
    EXPECT_EQ(fast, dir_ / "scan-searchable 2.pdf");
    PdfRenderer fastRenderer = PdfRenderer::open(fast, "");
    EXPECT_NEAR(fastRenderer.pageSize(1)->height, 792, 0.5);
    EXPECT_EQ(words(pageTexts(fast)[0]), "Invoice number 4711");
    EXPECT_EQ(folder(), (std::vector<std::string>{"scan-searchable 2.pdf", "scan-searchable.pdf",
                                                  "scan.pdf"}));
}

TEST_F(PdfOcrTest, WithoutLanguagesThePageTellsThem) {
    // The tool's languages default to English; emptied, they are left to detection.
    const Path photo = paragraphPage(dir_ / "brief.png", kGerman);
    const std::vector<std::string> texts =
        pageTexts(searchable(photo, "accurate", {{"langs", ""}}));
    ASSERT_EQ(texts.size(), 1u);
    const std::string read = words(texts[0]);
    EXPECT_LE(characterErrorRate(read, words(kGerman[0] + " " + kGerman[1] + " " + kGerman[2])),
              0.02)
        << read;
    EXPECT_NE(read.find("Gr\u00f6\u00dfere H\u00e4user"), std::string::npos) << read;
}

TEST_F(PdfOcrTest, APhotoIsPlacedAsIfScannedAt200Dpi) {
    const Path photo =
        writeBytes(dir_ / "photo.png", textPage({{"Photographed page", 100, 400, 80}}, 2000, 1000));
    for (const char* dpi : {"200", "72", "600"}) {
        const Path out = searchable(photo, "accurate", {{"dpi", dpi}});
        PdfRenderer renderer = PdfRenderer::open(out, "");
        ASSERT_EQ(renderer.pageCount(), 1);
        EXPECT_NEAR(renderer.pageSize(0)->width, 720, 0.01) << dpi;
        EXPECT_NEAR(renderer.pageSize(0)->height, 360, 0.01) << dpi;
        EXPECT_EQ(words(pageTexts(out)[0]), "Photographed page");
    }
}

TEST_F(PdfOcrTest, BadSettingsAndBadPagesLeaveNothingBehind) {
    const Path scan = scannedPdf(dir_ / "scan.pdf", {"Words"});
    const struct {
        Params params;
        std::string error;
    } refused[] = {
        {{{"langs", "xx-YY"}},
         "Text recognition doesn\u2019t know the language \u201cxx-YY\u201d. Use codes such as "
         "en-US, de-DE or zh-Hans."},
        {{{"dpi", "71"}}, "Scan DPI must be between 72 and 600."},
        {{{"dpi", "601"}}, "Scan DPI must be between 72 and 600."},
        {{{"dpi", "lots"}}, "Scan DPI must be between 72 and 600."},
    };
    // The per-file loop puts the file's name before its failure.
    for (const auto& c : refused)
        EXPECT_EQ(errorMessage([&] { searchable(scan, "accurate", c.params); }),
                  "scan.pdf: " + c.error);
    {
        ScratchDir empty;
        setenv("TESSDATA_PREFIX", empty.path().c_str(), 1);
        EXPECT_EQ(errorMessage([&] {
                      searchable(scan, "accurate", {{"langs", "de-DE"}});
                  }),
                  "scan.pdf: Recognizing \u201cde-DE\u201d text needs the package "
                  "tesseract-ocr-deu. Install "
                  "it with apt.");
        unsetenv("TESSDATA_PREFIX");
    }
    // The first page is written before the second turns out unrenderable: the begun file goes.
    const Path broken = pdfWithAMissingPage(dir_ / "broken.pdf");
    EXPECT_EQ(errorMessage([&] { searchable(broken); }),
              "broken.pdf: Page 2 can\u2019t be rendered.");
    // Cancelled before the first page: the temporary file made for it goes too.
    std::stop_source stop;
    ToolContext cancelled;
    cancelled.stop = stop.get_token();
    stop.request_stop();
    EXPECT_THROW(searchable(scan, "accurate", {}, cancelled), Cancelled);
    EXPECT_EQ(folder(), (std::vector<std::string>{"broken.pdf", "scan.pdf"}));
}

// What qpdf's JSON shows of a PDF (pages, turns, labels, bookmarks, named destinations, links,
// form fields with their values, protection) as one line.
std::string documentFacts(const Path& pdf) {
    const ProgramRun run =
        runProgram("/usr/bin/python3", {QUORVANT_PDF_FACTS, "facts", pdf.string()});
    return run.code == 0 ? run.out : "facts failed: " + run.err;
}

// How often `needle` stands in `text`.
std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

// The text pdftotext reads from each of the first `count` pages.
std::vector<std::string> extracted(const Path& pdf, int count) {
    std::vector<std::string> texts;
    for (int n = 1; n <= count; ++n) {
        const std::string at = std::to_string(n);
        texts.push_back(
            runProgram("/usr/bin/pdftotext", {"-f", at, "-l", at, pdf.string(), "-"}).out);
    }
    return texts;
}

// Page `number` (from 1) drawn by pdftoppm in grey at 50 dpi, as PGM bytes.
std::string drawnPage(const Path& pdf, int number) {
    const std::string n = std::to_string(number);
    return runProgram("/usr/bin/pdftoppm", {"-gray", "-r", "50", "-f", n, "-l", n, pdf.string()})
        .out;
}

TEST_F(PdfOcrTest, APdfKeepsItsDocumentAndGainsTextWhereItHadNone) {
    // Three pages of text, the second turned a quarter, the third landscape, with bookmarks, a
    // named destination, labels, links and filled fields; then a scanned page; then protection
    // that only restricts.
    const Path rich = dir_ / "rich.pdf";
    ASSERT_EQ(runProgram("/usr/bin/python3", {QUORVANT_PDF_FACTS, "rich", rich.string()}).code, 0);
    const Path scan = scannedPdf(dir_ / "scan.pdf", {"Invoice number 4711"});
    const Path both = dir_ / "both.pdf";
    ASSERT_TRUE(qpdf("'" + rich.string() + "' --pages . '" + scan.string() + "' -- '" +
                     both.string() + "'"));
    const Path restricted = dir_ / "restricted.pdf";
    ASSERT_TRUE(qpdf("--encrypt '' owner 256 --print=low --modify=none -- '" + both.string() +
                     "' '" + restricted.string() + "'"));
    const std::string before = documentFacts(restricted);
    ASSERT_NE(before.find("Kept-bookmark"), std::string::npos) << before;
    ASSERT_NE(before.find("Kept-fieldvalue"), std::string::npos) << before;
    ASSERT_NE(before.find("[true, -"), std::string::npos) << before;

    const Path out = searchable(restricted, "fast");
    EXPECT_EQ(out, dir_ / "restricted-searchable.pdf");
    EXPECT_EQ(documentFacts(out), before);
    EXPECT_TRUE(qpdf("--check '" + out.string() + "'"));
    const std::vector<std::string> texts = extracted(out, 4);
    // The pages' own text stands once: what was text already is not read again.
    const std::vector<std::string> was = extracted(restricted, 4);
    for (const char* line :
         {"First page", "Hello Kept-page", "Second page, turned", "Third page, landscape"}) {
        const std::string all = texts[0] + texts[1] + texts[2];
        EXPECT_EQ(occurrences(all, line), 1u) << line << ":\n" << all;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(words(texts[i]), words(was[i])) << "page " << i + 1;
    // The scan's words are found once, where it had none.
    EXPECT_EQ(words(was[3]), "");
    EXPECT_EQ(words(texts[3]), "Invoice number 4711");
    // The text is invisible and nothing else is drawn: every page looks as it did.
    for (int n = 1; n <= 4; ++n) {
        const std::string a = drawnPage(restricted, n), b = drawnPage(out, n);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "page " << n << " looks different";
    }
}

// A half-letter page of two lines set in DejaVu Sans at 80 pixels of a 200 dpi page: scanned (the
// lines rasterised and placed as a picture, upright on the page) or typed (the same lines as
// text), then turned by /Rotate so a viewer shows it sideways or on its head.
Path turnedLetter(const Path& path, bool scanned, int rotate) {
    const Path flat = path.parent_path() / ("flat-" + path.filename().string());
    cairo_surface_t* pdf = cairo_pdf_surface_create(flat.c_str(), 612, 396);
    cairo_t* cr = cairo_create(pdf);
    const auto lines = [](cairo_t* c) {
        cairo_set_source_rgb(c, 0, 0, 0);
        cairo_select_font_face(c, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(c, 80);
        cairo_move_to(c, 150, 300);
        cairo_show_text(c, "Order ZEPHYR description");
        cairo_move_to(c, 150, 500);
        cairo_show_text(c, "Second line today");
    };
    cairo_scale(cr, 72.0 / 200, 72.0 / 200);
    if (scanned) {
        cairo_surface_t* scan = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1700, 1100);
        cairo_t* s = cairo_create(scan);
        cairo_set_source_rgb(s, 1, 1, 1);
        cairo_paint(s);
        lines(s);
        cairo_destroy(s);
        cairo_set_source_surface(cr, scan, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(scan);
    } else {
        lines(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
    EXPECT_TRUE(qpdf("'" + flat.string() + "' --rotate=+" + std::to_string(rotate) + ":1 -- '" +
                     path.string() + "'"));
    return path;
}

// A word pdftotext finds on the first page, with its box in points as the page shows it.
using BoxedWord = PdfWord;

// The words of the first page by their text, as `pdftotext -bbox` reads them.
std::map<std::string, BoxedWord> boxedWords(const Path& pdf) {
    std::map<std::string, BoxedWord> found;
    for (const BoxedWord& w : pdfWordsOf(
             runProgram("/usr/bin/pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf.string(), "-"})
                 .out))
        found[w.text] = w;
    return found;
}

// A scan shown sideways or on its head is read the way its text stands, and each word is laid
// along its line as the page shows it: a text extractor finds the words whole ("ZEPHYR", not
// "Z E P H Y R"), each one box over the same word typed on a page turned alike.
TEST_F(PdfOcrTest, TurnedPagesAreReadAndLaidAsTheyAreShown) {
    for (int rotate : {90, 180, 270}) {
        const std::string turn = std::to_string(rotate);
        const Path scan = turnedLetter(dir_ / ("scan" + turn + ".pdf"), true, rotate);
        const Path typed = turnedLetter(dir_ / ("typed" + turn + ".pdf"), false, rotate);
        const Path out = searchable(scan, "fast");
        const std::string text = words(pageTexts(out).at(0));
        EXPECT_NE(text.find("ZEPHYR"), std::string::npos) << rotate << ": " << text;
        EXPECT_NE(text.find("description"), std::string::npos) << rotate << ": " << text;
        const std::map<std::string, BoxedWord> read = boxedWords(out);
        const std::map<std::string, BoxedWord> expected = boxedWords(typed);
        for (const char* word : {"Order", "ZEPHYR", "description", "Second", "today"}) {
            ASSERT_EQ(expected.count(word), 1u) << word;
            ASSERT_EQ(read.count(word), 1u) << rotate << ": " << word << " in " << text;
            const BoxedWord& r = read.at(word);
            const BoxedWord& e = expected.at(word);
            // Each box's middle lies within the other.
            const double rx = (r.left + r.right) / 2, ry = (r.top + r.bottom) / 2;
            const double ex = (e.left + e.right) / 2, ey = (e.top + e.bottom) / 2;
            EXPECT_TRUE(rx > e.left && rx < e.right && ry > e.top && ry < e.bottom)
                << rotate << ": " << word << " read at " << r.left << "," << r.top << " " << r.right
                << "," << r.bottom << ", typed at " << e.left << "," << e.top << " " << e.right
                << "," << e.bottom;
            EXPECT_TRUE(ex > r.left && ex < r.right && ey > r.top && ey < r.bottom)
                << rotate << ": " << word;
        }
    }
}

// The text tool reads a page shown sideways or on its head as its text stands, in reading order.
TEST_F(OcrToolTest, TurnedPagesAreReadAsTheirTextStands) {
    for (int rotate : {90, 180, 270}) {
        const Path scan =
            turnedLetter(dir_ / ("scan" + std::to_string(rotate) + ".pdf"), true, rotate);
        EXPECT_EQ(ocr({scan}, "text", {{"level", "fast"}}),
                  "Order ZEPHYR description\nSecond line today")
            << rotate;
    }
}

TEST_F(OcrToolTest, AnUnrenderablePageFailsTheFileNamingIt) {
    const Path broken = pdfWithAMissingPage(dir_ / "broken.pdf");
    EXPECT_EQ(errorMessage([&] { ocr({broken}); }), "Page 2 can\u2019t be rendered.");
    std::vector<int> seen;
    EXPECT_EQ(errorMessage([&] {
                  ocrpages::forEachPage(
                      broken, {}, [&](ocr::Bitmap&& page, int) { seen.push_back(page.width); });
              }),
              "Page 2 can\u2019t be rendered.");
    EXPECT_EQ(seen, std::vector<int>{555});
}

TEST(OcrEngine, WordsWithBoxesAndASearchablePdfForOtherTools) {
    ScratchDir dir;
    Canvas canvas(800, 200);
    Draw::fillRect(canvas, 0, 0, 800, 200, {1, 1, 1, 1});
    Draw::text(canvas, "Searchable words", 40, 80, 48, {0, 0, 0, 1}, 0, false);
    const std::vector<std::uint8_t> rgba = canvas.rgba();
    ocr::Bitmap page{800, 200, {}};
    for (std::size_t i = 0; i < rgba.size(); i += 4) page.gray.push_back(rgba[i]);
    ocr::Engine engine("eng", true);
    const std::vector<ocr::Line> words = engine.words(page, 200);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Searchable");
    EXPECT_EQ(words[1].text, "words");
    EXPECT_LT(words[0].x + words[0].width, words[1].x);
    // Drawn 80 pixels up from the bottom of 200: the box sits in the lower half.
    EXPECT_GT(words[0].y, 0.3);
    EXPECT_LT(words[0].y + words[0].height, 0.8);
    {
        ocr::PdfWriter writer(dir / "searchable.pdf", "Scan", false);
        const std::string layer = engine.textLayer(page, 200);
        writer.addPage(page, 200, layer);
        writer.addPage(page, 200, layer);
        writer.finish();
    }
    const std::vector<std::string> texts = pageTexts(dir / "searchable.pdf");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find("Searchable words"), std::string::npos) << texts[1];
}

TEST(OcrEngine, ColourPagesKeepTheirColourInTheSearchablePdf) {
    ScratchDir dir;
    Canvas canvas(800, 200);
    Draw::fillRect(canvas, 0, 0, 800, 200, {1, 1, 1, 1});
    Draw::fillRect(canvas, 600, 50, 100, 100, {1, 0, 0, 1});
    Draw::text(canvas, "Red square", 40, 80, 48, {0, 0, 0, 1}, 0, false);
    const std::vector<std::uint8_t> rgba = canvas.rgba();
    ocr::Bitmap grey{800, 200, {}, {}};
    ocr::Bitmap colour{800, 200, {}, {}};
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::uint8_t g = static_cast<std::uint8_t>(
            (299 * rgba[i] + 587 * rgba[i + 1] + 114 * rgba[i + 2]) / 1000);
        grey.gray.push_back(g);
        colour.gray.push_back(g);
        colour.rgb.insert(colour.rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    ocr::Engine engine("eng", true);
    {
        ocr::PdfWriter writer(dir / "colour.pdf", "Scan", false);
        writer.addPage(colour, 200, engine.textLayer(colour, 200));
        writer.addPage(grey, 200, engine.textLayer(grey, 200));
        writer.finish();
    }
    const std::vector<std::string> texts = pageTexts(dir / "colour.pdf");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("Red square", 0), 0u) << texts[0];
    // The square's middle, rendered back at the page's own 200 dpi.
    PdfRenderer renderer = PdfRenderer::open(dir / "colour.pdf", "");
    auto pixel = [&](int page) {
        std::optional<PdfPicture> picture = renderer.render(page, 200);
        EXPECT_TRUE(picture);
        EXPECT_EQ(picture->width, 800);
        const std::size_t at = (static_cast<std::size_t>(100) * picture->width + 650) * 4;
        return std::vector<int>(picture->rgba.begin() + at, picture->rgba.begin() + at + 3);
    };
    const std::vector<int> red = pixel(0);
    EXPECT_GT(red[0], 220);
    EXPECT_LT(red[1], 40);
    EXPECT_LT(red[2], 40);
    // Without colour the page shows the grey picture.
    const std::vector<int> gray = pixel(1);
    EXPECT_NEAR(gray[0], gray[1], 8);
    EXPECT_NEAR(gray[1], gray[2], 8);
}

}  // namespace
