// The résumé tool's check, style sheet, names and PDFs, and the document renderer underneath.
#include <gtest/gtest.h>

#include "BusinessTestSupport.hpp"
#include "platform/document/Document.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "tools/business/ResumeTool.hpp"

using namespace quorvant;
using quorvant::testing::pdfPages;
using quorvant::testing::pdfText;
using quorvant::testing::ScopedLocale;
using quorvant::testing::ScratchDir;

namespace {

// Returns n + 1 words. The closing address keeps the missing-email finding out of the result.
std::string words(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "word\n";
    return out + "a@b.co";  // the address is the last word
}

TEST(ResumeCheckTest, LengthThresholds) {
    struct Case {
        int words;
        std::string verdict;
    } cases[] = {{199, "199 words \u2014 short; add outcomes and numbers"},
                 {200, "200 words \u2014 good length"},
                 {700, "700 words \u2014 good length"},
                 {701, "701 words \u2014 long; aim for 350\u2013650 on one page"}};
    for (const auto& c : cases) {
        // The address counts as a word, so one fewer is asked for: the 200 case is 199 times
        // "word" plus the address. Comparing the whole text also shows that no other finding is
        // added for a text without bullets. The rows sit on both sides of each limit: 199 is
        // short, 200 and 700 are good, 701 is long.
        EXPECT_EQ(ResumeTool::check(words(c.words - 1)), "\u2022 " + c.verdict) << c.words;
    }
}

TEST(ResumeCheckTest, Findings) {
    // The two hyphens count as words, which makes nine. The indented line counts as a bullet, and
    // one of two with a number is enough for "good"; one of three, in the next check, is not.
    EXPECT_EQ(ResumeTool::check("- grew sales 20%\n  - led a team\nx@y.io"),
              "\u2022 9 words \u2014 short; add outcomes and numbers\n"
              "\u2022 1/2 bullets have a number \u2014 good");
    EXPECT_NE(ResumeTool::check("- a 1\n- b\n- c\nx@y.io")
                  .find("1/3 bullets have a number "
                        "\u2014 quantify more results"),
              std::string::npos);
    // One text brings out several findings at once. "Responsible for" is found despite its capital
    // and reported in lowercase, each weak phrase gets its own line, and I, my and me add up to
    // the 3 in the pronoun finding, which comes last.
    const std::string weak = ResumeTool::check("Responsible for synergy. I did my work for me.");
    EXPECT_NE(weak.find("\u2022 Weak phrase: \u201cresponsible for\u201d \u2014 lead with an "
                        "action verb and a result\n\u2022 Weak phrase: \u201csynergy\u201d"),
              std::string::npos);
    EXPECT_NE(weak.find("\u2022 No email address found\n"), std::string::npos);
    EXPECT_TRUE(
        weak.ends_with("\u2022 Uses \u201cI / me / my\u201d 3\u00d7 \u2014 resumes "
                       "usually drop the pronoun"));
    // Three pronoun words in this form bring no finding, unlike I, my and me above.
    EXPECT_EQ(ResumeTool::check("My my I x@y.io").find("Uses"), std::string::npos);
}

// Addresses are told from near misses, and long texts that hold none, or hold an "@" deep
// inside long runs of name characters, are read to the end rather than given up on.
TEST(ResumeCheckTest, EmailAddressesInAnyText) {
    // An address counts as found when the check does not complain that it is missing, so this
    // helper depends on the exact wording of that finding.
    auto found = [](const std::string& text) {
        return ResumeTool::check(text).find("No email address found") == std::string::npos;
    };
    struct Case {
        std::string text;
        bool address;
    };
    const std::string run(150000, 'a');
    // An address needs a name before the "@", and after it a domain with a dot that has something
    // on both sides: "a@b", "a@b." and "a@.co" all fail. Letters outside ASCII are accepted. The
    // two long runs joined by "@" fail for want of a dot, and adding ".c" is enough to make them
    // an address.
    const Case cases[] = {
        {"write to a.b+c@ex-ample.co.uk today", true},
        {"x@y.io", true},
        {"\u00e9l\u00e8ve@\u00e9cole.fr", true},
        {"a@b", false},
        {"a@b.", false},
        {"@b.co", false},
        {"a@.co", false},
        {"a @ b.co", false},
        {std::string(300000, 'a'), false},
        {run + "@" + run, false},
        {run + "@" + run + ".c", true},
        {std::string(300000, '-'), false},
        {std::string(100000, '.') + std::string(100000, '@') + std::string(100000, '-'), false},
    };
    // The text is cut to 40 bytes in the failure message, since some rows are 300,000 long.
    for (const Case& c : cases) EXPECT_EQ(found(c.text), c.address) << c.text.substr(0, 40);
}

TEST(ResumeStyleTest, SheetLinesAreExact) {
    const std::string compact = ResumeTool::styleSheet("compact", "red");
    // The accent goes into the h1 and h2 rules exactly as given, here "red". The h3 size is half a
    // point above the body size and keeps its decimal: 9.5 gives 10.0pt, and 10.5 in the classic
    // sheet gives 11.0pt.
    EXPECT_EQ(compact,
              "body { font-family: -apple-system, 'Helvetica Neue', sans-serif; font-size: 9.5pt; "
              "line-height: 1.4; color: #171717; }\n"
              "h1 { font-size: 20pt; font-weight: 600; margin: 0 0 2pt; color: red; }\n"
              "h1 + p { color: #555; margin: 0 0 8pt; }\n"
              "h2 { font-size: 8.5pt; font-weight: 600; text-transform: uppercase; "
              "letter-spacing: 1pt; color: red; margin: 10pt 0 4pt; border-bottom: 0.5pt solid "
              "#ddd; padding-bottom: 2pt; }\n"
              "h3 { font-size: 10.0pt; font-weight: 600; margin: 6pt 0 2pt; }\n"
              "em { color: #666; font-style: normal; font-weight: 400; }\n"
              "ul { margin: 2pt 0 0 0; padding-left: 14pt; } li { margin: 0 0 1.5pt; }\n"
              "p { margin: 0 0 6pt; }");
    const std::string classic = ResumeTool::styleSheet("classic", "#171717");
    EXPECT_NE(classic.find("'New York', 'Iowan Old Style', Georgia, serif; font-size: 10.5pt"),
              std::string::npos);
    EXPECT_NE(classic.find("h3 { font-size: 11.0pt;"), std::string::npos);
    // A template name that is not known gives the same sheet as "clean", not an error.
    EXPECT_EQ(ResumeTool::styleSheet("anything", "#171717"),
              ResumeTool::styleSheet("clean", "#171717"));
}

TEST(ResumeNameTest, FirstHashLineNamesTheFile) {
    // Only a line that begins with a single "#" and a space gives the name. "## Skills" is passed
    // over, and of two matching lines the first wins.
    EXPECT_EQ(ResumeTool::fileBase("## Skills\n# Ada Lovelace\n# Other", "resume"),
              "Ada Lovelace \u2014 Resume");
    // The leading space rules out the first line and the double hash the second, so the name falls
    // back to the kind of document, which then appears twice.
    EXPECT_EQ(ResumeTool::fileBase(" # Indented\n## Two", "letter"),
              "Cover letter \u2014 Cover letter");
    // Slashes become hyphens, so the heading cannot lead out of the output folder. A mode other
    // than "letter" is named as a resume.
    EXPECT_EQ(ResumeTool::fileBase("# ../../etc/passwd", "x"), "..-..-etc-passwd \u2014 Resume");
    EXPECT_EQ(ResumeTool::fileBase("# ..", "resume"), "Resume \u2014 Resume");
}

class ResumePdfTest : public ::testing::Test {
  protected:
    // Returns the whole result because the modes differ: "check" answers with text, the others
    // with files in the scratch folder.
    ToolResult run(const std::string& text, const std::string& mode, Params params = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        return tool_.perform(ToolInput::makeText(text), mode, params, context);
    }
    ResumeTool tool_;
    ScratchDir out_;
};

TEST_F(ResumePdfTest, SampleIsOnePageOfRealText) {
    const auto files = run("", "resume").files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], out_ / "Alex Morgan \u2014 Resume-quorvant.pdf");
    EXPECT_EQ(pdfPages(files[0]), 1);
    const std::string text = pdfText(files[0]);
    // Section headings are looked for in capitals because the sheet sets h2 in uppercase, and that
    // is how they come back from the PDF.
    for (const char* piece : {"Alex Morgan", "EXPERIENCE", "Brightline", "EDUCATION"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    // Nothing is replaced: a second run takes the next name.
    EXPECT_EQ(run("", "resume").files().at(0), out_ / "Alex Morgan \u2014 Resume-quorvant 2.pdf");
}

TEST_F(ResumePdfTest, LetterStartsWithTodaysLongDate) {
    ScopedLocale locale("en_US.UTF-8");
    const auto letter = run("Dear team,\n\nI would like to apply.", "letter").files().at(0);
    EXPECT_EQ(letter.filename(), "Cover letter \u2014 Cover letter-quorvant.pdf");
    const std::string text = pdfText(letter);
    // The expected date is formatted under the same scoped locale as the letter, so both use the
    // same language and order.
    const std::string today = DateFormat::formatStyled(
        CalendarDays::now(), DateFormat::Style::longStyle, DateFormat::Style::none);
    // Searching backwards from position 0 can match only at the very start, so the date must be
    // the first thing on the page.
    EXPECT_EQ(text.rfind(today, 0), 0u) << text;
    EXPECT_NE(text.find("Dear team,"), std::string::npos);
}

TEST_F(ResumePdfTest, CheckModeAndBounds) {
    EXPECT_NE(run("", "check").text().find("\u2022 "), std::string::npos);
    // The text is one byte over the bound, and the size must be refused whatever the mode.
    EXPECT_EQ(quorvant::testing::errorMessage(
                  [&] { run(std::string(ResumeTool::kMaxText + 1, 'a'), "x"); }),
              "A resume can be at most 1 MB of text.");
    // One unbroken word runs to some seventy pages: refused once laid out, before any drawing.
    EXPECT_EQ(quorvant::testing::errorMessage([&] { run(std::string(200000, 'a'), "letter"); }),
              "The document runs past 50 pages. Shorten the text.");
    // Neither the check nor the two refused runs may leave a file behind, not even a partial one.
    EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
}

TEST(DocumentRendererTest, EmptyTextIsOneBlankPage) {
    // The page size is A4 in points with a margin of 52. Even without content there must be one
    // page, and the bytes must open with the PDF signature.
    const auto pdf = document::pdf(document::html("", ""), {595.28, 841.89}, 52);
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_EQ(pdf.bytes.rfind("%PDF-", 0), 0u);
}

TEST(DocumentRendererTest, ExactlyKPagesAndAFooterOnEach) {
    ScratchDir dir;
    // Paragraphs of one fixed height: find how many fit on one page, then fill k pages exactly.
    auto body = [](int paragraphs) {
        std::string html;
        for (int i = 0; i < paragraphs; ++i)
            html += "<p style=\"margin:0\">line " + std::to_string(i) + "</p>";
        return html;
    };
    const document::PageSize a5{420, 595};
    // Counts upward until one more paragraph would spill onto a second page. Measuring it this way
    // keeps the test independent of the font's line height.
    int perPage = 1;
    while (document::pdf(document::html(body(perPage + 1), ""), a5, 40).pages == 1) ++perPage;
    // k full pages must give exactly k, with no empty page at the end, and a single extra
    // paragraph must open page k + 1.
    for (int k : {1, 2, 3}) {
        EXPECT_EQ(document::pdf(document::html(body(perPage * k), ""), a5, 40).pages, k) << k;
        EXPECT_EQ(document::pdf(document::html(body(perPage * k + 1), ""), a5, 40).pages, k + 1);
    }
    // The footer band takes 16 points from the text area, and every page learns the count.
    const auto footed =
        document::pdf(document::html(body(perPage * 2), ""), a5, 40, [](int page, int count) {
            return "page " + std::to_string(page) + " of " + std::to_string(count);
        });
    // This text filled exactly two pages without a footer. With the footer's band taken out of
    // each page it no longer fits, so a third is needed.
    ASSERT_GT(footed.pages, 2);
    const auto file = dir.write("footed.pdf", footed.bytes);
    const std::string count = std::to_string(footed.pages);
    // Page 1 already names the final count, so the footers have to be made after the whole text is
    // laid out.
    EXPECT_NE(pdfText(file, 1, 1).find("page 1 of " + count), std::string::npos);
    EXPECT_NE(pdfText(file, footed.pages, footed.pages).find("page " + count + " of " + count),
              std::string::npos);
    // With -bbox, pdftotext lists each word with the corners of its box, measured in points from
    // the top left of the page.
    const std::string box = quorvant::testing::runProgram(
                                "/usr/bin/pdftotext", {"-bbox", "-f", "1", "-l", "1", file, "-"})
                                .out;
    // The footer's last word sits at the left margin, its baseline half a margin above the edge.
    const auto word = box.find(">page</word>");
    ASSERT_NE(word, std::string::npos);
    // Cuts out the opening tag of that word, from the nearest "<word" before the match up to its
    // closing bracket.
    const std::string tag = box.substr(box.rfind("<word", word), word - box.rfind("<word", word));
    // Finds name=" in the tag and reads the number after it; the 2 skips the equals sign and the
    // quote. The attribute must be present, or the position would be meaningless.
    auto attribute = [&](const char* name) {
        const auto at = tag.find(std::string(name) + "=\"");
        return std::stod(tag.substr(at + std::string(name).size() + 2));
    };
    EXPECT_NEAR(attribute("xMin"), 40, 1.5);
    // 595 less half the margin of 40 is 575. The tolerance leaves room for the part of the box
    // that lies below the baseline.
    EXPECT_NEAR(attribute("yMax"), 595 - 20, 3);
}

TEST(DocumentRendererTest, CallerRulesWinAndNothingIsFetched) {
    const auto page = document::html("<p class=\"muted\">x</p>", "p { margin: 0; }");
    // The caller's rules stand last in the style element, and in CSS the later of two equally
    // specific rules wins. The body goes in as markup, unescaped.
    EXPECT_NE(page.page.find(".right { text-align: right; }\np { margin: 0; }\n</style>"),
              std::string::npos);
    EXPECT_TRUE(page.page.ends_with("<body><p class=\"muted\">x</p></body></html>"));
    // A remote image is never fetched; the page still lays out.
    EXPECT_EQ(document::pdf(document::html("<img src=\"http://127.0.0.1:9/x.png\">", ""),
                            {595.28, 841.89}, 52)
                  .pages,
              1);
}

}  // namespace
