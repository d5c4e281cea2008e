/*
 * Works out seven business questions from number parameters and returns each answer as short text
 * in aligned columns. The run method picks one calculator by its mode; that calculator reads its
 * own parameters, computes in plain doubles and rounds only when BusinessCalc::n turns a figure
 * into text. The tuning table hangs presets, a slider and captions on parameters by id, so the ids
 * in the constructor, the calculators and the table have to agree. No state is kept between calls,
 * and only the runway calculator looks at the clock.
 */
#include "tools/business/BusinessCalc.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/guide/ParamTune.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "tools/utility/MathExpr.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

using report::padRight;

// Names the modes a parameter belongs to. The price lists two, because both margin and breakeven
// read it.
ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

// The simulation never runs longer than this many months.
constexpr int kRunwayCap = 600;

// Joins the parts with line breaks between them and none at the end. The test looks at the text so
// far, not at the position, so an empty first part would add no blank line.
std::string lines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '\n';
        out += p;
    }
    return out;
}

// With the defaults, cost 60 and price 100, the profit is 40, the margin 40% of the price and the
// markup 66.67% of the cost.
std::string margin(const Params& p) {
    const double cost = p.number("cost"), price = p.number("price");
    // Written as a negated comparison so that NaN is refused along with zero and negative prices;
    // the price is a divisor below.
    if (!(price > 0) || cost < 0) throw ToolError::invalidInput("Enter a cost and a price.");
    const double profit = price - cost;
    // Markup is relative to cost, so a cost of zero has no ratio and shows a dash instead.
    const std::string markup =
        cost > 0 ? BusinessCalc::n(profit / cost * 100, 2) + "%" : std::string("\u2014");
    std::string out =
        lines({padRight("Profit", 11) + BusinessCalc::n(profit, 2),
               padRight("Margin", 11) + BusinessCalc::n(profit / price * 100, 2) + "%",
               padRight("Markup", 11) + markup});
    out += "\n\n";
    // A price that leaves margin m is cost / (1 - m): 60 / 0.7 gives 85.71. At 50% the divisor is
    // 0.5, which is why the last two rows hold the same figure, 120 for a cost of 60.
    out += lines({padRight("Price for a 30% margin", 25) + BusinessCalc::n(cost / 0.7, 2),
                  padRight("Price for a 50% margin", 25) + BusinessCalc::n(cost * 2, 2),
                  padRight("Price for a 2\u00d7 markup", 25) + BusinessCalc::n(cost * 2, 2)});
    return out;
}

// Treats the amount as net unless vatdir says gross. At 20%, a net 100 becomes 120 gross, while a
// gross 100 divides by 1.2 into 83.33 net and 16.67 tax; taking 20% off the gross would give the
// wrong net.
std::string vat(const Params& p) {
    const double amount = p.number("amount"), r = p.number("rate") / 100;
    double net = amount, gross = amount * (1 + r);
    // The comma joins both assignments into one statement, so the condition governs the pair.
    if (p["vatdir"] == "gross") net = amount / (1 + r), gross = amount;
    return lines({padRight("Net", 8) + BusinessCalc::n(net, 2),
                  padRight("Tax", 8) + BusinessCalc::n(gross - net, 2),
                  padRight("Gross", 8) + BusinessCalc::n(gross, 2)});
}

std::string breakeven(const Params& p) {
    const double fixed = p.number("fixed"), price = p.number("price"),
                 variable = p.number("variable");
    // The contribution per unit divides the fixed costs, so it has to be above zero; NaN fails the
    // comparison too.
    if (!(price > variable)) throw ToolError::invalidInput("Price must be above variable cost.");
    const double c = price - variable;
    // Rounded up because part of a unit cannot be sold. Fixed costs of 5000 over a contribution of
    // 60 give 83.33, hence 84 units, and the revenue row uses those whole units: 8400.
    const double units = std::ceil(fixed / c);
    return lines(
        {padRight("Contribution / unit", 22) + BusinessCalc::n(c, 2) + "  (" +
             BusinessCalc::n(c / price * 100, 2) + "%)",
         padRight("Break-even units", 22) + BusinessCalc::n(units, 0) + " / month",
         padRight("Break-even revenue", 22) + BusinessCalc::n(price * units, 2) + " / month"});
}

