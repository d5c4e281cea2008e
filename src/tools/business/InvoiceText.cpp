/*
 * Reads an invoice written as loose text and turns it into items, parties, fields and money
 * totals. Control runs from prepare, which has parse sort the lines, takes currency and rates from
 * the text or else from the parameters, and computes rounded totals; preview then prints that
 * result without calculating again. Lines the parser cannot place are dropped, while an invoice
 * with no items is refused.
 */
#include "tools/business/InvoiceText.hpp"

#include <algorithm>
#include <cmath>

#include "base/Strings.hpp"
#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/regex/Regex.hpp"
#include "tools/developer/DateReader.hpp"
#include "tools/utility/MathExpr.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant::invoice {

namespace {

// Group 1 is an optional quantity, group 2 the description and group 3 the price at the end of the
// line. The description is matched lazily, and up to three characters, such as a currency sign,
// may stand before the price. A hyphen is not among them, so "Refund @ -50" keeps its minus.
const regex::Regex& itemPattern() {
    static const regex::Regex pattern(
        "^(?:(\\d+(?:\\.\\d+)?)\\s*[x\u00d7*]\\s*)?(.+?)\\s*(?:@|\u2014|\u2013| - |:|\\s)\\s*"
        "[^\\d\\-]{0,3}(-?\\d[\\d,]*(?:\\.\\d+)?)\\s*$",
        regex::Options{.timeOutMessage = regex::builtInTimeOutMessage});
    return pattern;
}

const regex::Regex& listMarker() {
    static const regex::Regex pattern("^[-*\u2022]\\s*");
    return pattern;
}

// Splits at every line-break character, one split per character, so "\r\n" leaves an empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
    // The pieces are views into the caller's text, which has to outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            length = 1;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x85) {
            length = 2;  // U+0085 next line
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            length = 3;  // U+2028, U+2029
        }
        if (length) {
            lines.push_back(text.substr(start, i - start));
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // The rest is added even when empty, so the result holds at least one line.
    lines.push_back(text.substr(start));
    return lines;
}

// Drops every leading and trailing space, hyphen, en or em dash and colon.
std::string trimDescription(std::string_view s) {
    // Returns how many bytes to cut, or 0 to stop. Whole pieces are compared because the dashes
    // take three bytes each in UTF-8, and cutting single bytes could damage other characters.
    auto strip = [](std::string_view t, bool front) {
        for (std::string_view piece : {" ", "-", ":", "\u2014", "\u2013"}) {
            if (front ? t.starts_with(piece) : t.ends_with(piece)) return piece.size();
        }
        return std::size_t{0};
    };
    while (std::size_t n = strip(s, true)) s.remove_prefix(n);
    while (std::size_t n = strip(s, false)) s.remove_suffix(n);
    return std::string(s);
}

// Drops grouping commas before parsing, so "1,200.50" becomes "1200.50".
std::string withoutCommas(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ',') out += c;
    return out;
}

// A rate from the text when all of it, "%" signs aside, reads as a number; else the parameter.
double rate(const Doc& doc, const Params& params, const std::string& key) {
    auto field = doc.fields.find(key);
    if (field != doc.fields.end()) {
        std::string bare;
        for (char c : field->second)
            if (c != '%') bare += c;
        if (auto v = number::parseDouble(bare)) return *v;
    }
    return params.number(key);
}

