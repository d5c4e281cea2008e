/*
 * Checks FinanceTool's reports to the cent, from the summary figures to the yearly tables, and the
 * way it writes money. Whole reports are compared through a parameterized suite, first with the
 * tool's defaults and then at the edges of its inputs. The schedule tests split a report into
 * lines and pick rows by index, so they depend on three summary lines, a blank line and a heading
 * coming first.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/utility/FinanceTool.hpp"

using namespace quorvant;

namespace {

using Values = std::map<std::string, std::string>;

// Parameters missing from the map take the tool's defaults, which is why an empty map gives a full
// report.
std::string runFinance(const std::string& mode, const Values& values) {
    return FinanceTool().perform(ToolInput::makeNone(), mode, Params(values), ToolContext{}).text();
}

// Keeps empty pieces, so the blank line before a table has its own index and rows start at 5. An
// empty string gives one empty piece, so the result always has a first element.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find('\n', start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

struct Case {
    std::string mode;
    Values params;
    std::string output;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.mode;
    for (const auto& [k, v] : c.params) *os << " " << k << "=" << v;
}

class FinanceReports : public ::testing::TestWithParam<Case> {};

TEST_P(FinanceReports, Text) {
    EXPECT_EQ(runFinance(GetParam().mode, GetParam().params), GetParam().output);
}

// Totals use the unrounded payment: 240 times the printed 2,013.98 would be 483,355.20, not
// 483,355.92. The rule of 72 divides by the rate, 72 / 7.5 = 9.6 years, beside the exact 9.58. Any
// of "0", "off" and "no" leaves out the table.
INSTANTIATE_TEST_SUITE_P(
    Defaults, FinanceReports,
    ::testing::Values(
        Case{"cagr", {}, "CAGR  4.69%\nTotal growth  150.00%"},
        Case{"inflation",
             {},
             "250,000.00 today needs 1,061,962.78 in 20 years\nPurchasing power of 250,000.00 "
             "then: 58,853.29"},
        Case{"goal",
             {},
             "Save 179.47 per month for 20 years to reach 100,000.00\nYou put in 43,073.16; growth "
             "adds 56,926.84"},
        Case{"simple", {}, "Interest  375,000.00\nTotal     625,000.00"},
        Case{"roi", {}, "ROI     150.00%\nProfit  15,000.00"},
        Case{"rule72", {}, "Doubles in about 9.6 years (rule of 72)\nExact: 9.58 years"},
        Case{"loan",
             {{"table", "0"}},
             "Monthly payment  2,013.98\nTotal interest   233,355.92\nTotal paid       483,355.92"},
        Case{"compound",
             {{"table", "off"}},
             "Final balance    1,393,800.03\nContributed      370,000.00\nInterest earned  "
             "1,023,800.03"},
        Case{"sip",
             {{"table", "no"}},
             "Future value     278,595.77\nInvested         120,000.00\nGains            "
             "158,595.77"}));

// A loan's term is cut to whole months: 0.08 years is 0.96 months, so none remain and it is
// refused. Compound instead raises a negative term to one year, 250,000 plus 12 * 500 paid in. A
// zero rate must not lead to a division by zero: the goal is then 12,000 / 12 = 1,000.00. Text
// that is no number, such as "abc", counts as 0, while "12,000" is read with its comma.
INSTANTIATE_TEST_SUITE_P(
    Edges, FinanceReports,
    ::testing::Values(
        Case{"loan", {{"years", "0.08"}}, "Enter a term in years."},
        Case{"loan", {{"years", "-3"}}, "Enter a term in years."},
        Case{"loan", {{"years", "-1e300"}}, "Enter a term in years."},
        Case{
            "compound",
            {{"years", "-1e300"}, {"table", "0"}},
            "Final balance    275,657.57\nContributed      256,000.00\nInterest earned  19,657.57"},
        Case{"cagr", {{"start", "0"}}, "Start value and years must be positive."},
        Case{"cagr", {{"years", "0"}}, "Start value and years must be positive."},
        Case{"cagr", {{"end", "0"}}, "CAGR  -100.00%\nTotal growth  -100.00%"},
        Case{"goal", {{"years", "0"}}, "Enter years."},
        Case{"goal",
             {{"rate", "0"}, {"target", "12,000"}, {"years", "1"}},
             "Save 1,000.00 per month for 1 years to reach 12,000.00\nYou put in 12,000.00; growth "
             "adds 0.00"},
        Case{"inflation",
             {{"rate", "0"}},
             "250,000.00 today needs 250,000.00 in 20 years\nPurchasing power of 250,000.00 then: "
             "250,000.00"},
        Case{"roi", {{"start", "0"}}, "Cost must be positive."},
        Case{"roi", {{"start", "200"}, {"end", "150"}}, "ROI     -25.00%\nProfit  -50.00"},
        Case{"rule72", {{"rate", "0"}}, "Enter a rate above 0."},
        Case{"rule72", {{"rate", "abc"}}, "Enter a rate above 0."},
        Case{"sip",
             {{"years", "0"}},
             "Future value     503.13\nInvested         0.00\nGains            503.13\n\nYear      "
             "   Invested             Value\n"},
        Case{"sip",
             {{"years", "0.5"}},
             "Future value     3,066.31\nInvested         3,000.00\nGains            66.31\n\nYear "
             "        Invested             Value\n"}));

TEST(FinanceToolTest, LoanScheduleByYear) {
    auto all = lines(runFinance("loan", {}));
    ASSERT_EQ(all.size(), 5u + 20u);
    EXPECT_EQ(all[4], "Year   Principal paid    Interest paid    Balance");
    // Principal and balance agree: 250,000.00 - 5,607.97 = 244,392.03.
    EXPECT_EQ(all[5], "1            5,607.97        18,559.83     244,392.03");
    EXPECT_EQ(all[6], "2            6,043.33        18,124.47     238,348.70");
    EXPECT_TRUE(all.back().ends_with("  0.00")) << all.back();

    auto flat =
        lines(runFinance("loan", {{"rate", "0"}, {"principal", "120,000"}, {"years", "10"}}));
    EXPECT_EQ(flat[0], "Monthly payment  1,000.00");
    EXPECT_EQ(flat[1], "Total interest   0.00");
    // Without interest each year repays 120,000 / 10 = 12,000.00.
    for (std::size_t i = 5; i < flat.size(); ++i)
        EXPECT_NE(flat[i].find("12,000.00             0.00"), std::string::npos) << flat[i];

    // Thirty months need three rows; the last covers half a year and must still end at a zero
    // balance.
    auto partial = lines(runFinance("loan", {{"years", "2.5"}}));
    ASSERT_EQ(partial.size(), 5u + 3u);
    EXPECT_TRUE(partial[7].starts_with("3      ")) << partial[7];
    EXPECT_TRUE(partial[7].ends_with(" 0.00")) << partial[7];
}

TEST(FinanceToolTest, CompoundYearsAndFrequency) {
    auto all = lines(runFinance("compound", {}));
    EXPECT_EQ(all[5], "1            256,000.00        275,657.57");
    // Unlike a loan, compound drops the part year, so 2.7 gives two rows, and 0 still gives one.
    EXPECT_EQ(lines(runFinance("compound", {{"years", "2.7"}})).size(), 5u + 2u);
    EXPECT_EQ(lines(runFinance("compound", {{"years", "0"}})).size(), 5u + 1u);
    // No, empty or negative compounding counts as once a year; 1000 as daily.
    std::string yearly = runFinance("compound", {{"freq", "1"}});
    EXPECT_EQ(runFinance("compound", {{"freq", "0"}}), yearly);
    EXPECT_EQ(runFinance("compound", {{"freq", ""}}), yearly);
    EXPECT_EQ(runFinance("compound", {{"freq", "-4"}}), yearly);
    EXPECT_EQ(runFinance("compound", {{"freq", "1000"}}),
              runFinance("compound", {{"freq", "365"}}));
}

TEST(FinanceToolTest, SipSchedule) {
    auto all = lines(runFinance("sip", {}));
    // Twelve payments of 500 make the 6,000.00 paid in.
    EXPECT_EQ(all[5], "1              6,000.00          6,249.42");
    EXPECT_EQ(all.size(), 5u + 20u);
}

TEST(FinanceToolTest, YearsBeyondTheControlsAreRefusedNotSimulated) {
    for (const char* mode : {"loan", "compound", "sip"}) {
        // "101" is the first whole number past the limit, and 100 itself must still work, as
        // checked below. "nan" needs care because comparisons such as nan > 100 are false, so a
        // plain upper bound would let it pass.
        for (const char* years : {"1e12", "101", "inf", "nan"}) {
            try {
                runFinance(mode, {{"years", years}});
                FAIL() << mode << " " << years;
            } catch (const ToolError& e) {
                EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
                EXPECT_EQ(e.errorDescription(), "Enter a number of years up to 100.");
            }
        }
    }
    EXPECT_EQ(lines(runFinance("loan", {{"years", "100"}})).size(), 5u + 100u);
}

TEST(FinanceToolTest, MoneyGroupsThousands) {
    EXPECT_EQ(FinanceTool::money(1234567.891), "1,234,567.89");
    EXPECT_EQ(FinanceTool::money(-5), "-5.00");
    EXPECT_EQ(FinanceTool::money(-1234.5), "-1,234.50");
    // Rounding comes before grouping: the carry creates a fourth digit, which then needs its
    // separator.
    EXPECT_EQ(FinanceTool::money(999.995), "1,000.00");
    EXPECT_EQ(FinanceTool::money(0), "0.00");
    EXPECT_THROW(FinanceTool().run("", "mortgage", Params{}), ToolError);
}

}  // namespace

// Amounts are shown to people: grouping and decimal mark follow the user's locale.
TEST(FinanceToolTest, MoneyFollowsTheUserLocale) {
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    const std::string before = saved ? saved : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The locale must be looked up on each call; a value kept from an earlier call would give the
    // same format before and after the change.
    const std::string german = FinanceTool::money(1234567.891);
    setenv("LC_ALL", before.c_str(), 1);
    EXPECT_EQ(german, "1.234.567,89");
    EXPECT_EQ(FinanceTool::money(1234567.891), "1,234,567.89");
}
