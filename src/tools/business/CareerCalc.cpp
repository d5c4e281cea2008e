/*
 * Converts pay between periods, weighs two job offers and sets a raise against inflation. The run
 * method picks the calculation by mode, and each one returns finished text, with figures formatted
 * through BusinessCalc::n. Converting goes through a yearly amount based on 52 weeks or 260
 * working days, while comparing offers assumes 46 working weeks and 230 commuting days, so hourly
 * figures from the two modes are not meant to match.
 */
#include "tools/business/CareerCalc.hpp"

#include <cmath>

#include "core/guide/ParamTune.hpp"
#include "tools/business/BusinessCalc.hpp"
#include "tools/utility/MathExpr.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

using report::padLeft;
using report::padRight;

// Names the modes a parameter belongs to; the weekly hours list two, since convert and compare
// both read them.
ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

// Small amounts keep their cents; larger ones read as whole numbers.
std::string N(double x) {
    return BusinessCalc::n(x, x < 100 ? 2 : 0);
}
std::string N1(double x) {
    return BusinessCalc::n(x, 1);
}

// Brings the amount to a year first and derives every row from that, so a new period needs only
// its factor and its row.
std::string convert(const Params& p) {
    const double hours = p.number("hours"), amount = p.number("amount");
    const std::string& per = p["per"];
    // A factor of 1 stands for "year" and for any unknown period.
    double factor = 1;
    if (per == "month") factor = 12;
    if (per == "week") factor = 52;
    if (per == "day") factor = 260;
    // An hourly amount depends on the weekly hours: 25 an hour at 40 hours is 25 × 2080 = 52000 a
    // year.
    if (per == "hour") factor = 52 * hours;
    const double y = amount * factor;
    const double vacation = p.number("vacation");
    // Hours really worked: the 260 working days less the days off, divided by 5 into weeks. With
    // 40 hours and 25 days off that is 47 weeks or 1880 hours, so 75000 a year comes to 39.89 an
    // hour instead of 36.06.
    const double worked = hours * (260 - vacation) / 5;
    std::string out = padRight("Year", 9) + N(y);
    out.append("\n") += padRight("Month", 9) + N(y / 12);
    out.append("\n") += padRight("Week", 9) + N(y / 52);
    out.append("\n") += padRight("Day", 9) + N(y / 260);
    out.append("\n") += padRight("Hour", 9) + N(y / (52 * hours));
    // Below one worked hour the division is skipped and the yearly amount shown, which keeps zero
    // or negative hours out of the divisor.
    out.append("\nHour, excluding ") +=
        MathExpr::format(vacation) + " days off   " + N(worked >= 1 ? y / worked : y);
    return out;
}

// With the defaults the two verdicts differ: A totals 99000 against 94100, yet its 230 commuting
// hours bring it to 47.83 an hour against 51.14 for B.
std::string compare(const Params& p) {
    // Parameter ids are put together from the prefix, such as "a" + "_base", so both offers need
    // the same set of suffixes in the constructor.
    auto total = [&](const std::string& prefix) {
        return p.number(prefix + "_base") * (1 + p.number(prefix + "_bonus") / 100) +
               p.number(prefix + "_equity");
    };
    // Minutes a day over 230 days, which is 46 weeks of 5 days, turned into hours: 60 minutes a
    // day makes 230 hours.
    auto commuteHours = [&](const std::string& prefix) {
        return p.number(prefix + "_commute") * 230 / 60;
    };
    const double work = p.number("hours") * 46;
    const double totalA = total("a"), totalB = total("b");
    const double commuteA = commuteHours("a"), commuteB = commuteHours("b");
    const double hourA = totalA / (work + commuteA), hourB = totalB / (work + commuteB);
    auto row = [](const std::string& label, const std::string& a, const std::string& b) {
        return padRight(label, 14) + padLeft(a, 10) + "     " + padLeft(b, 10);
    };
    // The spacing follows the rows: 14 + 7 + 8 puts "Offer B" at column 29, where 14 + 10 + 5
    // starts the second figure. Change both together.
    std::string out = std::string(14, ' ') + "Offer A" + std::string(8, ' ') + "Offer B";
    out.append("\n") += row("Total comp", N(totalA), N(totalB));
    out.append("\n") += row("Commute h/yr", N(commuteA), N(commuteB));
    out.append("\n") += row("Per hour*", N(hourA), N(hourB));
    out += "\n\n";
    if (totalA == totalB) {
        out += "Equal total comp.";
    } else {
        const double difference = std::fabs(totalA - totalB);
        // The percentage is relative to the lower offer: 4900 over 94100 is 5.2%.
        out += std::string("Offer ") + (totalA > totalB ? "A" : "B") + " pays " + N(difference) +
               " more per year (" + N1(difference / std::min(totalA, totalB) * 100) + "%).";
    }
    out.append("\n").append(hourA > hourB ? "A" : "B") +=
        " pays more per hour once commute time counts.";
    out += "\n*Including commute, 46 working weeks.";
    return out;
}