// Spreads income plus costs over the billable hours of a year: 100000 over 46 × 25 = 1150 hours is
// 86.96 an hour, 695.65 for a day of 8 hours and 2173.91 a week. The divisor is held at one hour
// or more, so zero weeks or hours cannot divide by zero.
std::string rate(const Params& p) {
    const double needed = p.number("income") + p.number("expenses");
    const double hours = p.number("hours");
    const double billable = p.number("weeks") * hours;
    // max() with NaN on the left would keep NaN; the hostile "nan" parameter still reads as 0.
    const double hourly = needed / std::max(billable, 1.0);
    return lines({padRight("Hourly rate", 14) + BusinessCalc::n(hourly, 2),
                  padRight("Day rate", 14) + BusinessCalc::n(hourly * 8, 2) + "  (8 h)",
                  padRight("Week", 14) + BusinessCalc::n(hourly * hours, 2),
                  padRight("Billable", 14) + BusinessCalc::n(billable, 0) + " hours / year"});
}

// Plays the months one by one, as growing revenue leaves no simple division. With the defaults the
// cash of 250000 still holds 1704 or so after month 13 and is gone in month 14, while the flat
// figure, 250000 / 22000, is 11.4 months.
std::string runway(const Params& p) {
    const double cash = p.number("cash"), revenue = p.number("revenue"), burn = p.number("burn");
    const double g = 1 + p.number("growth") / 100;
    int months = 0;
    double left = cash, rev = revenue;
    bool profitable = false;
    while (left > 0 && months < kRunwayCap) {
        // Clamped at zero, so a month in which revenue exceeds burn leaves the cash as it was and
        // never adds to it.
        left -= std::max(burn - rev, 0.0);
        rev *= g;
        ++months;
        // Tested after the growth step, so it compares the coming month's revenue with the burn.
        // The negated form also stops the loop when a figure is NaN.
        if (!(burn - rev > 0)) {
            profitable = true;
            break;
        }
    }
    // Without growth the answer is one division, which the month cap does not limit. Revenue that
    // covers the burn gives infinity, printed below as the profitable case.
    const double flat = burn > revenue ? cash / (burn - revenue) : INFINITY;
    std::string growth;
    // Both conditions matter: the cash can run out in the very month that revenue catches up, and
    // that counts as running out.
    if (profitable && left > 0) {
        growth = "Reaches profitability in month " + std::to_string(months);
    } else if (left <= 0 || std::isnan(left)) {
        CalendarDays calendar;
        auto when = calendar.addMonths(CalendarDays::now(), months);
        // The month shift may yield no date; the month count is then shown with nothing after the
        // arrow.
        std::string date = when ? DateFormat::format(*when, "MMMM yyyy", DateFormat::userLocaleId(),
                                                     DateFormat::userTimeZoneId())
                                : std::string();
        growth = std::to_string(months) + " months \u2192 " + date;
    } else {
        // Cash and burn still both standing after the longest simulated stretch.
        growth = "more than " + std::to_string(kRunwayCap) + " months";
    }
    return lines(
        {padRight("Net burn today", 20) + BusinessCalc::n(burn - revenue, 2) + "/mo",
         padRight("Runway, flat", 20) + (std::isfinite(flat) ? BusinessCalc::n(flat, 1) + " months"
                                                             : std::string("\u221e (profitable)")),
         padRight("Runway with growth", 20) + growth});
}

