// Emoji in the PDFs the family draws text into: a document, a stamp and a typed signature. Each
// emoji is drawn in colour from the packaged emoji face (judged by poppler's render: coloured
// pixels where pdftotext boxes it) and is found again as text (judged by pdftotext -bbox). The
// renders are kept in the build folder's screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "PdfFixtures.hpp"
#include "PdfTextFixtures.hpp"
#include "PdfWords.hpp"
#include "TestSupport.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
namespace fs = std::filesystem;

namespace {

// 😀 stands in the text faces too (DejaVu Sans draws it in outline): it is drawn from the emoji
// face all the same.
const std::string kSmile = "\U0001F642", kRocket = "\U0001F680", kGrin = "\U0001F600";

// A word pdftotext finds on the first page, with its box in points from the page's top-left.
using Word = qt::PdfWord;

std::vector<Word> words(const Path& pdf) {
    return qt::pdfWordsOf(
        qt::runProgram("/usr/bin/pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf.string(), "-"})
            .out);
}

// The word that holds `text`; an empty word when none does.
Word wordWith(const std::vector<Word>& found, const std::string& text) {
    for (const Word& w : found)
        if (w.text.find(text) != std::string::npos) return w;
    return {};
}

// How many pixels of the box are strongly coloured (no grey) in the first page rendered at 4
// pixels a point.
int colouredPixels(const Path& pdf, const Word& box) {
    PdfRenderer renderer = PdfRenderer::open(pdf, "");
    const std::optional<PdfPicture> page = renderer.render(0, 288);
    if (!page) return -1;
    int count = 0;
    for (int y = static_cast<int>(box.top * 4); y < static_cast<int>(box.bottom * 4); ++y)
        for (int x = static_cast<int>(box.left * 4); x < static_cast<int>(box.right * 4); ++x) {
            if (x < 0 || y < 0 || x >= page->width || y >= page->height) continue;
            const qt::Rgb c = qt::pixelAt(*page, x, y);
            if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 80) ++count;
        }
    return count;
}

// The first page as a picture a person can look at.
void keepRender(const Path& pdf, const std::string& name) {
    fs::create_directories(QUORVANT_SCREENS_DIR);
    qt::runProgram("/usr/bin/pdftoppm",
                   {"-png", "-r", "110", "-f", "1", "-l", "1", "-singlefile", pdf.string(),
                    std::string(QUORVANT_SCREENS_DIR) + "/" + name});
}

// The first page's text with white space taken out.
std::string squeezed(const Path& pdf) {
    std::string text = qt::pageTexts(pdf).at(0);
    text.erase(
        std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }),
        text.end());
    return text;
}

// Both emoji are words of the page, each drawn in colour where it is found, and read in their
// line (`line`, white space taken out).
void expectEmojiShownAndFound(const Path& pdf, const std::string& name, const std::string& line) {
    EXPECT_NE(squeezed(pdf).find(line), std::string::npos) << name << ": " << squeezed(pdf);
    keepRender(pdf, name);
    const std::vector<Word> found = words(pdf);
    for (const std::string& emoji : {kSmile, kRocket, kGrin}) {
        const Word w = wordWith(found, emoji);
        ASSERT_FALSE(w.text.empty()) << name << ": " << emoji << " not found";
        EXPECT_GT(colouredPixels(pdf, w), 20) << name << ": " << emoji << " is not drawn in colour";
    }
}

class PdfEmojiTest : public ::testing::Test {
  protected:
    ToolContext context() const {
        ToolContext c;
        c.outputDirectory = out_.path();
        return c;
    }
    qt::ScratchDir in_;
    qt::ScratchDir out_;
};

TEST_F(PdfEmojiTest, DocumentsDrawEmojiAndKeepThemAsText) {
    const Path page =
        in_.write("page.html", "<p>Launch " + kRocket + " today " + kSmile + " done " + kGrin +
                                   "</p><table><tr><td>Cell " + kRocket + "</td><td>" + kSmile +
                                   "</td></tr></table>");
    const DocumentToPDF tool;
    const ToolResult r = tool.perform(ToolInput::makeFiles({page}), "convert",
                                      tool.mergedParams({{"numbers", "0"}}), context());
    ASSERT_TRUE(r.failures.empty()) << r.failures.front();
    const Path pdf = r.files().at(0);
    EXPECT_TRUE(qt::qpdf("--check '" + pdf.string() + "'"));
    expectEmojiShownAndFound(pdf, "emoji-document", "Launch" + kRocket + "today" + kSmile + "done");
    // The words around them are still there, each once.
    const std::string text = qt::pageTexts(pdf).at(0);
    for (const char* word : {"Launch", "today", "done", "Cell"})
        EXPECT_NE(text.find(word), std::string::npos) << text;
}

TEST_F(PdfEmojiTest, StampsDrawEmojiAndKeepThemAsText) {
    const Path doc = qt::makePdf(in_ / "doc.pdf", 1);
    const PDFStamp tool;
    const ToolResult r = tool.perform(
        ToolInput::makeFiles({doc}), "headerfooter",
        tool.mergedParams(
            {{"header", "Launch " + kRocket + " | | Team " + kSmile + kGrin}, {"footer", ""}}),
        context());
    ASSERT_EQ(r.files().size(), 1u);
    expectEmojiShownAndFound(r.files().at(0), "emoji-stamp", "Launch" + kRocket);
    EXPECT_NE(squeezed(r.files().at(0)).find("Team" + kSmile), std::string::npos);
}

TEST_F(PdfEmojiTest, SignaturesDrawEmojiAndKeepThemAsText) {
    const Path doc = qt::makePdf(in_ / "doc.pdf", 1);
    const PDFSign tool;
    const ToolResult r =
        tool.perform(ToolInput::makeFiles({doc}), "typed",
                     tool.mergedParams({{"name", "Ana " + kSmile + " " + kRocket + kGrin},
                                        {"width", "200"},
                                        {"pos", "bl"},
                                        {"date", "0"}}),
                     context());
    ASSERT_EQ(r.files().size(), 1u);
    expectEmojiShownAndFound(r.files().at(0), "emoji-signature", "Ana" + kSmile + kRocket + kGrin);
}

}  // namespace
