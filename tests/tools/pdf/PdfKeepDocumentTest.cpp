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

// The protection part of a line of facts.
std::string protection(const std::string& line) {
    const std::size_t at = line.find("\"protection\"");
    return at == std::string::npos ? line : line.substr(at, line.find(']', at) - at);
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
    const Path laid = one(PDFLayout(), {locked_}, "nup", {{"password", "user"}});
    EXPECT_EQ(protection(facts(laid, "user")), protection(locked));
}

// Pages put in a new order, left out or named twice stay the document's own pages: bookmarks and
// names follow them, each page keeps its label, and what opened a page left out is dropped.
TEST_F(PdfKeepDocumentTest, OrganizingPagesKeepsTheDocument) {
    const PDFPages pages;
    const std::string fields = R"("fields": [["agree", "/Yes"], ["name", "u:Kept-fieldvalue"]])";
    const std::string roman = R"({"index": 0, "label": {"/S": "/r", "/St": 1}})";
    const std::string open = R"("needappearances": false, "outline": )";
    const std::string links =
        R"("links": [[1, "u:chapter", null], [1, null, "u:https://example.com/Kept-uri"]])";
    const std::string rest = R"(, "protection": [false, 0, 0, "none"], "turns": )";
    struct Case {
        std::string mode;
        Params params;
        std::string facts;
    };
    const std::vector<Case> cases = {
        {"reverse",
         {},
         "{" + fields +
             R"(, "labels": [{"index": 0, "label": {"/P": "u:A-", "/S": "/D", "/St": 2}}, {"index": 1, "label": {"/P": "u:A-", "/S": "/D", "/St": 1}}, {"index": 2, "label": {"/S": "/r", "/St": 1}}], "links": [[3, "u:chapter", null], [3, null, "u:https://example.com/Kept-uri"]], "names": [["u:chapter", ["page", 2, "/Fit"]]], )" +
             open +
             R"([["Kept-bookmark", 3, []], ["Chapter", 2, [["Landscape", 1, []]]]], "pages": 3)" +
             rest + "[0, 90, 0]}\n"},
        // The chapter's page goes, with its name; the chapter stays for the entry below it.
        {"delete",
         {{"pages", "2"}},
         "{" + fields + R"(, "labels": [)" + roman +
             R"(, {"index": 1, "label": {"/P": "u:A-", "/S": "/D", "/St": 2}}], )" + links +
             R"(, "names": [], )" + open +
             R"([["Kept-bookmark", 1, []], ["Chapter", null, [["Landscape", 2, []]]]], "pages": 2)" +
             rest + "[0, 0]}\n"},
        {"extract",
         {{"pages", "2-3"}},
         R"({"fields": [], "labels": [{"index": 0, "label": {"/P": "u:A-", "/S": "/D", "/St": 1}}], "links": [], "names": [["u:chapter", ["page", 1, "/Fit"]]], )" +
             open + R"([["Chapter", 1, [["Landscape", 2, []]]]], "pages": 2)" + rest +
             "[90, 0]}\n"},
    };
    const std::string before = facts(rich_);
    for (const Case& c : cases) {
        const Path out = one(pages, {rich_}, c.mode, c.params);
        EXPECT_EQ(facts(out), c.facts) << c.mode;
        EXPECT_TRUE(qt::qpdf("--check '" + out.string() + "'")) << c.mode;
    }
    // A page named twice is a page of its own, its form fields copies beside the first's.
    const Path twice = one(pages, {rich_}, "duplicate", {{"pages", "1"}});
    const std::string doubled = facts(twice);
    EXPECT_NE(doubled.find(R"("pages": 4)"), std::string::npos) << doubled;
    EXPECT_NE(doubled.find(R"([["Kept-bookmark", 1, []], ["Chapter", 3, [["Landscape", 4, []]]]])"),
              std::string::npos)
        << doubled;
    EXPECT_TRUE(qt::qpdf("--check '" + twice.string() + "'"));
    // Each part of a split is the document cut down to its pages.
    ToolContext context;
    context.outputDirectory = out_.path();
    ToolResult split = pages.perform(ToolInput::makeFiles({rich_}), "split", {}, context);
    ASSERT_TRUE(split.failures.empty()) << split.failures.front();
    const std::string third = facts(split.files().at(0) / "page-3.pdf");
    EXPECT_NE(third.find(R"([["Chapter", null, [["Landscape", 1, []]]]])"), std::string::npos)
        << third;
    // Turning pages changes only their turn; a new order takes everything with its pages.
    const std::string turned =
        facts(one(pages, {rich_}, "rotate", {{"pages", "1-3"}, {"angle", "90"}}));
    EXPECT_EQ(turned.substr(0, turned.find(R"("turns")")),
              before.substr(0, before.find(R"("turns")")));
    EXPECT_NE(turned.find(R"("turns": [90, 180, 90])"), std::string::npos) << turned;
    const std::string reordered = facts(one(pages, {rich_}, "reorder", {{"order", "3,1,2"}}));
    EXPECT_NE(
        reordered.find(R"([["Kept-bookmark", 2, []], ["Chapter", 3, [["Landscape", 1, []]]]])"),
        std::string::npos)
        << reordered;
    EXPECT_NE(
        reordered.find(
            R"("links": [[2, "u:chapter", null], [2, null, "u:https://example.com/Kept-uri"]])"),
        std::string::npos)
        << reordered;
    // Interleaving two documents keeps both outlines, each entry opening its page's copy, and
    // both documents' links and names: the backs' name, taken by the fronts', is renamed.
    const Path woven = one(pages, {rich_, rich_}, "interleave", {{"backReversed", "0"}});
    const std::string interleaved = facts(woven);
    EXPECT_NE(
        interleaved.find(
            R"([["Kept-bookmark", 1, []], ["Chapter", 3, [["Landscape", 5, []]]], ["Kept-bookmark", 2, []], ["Chapter", 4, [["Landscape", 6, []]]]])"),
        std::string::npos)
        << interleaved;
    EXPECT_NE(interleaved.find(R"([1, "u:chapter", null])"), std::string::npos) << interleaved;
    EXPECT_NE(interleaved.find(R"([2, "u:chapter 2", null])"), std::string::npos) << interleaved;
    EXPECT_TRUE(qt::qpdf("--check '" + woven.string() + "'"));
    // A protected document comes out protected as it was.
    const Path locked = one(pages, {locked_}, "reverse", {{"password", "user"}});
    EXPECT_EQ(protection(facts(locked, "user")), protection(facts(locked_, "user")));
    EXPECT_NE(facts(locked).find("facts failed"), std::string::npos);  // no longer opens without it
}

// Layouts that give each page a sheet of its own keep the document; the pages' turn goes into
// their drawing, so only the turns differ.
TEST_F(PdfKeepDocumentTest, LayingOutPageByPageKeepsTheDocument) {
    const PDFLayout layout;
    const auto unturned = [](const std::string& line) {
        return line.substr(0, line.find("\"turns\""));
    };
    const std::string before = unturned(facts(rich_));
    for (const std::string mode : {"resize", "margins", "autocrop"}) {
        const Path out = one(layout, {rich_}, mode, {});
        EXPECT_EQ(unturned(facts(out)), before) << mode;
        EXPECT_TRUE(qt::qpdf("--check '" + out.string() + "'")) << mode;
        EXPECT_NE(pageText(out, 2).find("Second page"), std::string::npos) << mode;
    }
    const Path locked = one(layout, {locked_}, "margins", {{"password", "user"}});
    EXPECT_EQ(unturned(facts(locked, "user")), unturned(facts(locked_, "user")));
}

}  // namespace
