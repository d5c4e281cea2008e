// The business calculators, the salary calculator and the writing templates: worked examples,
// refusals and the edges their reports are easy to get wrong.
#include <gtest/gtest.h>

#include "BusinessTestSupport.hpp"
#include "tools/business/BusinessCalc.hpp"
#include "tools/business/BusinessWriting.hpp"
#include "tools/business/CareerCalc.hpp"

using namespace quorvant;
using quorvant::testing::errorMessage;

namespace {

// Lays the given values over the tool's defaults, so a test names only the fields it changes.
std::string calc(const std::string& mode, Params given = {}) {
    BusinessCalc tool;
    return tool.run("", mode, tool.mergedParams(given));
}

std::string salary(const std::string& mode, Params given = {}) {
    CareerCalc tool;
    return tool.run("", mode, tool.mergedParams(given));
}

TEST(BusinessCalcTest, WorkedExamplesWithTheDefaults) {
    // Profit 40 on a price of 100 is a 40% margin; on the cost of 60 it is a 66.67% markup. A 30%
    // margin needs 60 / 0.7 = 85.71.
    EXPECT_EQ(calc("margin"),
              "Profit     40\nMargin     40%\nMarkup     66.67%\n\n"
              "Price for a 30% margin   85.71\nPrice for a 50% margin   120\n"
              "Price for a 2\u00d7 markup    120");
    // Each unit sold at 100 contributes 60. Revenue is the whole units times the price: 84 × 100 =
    // 8,400.
    EXPECT_EQ(calc("breakeven"),
              "Contribution / unit   60  (60%)\nBreak-even units      84 / month\n"
              "Break-even revenue    8,400 / month");
    // A lifetime of 33.3 months at 40 a month gives 1,333.33. Against a CAC of 300 that is 4.4,
    // paid back in 300 / 40 = 7.5 months.
    EXPECT_EQ(calc("ltv"),
              "Customer lifetime   33.3 months\nLTV                 1,333.33\n"
              "LTV : CAC           4.4 : 1  \u2713 healthy (\u2265 3)\n"
              "CAC payback         7.5 months");
    // The yearly rate compounds: 1.45 over two years is its square root, 1.2042, not half of 45%.
    EXPECT_EQ(calc("roi"), "Gain          4,500\nROI           45%\nAnnualized    20.42% / year");
}

TEST(BusinessCalcTest, VatBothWays) {
    const std::string both = "Net     100\nTax     20\nGross   120";
    EXPECT_EQ(calc("vat", {{"vatdir", "gross"}, {"amount", "120"}}), both);
    EXPECT_EQ(calc("vat", {{"vatdir", "net"}, {"amount", "100"}}), both);
}

TEST(BusinessCalcTest, RefusalsCarryTheirSentences) {
    // A price equal to the variable cost is refused as well, since nothing would be left to divide
    // by. The last case shows two rules: an unknown mode runs as the return on investment, and
    // text that is no number counts as no amount.
    struct Case {
        std::string mode;
        Params params;
        std::string message;
    } cases[] = {
        {"margin", {{"price", ""}}, "Enter a cost and a price."},
        {"margin", {{"cost", "-1"}}, "Enter a cost and a price."},
        {"breakeven", {{"price", "40"}, {"variable", "40"}}, "Price must be above variable cost."},
        {"roi", {{"invest", "0"}}, "Enter the amount invested."},
        {"nonsense", {{"invest", "abc"}}, "Enter the amount invested."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorMessage([&] { calc(c.mode, c.params); }), c.message) << c.mode;
}

TEST(BusinessCalcTest, Edges) {
    // An empty cost is accepted, unlike an empty price. Markup divides by the cost, so it shows a
    // dash.
    EXPECT_NE(calc("margin", {{"cost", ""}}).find("Markup     \u2014\n"), std::string::npos);
    // 0 weeks divides by one hour, not zero.
    EXPECT_EQ(calc("rate", {{"weeks", "0"}}).substr(0, 21), "Hourly rate   100,000");
    // Revenue already covers the burn.
    const std::string covered = calc("runway", {{"revenue", "40000"}});
    EXPECT_NE(covered.find("Runway, flat        \u221e (profitable)"), std::string::npos);
    EXPECT_NE(covered.find("Reaches profitability in month 1"), std::string::npos);
    // No growth, a runway that never ends: past the simulated cap, said plainly.
    EXPECT_NE(calc("runway", {{"cash", "1e12"}, {"growth", "0"}})
                  .find("Runway with growth  more than 600 months"),
              std::string::npos);
    // With no cash the runway is already over, and the report still gives an end.
    EXPECT_NE(calc("runway", {{"cash", "0"}}).find("Runway with growth  0 months \u2192 "),
              std::string::npos);
    // Exactly on the threshold: 10% churn is 10 months, times 30 is 300, and 300 / 100 = 3 still
    // counts as healthy.
    EXPECT_NE(calc("ltv", {{"arpu", "30"}, {"gm", "100"}, {"churn", "10"}, {"cac", "100"}})
                  .find("3 : 1  \u2713 healthy"),
              std::string::npos);
    EXPECT_EQ(calc("", {}), calc("roi"));
}

TEST(CareerCalcTest, WorkedExamplesWithTheDefaults) {
    // The year is split into 12 months, 52 weeks, 260 days and 2,080 hours. Without the 25 days
    // off, 235 days of 8 hours remain: 75,000 / 1,880 = 39.89.
    EXPECT_EQ(salary("convert"),
              "Year     75,000\nMonth    6,250\nWeek     1,442\nDay      288\nHour     36.06\n"
              "Hour, excluding 25 days off   39.89");
    // Commuting adds to the hours worked: A has 46 × 40 + 230 = 2,070, so 99,000 / 2,070 = 47.83,
    // while B divides by 1,840. The 5.2% is the gap of 4,900 measured against B's lower total.
    EXPECT_EQ(salary("compare"),
              "              Offer A        Offer B\n"
              "Total comp        99,000         94,100\n"
              "Commute h/yr         230              0\n"
              "Per hour*          47.83          51.14\n\n"
              "Offer A pays 4,900 more per year (5.2%).\n"
              "B pays more per hour once commute time counts.\n"
              "*Including commute, 46 working weeks.");
    // Real growth is a ratio, not a difference: 75,000 / 70,000 / 1.03 is 1.040, so 4%, where 7.1
    // less 3 would give 4.1. Keeping pace takes 70,000 × 1.03 = 72,100.
    EXPECT_EQ(salary("raise"),
              "Raise          7.1%  (+5,000)\nAfter 3% inflation  4% real \n"
              "To keep pace you\u2019d need  72,100");
}

TEST(CareerCalcTest, Edges) {
    EXPECT_EQ(salary("convert", {{"per", "hour"}, {"amount", "50"}}).substr(0, 16),
              "Year     104,000");
    // An unknown period is read as a year.
    EXPECT_EQ(salary("convert", {{"per", "fortnight"}}).substr(0, 15), "Year     75,000");
    // With all 260 working days off no hours remain, and the divisor stays at one hour.
    EXPECT_NE(salary("convert", {{"vacation", "260"}}).find("days off   75,000"),
              std::string::npos);
    // The bonus is a percentage: 90,000 plus 10% equals A's 99,000. With no commute on either side
    // the hourly rates tie too, and a tie takes B's line.
    EXPECT_NE(
        salary("compare",
               {{"b_base", "90000"}, {"b_bonus", "10"}, {"b_equity", "0"}, {"a_commute", "0"}})
            .find("Equal total comp.\nB pays more per hour"),
        std::string::npos);
    const std::string cut = salary("raise", {{"new", "65000"}});
    EXPECT_NE(cut.find("(-5,000)"), std::string::npos);
    EXPECT_NE(cut.find("% real \u2014 a pay cut in buying power"), std::string::npos);
    // Current pay is the base of the percentage, so zero is refused.
    EXPECT_EQ(errorMessage([] { salary("raise", {{"old", "0"}}); }), "Enter current pay.");
}

TEST(BusinessWritingTest, TemplatesFillTheirFields) {
    BusinessWriting tool;
    auto write = [&](const std::string& mode, Params given) {
        return tool.run("", mode, tool.mergedParams(given));
    };
    // Both fields are emptied outright, so the placeholders show whatever the defaults hold.
    const Params none{{"name", ""}, {"topic", ""}};
    EXPECT_EQ(write("agenda", {{"topic", "Launch"}}).rfind("# Launch \u2014 ", 0), 0u);
    EXPECT_EQ(write("agenda", none).rfind("# [Topic] \u2014 ", 0), 0u);
    // Only an empty field gets the placeholder; a lone space is kept as typed.
    EXPECT_EQ(write("agenda", {{"topic", " "}}).rfind("#   \u2014 ", 0), 0u);
    for (const char* mode : {"followup", "ooo", "reminder"}) {
        const std::string text = write(mode, none);
        EXPECT_TRUE(text.ends_with("\n[Your name]")) << mode;
    }
    const std::string brief = write("brief", {{"name", "Ada"}, {"topic", "Site"}});
    // The match stops before the date, which changes from day to day.
    EXPECT_EQ(brief.rfind("# Project brief \u2014 Site\n\nDate: ", 0), 0u);
    EXPECT_NE(brief.find("\nOwner: Ada\n"), std::string::npos);
    // An unknown mode writes the brief. The first 30 bytes end inside the word "Date", so the date
    // itself is not compared.
    EXPECT_EQ(write("unknown", {{"name", "Ada"}, {"topic", "Site"}}).substr(0, 30),
              brief.substr(0, 30));
    // The out-of-office text has no place for a topic, so a given one must not appear.
    EXPECT_TRUE(write("ooo", {{"topic", "X"}}).find("X") == std::string::npos);
}

}  // namespace
