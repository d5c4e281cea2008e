// Tools that add a mark to the pages of a PDF keep the rest of the document: bookmarks, named
// destinations, page labels, links, form fields with their values and the protection, as qpdf's
// JSON reports them (pdf-facts.py), the mark found by pdftotext on the pages it belongs to.
#include <gtest/gtest.h>

#include <filesystem>

#include "PdfFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/images/ImageFixtures.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;

namespace {

const std::string kFacts = std::string(QUORVANT_PDF_TEST_DIR) + "/pdf-facts.py";

// Every fact the reader counts, as one line; a failure of the program gives its message.
std::string facts(const Path& pdf, const std::string& password = "") {
    std::vector<std::string> args = {kFacts, "facts", pdf.string()};
    if (!password.empty()) args.push_back(password);
    const qt::ProgramRun run = qt::runProgram("/usr/bin/python3", args);
    return run.code == 0 ? run.out : "facts failed: " + run.err;
}

// The text pdftotext reads from page `number` (from 1).
std::string pageText(const Path& pdf, int number, const std::string& password = "") {
    std::vector<std::string> args = {"-f", std::to_string(number), "-l", std::to_string(number)};
    if (!password.empty()) args.insert(args.end(), {"-upw", password});
    args.insert(args.end(), {pdf.string(), "-"});
    return qt::runProgram("/usr/bin/pdftotext", args).out;
}

class PdfKeepDocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rich_ = in_ / "rich.pdf";
        ASSERT_EQ(qt::runProgram("/usr/bin/python3", {kFacts, "rich", rich_.string()}).code, 0);
        // Opened only with its password, and restricted.
        locked_ = in_ / "locked.pdf";
        ASSERT_TRUE(qt::qpdf("--encrypt user owner 256 --print=low --modify=none -- '" +
                             rich_.string() + "' '" + locked_.string() + "'"));
        // Opened by anyone, restricted by an owner password.
        restricted_ = in_ / "restricted.pdf";
        ASSERT_TRUE(qt::qpdf("--encrypt '' owner 256 --extract=n --modify=none -- '" +
                             rich_.string() + "' '" + restricted_.string() + "'"));
        signature_ = in_ / "signature.png";
        qt::save(qt::solid(90, 30, {20, 20, 160}), signature_.string());
    }
    Path one(const Tool& tool, std::vector<Path> files, const std::string& mode, Params params) {
        ToolContext context;
        context.outputDirectory = out_.path();
        ToolResult r = tool.perform(ToolInput::makeFiles(std::move(files)), mode, params, context);
        EXPECT_TRUE(r.failures.empty()) << r.failures.front();
        return r.files().at(0);
    }

    qt::ScratchDir in_;
    qt::ScratchDir out_;
    Path rich_, locked_, restricted_, signature_;
};

TEST_F(PdfKeepDocumentTest, StampingAndSigningKeepEverythingElse) {
    const PDFStamp stamp;
    const PDFSign sign;
    struct Case {
        const Tool* tool;
        std::string mode;
        Params params;
        // The text each page shows afterwards, page 1 first; empty where no mark goes.
        std::vector<std::string> marks;
        bool picture = false;
    };
    const std::vector<Case> cases = {
        {&stamp,
         "watermark",
         {{"text", "DRAFTMARK"}, {"angle", "0"}},
         {"DRAFTMARK", "DRAFTMARK", "DRAFTMARK"}},
        {&stamp,
         "numbers",
         {{"format", "Sheet {n} of {total}"}},
         {"Sheet 1 of 3", "Sheet 2 of 3", "Sheet 3 of 3"}},
        {&stamp,
         "headerfooter",
         {{"header", "HEADMARK"}, {"footer", "| F{n} |"}},
         {"F1", "F2", "F3"}},
        {&stamp, "bates", {{"prefix", "EXB"}, {"digits", "4"}}, {"EXB0001", "EXB0002", "EXB0003"}},
        {&stamp, "date", {{"dateFormat", "'DATEMARK'"}}, {"DATEMARK", "DATEMARK", "DATEMARK"}},
        {&sign,
         "typed",
         {{"name", "Ada Lovelace"}, {"page", "2"}, {"date", "0"}},
         {"", "Ada Lovelace", ""}},
        {&sign, "image", {{"page", "last"}, {"date", "0"}}, {"", "", ""}, true},
    };
    const std::string before = facts(rich_);
    ASSERT_NE(before.find("Kept-bookmark"), std::string::npos) << before;
    for (const Case& c : cases) {
        std::vector<Path> files = {rich_};
        if (c.picture) files.push_back(signature_);
        const Path out = one(*c.tool, files, c.mode, c.params);
        EXPECT_EQ(facts(out), before) << c.mode;
        EXPECT_TRUE(qt::qpdf("--check '" + out.string() + "'")) << c.mode;
        for (int n = 1; n <= 3; ++n) {
            const std::string text = pageText(out, n);
            // The page's own text stays.
            EXPECT_NE(text.find(n == 1   ? "First page"
                                : n == 2 ? "Second page"
                                         : "Third page"),
                      std::string::npos)
                << c.mode << " page " << n << ": " << text;
            const std::string& mark = c.marks[n - 1];
            if (!mark.empty())
                EXPECT_NE(text.find(mark), std::string::npos)
                    << c.mode << " page " << n << ": " << text;
        }
        if (c.mode == "typed") {
            EXPECT_EQ(pageText(out, 1).find("Ada"), std::string::npos);
            EXPECT_EQ(pageText(out, 3).find("Ada"), std::string::npos);
        }
    }

    // A protected document stays protected the same way: the stamp opens it with the password it
    // is given, signing (which asks for none) a document anyone may open.
    const std::string locked = facts(locked_, "user");
    const Path stamped = one(stamp, {locked_}, "numbers", {{"password", "user"}});
    EXPECT_EQ(facts(stamped, "user"), locked);
    EXPECT_NE(facts(stamped), locked);  // no longer opens without it
    EXPECT_NE(pageText(stamped, 3, "user").find("Page 3 of 3"), std::string::npos);
    const std::string restricted = facts(restricted_);
    ASSERT_NE(restricted.find("\"protection\": [true"), std::string::npos) << restricted;
    for (const std::string mode : {"typed", "image"}) {
        const Path signedCopy = one(sign, {restricted_, signature_}, mode, {{"date", "0"}});
        EXPECT_EQ(facts(signedCopy), restricted) << mode;
    }
    // Laying pages out anew changes the pages, never the protection.
    const auto protection = [](const std::string& line) {
        const std::size_t at = line.find("\"protection\"");
        return at == std::string::npos ? line : line.substr(at, line.find(']', at) - at);
    };
    const Path laid = one(PDFLayout(), {locked_}, "nup", {{"password", "user"}});
    EXPECT_EQ(protection(facts(laid, "user")), protection(locked));
}

}  // namespace