std::string ltv(const Params& p) {
    const double arpu = p.number("arpu"), gm = p.number("gm") / 100,
                 churn = p.number("churn") / 100, cac = p.number("cac");
    const double m = arpu * gm;
    const double value = m / churn;
    // The floor of 0.01 keeps a free acquisition from dividing by zero; the payback row guards the
    // monthly margin the same way.
    const double ratio = value / std::max(cac, 0.01);
    return lines(
        {padRight("Customer lifetime", 20) + BusinessCalc::n(1 / churn, 1) + " months",
         padRight("LTV", 20) + BusinessCalc::n(value, 2),
         padRight("LTV : CAC", 20) + BusinessCalc::n(ratio, 1) + " : 1  " +
             (ratio >= 3 ? "\u2713 healthy (\u2265 3)" : "below the 3 : 1 rule of thumb"),
         padRight("CAC payback", 20) + BusinessCalc::n(cac / std::max(m, 0.01), 1) + " months"});
}

std::string roi(const Params& p) {
    const double invest = p.number("invest"), returned = p.number("return"),
                 years = p.number("years");
    if (!(invest > 0)) throw ToolError::invalidInput("Enter the amount invested.");
    const double gain = returned - invest;
    // Compound yearly growth, not the ROI split by years: 14500 from 10000 over 2 years is the
    // square root of 1.45, so 20.42% a year against an ROI of 45%. The floor on years keeps the
    // exponent finite.
    const double annual = (std::pow(returned / invest, 1 / std::max(years, 0.01)) - 1) * 100;
    return lines({padRight("Gain", 14) + BusinessCalc::n(gain, 2),
                  padRight("ROI", 14) + BusinessCalc::n(gain / invest * 100, 2) + "%",
                  padRight("Annualized", 14) + BusinessCalc::n(annual, 2) + "% / year"});
}

// Pairs parameter ids with the function that sets up their input. The "rate" entry is the VAT
// percentage; the mode of the same name has no parameter called that.
std::vector<ParamTuning> bizcalcTuning() {
    using namespace tune;
    return {
        {{"rate"}, [](ParamTune& r) { r.presets(taxRates()); }},
        {{"churn"},
         [](ParamTune& r) {
             // Losses compound, so 3% a month reads as 1 - 0.97^12, about 31% a year, not 36%. The
             // slider stops at 20 although the parameter allows 100.
             r.slider(0.1, 20).caption([](double x) -> R {
                 return "≈ " + F((1 - std::pow(1 - x / 100, 12)) * 100, 0) +
                        "% of customers lost per year · average life " + F(100 / x, 1) + " months";
             });
         }},
        {{"growth"},
         [](ParamTune& r) {
             // Compounds over twelve months: 5% a month reads as about 80% a year.
             r.caption([](double x) -> R {
                 return "≈ " + F((std::pow(1 + x / 100, 12) - 1) * 100, 0) + "% a year";
             });
         }},
        {{"weeks"},
         [](ParamTune& r) {
             r.presets({{"46", 46}, {"48", 48}, {"50", 50}}).caption([](double x) -> R {
                 return F(52 - x, 2) + " weeks off for holidays, sickness and admin";
             });
         }},
        {{"hours"},
         [](ParamTune& r) {
             r.presets({{"20", 20}, {"25", 25}, {"30", 30}})
                 .help("Billable hours, not hours worked — most freelancers bill 20–30.");
         }},
    };
}

}  // namespace

