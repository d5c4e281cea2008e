// The invoice, quote or receipt drawn as an A4 PDF: the business module's work for "invoice".
#include <algorithm>
#include <optional>

#include "base/Strings.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "tools/business/InvoiceText.hpp"
#include "tools/business/PdfOutput.hpp"
#include "tools/business/Sheet.hpp"
#include "tools/business/SheetPdf.hpp"
#include "tools/design/RGB.hpp"
#include "tools/utility/MathExpr.hpp"

namespace quorvant {

namespace {

// A4 in points, 72 to the inch: 210 mm is 595.28 and 297 mm is 841.89. Positions are measured from
// the top left corner, downwards.
constexpr double kPageWidth = 595.28, kPageHeight = 841.89;
constexpr double kMargin = 56;
constexpr double kContent = kPageWidth - 2 * kMargin;
constexpr double kHalf = kContent * 0.5;
constexpr double kParty = (kContent - 24) * 0.5;
// The lowest position at which a table row may start. A row's height is not known until it is
// drawn, so 144 points are left between here and the bottom margin.
constexpr double kRowLimit = kPageHeight - 200;
// Totals and notes end where the page's bottom margin begins.
constexpr double kBottom = kPageHeight - kMargin;
constexpr double kRight = kMargin + kContent;
// A longer invoice is refused rather than drawn.
constexpr int kMaxPages = 1000;

// A text box's left edge and width. The columns are laid out from the right edge: the amount ends
// at kRight, and the price and quantity touch their neighbours. The description ends 8 points
// before the quantity. The total's label box likewise ends where its value box begins, so a change
// to one width means moving the others.
struct Column {
    double x, width;
};
constexpr Column kDescription{kMargin, kContent - 228};
constexpr Column kQuantity{kMargin + kContent - 220, 40};
constexpr Column kPrice{kMargin + kContent - 180, 90};
constexpr Column kAmount{kMargin + kContent - 90, 90};
constexpr Column kTotalLabel{kMargin + kContent - 280, 180};
constexpr Column kTotalValue{kMargin + kContent - 100, 100};

using Align = SheetPdf::Align;

std::string mediumDate(double t) {
    return DateFormat::formatStyled(t, DateFormat::Style::medium, DateFormat::Style::none);
}

// A field written without a value comes back as an empty string, which is not the same as a
// missing one.
std::optional<std::string> field(const invoice::Doc& doc, const std::string& key) {
    auto found = doc.fields.find(key);
    if (found == doc.fields.end()) return std::nullopt;
    return found->second;
}

std::string joined(const std::vector<std::string>& lines) {
    return join(lines, "\n");
}

// Tracks how far down the current page the table and totals have come. It only refers to the
// SheetPdf, which has to outlive it. `cursor` means nothing until the caller has set it below the
// heading.
class Drawing {
  public:
    explicit Drawing(SheetPdf& pdf) : pdf_(pdf) {}

    // Starts a new page when `height` more points do not fit above `limit`.
    void keepTogether(double height, double limit) {
        // Breaks once at most, so a block taller than a whole page would still run over.
        if (cursor + height > limit) breakPage();
    }
    void breakPage() {
        pdf_.newPage();
        cursor = kMargin;
    }

    double cursor = 0;

