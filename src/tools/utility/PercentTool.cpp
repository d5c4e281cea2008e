/*
 * Works out percentages, prices and ratios from numeric parameters alone; the input text is
 * ignored. PercentTool::run picks a branch by mode id, reads the parameters of that mode and
 * returns finished report text. Values that cannot be related, such as a change from 0, come back
 * as a prompt, while an unknown mode throws. Rounding to a fixed number of decimals happens only
 * as the text is built, so the calculations before it keep full precision.
 */
#include "tools/utility/PercentTool.hpp"

#include <algorithm>
#include <cmath>

#include "core/guide/ParamTune.hpp"
#include "core/tool/Prompt.hpp"
#include "core/util/Number.hpp"
#include "tools/utility/MathExpr.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

using report::cformat;
using report::padRight;
using report::rounded;

// Drops trailing zeros, so 15 stays 15 where money would print 15.00.
std::string plain(double v) {
    return MathExpr::format(v);
}
std::string money(double v) {
    return cformat("%.2f", v);
}

// Ties a parameter to the modes that read it; the names must match the mode ids in the
// constructor.
ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

std::vector<ParamTuning> percentTuning() {
    using namespace tune;
    // The ids must match parameters declared in the constructor. One entry can serve several, as
    // off and extra share the discount presets. The people slider spans 1 to 20, although the
    // parameter is declared up to 100.
    return {
        {{"tipPct"},
         [](ParamTune& r) {
             r.presets({{"10%", 10}, {"15%", 15}, {"18%", 18}, {"20%", 20}});
         }},
        {{"people"}, [](ParamTune& r) { r.slider(1, 20); }},
        {{"off", "extra"}, [](ParamTune& r) { r.presets(discounts()); }},
        {{"rate"}, [](ParamTune& r) { r.presets(taxRates()); }},
    };
}

}  // namespace

// Mode and parameter ids are the strings run tests and reads, so both sides change together. The
// price parameter serves discount and tax alike, so a new range or default affects both.
PercentTool::PercentTool()
    : TextTool(
          {.id = PercentTool::kId,
           .title = "Percentage",
           .symbol = "percent",
           .category = ToolCategory::utilities,
           .summary = "X% of Y, percent change, what percent, ratios, discounts, tips and tax.",
           .keywords = {"percent", "increase", "decrease", "discount", "tip", "split bill", "vat",
                        "gst", "sales tax", "ratio", "proportion", "markup", "margin"},
           .modes = {{"of", "X% of Y"},
                     {"change", "Percent change"},
                     {"what", "X is what % of Y"},
                     {"discount", "Discount"},
                     {"tip", "Tip and split"},
                     {"tax", "Add / remove tax"},
                     {"ratio", "Ratio and proportion"},
                     {"margin", "Margin and markup"}},
           .parameters =
               {
                   ToolParameter::number("a", "Percent", 15, -1e9, 1e9, 0.5, only({"of"})),
                   ToolParameter::number("b", "Of value", 200, -1e12, 1e9, 1, only({"of"})),
                   ToolParameter::number("from", "From", 80, -1e12, 1e9, 1, only({"change"})),
                   ToolParameter::number("to", "To", 100, -1e12, 1e9, 1, only({"change"})),
                   ToolParameter::number("x", "Value", 30, -1e12, 1e9, 1, only({"what"})),
                   ToolParameter::number("y", "Total", 120, -1e12, 1e9, 1, only({"what"})),
                   ToolParameter::number("price", "Price", 100, 0, 1e9, 0.01,
                                         only({"discount", "tax"})),
                   ToolParameter::number("off", "Discount %", 20, 0, 100, 1, only({"discount"})),
                   ToolParameter::number("extra", "Extra discount %", 0, 0, 100, 1,
                                         only({"discount"})),
                   ToolParameter::number("bill", "Bill", 84.5, 0, 1e9, 0.01, only({"tip"})),
                   ToolParameter::number("tipPct", "Tip %", 18, 0, 100, 1, only({"tip"})),
                   ToolParameter::number("people", "People", 3, 1, 100, 1, only({"tip"})),
                   ToolParameter::number("rate", "Tax rate %", 18, 0, 100, 0.1, only({"tax"})),
                   ToolParameter::number("r1", "A", 1920, 0, 1e9, 1, only({"ratio"})),
                   ToolParameter::number("r2", "B", 1080, 0, 1e9, 1, only({"ratio"})),
                   ToolParameter::number("r3", "New A", 1280, 0, 1e9, 1, only({"ratio"})),
                   ToolParameter::number("cost", "Cost", 60, 0, 1e9, 0.01, only({"margin"})),
                   ToolParameter::number("sell", "Selling price", 100, 0, 1e9, 0.01,
                                         only({"margin"})),
               },
           .tuning = percentTuning()},
          false) {}