// Accepts one leading sign, so "-7" passes, but a sign with no digits after it does not.
bool isWholeNumber(std::string_view word) {
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Stands in for blank input, so it has to keep at least one line that reads as an item. Its items
// come to 800 + 850 + 20 = 1670.
const char* const kTemplate =
    "From: Northwind Design Studio\n"
    "12 Harbour Street, Bristol\n"
    "hello@northwind.example\n"
    "To: Acme Corporation\n"
    "Accounts Payable, Market Road, Leeds\n"
    "Number: INV-001\n"
    "Date: today\n"
    "Due: 14 days\n"
    "Notes: Thank you for your business. Please pay by bank transfer.\n"
    "\n"
    "2 x Logo design @ 400\n"
    "10 x Consulting (hours) @ 85\n"
    "Hosting, December @ 20";

// Adds the unrounded item totals; prepare sums the rounded lines instead.
double Doc::subtotal() const {
    double sum = 0;
    for (const auto& item : items) sum += item.total();
    return sum;
}

std::optional<Item> parseItem(std::string_view line) {
    // One leading bullet is removed first, so "- Hosting @ 20" is named "Hosting".
    std::string bare = listMarker().replaceFirst(whitespace::trim(line), "");
    auto match = itemPattern().firstMatch(bare);
    if (!match) return std::nullopt;
    auto price = number::parseDouble(withoutCommas(match->group(3)));
    if (!price) return std::nullopt;
    Item item;
    item.price = *price;
    // Without a quantity in the text, the item keeps its own default.
    if (match->matched(1)) item.qty = number::parseDouble(match->group(1)).value_or(1);
    item.name = trimDescription(match->group(2));
    return item;
}

// Goes line by line, with block remembering whether plain lines currently belong to the sender or
// the recipient.
Doc parse(std::string_view text) {
    // Only these words before a colon make a header. A line such as "Hosting: 20" is not one and
    // goes on to be read as an item.
    static const char* const keys[] = {"from",    "to",       "bill to", "number",  "invoice",
                                       "date",    "due",      "notes",   "terms",   "po",
                                       "payment", "currency", "tax",     "discount"};
    enum class Block { none, from, to } block = Block::none;
    Doc doc;
    for (std::string_view raw : splitLines(text)) {
        std::string_view line = whitespace::trim(raw);
        // A blank line closes an open address.
        if (line.empty()) {
            block = Block::none;
            continue;
        }
        if (auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string key = asciiLower(whitespace::trim(line.substr(0, colon)));
            if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys)) {
                std::string value(whitespace::trim(line.substr(colon + 1)));
                // The two aliases are folded into one key each, so later lookups need a single
                // name.
                if (key == "bill to") key = "to";
                if (key == "invoice") key = "number";
                if (key == "from") {
                    // Assigning replaces what was there, so a repeated header wins over the
                    // earlier one; the lines that follow are appended to it.
                    doc.from = {value};
                    block = Block::from;
                } else if (key == "to") {
                    doc.to = {value};
                    block = Block::to;
                } else {
                    doc.fields[key] = value;
                    block = Block::none;
                }
                continue;
            }
        }
        // Tried before the address blocks, so an item also closes an open address, and only lines
        // that do not read as items join it.
        if (auto item = parseItem(line)) {
            // Checked before adding, so the list can reach kMaxItems but not pass it. The message
            // spells the limit out and has to change with it.
            if (doc.items.size() == kMaxItems)
                throw ToolError::invalidInput("An invoice holds at most 10,000 items.");
            doc.items.push_back(std::move(*item));
            block = Block::none;
        } else if (block == Block::from) {
            doc.from.emplace_back(line);
        } else if (block == Block::to) {
            doc.to.emplace_back(line);
        }
    }
    return doc;
}

// Understands "today", a count such as "14 days" from base, and otherwise whatever readDate
// accepts. Missing or blank text gives no date.
std::optional<double> date(const std::optional<std::string>& text, double base) {
    if (!text) return std::nullopt;
    const std::string lower = asciiLower(whitespace::trim(*text));
    if (lower.empty()) return std::nullopt;
    if (lower == "today") return base;
    const std::string_view first = std::string_view(lower).substr(0, lower.find(' '));
    if (isWholeNumber(first) && lower.find("day") != std::string::npos) {
        auto days = number::parseDouble(first);
        // Converting a double outside the integer's range is undefined, so the range is checked
        // before the cast.
        if (!days || !number::fitsInt64(*days)) return std::nullopt;
        CalendarDays calendar;
        return calendar.addDays(base, static_cast<std::int64_t>(*days));
    }
    return readDate(lower);
}

