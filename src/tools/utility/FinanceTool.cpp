/*
 * Answers personal-finance questions from number parameters and returns them as short labelled
 * text. run() turns the percentage rate into a fraction once and then branches on the mode: loan,
 * compound and sip go to helpers that step through the months and can append a yearly schedule,
 * while the other modes are single formulas worked out in place. Values that would leave a formula
 * undefined mostly give back a prompt, while too long a term in the three helpers or an unknown
 * mode throws. Sums are carried unrounded and rounded only when printed, money through money() and
 * percentages through cformat.
 */
#include "tools/utility/FinanceTool.hpp"

#include <algorithm>
#include <cmath>

#include "base/Utf8.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/tool/Prompt.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "tools/utility/MathExpr.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

using report::cformat;
using report::padLeft;
using report::padRight;

// The schedules simulate every month; the years control stops at 100, and so do runs.
constexpr double kMaxYears = 100;

ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

std::string m(double v) {
    return FinanceTool::money(v);
}

std::string yearCell(long long year) {
    return utf8::padOrCut(std::to_string(year), 7);
}

void checkYears(double years) {
    // The test is written in the negative so that NaN is refused too. It bounds the month-by-month
    // loops of the callers.
    if (!(years <= kMaxYears)) throw ToolError::invalidInput("Enter a number of years up to 100.");
}

std::string loan(double principal, double r, double years, bool table) {
    checkYears(years);
    // A part of a month is dropped: 2.5 years make 30 payments, while 0.05 years make 0.6 of a
    // month, hence none, and lead to the prompt.
    double months = std::trunc(12 * years);
    if (!(months >= 1)) return prompt("Enter a term in years.");
    auto n = static_cast<long long>(months);
    double i = r / 12;
    // This is the fixed payment that clears the loan in n months. 250000 at 7.5% over 20 years has
    // i = 0.00625 and n = 240, which gives about 2013.98 a month. A zero rate would make the
    // formula 0 / 0, so the principal is then split evenly.
    double payment = i != 0 ? principal * i * std::pow(1 + i, n) / (std::pow(1 + i, n) - 1)
                            : principal / static_cast<double>(n);
    double totalPaid = static_cast<double>(n) * payment;
    std::string out = padRight("Monthly payment", 17) + m(payment) + "\n" +
                      padRight("Total interest", 17) + m(totalPaid - principal) + "\n" +
                      padRight("Total paid", 17) + m(totalPaid);
    if (!table) return out;
    out += "\n\nYear   Principal paid    Interest paid    Balance";
    double balance = principal;
    // Rounding up gives an unfinished last year its own row: 2.5 years print three.
    auto lines = static_cast<long long>(std::ceil(years));
    for (long long year = 1; year <= lines; ++year) {
        double principalPaid = 0, interestPaid = 0;
        for (int month = 0; month < 12; ++month) {
            // Less than half a cent counts as paid off. The remaining months of the row are passed
            // over, so a rounding residue does not go on earning interest.
            if (!(balance > 0.005)) continue;
            double interest = i * balance;
            // The part of the fixed payment left after interest repays principal. The cap at the
            // balance keeps the last payment from pushing it below zero.
            double repaid = std::min(balance, payment - interest);
            balance -= repaid;
            principalPaid += repaid;
            interestPaid += interest;
        }
        // Appended apart: GCC 12 misreports "literal" + std::string (-Wrestrict).
        (out += '\n') += yearCell(year) + padLeft(m(principalPaid), 14) +
                         padLeft(m(interestPaid), 17) + padLeft(m(std::max(balance, 0.0)), 15);
    }
    return out;
}

// Steps month by month whatever the compounding frequency is, so that monthly deposits fit with
// every choice.
std::string compound(double principal, double r, double years, std::int64_t frequency,
                     double monthly, bool table) {
    checkYears(years);
    // The clamp keeps the divisions by n defined even for a frequency of 0.
    double n = static_cast<double>(std::clamp<std::int64_t>(frequency, 1, 365));
    // Converts the chosen compounding into the factor for one month, (1 + r/n)^(n/12). At 12% a
    // year, monthly compounding gives 1.01, and yearly compounding gives about 1.0095, which grows
    // to 1.12 over twelve months.
    double growth = 1 + (std::pow(1 + r / n, n / 12) - 1);
    // Only full years are run, and at least one: 2.9 years run as 2, and 0.5 as 1.
    double whole = std::trunc(years);
    long long count = whole < 1 ? 1 : static_cast<long long>(whole);
    // The opening amount counts as a contribution, so the interest printed at the end is growth
    // alone.
    double balance = principal, contributed = principal;
    std::string schedule;
    for (long long year = 1; year <= count; ++year) {
        for (int k = 0; k < 12; ++k) contributed += monthly;
        // The deposit is added before the month's growth, so it earns interest from its first
        // month.
        for (int k = 0; k < 12; ++k) balance = (balance + monthly) * growth;
        // Appended apart: GCC 12 misreports "literal" + std::string (-Wrestrict).
        (schedule += '\n') +=
            yearCell(year) + padLeft(m(contributed), 16) + padLeft(m(balance), 18);
    }
    std::string out = padRight("Final balance", 17) + m(balance) + "\n" +
                      padRight("Contributed", 17) + m(contributed) + "\n" +
                      padRight("Interest earned", 17) + m(balance - contributed);
    if (table) out += "\n\nYear      Contributed           Balance" + schedule;
    return out;
}

