// The invoice: reading its lines, dates, totals and preview; drawing it over pages; naming and
// claiming its file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "BusinessTestSupport.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "tools/business/InvoiceText.hpp"
#include "tools/business/InvoiceTool.hpp"
#include "tools/business/PdfOutput.hpp"

using namespace quorvant;
using quorvant::testing::errorMessage;
using quorvant::testing::pdfPages;
using quorvant::testing::pdfText;
using quorvant::testing::ScopedLocale;
using quorvant::testing::ScratchDir;

namespace {

// Each row pairs a line with the item it must parse to, or nullopt where no item can be read. The
// amount is the number that ends the line, and the quantity is 1 unless a leading number is
// followed by a lowercase "x" or "×": "2 x Logo design @ 400" gives 2, while "2 X Logo @ 400"
// keeps "2 X Logo" as the name. A minus that touches the number is its sign, so "Refund -50" is
// -50; with a space between, it only separates, so "Refund - 50" is 50.
TEST(InvoiceParseTest, ItemLines) {
    struct Case {
        std::string line;
        std::optional<invoice::Item> item;
    } cases[] = {
        {"Hosting, December @ 20", invoice::Item{1, "Hosting, December", 20}},
        {"2 x Logo design @ 400", invoice::Item{2, "Logo design", 400}},
        {"1.5 \u00d7 Review * 80", invoice::Item{1.5, "Review", 80}},
        {"Widget $5", invoice::Item{1, "Widget", 5}},
        {"Widget: \u20ac1,200.50", invoice::Item{1, "Widget", 1200.5}},
        {"Total: 500", invoice::Item{1, "Total", 500}},
        {"Invoice #: 17", invoice::Item{1, "Invoice", 17}},
        {"Refund -50", invoice::Item{1, "Refund", -50}},
        {"Refund - 50", invoice::Item{1, "Refund", 50}},
        {"2 X Logo @ 400", invoice::Item{1, "2 X Logo", 400}},
        {"- 3 x Pins \u2014 2", invoice::Item{3, "Pins", 2}},
        {"\u2022 Print run \u2013 1,000", invoice::Item{1, "Print run", 1000}},
        {"Berlin 10115", invoice::Item{1, "Berlin", 10115}},
        {"Just words", std::nullopt},
        {"42", std::nullopt},
        {"", std::nullopt},
    };
    // Items are compared whole, so bullets, currency signs, thousands commas and the separator
    // before the amount must all be gone: "Widget: €1,200.50" is one "Widget" at 1200.5. A bare
    // "42" has no name and gives no item.
    for (const auto& c : cases) EXPECT_EQ(invoice::parseItem(c.line), c.item) << c.line;
}

// One text runs through the ways an address block ends or is replaced. The second "From:" starts a
// new block instead of adding to the first, and "TO: Y" likewise displaces "X" and "X road".
// "Berlin 10115" reads as an item, which ends the block, so "after" does not join it either. Keys
// match whether typed in capitals or small letters.
TEST(InvoiceParseTest, KeysAndBlocks) {
    const auto doc = invoice::parse(
        "From: A\nA street\nFrom: B\nB street\nBill To: X\nX road\n\nnot in a block\n"
        "INVOICE: 42\nPO: 9\nTax: 8%\nDue: 14 days\n1 x Thing @ 5\nTO: Y\nBerlin 10115\nafter");
    EXPECT_EQ(doc.from, (std::vector<std::string>{"B", "B street"}));
    EXPECT_EQ(doc.to, (std::vector<std::string>{"Y"}));
    // What was typed as "INVOICE" is stored under "number", so later lookups must use the stored
    // key.
    EXPECT_EQ(doc.fields.at("number"), "42");
    EXPECT_EQ(doc.fields.at("po"), "9");
    EXPECT_EQ(doc.fields.at("tax"), "8%");
    // Asserted, not just expected, because the next check indexes the second item. "not in a
    // block" and "after" carry no amount and must not become items.
    ASSERT_EQ(doc.items.size(), 2u);
    EXPECT_EQ(doc.items[1], (invoice::Item{1, "Berlin", 10115}));
}

TEST(InvoiceParseTest, CarriageReturnLineFeedLeavesABlankLine) {
    // The blank line between "\r" and "\n" ends the sender block, so "Street 1" is an item.
    const auto crlf = invoice::parse("From: A\r\nMain road\r\nStreet @ 1\r\n");
    // "Main road" already lies beyond the blank line and has no amount, so it is neither a sender
    // line nor an item.
    EXPECT_EQ(crlf.from, (std::vector<std::string>{"A"}));
    ASSERT_EQ(crlf.items.size(), 1u);
    EXPECT_EQ(crlf.items[0].name, "Street");
    // U+2028, U+0085 and the form feed each end a line as "\n" does. If one were missed, two items
    // would run together and fewer than four would come out.
    const auto separators = invoice::parse("A @ 1\u2028B @ 2\u0085C @ 3\fD @ 4");
    EXPECT_EQ(separators.items.size(), 4u);
}

TEST(InvoiceParseTest, ItemBound) {
    std::string many;
    // The bound is included in the loop, so this builds one line more than is allowed. Parsing
    // must throw instead of quietly dropping the extra item.
    for (std::size_t i = 0; i <= invoice::kMaxItems; ++i) many += "x @ 1\n";
    EXPECT_EQ(errorMessage([&] { invoice::parse(many); }),
              "An invoice holds at most 10,000 items.");
    // One "x @ 1\n" is six bytes, so this cuts exactly the last line and leaves a text that sits
    // on the bound and must pass.
    many.resize(many.size() - 6);
    EXPECT_EQ(invoice::parse(many).items.size(), invoice::kMaxItems);
}

TEST(InvoiceDateTest, RelativeAndWritten) {
    CalendarDays calendar;
    const double base = *calendar.startOfDay(1767225600);  // 2026-01-01 in UTC
    EXPECT_EQ(invoice::date(std::nullopt, base), std::nullopt);
    EXPECT_EQ(invoice::date("  ", base), std::nullopt);
    EXPECT_EQ(invoice::date("Today", base), base);
    // Expected dates come from the calendar's own day arithmetic, not from adding 86,400 seconds
    // per day, which would miss wherever a clock change makes a day longer or shorter.
    EXPECT_EQ(invoice::date("14 days", base), calendar.addDays(base, 14));
    EXPECT_EQ(invoice::date("-3 days", base), calendar.addDays(base, -3));
    // The word before "days" does not alter the count: 30 business days land 30 calendar days
    // later.
    EXPECT_EQ(invoice::date("30 business days", base), calendar.addDays(base, 30));
    // Twenty digits do not fit a 64-bit integer. The answer must be no date, not one from a
    // wrapped or clamped number.
    EXPECT_EQ(invoice::date("99999999999999999999 days", base), std::nullopt);
    EXPECT_TRUE(invoice::date("2026-03-01", base).has_value());
    EXPECT_EQ(invoice::date("no date here", base), std::nullopt);
}

TEST(InvoiceTotalsTest, RatesFromTextOrParameters) {
    InvoiceTool tool;
    const Params params = tool.mergedParams({{"tax", "20"}, {"discount", "10"}});
    // Discount comes off first and tax is taken on the rest: 100 less 10% is 90, 20% of 90 is 18,
    // and the total is 108.
    auto totals = invoice::prepare("Thing @ 100", params).totals;
    EXPECT_DOUBLE_EQ(totals.discount, 10);
    EXPECT_DOUBLE_EQ(totals.tax, 18);
    EXPECT_DOUBLE_EQ(totals.total, 108);
    // A rate written in the text wins over the parameter, so 8 replaces 20. In the next check "8.5
    // %" is not taken as a rate, and the parameter's 20 stands.
    EXPECT_DOUBLE_EQ(invoice::prepare("Tax: 8%\nThing @ 100", params).totals.taxRate, 8);
    EXPECT_DOUBLE_EQ(invoice::prepare("Tax: 8.5 %\nThing @ 100", params).totals.taxRate, 20);
    // A negative discount raises the price: 100 becomes 110, 20% tax adds 22, and the total is
    // 132.
    const auto raised = invoice::prepare("Discount: -10\nThing @ 100", params).totals;
    EXPECT_DOUBLE_EQ(raised.total, 132);
    // A "Currency:" line with nothing after it still counts as given, so the result is an empty
    // currency and no fallback is used.
    EXPECT_EQ(invoice::prepare("Currency:\nThing @ 1", params).totals.currency, "");
    EXPECT_EQ(invoice::prepare("Currency: EUR\nThing @ 1", params).totals.currency, "EUR");
    EXPECT_EQ(errorMessage([&] { invoice::prepare("nothing billable", params); }),
              "No items found. Write lines like \u201c2 x Design @ 400\u201d.");
}

TEST(InvoicePreviewTest, SampleInUnitedStatesEnglish) {
    ScopedLocale locale("en_US.UTF-8");
    InvoiceTool tool;
    // Text made only of white space is treated as empty, and the built-in sample is shown in its
    // place.
    const auto result =
        tool.perform(ToolInput::makeText(" \n\t"), "preview", {{"currency", "USD"}}, ToolContext{});
    // Pads to 40 characters by counting the bytes that are not UTF-8 continuation bytes
    // (10xxxxxx), so the two-byte "×" counts once. It holds for labels of at most 40 such
    // characters; a longer one would wrap the unsigned subtraction into a huge length.
    auto pad = [](std::string s) {
        const auto units =
            std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; });
        return s + std::string(40 - static_cast<std::size_t>(units), ' ');
    };
    // The sample adds up as 800 + 850 + 20 = 1,670. A blank line parts items from totals, zero
    // discount and tax get no line, and no newline follows the total.
    EXPECT_EQ(result.text(), pad("2 \u00d7 Logo design") + "$800.00\n" +
                                 pad("10 \u00d7 Consulting (hours)") + "$850.00\n" +
                                 pad("1 \u00d7 Hosting, December") + "$20.00\n\n" +
                                 pad("Subtotal") + "$1,670.00\n" + pad("Total") + "$1,670.00");
}