std::string raise(const Params& p) {
    const double old = p.number("old"), now = p.number("new"), w = p.number("inflation") / 100;
    // The old pay is the divisor for the raise, so zero, negative and NaN values are refused.
    if (!(old > 0)) throw ToolError::invalidInput("Enter current pay.");
    const double d = now - old;
    const double r = d / old;
    // Real change divides the two growth factors instead of subtracting percentages: from 70000 to
    // 75000 is 7.14%, and 1.0714 / 1.03 leaves about 4.02%, not 4.14%.
    const double q = (1 + r) / (1 + w) - 1;
    // The old pay grown by inflation, 72100 in that example, is what would hold buying power
    // level.
    const double pace = (1 + w) * old;
    // The plus sign is added by hand; a negative difference brings its own minus.
    std::string out =
        padRight("Raise", 15) + N1(r * 100) + "%  (" + (d >= 0 ? "+" : "") + N(d) + ")";
    out.append("\nAfter ") += N1(w * 100) + "% inflation  " + N1(q * 100) + "% real " +
                              (q < 0 ? "\u2014 a pay cut in buying power" : "");
    out.append("\nTo keep pace you\u2019d need  ") += N(pace);
    return out;
}

std::vector<ParamTuning> salaryTuning() {
    using namespace tune;
    return {
        {{"hours"},
         [](ParamTune& r) {
             r.presets({{"Part-time 20", 20}, {"Full-time 40", 40}});
         }},
        {{"a_commute", "b_commute"},
         [](ParamTune& r) {
             // One entry serves both offers. The slider ends at 240 minutes although the parameter
             // accepts 600, and the caption uses the same 230 days as compare, so the two must
             // change together.
             r.slider(0, 240).caption([](double x) -> R {
                 if (x == 0) return "Remote";
                 return "≈ " + F(x * 230 / 60, 0) + " hours a year";
             });
         }},
        {{"inflation"}, [](ParamTune& r) { r.slider(-2, 15); }},
    };
}

}  // namespace

CareerCalc::CareerCalc()
    : TextTool(
          {.id = CareerCalc::kId,
           .title = "Salary and offer calculator",
           .symbol = "banknote",
           .category = ToolCategory::career,
           .summary = "Convert salary \u2194 hourly \u2194 monthly, compare two offers with "
                      "bonus, equity and commute, and see a raise in real terms.",
           .keywords = {"salary", "hourly to salary", "annual", "monthly pay", "raise", "offer",
                        "compare offers", "pay rise", "inflation", "compensation"},
           .modes = {{"convert", "Convert pay"}, {"compare", "Compare offers"}, {"raise", "Raise"}},
           .parameters =
               {
                   ToolParameter::number("amount", "Amount", 75000, 0, 1e9, 1, only({"convert"})),
                   ToolParameter::choice("per", "Per",
                                         {{"year", "Year"},
                                          {"month", "Month"},
                                          {"week", "Week"},
                                          {"day", "Day"},
                                          {"hour", "Hour"}},
                                         "year", only({"convert"})),
                   ToolParameter::number("hours", "Hours / week", 40, 1, 100, 1,
                                         only({"convert", "compare"})),
                   ToolParameter::number("vacation", "Paid days off / year", 25, 0, 100, 1,
                                         only({"convert"})),
                   ToolParameter::number("a_base", "Offer A base", 90000, 0, 1e9, 1,
                                         only({"compare"})),
                   ToolParameter::number("a_bonus", "A bonus %", 10, 0, 200, 1, only({"compare"})),
                   ToolParameter::number("a_equity", "A equity / year", 0, 0, 1e9, 1,
                                         only({"compare"})),
                   ToolParameter::number("a_commute", "A commute min / day", 60, 0, 600, 1,
                                         only({"compare"})),
                   ToolParameter::number("b_base", "Offer B base", 82000, 0, 1e9, 1,
                                         only({"compare"})),
                   ToolParameter::number("b_bonus", "B bonus %", 5, 0, 200, 1, only({"compare"})),
                   ToolParameter::number("b_equity", "B equity / year", 8000, 0, 1e9, 1,
                                         only({"compare"})),
                   ToolParameter::number("b_commute", "B commute min / day", 0, 0, 600, 1,
                                         only({"compare"})),
                   ToolParameter::number("old", "Current pay", 70000, 0, 1e9, 1, only({"raise"})),
                   ToolParameter::number("new", "New pay", 75000, 0, 1e9, 1, only({"raise"})),
                   ToolParameter::number("inflation", "Inflation %", 3, -10, 100, 0.1,
                                         only({"raise"})),
               },
           .tuning = salaryTuning()},
          /*needsInput=*/false) {}

std::string CareerCalc::run(const std::string&, const std::string& mode,
                            const Params& params) const {
    if (mode == "convert") return convert(params);
    if (mode == "compare") return compare(params);
    // A raise is the fallback for any mode other than the two above.
    return raise(params);
}

}  // namespace quorvant