// If the locale cannot format the currency, the amount appears with two decimals and no currency.
std::string money(double value, const std::string& currency) {
    if (auto text = locale::formatCurrency(value, currency)) return *text;
    return report::cformat("%.2f", value);
}

double roundMoney(double value, const std::string& currency) {
    return locale::roundCurrency(value, currency);
}

Prepared prepare(const std::string& text, const Params& params) {
    const auto lines = splitLines(text);
    // Text made only of blank lines counts as empty and brings in the sample invoice.
    const bool blank = std::all_of(lines.begin(), lines.end(), [](std::string_view line) {
        return whitespace::trim(line).empty();
    });
    Prepared out;
    out.doc = parse(blank ? std::string_view(kTemplate) : std::string_view(text));
    if (out.doc.items.empty())
        throw ToolError::invalidInput(
            "No items found. Write lines like \u201c2 x Design @ 400\u201d.");
    Totals& t = out.totals;
    auto currency = out.doc.fields.find("currency");
    t.currency = currency != out.doc.fields.end() ? currency->second : params["currency"];
    t.taxRate = rate(out.doc, params, "tax");
    t.discountRate = rate(out.doc, params, "discount");
    auto round = [&](double v) { return roundMoney(v, t.currency); };
    double sum = 0;
    // Each line is rounded before it is added, so the subtotal agrees with the line amounts that
    // are printed.
    for (const auto& item : out.doc.items) sum += t.lines.emplace_back(round(item.total()));
    // Rounded again only to shed the binary fractions that adding brings (0.1 + 0.2).
    t.subtotal = round(sum);
    // The discount comes off before tax. On 1670 with 10% discount and 20% tax, that is 167 off,
    // 300.60 tax on 1503 and a total of 1803.60.
    t.discount = round(t.subtotal * t.discountRate / 100);
    t.tax = round((t.subtotal - t.discount) * t.taxRate / 100);
    t.total = round(t.subtotal - t.discount + t.tax);
    return out;
}

// Cuts or pads to an exact width, counted as UTF-16 does: two units for a four-byte character, one
// for the others. A character that would not fit is left out whole, so units never exceeds width
// and the padding cannot underflow.
std::string padLabel(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t units = 0, i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 1;
        // A sequence cut short at the end of the text must not reach past it.
        length = std::min(length, text.size() - i);
        const std::size_t need = length == 4 ? 2 : 1;
        if (units + need > width) break;
        out.append(text.substr(i, length));
        units += need;
        i += length;
    }
    out.append(width - units, ' ');
    return out;
}

std::string preview(const Prepared& prepared, const Params& params) {
    const Totals& t = prepared.totals;
    std::string out;
    for (std::size_t i = 0; i < prepared.doc.items.size(); ++i) {
        const auto& item = prepared.doc.items[i];
        // Amounts are matched to items by position, which holds because prepare fills the lines in
        // item order.
        out += padLabel(MathExpr::format(item.qty) + " \u00d7 " + item.name) +
               money(t.lines[i], t.currency) + "\n";
    }
    out.append("\n") += padLabel("Subtotal") + money(t.subtotal, t.currency);
    // Discount and tax rows appear only when their rounded amount is above zero.
    if (t.discount > 0)
        out.append("\n") += padLabel("Discount " + MathExpr::format(t.discountRate) + "%") +
                            "\u2212" + money(t.discount, t.currency);
    if (t.tax > 0)
        out.append("\n") += padLabel(params["taxName"] + " " + MathExpr::format(t.taxRate) + "%") +
                            money(t.tax, t.currency);
    out.append("\n") += padLabel("Total") + money(t.total, t.currency);
    return out;
}

}  // namespace quorvant::invoice
