// Sign PDF through the loaded module: which page is signed, where the block sits, the picture and
// the typed name, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PdfFixtures.hpp"
#include "PdfTextFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/images/ImageFixtures.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;

namespace {

// The left and right edges of all words pdftotext finds on page 1 between `bottom` and `top`
// (points from the page's top edge), as its -bbox output gives them.
std::pair<double, double> wordsSpan(const Path& pdf, double top, double bottom) {
    const qt::ProgramRun run =
        qt::runProgram("/usr/bin/pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
    double lo = 1e9, hi = -1e9;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<word ") == std::string::npos) continue;
        auto field = [&](const std::string& name) {
            const std::size_t at = line.find(name + "=\"");
            return std::stod(line.substr(at + name.size() + 2));
        };
        if (field("yMin") < top || field("yMax") > bottom) continue;
        lo = std::min(lo, field("xMin"));
        hi = std::max(hi, field("xMax"));
    }
    return {lo, hi};
}

class PdfSignTest : public ::testing::Test {
  protected:
    ToolResult run(std::vector<Path> files, const std::string& mode, Params params = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        return PDFSign().perform(ToolInput::makeFiles(std::move(files)), mode, params, context);
    }
    Path one(std::vector<Path> files, const std::string& mode, Params params = {}) {
        return run(std::move(files), mode, std::move(params)).files().at(0);
    }
    std::string failure(std::vector<Path> files, const std::string& mode) {
        return qt::errorMessage([&] { run(std::move(files), mode); });
    }
    Path redPicture() {
        const Path p = in_ / "sig.png";
        qt::save(qt::solid(100, 20, {255, 0, 0}), p.string());
        return p;
    }
    // The x-extent of the red pixels of a page rendered at 72 dpi.
    static std::pair<int, int> redSpan(const PdfPicture& page) {
        int lo = page.width, hi = -1;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                qt::Rgb c = qt::pixelAt(page, x, y);
                if (c.r > 200 && c.g < 60 && c.b < 60) lo = std::min(lo, x), hi = std::max(hi, x);
            }
        return {lo, hi + 1};
    }

    qt::ScratchDir in_;
    qt::ScratchDir out_;
};

TEST_F(PdfSignTest, PageChoiceFollowsTheNumberRules) {
    const Path form = qt::makePdf(in_ / "form.pdf", 3);
    const std::vector<std::pair<std::string, int>> cases = {
        {"last", 3}, {"LaSt", 3}, {"2", 2}, {"2.6", 3},   {"1.4", 1},
        {"0", 1},    {"-5", 1},   {"9", 3}, {"first", 1}, {"", 1}};
    for (const auto& [page, expected] : cases) {
        const Path out = one({form}, "typed", {{"page", page}, {"date", "0"}});
        const std::vector<std::string> texts = qt::pageTexts(out);
        ASSERT_EQ(texts.size(), 3u);
        for (int p = 1; p <= 3; ++p) {
            const bool signedHere = texts[p - 1].find("Alex Morgan") != std::string::npos;
            EXPECT_EQ(signedHere, p == expected) << "page \"" << page << "\", page " << p;
            EXPECT_EQ(texts[p - 1].rfind("P" + std::to_string(p), 0), 0u);
        }
    }
    EXPECT_EQ(one({form}, "typed").filename(),
              "form-signed " + std::to_string(cases.size() + 1) + ".pdf");
}

