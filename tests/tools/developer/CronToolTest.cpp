/*
 * Tests CronTool in three layers: fields expanded to sets of numbers, the English sentence with
 * its error messages, and the search for the next runs. The search is mostly tested with a fixed
 * starting minute, which keeps results independent of today's date. Tests that go through run use
 * the real clock, so for runs that exist they check the count or the heading, not the dates.
 * Clock-change cases also set a time zone and pass a check that rejects local times that don't
 * exist.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "DevToolSupport.hpp"
#include "ScopedZone.hpp"
#include "tools/developer/CronTool.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::forEachCase;

namespace {

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(CronToolTest, ExplainsExpressions) {
    // Short lists are spelled out and longer ones become a count: five weekdays are named, seven
    // are "7 values". A field counts as "every" when it is a lone star, so "1,*" is worded as 24
    // values. "5/20" starts at 5 and steps to the end of the range, weekday 7 is Sunday, and a
    // second dash, as in 1-5-9, is ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"0 9 * * 1-5", "At 09:00, on Monday, Tuesday, Wednesday, Thursday, Friday."},
        {"*/15 * * * *", "At minute 0, 15, 30, 45 of every hour."},
        {"* * * * *", "Every minute."},
        {"@daily", "At 00:00."},
        {"  @HOURLY \n", "At minute 0 of every hour."},
        {"0 9,17 * * *", "At 09:00, 17:00."},
        {"* 9 * * *", "At minute 60 values past hour 9."},
        {"0 1,* * * *", "At minute 0 past hour 24 values."},
        {"0 0 * JAN MON", "At 00:00, on Monday, in January."},
        {"0 0 1 jan,feb *", "At 00:00, on day 1 of the month, in January, February."},
        {"0 0 1 1-9 *", "At 00:00, on day 1 of the month, in 9 values."},
        {"0 0 * * 0-6", "At 00:00, on 7 values."},
        {"0 0 * * sun-sat", "At 00:00, on 7 values."},
        {"0 0 * * 7", "At 00:00, on Sunday."},
        {"5/20 0,12 * * *", "At minute 5, 25, 45 past hour 0, 12."},
        {"1-5-9 0 * * *", "At minute 1, 2, 3, 4, 5 past hour 0."},
    };
    CronTool tool;
    for (const auto& [input, sentence] : cases) {
        std::string out = tool.run(input, "explain");
        EXPECT_EQ(firstLine(out), sentence) << input;
        EXPECT_NE(out.find(".\n\nNext runs\n"), std::string::npos) << input;
    }
}

TEST(CronToolTest, MalformedExpressionsNameTheFault) {
    const std::pair<const char*, const char*> cases[] = {
        {"* * * *", "Expected 5 fields: minute hour day month weekday."},
        {"0\t0 * * *", "Expected 5 fields: minute hour day month weekday."},
        {"@reboot", "Expected 5 fields: minute hour day month weekday."},
        {"", "Expected 5 fields: minute hour day month weekday."},
        {"61 * * * *", "“61” out of range 0–59."},
        {"/5 * * * *", "“” out of range 0–59."},
        {"- * * * *", "“” out of range 0–59."},
        {"* * 0 * *", "“0” out of range 1–31."},
        {"* * * foo *", "“foo” out of range 1–12."},
        {"* * * * 5-7", "Range “5-7” is backwards."},
        {"*/0 * * * *", "Bad step in “*/0”."},
        {"*/X * * * *", "Bad step in “*/x”."},
        {"1/ * * * *", "Bad step in “1/”."},
        {"* 99999999999999999999 * * *", "“99999999999999999999” out of range 0–23."},
    };
    CronTool tool;
    for (const auto& [input, message] : cases) {
        auto error = errorOf(tool, input, "explain");
        ASSERT_TRUE(error) << input;
        EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(error->what(), message) << input;
    }
}

TEST(CronToolTest, FieldsExpandToTheirValues) {
    using Set = std::set<int>;
    EXPECT_EQ(CronTool::parse("*/7", 0, 59, {}).allowed, (Set{0, 7, 14, 21, 28, 35, 42, 49, 56}));
    EXPECT_EQ(CronTool::parse("5/20", 0, 59, {}).allowed, (Set{5, 25, 45}));
    // Bare commas give an empty set without an error; such a field matches nothing, so the
    // expression has no runs.
    EXPECT_TRUE(CronTool::parse(",,", 0, 59, {}).allowed.empty());
    auto hours = CronTool::parse("1,*", 0, 23, {});
    EXPECT_EQ(hours.allowed.size(), 24u);
    // The flag records how the field was written, not how many values it allows: "1,*" permits all
    // 24 hours and still isn't a wildcard.
    EXPECT_FALSE(hours.wildcard);
    EXPECT_TRUE(CronTool::parse("?", 0, 6, {}).wildcard);
}

using M = CronTool::Minute;