  private:
    SheetPdf& pdf_;
};

// Draws from top to bottom in one pass: heading, parties, table, totals, notes. Each part is
// placed by the height that the one before it returned, so the order of the calls sets the layout.
ToolResult drawInvoice(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) {
    // Comes before the PDF is created, so text without items fails before the drawing lock is
    // taken.
    const auto prepared = invoice::prepare(input.text(), params);
    const invoice::Doc& doc = prepared.doc;
    const invoice::Totals& t = prepared.totals;
    auto money = [&](double v) { return invoice::money(v, t.currency); };

    // The title falls back to "Invoice" for any other mode, but the "Due" line below needs the
    // mode to be exactly "invoice".
    const std::string kind = mode == "quote" ? "Quote" : mode == "receipt" ? "Receipt" : "Invoice";
    const double now = CalendarDays::now();
    // A missing or unreadable date means now. The due date is counted from the issue date, not
    // from today, so "Date: 1 March" with "Due: 14 days" is due on 15 March.
    const double issued = invoice::date(field(doc, "date"), now).value_or(now);
    const auto due = invoice::date(field(doc, "due"), issued);
    std::string number;
    if (auto written = field(doc, "number")) {
        number = *written;
    } else {
        CalendarDays calendar;
        // Without a written number, one is made from the first three letters of the kind, the year
        // of issue and "001": a quote starts with "QUO-" and a receipt with "REC-".
        std::string prefix = kind.substr(0, 3);
        for (char& c : prefix) c = asciiUpper(c);
        number = prefix + "-" + std::to_string(calendar.year(issued).value_or(0)) + "-001";
    }
    // Opaque black remains when the accent parameter does not parse as a colour.
    SheetColor accent{0, 0, 0, 1};
    if (auto rgb = RGB::parse(params["accent"])) accent = {rgb->r, rgb->g, rgb->b, rgb->a};

    std::string base = number;
    std::replace(base.begin(), base.end(), '/', '-');
    // An invoice numbered "INV/7" gets the base name "invoice-INV-7". The number is cleaned before
    // the prefix goes on, so a number made only of dots is still recognised and replaced by the
    // kind.
    base = asciiLower(kind) + "-" + safeBaseName(base, kind);

    SheetPdf pdf(kPageWidth, kPageHeight, kMaxPages);
    Drawing page(pdf);

    // Heading.
    pdf.text(kind, kMargin, 56, kHalf, Sheet::font(24, 0.3), accent);
    pdf.text(number, kMargin + kHalf, 60, kHalf, Sheet::font(10, 0), Sheet::muted, Align::right);
    std::string dates = "Issued " + mediumDate(issued);
    if (mode == "invoice" && due) dates += "\nDue " + mediumDate(*due);
    if (mode == "quote") {
        CalendarDays calendar;
        // A quote always has an end date to show: the written due date or, failing that, 30 days
        // after issue.
        auto until = due ? due : calendar.addDays(issued, 30);
        dates += "\nValid until " + (until ? mediumDate(*until) : std::string());
    }
    if (mode == "receipt") dates += "\nPaid";
    pdf.text(dates, kMargin + kHalf, 76, kHalf, Sheet::font(9, 0), Sheet::muted, Align::right);

    // Parties.
    const double hFrom = pdf.text("From", kMargin, 128, kParty, Sheet::font(8, 0.3), Sheet::muted);
    pdf.text("Bill to", kMargin + kParty + 24, 128, kParty, Sheet::font(8, 0.3), Sheet::muted);
    const double blockTop = 128 + hFrom + 4;
    const double hSender =
        pdf.text(joined(doc.from), kMargin, blockTop, kParty, Sheet::font(10, 0), Sheet::ink);
    const double hRecipient = pdf.text(joined(doc.to), kMargin + kParty + 24, blockTop, kParty,
                                       Sheet::font(10, 0), Sheet::ink);
    // The parties stand side by side and wrap on their own, so the table starts below the taller
    // of the two.
    const double tableTop = blockTop + std::max(hSender, hRecipient) + 32;

    // Table.
    const SheetFont header = Sheet::font(8, 0.3);
    const double hHeader =
        pdf.text("Description", kDescription.x, tableTop, kDescription.width, header, Sheet::muted);
    pdf.text("Qty", kQuantity.x, tableTop, kQuantity.width, header, Sheet::muted, Align::right);
    pdf.text("Price", kPrice.x, tableTop, kPrice.width, header, Sheet::muted, Align::right);
    pdf.text("Amount", kAmount.x, tableTop, kAmount.width, header, Sheet::muted, Align::right);
    page.cursor = tableTop + hHeader + 8;
    // Sits in the middle of the 8 points just added. The rows below use the same spacing.
    pdf.hairline(page.cursor - 4, kMargin, kRight, 0.5, Sheet::rule);

    const SheetFont cell = Sheet::font(10, 0);
    for (std::size_t row = 0; row < doc.items.size(); ++row) {
        const auto& item = doc.items[row];
        // Looks for a cancelled job every 64 rows, so a long invoice can be stopped part-way.
        if ((row + 1) % 64 == 0) context.checkCancelled();
        // Checked before the row is drawn, so its cells all land on the same page. The column
        // headings are not drawn again after a break.
        if (page.cursor > kRowLimit) page.breakPage();
        // The description may wrap over several lines, and its height alone moves the cursor on.
        const double h =
            pdf.text(item.name, kDescription.x, page.cursor, kDescription.width, cell, Sheet::ink);
        pdf.text(MathExpr::format(item.qty), kQuantity.x, page.cursor, kQuantity.width, cell,
                 Sheet::ink, Align::right);
        pdf.text(money(item.price), kPrice.x, page.cursor, kPrice.width, cell, Sheet::ink,
                 Align::right);
        // Uses the rounded line from prepare() and not quantity times price worked out again, so
        // the column agrees with the subtotal.
        pdf.text(money(t.lines[row]), kAmount.x, page.cursor, kAmount.width, cell, Sheet::ink,
                 Align::right);
        page.cursor += h + 8;
        pdf.hairline(page.cursor - 4, kMargin, kRight, 0.5, Sheet::rule);
    }

    // Totals: measured first, so that the block never runs past the bottom of a page.
    struct TotalRow {
        std::string label, value;
        bool strong;
    };
    std::vector<TotalRow> rows{{"Subtotal", money(t.subtotal), false}};
    if (t.discount > 0)
        rows.push_back({"Discount (" + MathExpr::format(t.discountRate) + "%)",
                        "\u2212" + money(t.discount), false});
    if (t.tax > 0)
        rows.push_back(
            {params["taxName"] + " (" + MathExpr::format(t.taxRate) + "%)", money(t.tax), false});
    // The one strong row, and the last. The block height below counts its extra 4 points once.
    rows.push_back({mode == "quote"     ? "Estimated total"
                    : mode == "receipt" ? "Paid"
                                        : "Total due",
                    money(t.total), true});
    auto rowFont = [](bool strong) { return strong ? Sheet::font(13, 0.3) : Sheet::font(10, 0); };
    // Has to mirror the drawing loop below: 8 points above the block, 4 before the strong row, and
    // each value's height plus 6. Spacing changed in one place must be changed in the other, or
    // the page break is decided on the wrong height.
    double block = 8 + 4;
    for (const auto& r : rows)
        block += pdf.measure(r.value, kTotalValue.width, rowFont(r.strong)) + 6;
    page.keepTogether(block, kBottom);
    page.cursor += 8;
    for (const auto& r : rows) {
        if (r.strong) page.cursor += 4;
        const SheetFont font = rowFont(r.strong);
        pdf.text(r.label, kTotalLabel.x, page.cursor, kTotalLabel.width, font,
                 r.strong ? Sheet::ink : Sheet::muted, Align::right);
        const double h = pdf.text(r.value, kTotalValue.x, page.cursor, kTotalValue.width, font,
                                  Sheet::ink, Align::right);
        page.cursor += h + 6;
    }

    // Notes: the label stays with the first line; the text goes on over as many pages as it needs.
    std::vector<std::string> notes;
    // The order here is the order on the page, whatever order the text gave them in.
    for (const char* key : {"notes", "terms", "payment"})
        if (auto value = field(doc, key)) notes.push_back(*value);
    const std::string noteText = joined(notes);
    if (!noteText.empty()) {
        const SheetFont label = Sheet::font(8, 0.3), text = Sheet::font(9.5, 0);
        const double hLabel = pdf.measure("Notes", kContent, label);
        // Any single letter will do, as only the height of one line is wanted.
        const double firstLine = pdf.measure("N", kContent, text);
        double top = page.cursor + 32;
        if (top + hLabel + 4 + firstLine > kBottom) {
            page.breakPage();
            // Only `top` is needed from here on. flowingText() adds pages by itself and does not
            // move page.cursor, so nothing placed by the cursor may follow the notes.
            top = kMargin;
        }
        pdf.text("Notes", kMargin, top, kContent, label, Sheet::muted);
        pdf.flowingText(noteText, kMargin, top + hLabel + 4, kContent, text, Sheet::ink, kBottom,
                        kMargin);
    }
    // The last chance to stop before a file is written.
    context.checkCancelled();
    const std::string bytes = pdf.finish();
    return ToolResult::makeFiles({writePdf(context, base, bytes)});
}

}  // namespace

QUORVANT_MODULE_WORK("invoice", {"invoice", drawInvoice}, {"quote", drawInvoice},
                     {"receipt", drawInvoice});

}  // namespace quorvant