TEST(InvoicePreviewTest, DiscountAndTaxLines) {
    ScopedLocale locale("en_US.UTF-8");
    InvoiceTool tool;
    const auto text =
        tool.perform(ToolInput::makeText("Thing @ 100"), "preview",
                     {{"currency", "USD"}, {"tax", "20"}, {"discount", "10"}, {"taxName", "VAT"}},
                     ToolContext{})
            .text();
    // "Discount 10%" is 12 characters, so 28 spaces bring the amount to column 40; "VAT 20%" is 7
    // and needs 33. The discount is shown with the minus sign U+2212, not a hyphen, and the tax
    // line takes its label from taxName.
    EXPECT_NE(text.find("\nDiscount 10%" + std::string(28, ' ') + "\u2212$10.00\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nVAT 20%" + std::string(33, ' ') + "$18.00\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("$108.00"));
}

// Width is counted in UTF-16 units, not bytes: "été" is five bytes but three units, so it gets 37
// spaces. The emoji takes two units; after 38 letters it just fits, after 39 it would make 41.
TEST(InvoicePreviewTest, LabelsAreExactlyFortyUnitsAndNeverSplitAPair) {
    struct Case {
        std::string text, label;
    } cases[] = {
        {"Total", "Total" + std::string(35, ' ')},
        {std::string(45, 'a'), std::string(40, 'a')},
        // 39 units, then a character of two units: it is left out and a space takes its place.
        {std::string(39, 'a') + "\U0001F600", std::string(39, 'a') + " "},
        {std::string(38, 'a') + "\U0001F600", std::string(38, 'a') + "\U0001F600"},
        {"\u00e9t\u00e9", "\u00e9t\u00e9" + std::string(37, ' ')},
    };
    for (const auto& c : cases) EXPECT_EQ(invoice::padLabel(c.text), c.label) << c.text;
}

// Slashes and control characters, including NUL, DEL and the C1 range, each become one hyphen. The
// fallback replaces only "." and "..", which name folders; "..a" is an ordinary name, and an empty
// name stays empty, so a caller that needs a name must handle that itself.
TEST(PdfOutputTest, SafeBaseNames) {
    struct Case {
        std::string name, base;
    } cases[] = {
        {"A/B/C", "A-B-C"},
        {std::string("a\0b", 3), "a-b"},
        {"tab\there\x7f", "tab-here-"},
        {"c1\u0085x", "c1-x"},
        {"..", "Invoice"},
        {".", "Invoice"},
        {"..a", "..a"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(safeBaseName(c.name, "Invoice"), c.base) << c.name;
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "\u00e9";  // 400 bytes
    const std::string cut = safeBaseName(longName, "Invoice");
    // Room is kept for the longest ending tested, "-quorvant 99.pdf" with 16 bytes, under the
    // usual limit of 255 bytes for a file name. That leaves at most 239 bytes for the base.
    EXPECT_LE(cut.size() + std::string("-quorvant 99.pdf").size(), 255u);
    // Each "é" is two bytes, so an odd length would mean half a character was left at the end.
    EXPECT_EQ(cut.size() % 2, 0u) << "cut inside a character";
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder. The
// expected names depend on that: a leftover file of the same name would push the next one to "…
// 2.pdf".
class InvoiceDrawingTest : public ::testing::Test {
  protected:
    // Runs the tool into the scratch folder and returns the paths it wrote. Empty text draws the
    // sample.
    std::vector<Path> draw(const std::string& text, const std::string& mode = "invoice",
                           Params params = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        return tool_.perform(ToolInput::makeText(text), mode, params, context).files();
    }
    InvoiceTool tool_;
    ScratchDir out_;
};

TEST_F(InvoiceDrawingTest, SampleInEveryMode) {
    ScopedLocale locale("en_US.UTF-8");
    auto invoice = draw("");
    ASSERT_EQ(invoice.size(), 1u);
    EXPECT_EQ(invoice[0], out_ / "invoice-INV-001-quorvant.pdf");
    EXPECT_EQ(pdfPages(invoice[0]), 1);
    const std::string text = pdfText(invoice[0]);
    for (const char* piece : {"Invoice", "INV-001", "Issued ", "Due ", "From", "Bill to",
                              "Logo design", "$1,670.00", "Total due", "Notes"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    // The sample has no tax rate, so the word must be absent altogether, not printed with a zero
    // amount.
    EXPECT_EQ(text.find("Tax"), std::string::npos);

    const std::string quote = pdfText(draw("", "quote").at(0));
    EXPECT_NE(quote.find("Valid until "), std::string::npos);
    EXPECT_NE(quote.find("Estimated total"), std::string::npos);
    // The mode opens the file name, so the quote and the receipt do not use up the invoice's name.
    // That is why the second invoice below is number 2.
    const auto receipt = draw("", "receipt").at(0);
    EXPECT_EQ(receipt.filename(), "receipt-INV-001-quorvant.pdf");
    EXPECT_NE(pdfText(receipt).find("Paid"), std::string::npos);
    // Nothing is replaced: a second run takes the next name.
    EXPECT_EQ(draw("").at(0), out_ / "invoice-INV-001-quorvant 2.pdf");
}

TEST_F(InvoiceDrawingTest, NumbersAndNames) {
    // The number is cleaned only for the file name; the page still prints "A/B/C" as typed. A
    // number of ".." falls back to "Invoice".
    EXPECT_EQ(draw("Number: A/B/C\nX @ 1").at(0).filename(), "invoice-A-B-C-quorvant.pdf");
    EXPECT_NE(pdfText(out_ / "invoice-A-B-C-quorvant.pdf").find("A/B/C"), std::string::npos);
    EXPECT_EQ(draw("Number: ..\nX @ 1").at(0).filename(), "invoice-Invoice-quorvant.pdf");
    // Without a number a quote gets one made from the current year, so the expected name is built
    // from the clock, not fixed.
    const std::string year = std::to_string(*CalendarDays().year(CalendarDays::now()));
    EXPECT_EQ(draw("X @ 1", "quote").at(0).filename(), "quote-QUO-" + year + "-001-quorvant.pdf");
}

TEST_F(InvoiceDrawingTest, LongInvoicesGoOnOverPagesAndNothingIsCut) {
    std::string text = "Number: long\n";
    for (int i = 1; i <= 300; ++i) text += "Item " + std::to_string(i) + " @ 1\n";
    std::string notes = "Notes:";
    for (int i = 1; i <= 5000; ++i) notes += " word" + std::to_string(i);
    const auto pdf = draw(text + notes).at(0);
    const int pages = pdfPages(pdf);
    EXPECT_GT(pages, 10);
    const std::string all = pdfText(pdf);
    EXPECT_NE(all.find("Item 300"), std::string::npos);
    EXPECT_NE(all.find("Total due"), std::string::npos);
    // Every note word is on some page: none ran past a bottom edge.
    std::set<std::string> seen;
    std::istringstream tokens(all);
    // Tokens are split at white space and kept in a set, so a word printed twice counts once. A
    // size of 5000 therefore shows that no word was lost, which a plain count could hide.
    for (std::string token; tokens >> token;)
        if (token.starts_with("word")) seen.insert(token);
    EXPECT_EQ(seen.size(), 5000u);
    // Reads the last page alone: the notes must end there.
    EXPECT_NE(pdfText(pdf, pages, pages).find("word5000"), std::string::npos);
}

TEST_F(InvoiceDrawingTest, FolderThatCannotTakeTheFileFails) {
    // A folder below a plain file can be neither made nor written, whoever runs the test.
    const auto file = out_.write("plain", "x");
    ToolContext context;
    context.outputDirectory = file / "sub";
    EXPECT_EQ(errorMessage([&] { tool_.perform(ToolInput::makeText(""), "invoice", {}, context); }),
              "Can\u2019t create PDF: Not a directory.");
    // The file standing in the way must keep its one byte; the failed run may not replace it with
    // a folder.
    EXPECT_EQ(std::filesystem::file_size(file), 1u);
}

// Amounts whose exact products fall between two minor units. Each shown line, the subtotal, the
// discount, the tax and the total are whole minor units, and they add up as printed.
struct RoundingCase {
    // Rates are percentages kept as text because the tool's parameters are strings. A "Currency:"
    // line inside the text overrides the currency parameter.
    std::string text, discount, tax;
    std::vector<long> lines;  // in the currency's minor unit
    long subtotal, discountAmount, taxAmount, total;
};

// Every row obeys the same order: round each line, add the rounded lines, round the discount on
// that subtotal, then round the tax on what is left. In the last row 7.5% of 3380 is 253.5, giving
// 254; 15% of 3126 is 468.9, giving 469; and 3380 - 254 + 469 is 3595.
const RoundingCase kRoundingCases[] = {
    // 166.665 and 59.97.
    {"0.5 x Widget @ 333.33\n3 x Gadget @ 19.99", "0", "0", {16667, 5997}, 22664, 0, 0, 22664},
    // 10% off is 22.664; 7.5% of 203.98 is 15.2985.
    {"0.5 x Widget @ 333.33\n3 x Gadget @ 19.99",
     "10",
     "7.5",
     {16667, 5997},
     22664,
     2266,
     1530,
     21928},
    // Thirds: 33.33333 three times is 99.99, not 100.
    {"0.3333333 x Retainer @ 100\n0.3333333 x Retainer @ 100\n0.3333333 x Retainer @ 100",
     "10",
     "7.5",
     {3333, 3333, 3333},
     9999,
     1000,
     675,
     9674},
    // Yen have no minor unit: 333.3 is 333, and 50.5 is 51.
    {"Currency: JPY\n0.3333 x Tea @ 1000\n0.3333 x Tea @ 1000\n0.3333 x Tea @ 1000\n"
     "0.5 x Cup @ 101",
     "0",
     "0",
     {333, 333, 333, 51},
     1050,
     0,
     0,
     1050},
    // Kuwaiti dinars have three digits: 0.5005 is 0.501.
    {"Currency: KWD\n0.5 x Filter @ 1.001\n2 x Pump @ 0.3335",
     "0",
     "0",
     {501, 667},
     1168,
     0,
     0,
     1168},
    // Amounts are worked out in decimal from the digits typed: 7 × 1.005 is 7.035 exactly and
    // rounds up like 7.035 typed, although the nearest binary values lie just below the halves.
    {"7 x Thing @ 1.005", "0", "0", {704}, 704, 0, 0, 704},
    {"1 x A @ 7.035", "0", "0", {704}, 704, 0, 0, 704},
    {"3 x Bolt @ 1.115\n3 x Nut @ 2.675", "0", "0", {335, 803}, 1138, 0, 0, 1138},
    // 7.5% of 33.80 is 2.535; 15% of 68.10 is 10.215; 15% of 31.26 is 4.689.
    {"Thing @ 33.80", "7.5", "0", {3380}, 3380, 254, 0, 3126},
    {"Thing @ 68.10", "0", "15", {6810}, 6810, 0, 1022, 7832},
    {"Thing @ 33.80", "7.5", "15", {3380}, 3380, 254, 469, 3595},
};

// The digits of a money text as one whole number of minor units ("$1,670.00" is 167000).
long minorUnits(const std::string& money) {
    // Signs, symbols and separators are skipped, so "-$7.04" gives 704 as well. The result is in
    // minor units only if the text prints all the currency's decimals.
    long n = 0;
    for (char c : money)
        if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
}

// The money texts of a preview, in order: one per item, then subtotal, discount, tax and total.
std::vector<std::string> amounts(const std::string& preview) {
    std::vector<std::string> out;
    std::istringstream lines(preview);
    for (std::string line; std::getline(lines, line);) {
        // The empty line between items and totals holds no amount, and cutting at column 40 would
        // throw on it.
        if (line.empty()) continue;
        // The label takes 40 UTF-16 units; all labels here are ASCII apart from one "×".
        const std::size_t at = line.find("\u00d7") != std::string::npos ? 41 : 40;
        // The cut is made in bytes while the label is measured in units. "×" is one unit but two
        // bytes, which moves the amount from byte 40 to 41.
        std::string money = line.substr(at);
        // Drops the discount's U+2212, three bytes in UTF-8. A hyphen before a negative amount is
        // left in place.
        if (money.rfind("\u2212", 0) == 0) money.erase(0, 3);
        out.push_back(money);
    }
    return out;
}

TEST(InvoiceTotalsTest, LinesAreRoundedBeforeTheyAreAdded) {
    ScopedLocale locale("en_US.UTF-8");
    InvoiceTool tool;
    ScratchDir out;
    ToolContext context;
    context.outputDirectory = out.path();
    for (const auto& c : kRoundingCases) {
        SCOPED_TRACE(c.text + " discount " + c.discount + " tax " + c.tax);
        const Params params = {{"currency", "USD"}, {"discount", c.discount}, {"tax", c.tax}};
        const std::string preview =
            tool.perform(ToolInput::makeText(c.text), "preview", params, context).text();
        const auto shown = amounts(preview);
        std::vector<long> expected = c.lines;
        expected.push_back(c.subtotal);
        // The preview leaves out a discount or tax line of zero, so the expected list must leave
        // it out too or all later entries would shift.
        if (c.discountAmount) expected.push_back(c.discountAmount);
        if (c.taxAmount) expected.push_back(c.taxAmount);
        expected.push_back(c.total);
        std::vector<long> got;
        for (const auto& money : shown) got.push_back(minorUnits(money));
        EXPECT_EQ(got, expected) << preview;
        // These two checks test the table itself, so a mistyped row is not mistaken for a fault in
        // the tool.
        long sum = 0;
        for (long line : c.lines) sum += line;
        EXPECT_EQ(sum, c.subtotal);
        EXPECT_EQ(c.subtotal - c.discountAmount + c.taxAmount, c.total);

        // The document prints the same figures, as pdftotext reads them.
        const auto pdf = tool.perform(ToolInput::makeText(c.text), "invoice", params, context);
        const std::string text = pdfText(pdf.files().at(0));
        for (const auto& money : shown) {
            // Only the part from the first digit on is searched for, so the match does not depend
            // on how the symbol or sign comes out of the PDF.
            const auto digits = money.find_first_of("0123456789");
            ASSERT_NE(digits, std::string::npos) << money;
            EXPECT_NE(text.find(money.substr(digits)), std::string::npos) << money << "\n" << text;
        }
    }
    // The first case in full, symbols and all.
    const std::string preview = tool.perform(ToolInput::makeText(kRoundingCases[0].text), "preview",
                                             {{"currency", "USD"}}, context)
                                    .text();
    EXPECT_EQ(amounts(preview),
              (std::vector<std::string>{"$166.67", "$59.97", "$226.64", "$226.64"}));
    // 166.665 must show as 166.67 everywhere; finding "166.66" would mean some place cut the
    // digits off instead of rounding.
    EXPECT_EQ(pdfText(tool.perform(ToolInput::makeText(kRoundingCases[0].text), "invoice",
                                   {{"currency", "USD"}}, context)
                          .files()
                          .at(0))
                  .find("166.66"),
              std::string::npos);
}

// Halves round away from zero below zero too, and a unit price is shown by the same rule.
TEST(InvoiceTotalsTest, NegativeAmountsAndUnitPricesRoundTheSameWay) {
    ScopedLocale locale("en_US.UTF-8");
    InvoiceTool tool;
    ScratchDir out;
    ToolContext context;
    context.outputDirectory = out.path();
    const Params params = {{"currency", "USD"}};
    // The half in -7.035 moves away from zero to -7.04, not up to -7.03. The three texts are the
    // line, the subtotal and the total.
    EXPECT_EQ(
        amounts(
            tool.perform(ToolInput::makeText("Refund -7.035"), "preview", params, context).text()),
        (std::vector<std::string>{"-$7.04", "-$7.04", "-$7.04"}));
    const std::string text =
        pdfText(tool.perform(ToolInput::makeText("7 x Thing @ 1.005"), "invoice", params, context)
                    .files()
                    .at(0));
    // The unit price 1.005 is shown as $1.01, yet the line is worked out from the typed digits: 7
    // × 1.005 is 7.035, shown as $7.04. Multiplying the rounded price would give 7.07.
    EXPECT_NE(text.find("$1.01"), std::string::npos) << text;
    EXPECT_NE(text.find("$7.04"), std::string::npos) << text;
    EXPECT_EQ(text.find("$7.03"), std::string::npos) << text;
    EXPECT_EQ(errorMessage([&] {
                  tool.perform(ToolInput::makeText("Thing @ 99999999999999999999"), "preview",
                               params, context);
              }),
              "An amount is too large for an invoice.");
}

TEST(InvoiceToolTest, DeclarationDefaults) {
    ScopedLocale locale("de_DE.UTF-8");
    const auto defaults = InvoiceTool().defaultParams();
    EXPECT_EQ(defaults["currency"], "EUR");
    EXPECT_EQ(defaults["tax"], "0");
    EXPECT_EQ(defaults["taxName"], "Tax");
    EXPECT_EQ(defaults["accent"], "#171717");
    // This locale names a language but no region, so no currency follows from it and the default
    // is USD.
    ScopedLocale none("en.UTF-8");
    EXPECT_EQ(InvoiceTool().defaultParams()["currency"], "USD");
    EXPECT_EQ(errorMessage([] {
                  InvoiceTool().perform(ToolInput::makeText(""), "bogus", {}, ToolContext{});
              }),
              "Unknown mode \u201cbogus\u201d.");
}

}  // namespace