std::string PercentTool::run(const std::string&, const std::string& mode, const Params& p) const {
    if (mode == "of") {
        double a = p.number("a"), b = p.number("b");
        return plain(a) + "% of " + plain(b) + " = " + plain(a / 100 * b);
    }
    if (mode == "change") {
        double from = p.number("from"), to = p.number("to");
        // The starting value divides both the percentage and the ratio below.
        if (from == 0) return prompt("Can’t compute change from 0.");
        double difference = to - from;
        // Dividing by the magnitude ties the sign to the direction: from -50 to -25 is 25 / 50, an
        // increase of 50%, where the signed value would make it a decrease. An unchanged value
        // counts as an increase of 0.
        double percent = difference / std::fabs(from) * 100;
        return std::string(percent >= 0 ? "Increase" : "Decrease") + " of " +
               rounded(std::fabs(percent), 2) + "%\nDifference " + plain(difference) + "\nRatio " +
               rounded(to / from, 4) + "×";
    }
    if (mode == "what") {
        double x = p.number("x"), y = p.number("y");
        if (y == 0) return prompt("Total can’t be 0.");
        return plain(x) + " is " + rounded(x / y * 100, 2) + "% of " + plain(y);
    }
    if (mode == "discount") {
        double price = p.number("price");
        // The extra discount applies to the already reduced price: 100 with 20% and then 10% off
        // goes to 80 and then 72, so 28% is saved, not 30%.
        double final = price * (1 - p.number("off") / 100) * (1 - p.number("extra") / 100);
        double saved = price - final;
        // The floor of 0.0001 keeps the division defined for a price of 0, which then reports 0%
        // saved.
        return padRight("Final price", 13) + money(final) + "\n" + padRight("You save", 13) +
               money(saved) + " (" + rounded(saved / std::max(price, 0.0001) * 100, 2) + "%)";
    }
    if (mode == "tip") {
        double bill = p.number("bill");
        double tip = bill * p.number("tipPct") / 100;
        double total = bill + tip;
        // Counting at least one person keeps zero out of the divisions below. A bill of 84.5 with
        // an 18% tip for 3 people gives a tip of 15.21, a total of 99.71 and a share of 33.24.
        double persons = std::max(p.number("people"), 1.0);
        return padRight("Tip", 13) + money(tip) + "\n" + padRight("Total", 13) + money(total) +
               "\n" + padRight("Per person", 13) + money(total / persons) + "\n" +
               padRight("Tip each", 13) + money(tip / persons);
    }
    if (mode == "tax") {
        double price = p.number("price");
        double r = p.number("rate") / 100;
        // Tax already included is removed by dividing by 1 + r, not by taking the rate off the
        // price: 100 at 18% holds 84.75 net and 15.25 tax, whereas adding tax to 100 gives 18.00
        // and 118.00.
        double net = price / (1 + r);
        return "Adding " + plain(100 * r) + "% tax\n  " + padRight("Tax", 7) + money(price * r) +
               "\n  " + padRight("Gross", 7) + money(price * (1 + r)) + "\n\nRemoving " +
               plain(100 * r) + "% included tax\n  " + padRight("Net", 7) + money(net) + "\n  " +
               padRight("Tax", 7) + money(price - net);
    }
    if (mode == "ratio") {
        double r1 = p.number("r1"), r2 = p.number("r2"), r3 = p.number("r3");
        // Not-a-number and infinities are no positive values to relate.
        if (!(r1 > 0) || !(r2 > 0) || std::isinf(r1) || std::isinf(r2))
            return prompt("Enter positive values.");
        std::string simplified;
        double w1 = std::trunc(r1), w2 = std::trunc(r2);
        // The test must come before the casts, since converting a double outside the 64-bit range
        // is undefined behaviour. Only this line of the report uses whole parts; the decimal and
        // the proportion use the values as entered.
        if (number::fitsInt64(w1) && number::fitsInt64(w2)) {
            auto a = static_cast<std::int64_t>(w1), b = static_cast<std::int64_t>(w2);
            std::int64_t g = MathExpr::gcd(a, b);
            // Two values below 1 have whole parts of 0 and so a GCD of 0, which must not become
            // the divisor. For 1920 and 1080 the GCD is 120, which gives 16:9.
            if (g < 2) g = 1;
            simplified = std::to_string(a / g) + ":" + std::to_string(b / g);
        } else {
            // Beyond the 64-bit range the whole parts are shown as they are, unreduced.
            simplified = cformat("%.0f:%.0f", w1, w2);
        }
        // The last line solves the proportion for its missing term: 1080 * 1280 / 1920 is 720.
        return padRight("Simplified", 13) + simplified + "\n" + padRight("Decimal", 13) +
               rounded(r1 / r2, 4) + "\n" + plain(r1) + ":" + plain(r2) + " = " + plain(r3) + ":" +
               rounded(r2 * r3 / r1, 2);
    }
    if (mode == "margin") {
        double cost = p.number("cost"), sell = p.number("sell");
        // Both values are divisors below, and the negated comparisons turn away not-a-number as
        // well.
        if (!(sell > 0) || !(cost > 0)) return prompt("Enter positive cost and price.");
        double profit = sell - cost;
        // Margin relates the profit to the selling price, markup relates it to the cost: 60 and
        // 100 give a profit of 40, a margin of 40% and a markup of 66.67%. Selling below cost
        // makes all three negative.
        return padRight("Profit", 9) + money(profit) + "\n" + padRight("Margin", 9) +
               rounded(profit / sell * 100, 2) + "%\n" + padRight("Markup", 9) +
               rounded(profit / cost * 100, 2) + "%";
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