// Grows a plan that starts from nothing, with each deposit made at the beginning of its month. The
// goal mode in run() solves the same timing for the deposit.
std::string sip(double r, double years, double monthly, bool table) {
    checkYears(years);
    double months = std::trunc(12 * years);
    long long simulated = months < 1 ? 1 : static_cast<long long>(months);
    double factor = 1 + r / 12;
    double value = 0;
    std::string schedule;
    for (long long k = 1; k <= simulated; ++k) {
        // With 500 a month and a factor of 1.01, the value is 505 after the first month and (505 +
        // 500) * 1.01 = 1015.05 after the second.
        value = (value + monthly) * factor;
        // A row is written only when a full year closes. A 30-month plan lists two years, while
        // the future value above the table covers all 30 months.
        if (k % 12 == 0) {
            schedule += yearCell(k / 12) + padLeft(m(static_cast<double>(k) * monthly), 16) +
                        padLeft(m(value), 18);
            schedule += "\n";
        }
    }
    // Removes the line feed after the last row. The test is needed because pop_back on an empty
    // string is undefined.
    if (!schedule.empty()) schedule.pop_back();
    double invested = monthly * months;
    std::string out = padRight("Future value", 17) + m(value) + "\n" + padRight("Invested", 17) +
                      m(invested) + "\n" + padRight("Gains", 17) + m(value - invested);
    // A plan shorter than a year keeps the line feed after the header: the schedule is empty.
    if (table) out += "\n\nYear         Invested             Value\n" + schedule;
    return out;
}

std::vector<ParamTuning> financeTuning() {
    using namespace tune;
    return {
        {{"rate"},
         [](ParamTune& r) {
             r.slider(0, 30)
                 .presets({{"Savings 4%", 4}, {"Mortgage 7.5%", 7.5}, {"Index 10%", 10}})
                 .caption([](double x) -> R {
                     // A zero rate has no doubling time and would divide by zero in the line
                     // below.
                     if (!(x > 0)) return "No growth";
                     // The slider value is already a percentage, so 7.5 gives 72 / 7.5 = 9.6
                     // years.
                     return "Money doubles in about " + F(72 / x, 1) + " years at " + F(x, 2) +
                            "% a year";
                 });
         }},
        {{"years"},
         [](ParamTune& r) {
             r.slider(0, 50).presets({{"5", 5}, {"10", 10}, {"20", 20}, {"30", 30}});
         }},
        {{"principal", "monthly", "start", "end", "target"},
         [](ParamTune& r) { r.caption(amount); }},
    };
}

}  // namespace

// The compounding choices use the number of periods a year as their ids, because run() reads the
// chosen id back as an integer and compound() computes with it.
FinanceTool::FinanceTool()
    : TextTool(
          {.id = FinanceTool::kId,
           .title = "Finance calculator",
           .symbol = "chart.line.uptrend.xyaxis",
           .category = ToolCategory::utilities,
           .summary = "Loans and EMI, compound interest, SIP, CAGR, inflation, savings goal, "
                      "ROI and rule of 72.",
           .keywords = {"loan", "emi", "mortgage", "interest", "compound", "sip", "cagr",
                        "investment", "inflation", "roi", "savings", "amortization"},
           .modes = {{"loan", "Loan / EMI"},
                     {"compound", "Compound interest"},
                     {"sip", "SIP / monthly investing"},
                     {"cagr", "CAGR"},
                     {"inflation", "Inflation"},
                     {"goal", "Savings goal"},
                     {"simple", "Simple interest"},
                     {"roi", "ROI"},
                     {"rule72", "Rule of 72"}},
           .parameters =
               {
                   ToolParameter::number("principal", "Amount", 250000, 0, 1e9, 1000,
                                         only({"loan", "compound", "simple", "inflation"})),
                   ToolParameter::number(
                       "rate", "Annual rate %", 7.5, 0, 100, 0.1,
                       only({"loan", "compound", "sip", "inflation", "goal", "simple", "rule72"})),
                   ToolParameter::number(
                       "years", "Years", 20, 0, 100, 1,
                       only({"loan", "compound", "sip", "cagr", "inflation", "goal", "simple"})),
                   ToolParameter::choice(
                       "freq", "Compounding",
                       {{"12", "Monthly"}, {"4", "Quarterly"}, {"1", "Yearly"}, {"365", "Daily"}},
                       "12", only({"compound"})),
                   ToolParameter::number("monthly", "Monthly amount", 500, 0, 1e9, 50,
                                         only({"sip", "compound"})),
                   ToolParameter::number("start", "Start value", 10000, 0, 1e9, 1,
                                         only({"cagr", "roi"})),
                   ToolParameter::number("end", "End value", 25000, 0, 1e9, 1,
                                         only({"cagr", "roi"})),
                   ToolParameter::number("target", "Target", 100000, 0, 1e9, 1, only({"goal"})),
                   ToolParameter::toggle("table", "Yearly schedule", true,
                                         only({"loan", "compound", "sip"})),
               },
           .hints = {{"sip", "Investing a fixed amount every month."},
                     {"cagr", "Average yearly growth between a start and end value."},
                     {"rule72", "Quick estimate of how long money takes to double."}},
           .tuning = financeTuning()},
          false) {}

