/*
 * Turns plain invoice text into a document with totals and a fixed-width text preview. prepare()
 * drives the work: parse() sorts each line into a labelled field, an item or an address line, then
 * the amounts are worked out on decimal digits and added up as 64-bit counts of minor units, so
 * that binary fractions do not shift a cent. Doubles come back at the end, in Totals, for money()
 * to format. Totals::lines and Doc::items are paired by index, so both must keep the same length
 * and order. Input with no items, too many items or too large an amount ends in a ToolError.
 */
#include "tools/business/InvoiceText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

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

// Groups are 1 the quantity, 2 the name and 3 the price. The name is matched lazily and the price
// is tied to the end of the line, so "2 x Logo design @ 400" gives 2, "Logo design" and 400. Up to
// three characters that are neither digit nor hyphen may stand before the price, which lets "$400"
// through. The hyphen is left out of that set so that a minus sign stays with the number, as in
// "Refund @ -50".
const regex::Regex& itemPattern() {
    static const regex::Regex pattern(
        "^(?:(\\d+(?:\\.\\d+)?)\\s*[x\u00d7*]\\s*)?(.+?)\\s*(?:@|\u2014|\u2013| - |:|\\s)\\s*"
        "[^\\d\\-]{0,3}(-?\\d[\\d,]*(?:\\.\\d+)?)\\s*$",
        regex::Options{.timeOutMessage = regex::builtInTimeOutMessage});
    return pattern;
}

// Must come off before itemPattern() runs, because the quantity is only looked for at the very
// start. With the marker left on, "- 2 x Logo @ 400" would take "- 2 x Logo" as the name.
const regex::Regex& listMarker() {
    static const regex::Regex pattern("^[-*\u2022]\\s*");
    return pattern;
}

// Splits at every line-break character, one split per character, so "\r\n" leaves an empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
    // The pieces are views into `text`, which has to outlive them. There is at least one piece,
    // since the rest after the last break is added even when it is empty.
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
    lines.push_back(text.substr(start));
    return lines;
}

// Drops every leading and trailing space, hyphen, en or em dash and colon.
std::string trimDescription(std::string_view s) {
    // Gives the byte length of the piece found at that end, or 0 to stop the loops below. A dash
    // of three bytes goes as a whole, so no half character is left behind.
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

std::string withoutCommas(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ',') out += c;
    return out;
}

// Keeps the written digits beside the double so that decimalOf() can work from "8.25" itself and
// not from its binary neighbour.
struct Rate {
    double value;
    std::string text;  // the digits the text gave, empty for the parameter's
};

// A rate from the text when all of it, "%" signs aside, reads as a number; else the parameter.
Rate rate(const Doc& doc, const Params& params, const std::string& key) {
    auto field = doc.fields.find(key);
    if (field != doc.fields.end()) {
        std::string bare;
        for (char c : field->second)
            if (c != '%') bare += c;
        // "20%" becomes "20". A field that does not read as a number is passed over without an
        // error, and the parameter is used.
        if (auto v = number::parseDouble(bare)) return {*v, bare};
    }
    return {params.number(key), ""};
}

// An exact decimal: sign, digits and how many of them are fraction digits.
struct Decimal {
    bool negative = false;
    std::string digits = "0";
    int scale = 0;
};

// "12.50", "-50", "7": digits with an optional sign and fraction. Nothing for anything else.
std::optional<Decimal> readDecimal(std::string_view text) {
    Decimal d;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // ".5" passes with an empty whole part, while "", "-" and "5." are refused.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
    auto allDigits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
    d.digits = std::string(whole) + std::string(fraction);
    d.scale = static_cast<int>(fraction.size());
    // Leading zeros go but the scale stays, so "0.05" becomes "5" with scale 2. The digits can
    // therefore be fewer than the scale, which toMinor() has to allow for.
    const std::size_t first = d.digits.find_first_not_of('0');
    d.digits = first == std::string::npos ? "0" : d.digits.substr(first);
    return d;
}

