/*
 * Checks DateTool's reports on spans, date sums, working days, countdowns and ages, and the
 * reading of typed dates beneath them. Fixed dates are compared with whole reports through a
 * parameterized suite; results that depend on today are checked relative to it. The remaining
 * tests cover refusals, very large counts and days in other time zones. The keyword test relies on
 * the process running in UTC, while the zone test sets a zone for each case.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "ScopedZone.hpp"
#include "TestHostileInputs.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "tools/utility/DateTool.hpp"

using namespace quorvant;

namespace {

struct Case {
    std::string mode;
    std::map<std::string, std::string> params;
    std::string output;
};

// GoogleTest finds this by argument type and uses it to show the mode and parameters of a failing
// case instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.mode;
    for (const auto& [k, v] : c.params) *os << " " << k << "=" << v;
}

// Goes through perform with no input, since these modes take their dates from the parameters
// alone.
std::string runDates(const std::string& mode, std::map<std::string, std::string> params) {
    DateTool tool;
    return tool.perform(ToolInput::makeNone(), mode, Params(std::move(params)), ToolContext{})
        .text();
}

class DateReports : public ::testing::TestWithParam<Case> {};

TEST_P(DateReports, Text) {
    const auto& c = GetParam();
    EXPECT_EQ(runDates(c.mode, c.params), c.output);
}

// The three instantiations feed one suite, so their prefixes must differ. Weeks and hours are
// derived from the day count: 397 days / 7 = 56.7 weeks and 397 * 24 = 9528 hours. An end before
// the start gives "ago" with positive figures.
INSTANTIATE_TEST_SUITE_P(
    Between, DateReports,
    ::testing::Values(Case{"diff",
                           {{"start", "2026-03-04"}, {"end", "2026-03-04"}},
                           "0 days\n0 years, 0 months, 0 days\n0.0 weeks\n0 hours"},
                      Case{"diff",
                           {{"start", "2026-01-31"}, {"end", "2026-01-01"}},
                           "30 days ago\n0 years, 0 months, 30 days\n4.3 weeks\n720 hours"},
                      Case{"diff",
                           {{"start", "2025-01-15"}, {"end", "2026-02-16"}},
                           "397 days\n1 years, 1 months, 1 days\n56.7 weeks\n9528 hours"},
                      // A leap day counts once, and a time of day never turns into a part day.
                      Case{"diff",
                           {{"start", "2024-02-28T23:59:00Z"}, {"end", "2024-03-01T00:01:00Z"}},
                           "2 days\n0 years, 0 months, 2 days\n0.3 weeks\n48 hours"}));

// A month step that overshoots stops at the month's last day: January 31 plus one month is
// February 28. For business days, Friday January 9 plus 6 counts the 12th to the 16th as five and
// lands on Monday the 19th. Adding 0 leaves a Saturday where it is, while adding 1 to it gives
// Monday.
INSTANTIATE_TEST_SUITE_P(
    Add, DateReports,
    ::testing::Values(
        Case{"add",
             {{"start", "2026-12-31"}, {"days", "0"}},
             "Thursday, December 31, 2026\nISO week 53 · day 365 of the year"},
        Case{"add",
             {{"start", "2026-01-31"}, {"months", "1"}, {"days", "0"}},
             "Saturday, February 28, 2026\nISO week 9 · day 59 of the year"},
        Case{"add",
             {{"start", "2026-03-01"}, {"days", "-1"}},
             "Saturday, February 28, 2026\nISO week 9 · day 59 of the year"},
        Case{"add",
             {{"start", "2026-01-01"}, {"days", "30"}},
             "Saturday, January 31, 2026\nISO week 5 · day 31 of the year"},
        // Business days: the start is never counted, weekends are skipped both ways.
        Case{"add",
             {{"start", "2026-01-09"}, {"days", "1"}, {"business", "1"}},
             "Monday, January 12, 2026\nISO week 3 · day 12 of the year"},
        Case{"add",
             {{"start", "2026-01-12"}, {"days", "-1"}, {"business", "yes"}},
             "Friday, January 9, 2026\nISO week 2 · day 9 of the year"},
        Case{"add",
             {{"start", "2026-01-10"}, {"days", "0"}, {"business", "1"}},
             "Saturday, January 10, 2026\nISO week 2 · day 10 of the year"},
        Case{"add",
             {{"start", "2026-01-10"}, {"days", "1"}, {"business", "1"}},
             "Monday, January 12, 2026\nISO week 3 · day 12 of the year"},
        Case{"add",
             {{"start", "2026-01-09"}, {"days", "6"}, {"business", "1"}},
             "Monday, January 19, 2026\nISO week 4 · day 19 of the year"},
        Case{"add",
             {{"start", "2026-01-11"}, {"days", "-5"}, {"business", "1"}},
             "Monday, January 5, 2026\nISO week 2 · day 5 of the year"},
        // Whole weeks are jumped, not walked: 100000 working days are exactly 20000 weeks.
        Case{"add",
             {{"start", "2026-01-09"}, {"days", "100000"}, {"business", "1"}},
             "Friday, May 1, 2409\nISO week 18 · day 121 of the year"}));

// Both ends count and their order doesn't matter. The year 2026 is 52 weeks and one Thursday: 52 *
// 5 + 1 = 261 working days and 52 * 2 = 104 weekend days.
INSTANTIATE_TEST_SUITE_P(
    Workdays, DateReports,
    ::testing::Values(Case{"workdays",
                           {{"start", "2026-01-05"}, {"end", "2026-01-11"}},
                           "5 working days\n2 weekend days\n7 days total (inclusive)"},
                      Case{"workdays",
                           {{"start", "2026-01-11"}, {"end", "2026-01-05"}},
                           "5 working days\n2 weekend days\n7 days total (inclusive)"},
                      Case{"workdays",
                           {{"start", "2026-01-10"}, {"end", "2026-01-10"}},
                           "0 working days\n1 weekend days\n1 days total (inclusive)"},
                      Case{"workdays",
                           {{"start", "2026-01-01"}, {"end", "2026-12-31"}},
                           "261 working days\n104 weekend days\n365 days total (inclusive)"},
                      Case{"workdays",
                           {{"start", "2026-01-03"}, {"end", "2026-01-16"}},
                           "10 working days\n4 weekend days\n14 days total (inclusive)"}));

// The expected date is formatted by the same calendar class, so the age test holds on whatever day
// it runs.
std::string today() {
    CalendarDays cal;
    return cal.fullDate(*cal.startOfDay(CalendarDays::now()));
}

TEST(DateTool, KeywordsNameDaysAroundToday) {
    const double day = DateTool::date("today");
    EXPECT_EQ(DateTool::date(""), day);
    // Keywords are trimmed and matched without regard to case, and an empty text means today.
    EXPECT_EQ(DateTool::date(" NOW\t"), day);
    EXPECT_EQ(DateTool::date("Tomorrow "), day + 86400);  // TZ is UTC: no clock changes
    EXPECT_EQ(DateTool::date("yesterday"), day - 86400);
    // A time of day is dropped, leaving the start of that day.
    EXPECT_EQ(DateTool::date("2026-07-04T18:30:00Z"), DateTool::date("2026-07-04"));
}

TEST(DateTool, UnreadableDatesQuoteTheTextAsTyped) {
    for (const std::string& text :
         {std::string("abc"), std::string(" abc "), std::string("2026-13-45")}) {
        // The message keeps the spaces around " abc ", though keywords are trimmed before
        // matching. Month 13 is refused, not rolled into the next year.
        try {
            DateTool::date(text);
            ADD_FAILURE() << text;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_EQ(std::string(e.what()), "Couldn’t read “" + text + "”. Use YYYY-MM-DD.");
        }
    }
    // The first unreadable date stops the run.
    try {
        // Both dates are unreadable, and the message must name the start because it is read first.
        runDates("diff", {{"start", "abc"}, {"end", "xyz"}});
        ADD_FAILURE();
    } catch (const ToolError& e) {
        EXPECT_EQ(std::string(e.what()), "Couldn’t read “abc”. Use YYYY-MM-DD.");
    }
}

TEST(DateTool, CountdownAndAgeAreMeasuredFromToday) {
    const std::string countdown = runDates("countdown", {{"end", "yesterday"}});
    // The first line holds a date that changes daily, so only its opening word is checked.
    const std::string until = countdown.substr(0, countdown.find('\n'));
    EXPECT_TRUE(until.starts_with("Until ")) << countdown;
    EXPECT_NE(countdown.find("\n1 days ago\n0 years, 0 months, 1 days\n0.1 weeks\n24 hours"),
              std::string::npos)
        << countdown;

    EXPECT_EQ(runDates("age", {{"birth", "today"}}),
              "0 years, 0 months, 0 days\n0 days old\nNext birthday in 0 days (" + today() + ")");
    const std::string age = runDates("age", {{"birth", "yesterday"}});
    EXPECT_TRUE(age.starts_with("0 years, 0 months, 1 days\n1 days old\nNext birthday in ")) << age;
    // The next birthday is one year after yesterday: 364 days from today, or 365 when a February
    // 29 lies between.
    EXPECT_TRUE(age.find("Next birthday in 364 days") != std::string::npos ||
                age.find("Next birthday in 365 days") != std::string::npos)
        << age;
}

// Counts far beyond what any calendar holds are refused at once instead of walked day by day.
TEST(DateTool, HugeCountsAreRefusedNotWalked) {
    // The cases reach business days, plain days and months, in both directions. -9.3e18 is below
    // the smallest signed 64-bit integer, about -9.22e18, so it can't be cast to one before its
    // range is checked.
    const std::vector<std::map<std::string, std::string>> cases = {
        {{"start", "2026-01-09"}, {"days", "1e12"}, {"business", "1"}},
        {{"start", "2026-01-09"}, {"days", "-1e12"}, {"business", "1"}},
        {{"start", "2026-01-09"}, {"days", "-9.3e18"}, {"business", "1"}},
        {{"start", "2026-01-09"}, {"days", "1e12"}},
        {{"start", "2026-01-09"}, {"months", "1e15"}, {"days", "0"}},
    };
    for (const auto& params : cases) {
        auto started = std::chrono::steady_clock::now();
        try {
            runDates("add", params);
            ADD_FAILURE() << params.at("days");
        } catch (const ToolError& e) {
            EXPECT_EQ(std::string(e.what()), "That date lies outside the calendar’s range.");
        }
        // This is measured after the call returns, so it fails a slow refusal but does not
        // interrupt one that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    }
}

TEST(DateTool, WorkdaysOverMillenniaAreCountedArithmetically) {
    // The span is about 3.65 million days; the check is that a full report comes back, not its
    // figures.
    const std::string report =
        runDates("workdays", {{"start", "0001-01-01"}, {"end", "9999-12-31"}});
    EXPECT_TRUE(report.ends_with("days total (inclusive)")) << report;
}

TEST(DateTool, UnknownModeAndHostileInputs) {
    DateTool tool;
    try {
        tool.run("", "weeks");
        ADD_FAILURE();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
    }
    quorvant::testing::runHostile(tool);
}

// A typed YYYY-MM-DD is that day of the user's calendar in every zone, also on a day whose
// midnight a clock change skips.
TEST(DateTool, TypedDaysAreTheUsersOwnDays) {
    struct ZoneCase {
        const char* zone;
        std::string mode;
        std::map<std::string, std::string> params;
        std::string output;
    };
    // In Havana the clock change makes March 7 to 9 only 47 real hours, yet the report says 48,
    // because hours are calendar days times 24. The last case reads 23:30 as local time: in UTC it
    // would already be January 1, 2027, and the span would be 365 days, not 364.
    const ZoneCase cases[] = {
        {"America/New_York",
         "add",
         {{"start", "2026-12-31"}, {"days", "0"}},
         "Thursday, December 31, 2026\nISO week 53 · day 365 of the year"},
        {"Pacific/Honolulu",
         "add",
         {{"start", "2026-01-01"}, {"days", "0"}},
         "Thursday, January 1, 2026\nISO week 1 · day 1 of the year"},
        {"Asia/Tokyo",
         "add",
         {{"start", "2026-12-31"}, {"days", "0"}},
         "Thursday, December 31, 2026\nISO week 53 · day 365 of the year"},
        {"America/Havana",
         "add",
         {{"start", "2026-03-08"}, {"days", "0"}},
         "Sunday, March 8, 2026\nISO week 10 · day 67 of the year"},
        {"America/Havana",
         "diff",
         {{"start", "2026-03-07"}, {"end", "2026-03-09"}},
         "2 days\n0 years, 0 months, 2 days\n0.3 weeks\n48 hours"},
        {"America/Los_Angeles",
         "workdays",
         {{"start", "2026-01-05"}, {"end", "2026-01-11"}},
         "5 working days\n2 weekend days\n7 days total (inclusive)"},
        {"America/Los_Angeles",
         "diff",
         {{"start", "2026-01-01"}, {"end", "12/31/2026 23:30"}},
         "364 days\n0 years, 11 months, 30 days\n52.0 weeks\n8736 hours"},
    };
    for (const ZoneCase& c : cases) {
        // Must be a named object created before the run, so that it lives until the comparison is
        // done.
        quorvant::testing::ScopedZone zone(c.zone);
        EXPECT_EQ(runDates(c.mode, c.params), c.output) << c.zone << " " << c.mode;
    }
}

}  // namespace