// Declares the modes and, for each parameter, the modes that use it. A new calculator needs a mode
// here, its parameters with matching ids and a branch in run. Input text is not required, since
// run ignores it.
BusinessCalc::BusinessCalc()
    : TextTool(
          {.id = BusinessCalc::kId,
           .title = "Business calculators",
           .symbol = "briefcase",
           .category = ToolCategory::business,
           .summary = "Margin and markup, VAT/GST, break-even, hourly rate, runway, CAC/LTV, "
                      "ROI and discount stacking.",
           .keywords = {"margin", "markup", "profit", "vat", "gst", "sales tax", "break even",
                        "freelance rate", "hourly rate", "runway", "burn", "ltv", "cac", "roi",
                        "pricing", "price calculator"},
           .modes = {{"margin", "Margin and markup"},
                     {"vat", "VAT / GST"},
                     {"breakeven", "Break-even"},
                     {"rate", "Freelance rate"},
                     {"runway", "Runway"},
                     {"ltv", "LTV : CAC"},
                     {"roi", "ROI"}},
           .parameters =
               {
                   ToolParameter::number("cost", "Cost", 60, 0, 1e9, 1, only({"margin"})),
                   ToolParameter::number("price", "Price", 100, 0, 1e9, 1,
                                         only({"margin", "breakeven"})),
                   ToolParameter::number("amount", "Amount", 100, 0, 1e9, 1, only({"vat"})),
                   ToolParameter::number("rate", "Rate %", 20, 0, 100, 0.5, only({"vat"})),
                   ToolParameter::choice(
                       "vatdir", "Amount is",
                       {{"net", "Net (add tax)"}, {"gross", "Gross (remove tax)"}}, "net",
                       only({"vat"})),
                   ToolParameter::number("fixed", "Fixed costs / month", 5000, 0, 1e9, 1,
                                         only({"breakeven"})),
                   ToolParameter::number("variable", "Variable cost / unit", 40, 0, 1e9, 1,
                                         only({"breakeven"})),
                   ToolParameter::number("income", "Target yearly income", 90000, 0, 1e9, 1,
                                         only({"rate"})),
                   ToolParameter::number("expenses", "Yearly business costs", 10000, 0, 1e9, 1,
                                         only({"rate"})),
                   ToolParameter::number("weeks", "Working weeks / year", 46, 1, 52, 1,
                                         only({"rate"})),
                   ToolParameter::number("hours", "Billable hours / week", 25, 1, 80, 1,
                                         only({"rate"})),
                   ToolParameter::number("cash", "Cash in bank", 250000, 0, 1e9, 1,
                                         only({"runway"})),
                   ToolParameter::number("burn", "Monthly burn", 30000, 0, 1e9, 1,
                                         only({"runway"})),
                   ToolParameter::number("revenue", "Monthly revenue", 8000, 0, 1e9, 1,
                                         only({"runway"})),
                   ToolParameter::number("growth", "Revenue growth %/mo", 5, -50, 100, 1,
                                         only({"runway"})),
                   ToolParameter::number("arpu", "Revenue / customer / month", 50, 0, 1e9, 1,
                                         only({"ltv"})),
                   ToolParameter::number("gm", "Gross margin %", 80, 0, 100, 1, only({"ltv"})),
                   ToolParameter::number("churn", "Monthly churn %", 3, 0.1, 100, 0.1,
                                         only({"ltv"})),
                   ToolParameter::number("cac", "Cost to acquire", 300, 0, 1e9, 1, only({"ltv"})),
                   ToolParameter::number("invest", "Invested", 10000, 0, 1e9, 1, only({"roi"})),
                   ToolParameter::number("return", "Returned", 14500, 0, 1e9, 1, only({"roi"})),
                   ToolParameter::number("years", "Years", 2, 0.1, 100, 0.5, only({"roi"})),
               },
           .hints = {{"ltv",
                      "Lifetime value vs. cost to acquire a customer. Healthy is 3 : 1 or better."},
                     {"runway", "Months until the money runs out at the current burn."},
                     {"breakeven", "Units you need to sell each month to cover fixed costs."}},
           .tuning = bizcalcTuning()},
          /*needsInput=*/false) {}

// When the locale formatter returns nothing, the plain expression format stands in, and the digit
// limit is not passed on to it.
std::string BusinessCalc::n(double x, int digits) {
    if (auto text = locale::formatDecimal(x, digits)) return *text;
    return MathExpr::format(x);
}

std::string BusinessCalc::run(const std::string&, const std::string& mode,
                              const Params& params) const {
    if (mode == "margin") return margin(params);
    if (mode == "vat") return vat(params);
    if (mode == "breakeven") return breakeven(params);
    if (mode == "rate") return rate(params);
    if (mode == "runway") return runway(params);
    if (mode == "ltv") return ltv(params);
    // ROI is the fallback for every mode not matched above, so a new mode has to be tested before
    // this line.
    return roi(params);
}

}  // namespace quorvant