TEST_F(PdfSignTest, BlockSpansFollowThePosition) {
    const Path doc = qt::makePdf(in_ / "contract.pdf", 1);
    const Path sig = redPicture();
    const std::vector<std::tuple<std::string, int, int>> cases = {
        {"bl", 48, 228}, {"br", 384, 564}, {"bc", 216, 396}, {"elsewhere", 384, 564}};
    for (const auto& [pos, from, to] : cases) {
        const PdfPicture page =
            qt::renderPage(one({doc, sig}, "image", {{"pos", pos}, {"width", "180"}}), 0);
        const auto [lo, hi] = redSpan(page);
        EXPECT_NEAR(lo, from, 1) << pos;
        EXPECT_NEAR(hi, to, 1) << pos;
        // 180 × 36 points, its bottom 66 points above the page's bottom edge.
        EXPECT_GT(qt::countNear(page, from + 2, 792 - 66 - 34, to - 2, 792 - 68, {255, 0, 0}, 30),
                  170 * 30)
            << pos;
    }
}

TEST_F(PdfSignTest, TypedNameFitsTheWidthInAHandwritingFont) {
    const Path doc = qt::makePdf(in_ / "doc.pdf", 1);
    const Path png = redPicture();
    // The picture is ignored when typing, and a second PDF is not signed.
    const Path other = qt::makePdf(in_ / "other.pdf", 1, "Q");
    const Path out = one({png, doc, other}, "typed",
                         {{"name", "Bartholomew Fitzgerald-Worthington"},
                          {"width", "100"},
                          {"pos", "bl"},
                          {"date", "on"}});
    EXPECT_EQ(out.filename(), "doc-signed.pdf");
    const PdfPicture page = qt::renderPage(out, 0);
    EXPECT_EQ(redSpan(page).second, 0);
    // The ink of the name, above the line, stays within the 100-point block.
    const auto inked = [&](int x0, int x1) {
        return (x1 - x0) * 30 - qt::countNear(page, x0, 690, x1, 720, {255, 255, 255}, 40);
    };
    EXPECT_GT(inked(40, 150), 40);
    EXPECT_EQ(inked(150, 612), 0);
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(bytes.find("DancingScript"), std::string::npos);
    // With the date, the page has a second line of text under the name.
    const std::string text = qt::pageTexts(out).at(0);
    EXPECT_NE(text.find("Bartholomew"), std::string::npos);
    EXPECT_NE(text.find("20"), std::string::npos) << text;
}

TEST_F(PdfSignTest, TypedNameIsNeverWiderThanItsWidth) {
    const Path doc = qt::makePdf(in_ / "doc.pdf", 1);
    // Names of one face, of fallback faces for other scripts, and with ligatures and kerning.
    for (const std::string name : {"Ada Lovelace", "Zoë Ω 李小龙 Ada", "AVA Wafflestaff"})
        for (const double width : {40.0, 60.0, 100.0}) {
            char text[16];
            std::snprintf(text, sizeof text, "%g", width);
            const Path out = one({doc}, "typed",
                                 {{"name", name}, {"width", text}, {"pos", "bl"}, {"date", "0"}});
            // The name stands above the line, 62 points over the bottom of a 792-point page.
            const auto [lo, hi] = wordsSpan(out, 792 - 140, 792 - 62);
            EXPECT_GE(lo, 48 - 0.01) << name << " at " << width;
            EXPECT_LE(hi - lo, width + 0.01) << name << " at " << width;
            // A name longer than the block fills it, not far less.
            EXPECT_GE(hi - lo, width * 0.97) << name << " at " << width;
            std::filesystem::remove(out);
        }
}

TEST_F(PdfSignTest, RefusalsWriteNothing) {
    const Path doc = qt::makePdf(in_ / "doc.pdf", 1);
    EXPECT_EQ(failure({redPicture()}, "typed"), "Add a PDF.");
    EXPECT_EQ(failure({}, "typed"), "Add a PDF.");
    EXPECT_EQ(failure({doc}, "image"),
              "Add a signature image (PNG with transparency works best) next to the PDF.");
    const Path broken = in_.write("broken.png", "not a picture");
    EXPECT_NE(failure({doc, broken}, "typed"), "(no error)");
    const Path locked = qt::lockPdf(doc, in_ / "locked.pdf", "pw");
    EXPECT_EQ(failure({locked}, "typed"),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");
    EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
}

}  // namespace