// A binary value as the shortest decimal that reads back as it ("0.1", not 0.1000000000000000055).
Decimal decimalOf(double value) {
    // Infinity and NaN have no digits to write, so they count as 0.
    if (!std::isfinite(value)) value = 0;
    // Fixed notation writes every zero out: the largest double takes 309 digits and the smallest
    // well over 300 places, so the buffer has to be this long.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return {};
    return readDecimal(std::string_view(buffer, static_cast<std::size_t>(end - buffer)))
        .value_or(Decimal{});
}

// The digits a line wrote, or the value when it wrote none (an item made in code).
Decimal decimalOf(const std::string& text, double value) {
    if (auto exact = readDecimal(text)) return *exact;
    return decimalOf(value);
}

// Long multiplication, digit by digit from the right, with no limit on length and no rounding. The
// scales add up: 1.5 x 0.25 is 15 x 25 = 375 with scale 1 + 2 = 3, or 0.375. Zero is never given a
// minus sign.
Decimal times(const Decimal& a, const Decimal& b) {
    std::vector<int> product(a.digits.size() + b.digits.size(), 0);
    for (std::size_t i = a.digits.size(); i-- > 0;)
        for (std::size_t j = b.digits.size(); j-- > 0;) {
            // Carrying at once keeps the cells to the right at one digit each. The two lengths
            // together are always enough cells for the product.
            product[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
            product[i + j] += product[i + j + 1] / 10;
            product[i + j + 1] %= 10;
        }
    std::string digits;
    for (int d : product)
        if (!digits.empty() || d != 0) digits += static_cast<char>('0' + d);
    Decimal out;
    out.digits = digits.empty() ? "0" : digits;
    out.negative = a.negative != b.negative && out.digits != "0";
    out.scale = a.scale + b.scale;
    return out;
}

// The reverse of toMinor(): -5 with two places is "5" with scale 2 and a minus sign, or -0.05.
Decimal fromMinor(std::int64_t minor, int places) {
    Decimal d;
    d.negative = minor < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart and
    // negating it as signed would overflow.
    const std::uint64_t magnitude =
        minor < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(minor) : minor;
    d.digits = std::to_string(magnitude);
    d.scale = places;
    return d;
}

[[noreturn]] void tooLarge() {
    throw ToolError::invalidInput("An amount is too large for an invoice.");
}

// The value in whole minor units (`places` fraction digits), halves rounded away from zero.
std::int64_t toMinor(const Decimal& value, int places) {
    std::string digits = value.digits;
    // The number of surplus fraction digits. Below zero, digits are missing and zeros are
    // appended: "400" with two places becomes "40000".
    const int shift = value.scale - places;
    bool up = false;
    if (shift > 0) {
        const auto cut = static_cast<std::size_t>(shift);
        if (digits.size() > cut) {
            // The first digit cut off decides alone. 12.345 with two places cuts the "5" from
            // "12345", leaving 1234 and rounding up to 1235.
            up = digits[digits.size() - cut] >= '5';
            digits.resize(digits.size() - cut);
        } else {
            // All digits are cut here. 0.005 is "5" with scale 3, so one digit is cut from one and
            // it rounds up to 1 cent. 0.0005 would need two digits cut from one, so the first one
            // cut is really a 0 and the result is 0.
            up = digits.size() == cut && digits.front() >= '5';
            digits = "0";
        }
    } else {
        digits.append(static_cast<std::size_t>(-shift), '0');
    }
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    // Beyond 18 digits an amount no longer fits the whole numbers it is added up in.
    if (digits.size() > 18) tooLarge();
    std::int64_t magnitude = std::stoll(digits) + (up ? 1 : 0);
    return value.negative ? -magnitude : magnitude;
}

// Adds amounts within 18 digits either way. The test subtracts from the limit before adding, so
// that the check itself cannot overflow.
std::int64_t plus(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t most = 999'999'999'999'999'999;
    if ((b > 0 && a > most - b) || (b < 0 && a < -most - b)) tooLarge();
    return a + b;
}

// How many fraction digits the currency's money has: 2 for USD, 0 for JPY, 3 for KWD.
int minorDigits(const std::string& currency) {
    // The probe has no zeros among its digits, so the shortest form drops none after rounding.
    // 0.12 counts as 2, 0.123 as 3, and 0 has no point and counts as 0.
    const std::string shown = number::shortest(roundMoney(0.123456, currency));
    const std::size_t point = shown.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
}

bool isWholeNumber(std::string_view word) {
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// prepare() reads this in place of blank input, so its lines must stay in the form that parse()
// understands and include at least one item.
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

// Adds the items' own totals as doubles, without rounding here. prepare() does not use it: the
// subtotal there is a sum of lines already rounded to the minor unit, so the two can differ by a
// fraction.
double Doc::subtotal() const {
    double sum = 0;
    for (const auto& item : items) sum += item.total();
    return sum;
}

// Gives nothing when the line does not end in a price, which tells parse() to try it as an address
// line. The quantity and price are kept both as numbers and as written, since prepare() calculates
// from the written digits.
std::optional<Item> parseItem(std::string_view line) {
    std::string bare = listMarker().replaceFirst(whitespace::trim(line), "");
    auto match = itemPattern().firstMatch(bare);
    if (!match) return std::nullopt;
    // Thousands commas are dropped first: "1,200.50" is read as 1200.50.
    auto price = number::parseDouble(withoutCommas(match->group(3)));
    if (!price) return std::nullopt;
    Item item;
    item.price = *price;
    item.priceText = withoutCommas(match->group(3));
    if (match->matched(1)) {
        item.qty = number::parseDouble(match->group(1)).value_or(1);
        item.qtyText = match->group(1);
    }
    item.name = trimDescription(match->group(2));
    return item;
}

// Goes through the text once, remembering which address block is open. Known labels are tried
// first, then items, then the open block; a line that fits none of them is dropped. A repeated
// label replaces the earlier value.
Doc parse(std::string_view text) {
    static const char* const keys[] = {"from",    "to",       "bill to", "number",  "invoice",
                                       "date",    "due",      "notes",   "terms",   "po",
                                       "payment", "currency", "tax",     "discount"};
    enum class Block { none, from, to } block = Block::none;
    Doc doc;
    for (std::string_view raw : splitLines(text)) {
        std::string_view line = whitespace::trim(raw);
        // A blank line closes the address block, so loose text further down is not added to it.
        if (line.empty()) {
            block = Block::none;
            continue;
        }
        if (auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string key = asciiLower(whitespace::trim(line.substr(0, colon)));
            // Labels have to be tested before items: "Number: 42" would also match as an item
            // named "Number" at 42. A label that is not in the list, as in "Hosting: 20", goes on
            // to parseItem().
            if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys)) {
                std::string value(whitespace::trim(line.substr(colon + 1)));
                // Two spellings share one key, so that readers need to look up "to" and "number"
                // only.
                if (key == "bill to") key = "to";
                if (key == "invoice") key = "number";
                if (key == "from") {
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
        // An item wins over an open address block. "12 Harbour Street, Bristol" stays an address
        // line because it does not end in a number.
        if (auto item = parseItem(line)) {
            // Tested before adding, so exactly kMaxItems are accepted and the next one throws.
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

// Understands "today", a count of days from `base`, and whatever readDate() accepts. With 1 March
// as the base, "14 days" is 15 March and "-3 days" goes back from it. Missing, empty or unreadable
// text gives nothing, and the caller picks the default.
std::optional<double> date(const std::optional<std::string>& text, double base) {
    if (!text) return std::nullopt;
    const std::string lower = asciiLower(whitespace::trim(*text));
    if (lower.empty()) return std::nullopt;
    if (lower == "today") return base;
    const std::string_view first = std::string_view(lower).substr(0, lower.find(' '));
    if (isWholeNumber(first) && lower.find("day") != std::string::npos) {
        auto days = number::parseDouble(first);
        // Converting a double outside the 64-bit range to an integer is undefined, so the range is
        // checked before the cast.
        if (!days || !number::fitsInt64(*days)) return std::nullopt;
        CalendarDays calendar;
        return calendar.addDays(base, static_cast<std::int64_t>(*days));
    }
    return readDate(lower);
}

// Rounds to the currency's own precision first. When the locale cannot format the currency, the
// plain number with two decimals is shown without a currency sign.
std::string money(double value, const std::string& currency) {
    const double rounded = roundMoney(value, currency);
    if (auto text = locale::formatCurrency(rounded, currency)) return *text;
    return report::cformat("%.2f", rounded);
}

double roundMoney(double value, const std::string& currency) {
    return locale::roundCurrency(value, currency);
}

// The discount comes off before tax is taken. With the template's items, a 10% discount and 20%
// tax, the subtotal is 1670.00, the discount 167.00, the tax 20% of 1503.00 = 300.60 and the total
// 1803.60.
Prepared prepare(const std::string& text, const Params& params) {
    const auto lines = splitLines(text);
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
    const Rate tax = rate(out.doc, params, "tax");
    const Rate discount = rate(out.doc, params, "discount");
    t.taxRate = tax.value;
    t.discountRate = discount.value;
    const int places = minorDigits(t.currency);
    // A whole amount of minor units as the value shown: the double nearest to the decimal.
    const double unit = std::pow(10.0, places);
    auto shown = [&](std::int64_t minor) { return static_cast<double>(minor) / unit; };
    // An amount times a rate in percent, rounded to the minor unit.
    auto share = [&](std::int64_t minor, const Rate& r) {
        Decimal product = times(fromMinor(minor, places), decimalOf(r.text, r.value));
        // Two more fraction digits divide by 100 without loss. 8.25% of 10.00 is 1000 x 825 =
        // 825000 with scale 4, then 6, or 0.825, which rounds to 0.83.
        product.scale += 2;
        return toMinor(product, places);
    };
    std::int64_t subtotal = 0;
    for (const auto& item : out.doc.items) {
        // Each line is rounded before it is added, so the lines shown add up to the subtotal
        // shown. Working on digits matters at the half: 1 x 1.005 gives 1.01, whereas the double
        // nearest to 1.005 lies just below it and would round to 1.00.
        const std::int64_t line =
            toMinor(times(decimalOf(item.qtyText, item.qty), decimalOf(item.priceText, item.price)),
                    places);
        t.lines.push_back(shown(line));
        subtotal = plus(subtotal, line);
    }
    const std::int64_t discountAmount = share(subtotal, discount);
    const std::int64_t discounted = plus(subtotal, -discountAmount);
    const std::int64_t taxAmount = share(discounted, tax);
    t.subtotal = shown(subtotal);
    t.discount = shown(discountAmount);
    t.tax = shown(taxAmount);
    t.total = shown(plus(discounted, taxAmount));
    return out;
}

// Cuts or pads to exactly `width` UTF-16 units: a four-byte character counts as two, any other as
// one. With width 8, "Total" gets three spaces; with width 4, "Subtotal" becomes "Subt".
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
        // A sequence broken off at the end of the text must not push the index past it.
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
        out += padLabel(MathExpr::format(item.qty) + " \u00d7 " + item.name) +
               money(t.lines[i], t.currency) + "\n";
    }
    // The last item line already ended in a line break, so this second one leaves an empty line
    // before the totals. Discount and tax rows appear only for amounts above zero.
    out.append("\n") += padLabel("Subtotal") + money(t.subtotal, t.currency);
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
