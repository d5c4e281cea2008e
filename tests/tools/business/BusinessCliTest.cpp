// The business tools through the built program: the totals preview, the invoice and résumé files,
// a calculator and a template, as a user types them.
#include <gtest/gtest.h>

#include "BusinessTestSupport.hpp"

using quorvant::testing::pdfPages;
using quorvant::testing::pdfText;
using quorvant::testing::ProgramOptions;
using quorvant::testing::runProgram;
using quorvant::testing::ScratchDir;

namespace {

// Runs the built binary as a child process, so arguments, exit code and output are those of a real
// command line.
quorvant::testing::ProgramRun quorvant(std::vector<std::string> args, ProgramOptions options = {}) {
    return runProgram(QUORVANT_BIN, std::move(args), std::move(options));
}

TEST(BusinessCliTest, PreviewOfTheSample) {
    ProgramOptions options;
    // The locale goes to the child alone; this process keeps its own.
    options.extraEnv = {"LC_ALL=en_US.UTF-8"};
    // The empty text brings up the sample invoice. Its lines add up as 800 + 850 + 20 = 1,670, and
    // without tax the subtotal and the total agree.
    const auto r = quorvant({"run", "invoice.preview", "-p", "currency=USD", "-t", ""}, options);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "2 \u00d7 Logo design                         $800.00\n"
              "10 \u00d7 Consulting (hours)                 $850.00\n"
              "1 \u00d7 Hosting, December                   $20.00\n\n"
              "Subtotal                                $1,670.00\n"
              "Total                                   $1,670.00\n");
}

TEST(BusinessCliTest, InvoiceAndResumeFiles) {
    ScratchDir dir;
    const std::string out = (dir / "out").string();
    auto invoice = quorvant({"run", "invoice", "-t", "", "-o", out});
    EXPECT_EQ(invoice.code, 0) << invoice.err;
    // The program prints the path it wrote, and the invoice number is part of the file name.
    EXPECT_EQ(invoice.out, out + "/invoice-INV-001-quorvant.pdf\n");
    const std::string text = pdfText(out + "/invoice-INV-001-quorvant.pdf");
    EXPECT_NE(text.find("Invoice"), std::string::npos);
    EXPECT_NE(text.find("Total due"), std::string::npos);

    ProgramOptions many;
    // Sets the optional input before the loop appends through it. The number 300 also names the
    // file, which keeps it apart from the sample's.
    many.input = "Number: 300\n";
    for (int i = 1; i <= 300; ++i) *many.input += "Line " + std::to_string(i) + " @ 2\n";
    auto long_ = quorvant({"run", "invoice", "-o", out}, many);
    EXPECT_EQ(long_.code, 0) << long_.err;
    // 300 items can't fit on one page, so the table has to run on to further pages.
    EXPECT_GT(pdfPages(out + "/invoice-300-quorvant.pdf"), 1);

    auto resume = quorvant({"run", "resume", "-o", out});
    EXPECT_EQ(resume.code, 0) << resume.err;
    const std::string pdf = out + "/Alex Morgan \u2014 Resume-quorvant.pdf";
    EXPECT_EQ(resume.out, pdf + "\n");
    // The sample résumé has to stay on a single page.
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_NE(pdfText(pdf).find("Alex Morgan"), std::string::npos);
}

TEST(BusinessCliTest, CalculatorAndTemplate) {
    // The tax is taken out of a gross amount by division: 120 / 1.2 = 100 net, which leaves 20.
    EXPECT_EQ(quorvant({"run", "bizcalc.vat", "-p", "vatdir=gross", "-p", "amount=120"}).out,
              "Net     100\nTax     20\nGross   120\n");
    // Searching backwards from position 0 matches only at the start, so this tests the heading and
    // leaves the rest of the text open.
    EXPECT_EQ(
        quorvant({"run", "bizwrite.agenda", "-p", "topic=Launch"}).out.rfind("# Launch \u2014 ", 0),
        0u);
    // "I", "my" and "me" are the three pronouns counted among the six words.
    const auto check = quorvant({"run", "resume.check", "-t", "I wrote my CV for me."});
    EXPECT_EQ(check.out,
              "\u2022 6 words \u2014 short; add outcomes and numbers\n"
              "\u2022 No email address found\n"
              "\u2022 Uses \u201cI / me / my\u201d 3\u00d7 \u2014 resumes usually drop the "
              "pronoun\n");
}

}  // namespace
