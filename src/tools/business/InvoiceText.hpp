// The invoice's plain text: key lines, sender and recipient blocks and item lines read into a
// document; its dates, totals and money text; the totals-only preview. Shared by the light tool
// and the drawing module, which both start a run the same way.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant::invoice {

// Past this many item lines an invoice is refused rather than drawn.
inline constexpr std::size_t kMaxItems = 10000;

struct Item {
    double qty = 1;
    std::string name;
    double price = 0;
    // Quantity and price as the line wrote them ("1.005", "-50"; commas dropped): amounts are
    // worked out from these digits, never from the binary values above. Empty for an item made
    // in code, which is then read from the values.
    std::string qtyText;
    std::string priceText;
    double total() const { return qty * price; }
    // Items are the same when their values and names are.
    bool operator==(const Item& other) const {
        return qty == other.qty && name == other.name && price == other.price;
    }
};

struct Doc {
    std::map<std::string, std::string> fields;
    std::vector<std::string> from;
    std::vector<std::string> to;
    std::vector<Item> items;
    double subtotal() const;
};

// The built-in sample, read when the input is blank. Its subtotal is 1670.
extern const char* const kTemplate;

// Reads the whole text; lines that are neither keys nor items are dropped or join an open block.
// Throws ToolError.invalidInput only past kMaxItems items.
Doc parse(std::string_view text);
// One line as an item, or nothing.
std::optional<Item> parseItem(std::string_view line);
// "today", "<n> days" relative to `base`, else any date the timestamp reader knows.
std::optional<double> date(const std::optional<std::string>& text, double base);

// The figures every run works from, in the order a run derives them. Amounts are worked out in
// decimal, as whole numbers of the currency's minor unit (cents), from the digits the text gave.
// Every amount is rounded to the minor unit, halves away from zero, before the next is made from
// it, as invoices are added up on paper: the shown lines add up to the shown subtotal, and
// subtotal less discount plus tax is the total. The values below are those whole amounts.
struct Totals {
    std::string currency;
    double taxRate = 0;
    double discountRate = 0;
    // Quantity × price of each item, rounded, in item order.
    std::vector<double> lines;
    // The sum of the rounded lines.
    double subtotal = 0;
    double discount = 0;
    double tax = 0;
    double total = 0;
};

// The first half of every run: the text (or the sample), its document and totals.
struct Prepared {
    Doc doc;
    Totals totals;
};
// Throws ToolError.invalidInput when the text has no item.
Prepared prepare(const std::string& text, const Params& params);

// The money text of a value in the run's currency, in the user's locale, rounded to the minor
// unit with halves away from zero.
std::string money(double value, const std::string& currency);
// A value rounded to the currency's minor unit, ties away from zero.
double roundMoney(double value, const std::string& currency);

// The totals as text lines (mode "preview").
std::string preview(const Prepared& prepared, const Params& params);

// `text` padded with spaces or cut to exactly `width` UTF-16 code units; a character that would
// straddle the cut (a surrogate pair) is left out whole and a space takes its place.
std::string padLabel(std::string_view text, std::size_t width = 40);

}  // namespace quorvant::invoice