std::string FinanceTool::money(double amount) {
    // Amounts are shown to people, so grouping and the decimal mark follow their locale.
    if (auto text = locale::formatFixed(amount, 2)) return *text;
    return cformat("%.2f", amount);
}

std::string FinanceTool::run(const std::string&, const std::string& mode, const Params& p) const {
    const double principal = p.number("principal");
    // From here on the rate is a fraction, 7.5% being 0.075; the rule72 branch multiplies by 100
    // again to get the percentage.
    const double r = p.number("rate") / 100;
    const double years = p.number("years");
    const bool table = p.flag("table");

    if (mode == "loan") return loan(principal, r, years, table);
    if (mode == "compound")
        return compound(principal, r, years, p.integer("freq"), p.number("monthly"), table);
    if (mode == "sip") return sip(r, years, p.number("monthly"), table);
    if (mode == "cagr") {
        double start = p.number("start");
        // A zero start would divide by zero in the growth, and zero years would do so in the
        // exponent.
        if (start <= 0 || years <= 0) return prompt("Start value and years must be positive.");
        double growth = p.number("end") / start;
        // The yearly rate is the root of the total growth. From 10000 to 25000 in 20 years the
        // growth is 2.5, so 2.5^(1/20) - 1 gives 4.69% a year and the total is 150.00%.
        return "CAGR  " + cformat("%.2f", (std::pow(growth, 1 / years) - 1) * 100) +
               "%\nTotal growth  " + cformat("%.2f", (growth - 1) * 100) + "%";
    }
    if (mode == "inflation") {
        // One factor serves both sentences. For 100 at 10% over 2 years it is 1.21: prices rise to
        // 121, and the same 100 then buys what 82.64 buys today.
        double f = std::pow(1 + r, years);
        return m(principal) + " today needs " + m(principal * f) + " in " +
               MathExpr::format(years) + " years\nPurchasing power of " + m(principal) +
               " then: " + m(principal / f);
    }
    if (mode == "goal") {
        // Unlike the loan and sip helpers, this keeps a fractional number of months, which the
        // formula accepts because nothing is simulated.
        double months = 12 * years;
        if (months <= 0) return prompt("Enter years.");
        double target = p.number("target");
        double i = r / 12;
        // Reverses the sip loop, with the last division by 1 + i accounting for deposits made at
        // the start of the month. A target of 1015.05 over 2 months at i = 0.01 gives back 500.
        // Without interest the formula would be 0 / 0, so the target is shared out evenly.
        double deposit =
            i == 0 ? target / months : i * target / (std::pow(1 + i, months) - 1) / (1 + i);
        return "Save " + m(deposit) + " per month for " + MathExpr::format(years) +
               " years to reach " + m(target) + "\nYou put in " + m(months * deposit) +
               "; growth adds " + m(target - months * deposit);
    }
    if (mode == "simple") {
        // Interest is charged on the original amount only: 1000 at 5% for 3 years earns 150.
        double interest = principal * r * years;
        return padRight("Interest", 10) + m(interest) + "\n" + padRight("Total", 10) +
               m(principal + interest);
    }
    if (mode == "roi") {
        double start = p.number("start");
        // The start value is the divisor of the return below.
        if (start <= 0) return prompt("Cost must be positive.");
        double end = p.number("end");
        return padRight("ROI", 8) + cformat("%.2f", (end - start) / start * 100) + "%\n" +
               padRight("Profit", 8) + m(end - start);
    }
    if (mode == "rule72") {
        // Both estimates divide by a quantity that is zero at a zero rate.
        if (r <= 0) return prompt("Enter a rate above 0.");
        // At 7.5% the rule gives 72 / 7.5 = 9.6 years, and the exact logarithm formula gives 9.58.
        return "Doubles in about " + cformat("%.1f", 72 / (100 * r)) +
               " years (rule of 72)\nExact: " + cformat("%.2f", std::log(2) / std::log(1 + r)) +
               " years";
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