TEST(CronToolTest, NextRunsWalkTheGregorianCalendar) {
    struct Case {
        const char* expression;
        M after;
        std::vector<M> runs;
    };
    // With both day fields given, either may match: 5, 12, 19 and 26 January 2026 are Mondays and
    // the 15th is a listed day. The 1st also matches but is the starting minute itself, so it is
    // left out. 29 February forces the search up to 2044, while 31 February must end with an empty
    // list, so the search needs a limit.
    const Case cases[] = {
        // 2026-01-01 is a Thursday.
        {"0 9 * * 1-5",
         {2026, 1, 1, 0, 0},
         {{2026, 1, 1, 9, 0},
          {2026, 1, 2, 9, 0},
          {2026, 1, 5, 9, 0},
          {2026, 1, 6, 9, 0},
          {2026, 1, 7, 9, 0}}},
        // The present minute itself is never reported.
        {"0 9 * * *",
         {2026, 1, 1, 9, 0},
         {{2026, 1, 2, 9, 0},
          {2026, 1, 3, 9, 0},
          {2026, 1, 4, 9, 0},
          {2026, 1, 5, 9, 0},
          {2026, 1, 6, 9, 0}}},
        // Day of month or weekday when both are given.
        {"0 0 1,15 * mon",
         {2026, 1, 1, 0, 0},
         {{2026, 1, 5, 0, 0},
          {2026, 1, 12, 0, 0},
          {2026, 1, 15, 0, 0},
          {2026, 1, 19, 0, 0},
          {2026, 1, 26, 0, 0}}},
        {"0 0 29 2 *",
         {2026, 1, 1, 0, 0},
         {{2028, 2, 29, 0, 0},
          {2032, 2, 29, 0, 0},
          {2036, 2, 29, 0, 0},
          {2040, 2, 29, 0, 0},
          {2044, 2, 29, 0, 0}}},
        {"59 23 31 12 *",
         {2026, 12, 31, 23, 58},
         {{2026, 12, 31, 23, 59},
          {2027, 12, 31, 23, 59},
          {2028, 12, 31, 23, 59},
          {2029, 12, 31, 23, 59},
          {2030, 12, 31, 23, 59}}},
        {"0 0 31 2 *", {2026, 1, 1, 0, 0}, {}},
        {", * * * *", {2026, 1, 1, 0, 0}, {}},
    };
    forEachCase(cases, &Case::expression, [](const Case& c) {
        // Without the fourth argument the search is pure calendar arithmetic, and the machine's
        // time zone can't change the result.
        EXPECT_EQ(CronTool::nextRuns(CronTool::parseExpression(c.expression), c.after, 5), c.runs);
    });
}

TEST(CronToolTest, RunListsFiveDatedLines) {
    CronTool tool;
    std::string out = tool.run("*/5 * * * *", "explain");
    // "Next runs" and its newline are 10 characters. Five lines without a final newline contain
    // four newlines.
    std::string runs = out.substr(out.find("Next runs\n") + 10);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 4) << runs;
    // No runs is not an error: the heading stays, with nothing under it.
    EXPECT_EQ(tool.run("0 0 31 2 *", "explain"),
              "At 00:00, on day 31 of the month, in February.\n\nNext runs\n");
}

// A wall-clock time that a clock change skips never happens: it is no run, and the search goes
// on until five times that do happen are found.
TEST(CronToolTest, NextRunsPassOverTimesAClockChangeSkips) {
    struct Case {
        const char* zone;
        const char* expression;
        M after;
        std::vector<M> runs;
    };
    const Case cases[] = {
        // Berlin moves from 02:00 to 03:00 on 2027-03-28.
        {"Europe/Berlin",
         "*/30 1-3 28 3 *",
         {2027, 1, 1, 0, 0},
         {{2027, 3, 28, 1, 0},
          {2027, 3, 28, 1, 30},
          {2027, 3, 28, 3, 0},
          {2027, 3, 28, 3, 30},
          {2028, 3, 28, 1, 0}}},
        // New York moves from 02:00 to 03:00 on 2027-03-14.
        {"America/New_York",
         "15 2 * 3 *",
         {2027, 3, 13, 0, 0},
         {{2027, 3, 13, 2, 15},
          {2027, 3, 15, 2, 15},
          {2027, 3, 16, 2, 15},
          {2027, 3, 17, 2, 15},
          {2027, 3, 18, 2, 15}}},
        // Havana skips the midnight of 2027-03-14.
        {"America/Havana",
         "0 0 13-15 3 *",
         {2027, 3, 1, 0, 0},
         {{2027, 3, 13, 0, 0},
          {2027, 3, 15, 0, 0},
          {2028, 3, 13, 0, 0},
          {2028, 3, 14, 0, 0},
          {2028, 3, 15, 0, 0}}},
        // Without a clock change nothing is passed over.
        {"UTC",
         "*/30 1-3 28 3 *",
         {2027, 1, 1, 0, 0},
         {{2027, 3, 28, 1, 0},
          {2027, 3, 28, 1, 30},
          {2027, 3, 28, 2, 0},
          {2027, 3, 28, 2, 30},
          {2027, 3, 28, 3, 0}}},
    };
    // Berlin and UTC share an expression, so the zone has to be part of the case name.
    auto name = [](const Case& c) { return std::string(c.zone) + " " + c.expression; };
    forEachCase(cases, name, [](const Case& c) {
        // The zone must be in force before the search, because existsLocally answers for the
        // current one. The same expression loses 02:00 and 02:30 in Berlin but keeps them in UTC.
        quorvant::testing::ScopedZone zone(c.zone);
        EXPECT_EQ(CronTool::nextRuns(CronTool::parseExpression(c.expression), c.after, 5,
                                     CronTool::existsLocally),
                  c.runs);
    });
}

TEST(CronToolTest, RunListsFiveRunsAcrossAClockChange) {
    // The next spring change of each zone (2027) falls inside these hours.
    const std::pair<const char*, const char*> cases[] = {
        {"Europe/Berlin", "*/30 1-3 28 3 *"},
        {"America/New_York", "*/30 1-3 14 3 *"},
    };
    for (const auto& [zone, expression] : cases) {
        quorvant::testing::ScopedZone tz(zone);
        // The dates depend on when the test runs, so just the number of lines is checked. If
        // skipped times were removed after the search instead of during it, fewer than five could
        // remain.
        const std::string out = CronTool().run(expression, "explain");
        const std::string runs = out.substr(out.find("Next runs\n") + 10);
        EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 4) << zone << "\n" << runs;
    }
}

}  // namespace
