// A PDF whose page tree claims two billion pages but holds one, through every PDF tool that works
// page by page: each reads the one real page, or fails naming it. None succeeds with nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "PdfFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
namespace fs = std::filesystem;

namespace {

const std::string kLine = "Mail ada@example.com or call 555-123-4567";

// pdftotext's text of a file the tool wrote.
std::string pdftotext(const Path& pdf) {
    std::string text;
    FILE* pipe = ::popen(("pdftotext -q '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

int pdfPages(const Path& pdf) {
    return static_cast<int>(qt::pageTexts(pdf).size());
}

struct Case {
    std::function<std::unique_ptr<Tool>()> tool;
    std::string mode;
    Params params;
    // What a success must show; none when the tool can only fail.
    std::function<void(const ToolResult&)> check;
};

TEST(PdfLyingCount, EveryToolReadsTheRealPageOrFailsNamingIt) {
    qt::ScratchDir in;
    const Path lying = qt::makeLyingPdf(in / "lying.pdf", kLine, 2000000000);
    const auto onePageWithTheLine = [](const ToolResult& r) {
        ASSERT_EQ(r.files().size(), 1u);
        EXPECT_EQ(pdfPages(r.files()[0]), 1);
        EXPECT_NE(pdftotext(r.files()[0]).find("ada@example.com"), std::string::npos);
    };
    const auto onePage = [](const ToolResult& r) {
        ASSERT_EQ(r.files().size(), 1u);
        EXPECT_EQ(pdfPages(r.files()[0]), 1);
    };
    const auto textWithTheLine = [](const ToolResult& r) {
        EXPECT_NE(r.text().find("ada@example.com"), std::string::npos) << r.text();
    };
    const std::vector<Case> cases = {
        {[] { return std::make_unique<PDFInfo>(); }, "text", {}, textWithTheLine},
        {[] { return std::make_unique<PDFInfo>(); }, "markdown", {}, textWithTheLine},
        {[] { return std::make_unique<PDFInfo>(); }, "info", {}, nullptr},
        {[] { return std::make_unique<PDFToImages>(); }, "png", {}, nullptr},
        {[] { return std::make_unique<PDFRedact>(); }, "pii", {}, nullptr},
        {[] { return std::make_unique<PDFRedact>(); }, "terms", {{"terms", "ada"}}, nullptr},
        {[] { return std::make_unique<PDFCompress>(); }, "strong", {{"dpi", "60"}}, nullptr},
        {[] { return std::make_unique<PDFCompare>(); }, "text", {}, nullptr},
        {[] { return std::make_unique<PDFCompare>(); }, "visual", {}, nullptr},
        {[] { return std::make_unique<PDFStamp>(); }, "numbers", {}, onePageWithTheLine},
        {[] { return std::make_unique<PDFLayout>(); }, "nup", {{"per", "2"}}, onePage},
        {[] { return std::make_unique<PDFPages>(); },
         "rotate",
         {{"pages", "all"}},
         onePageWithTheLine},
        {[] { return std::make_unique<PDFMerge>(); },
         "merge",
         {{"bookmarks", "0"}},
         [](const ToolResult& r) {
             ASSERT_EQ(r.files().size(), 1u);
             EXPECT_EQ(pdfPages(r.files()[0]), 2);
         }},
        {[] { return std::make_unique<PDFSign>(); },
         "typed",
         {{"name", "Ada"}, {"page", "1"}, {"date", "0"}},
         onePageWithTheLine},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Tool> tool = c.tool();
        SCOPED_TRACE(tool->id() + "." + c.mode);
        qt::ScratchDir out;
        ToolContext context;
        context.outputDirectory = out.path();
        const bool two =
            dynamic_cast<PDFCompare*>(tool.get()) || dynamic_cast<PDFMerge*>(tool.get());
        std::vector<Path> files{lying};
        if (two) files.push_back(lying);
        std::string error = "(no error)";
        try {
            ToolResult r = tool->perform(ToolInput::makeFiles(files), c.mode, c.params, context);
            EXPECT_TRUE(r.failures.empty());
            if (c.check)
                c.check(r);
            else
                ADD_FAILURE() << "succeeded";
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error != "(no error)") {
            // A tool that works file by file names the file first, once. A reader that believes
            // the count and then finds no page at all says the file has none to read.
            EXPECT_TRUE(error == "Page 1 can\u2019t be opened." ||
                        error == "lying.pdf: Page 1 can\u2019t be opened." ||
                        error == "\u201clying.pdf\u201d has no pages.")
                << error;
            EXPECT_TRUE(fs::is_empty(out.path()));
        }
    }
}

}  // namespace
