/*
 * Tests reading a moment from text and reporting it as eight labelled lines. TimestampTool::parse
 * turns a date into Unix seconds, report turns seconds into text relative to a given now, and run
 * joins the two and also scales bare numbers. Local dates, wording and clock changes depend on the
 * process environment, so tests that need a certain zone or locale set it through ScopedEnv before
 * calling the tool. Other tests pick single lines out of the report with the line helper.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CaseTable.hpp"
#include "tools/developer/TimestampTool.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // The old value is copied before setenv runs, since the pointer from getenv may no longer be
    // valid once the variable changes.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    // A variable that was unset before is removed again, not left as an empty string, which can
    // mean something else to the code that reads it.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Empty when the variable didn't exist.
    std::optional<std::string> old_;
};

// Counts lines from 0, and the index must be one the report has. For the last line find returns
// npos, and substr then simply stops at the end of the text.
std::string line(const std::string& report, int index) {
    std::size_t start = 0;
    for (int k = 0; k < index; ++k) start = report.find('\n', start) + 1;
    return report.substr(start, report.find('\n', start) - start);
}

TEST(TimestampToolTest, ReportsAMomentInEightForms) {
    // The second argument is the moment taken as now, three days and one minute later, so the
    // relative line doesn't depend on the clock. The local line expects UTC and US English from
    // the environment, with a narrow no-break space before PM.
    EXPECT_EQ(TimestampTool::report(1700000000, 1700000000 + 3 * 86400 + 60),
              "Unix seconds   1700000000\n"
              "Unix millis    1700000000000\n"
              "ISO 8601 UTC   2023-11-14T22:13:20.000Z\n"
              "RFC 2822       Tue, 14 Nov 2023 22:13:20 +0000\n"
              "Local          Tuesday, November 14, 2023 at 10:13:20\u202FPM UTC\n"
              "Relative       3 days ago\n"
              "Day of year    318\n"
              "ISO week       46");
}

TEST(TimestampToolTest, ScalesNumbersByMagnitude) {
    TimestampTool tool;
    // Serves as the reference: the same moment in milliseconds, microseconds and nanoseconds must
    // give the same ISO line.
    const std::string seconds = tool.run("1700000000", "convert");
    for (const char* text :
         {"1700000000000", "1700000000000000", "1700000000000000000", " 1700000000\n"}) {
        EXPECT_EQ(line(tool.run(text, "convert"), 2), line(seconds, 2)) << text;
    }
    // A number of this size still counts as seconds, which lands in the year 5138. Labels are
    // padded to 15 characters, so the year starts at offset 15.
    EXPECT_EQ(line(tool.run("100000000000", "convert"), 2).substr(15, 4), "5138");
    EXPECT_EQ(line(tool.run("-86400", "convert"), 2), "ISO 8601 UTC   1969-12-31T00:00:00.000Z");
    EXPECT_EQ(line(tool.run("1.5", "x"), 0), "Unix seconds   1");
    EXPECT_EQ(line(tool.run("1.5", "x"), 1), "Unix millis    1500");
    // The seconds line cuts toward zero, so -1.5 shows -1 and not -2, while the ISO line keeps the
    // half second and shows 23:59:58.500.
    EXPECT_EQ(line(tool.run("-1.5", "x"), 0), "Unix seconds   -1");
    EXPECT_EQ(line(tool.run("-1.5", "x"), 2), "ISO 8601 UTC   1969-12-31T23:59:58.500Z");
}

TEST(TimestampToolTest, RefusesWhatItCannotRead) {
    TimestampTool tool;
    // The words nan and inf are read as numbers, so they get the range message and not the one for
    // unreadable dates.
    const std::pair<const char*, const char*> cases[] = {
        {"1e21", "That timestamp is out of range."},
        {"nan", "That timestamp is out of range."},
        {"inf", "That timestamp is out of range."},
        {"-1e12", "That timestamp is out of range."},
        {"hello", "Couldn’t read that date. Try Unix seconds, milliseconds or ISO 8601."},
        {"2026-13-01", "Couldn’t read that date. Try Unix seconds, milliseconds or ISO 8601."},
    };
    for (const auto& [text, message] : cases) {
        try {
            tool.run(text, "convert");
            // Reached only if run returned, which means that the text was wrongly accepted.
            ADD_FAILURE() << text;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_STREQ(e.what(), message) << text;
        }
    }
}

TEST(TimestampToolTest, ReadsNowAndEmptyInput) {
    TimestampTool tool;
    for (const char* text : {"", "   ", "NOW", "now"}) {
        // The current time can't be compared exactly, so only the first two digits of the year are
        // checked.
        const std::string year = line(tool.run(text, "convert"), 2).substr(15, 2);
        EXPECT_EQ(year, "20") << text;
    }
}

TEST(TimestampToolTest, ParsesFixedForms) {
    // Berlin is one hour ahead of UTC in early March, so 14:05:09 local is 13:05:09 UTC, 3600
    // seconds less than the row ending in Z. On 3 April it is two hours ahead.
    ScopedEnv zone("TZ", "Europe/Berlin");
    const std::pair<const char*, double> cases[] = {
        {"2026-03-04T14:05:09.250Z", 1772633109.25},
        {"2026-03-04T14:05:09+01:00", 1772629509},
        {"2026-03-04", 1772582400},           // midnight UTC
        {"2026-03-04 14:05:09", 1772629509},  // local time
        {"2026-03-04 14:05", 1772629500},
        {"2026/03/04", 1772578800},  // local midnight
        {"04/03/2026", 1772578800},  // day first
        {"03/04/2026", 1775167200},  // 3 April, summer time
        {"12/25/2026", 1798153200},  // month first when day first fails
        {"Wed, 04 Mar 2026 14:05:09 +0100", 1772629509},
        {"04 Mar 2026", 1772578800},
        {"Mar 4, 2026", 1772578800},
    };
    for (const auto& [text, seconds] : cases) {
        auto moment = TimestampTool::parse(text);
        ASSERT_TRUE(moment.has_value()) << text;
        EXPECT_DOUBLE_EQ(*moment, seconds) << text;
    }
    // 31/02/2026 fails with the day first and with the month first, and it must not roll over into
    // March.
    for (const char* text : {"hello", "", "31/02/2026"}) {
        EXPECT_FALSE(TimestampTool::parse(text).has_value()) << text;
    }
    // Not trimmed, so not the ISO form read as midnight UTC: the phrase reader finds the day in
    // it and takes its local noon.
    EXPECT_EQ(TimestampTool::parse(" 2026-03-04"), 1772622000);
}

TEST(TimestampToolTest, FollowsTheUserLocaleAndZone) {
    ScopedEnv zone("TZ", "Europe/Berlin");
    ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    // Now is two hours before the moment, so the relative line speaks of the future. The local and
    // relative lines follow the German locale, while the RFC 2822 line stays in English and UTC.
    const std::string report = TimestampTool::report(1772629509, 1772629509 - 2 * 3600);
    EXPECT_EQ(line(report, 3), "RFC 2822       Wed, 04 Mar 2026 13:05:09 +0000");
    EXPECT_EQ(line(report, 4), "Local          Mittwoch, 4. März 2026 um 14:05:09 MEZ");
    EXPECT_EQ(line(report, 5), "Relative       in 2 Stunden");
}

TEST(TimestampToolTest, CountsIsoWeeksFromMonday) {
    const std::pair<double, const char*> cases[] = {
        {1735603200, "ISO week       1"},   // Tuesday 2024-12-31 belongs to 2025's first week
        {1704067200, "ISO week       1"},   // Monday 2024-01-01
        {1609459200, "ISO week       53"},  // Friday 2021-01-01 belongs to 2020's last week
    };
    for (const auto& [seconds, week] : cases)
        EXPECT_EQ(line(TimestampTool::report(seconds, seconds), 7), week);
    // 2024 is a leap year, so 31 December is day 366 even though its ISO week already counts
    // toward 2025.
    EXPECT_EQ(line(TimestampTool::report(1735603200, 1735603200), 6), "Day of year    366");
}

// Dates written in digits keep their own day, time, seconds and offset, whatever the zone; a
// local midnight or time that a clock change skips reads as the next moment that exists.
TEST(TimestampToolTest, ReadsNumericDateTimesWhole) {
    struct Case {
        const char* zone;
        const char* text;
        double seconds;
    };
    // The two 02:30 rows and the 02:30:15 row share one result: the skipped time moves to 03:00:00
    // local, 07:00 UTC, and its own minutes and seconds are lost.
    const Case cases[] = {
        {"America/New_York", "2026-03-04T14:05:09", 1772651109},  // 19:05:09Z
        {"Europe/Berlin", "2026-03-04T14:05:09", 1772629509},     // 13:05:09Z
        {"America/New_York", "2026-03-04 14:05:09 UTC", 1772633109},
        {"Europe/Berlin", "2026-03-04 14:05:09 UTC", 1772633109},
        {"America/New_York", "12/25/2026 10:00", 1798210800},  // 15:00Z
        {"Asia/Kolkata", "12/25/2026 10:00", 1798173000},      // 04:30Z
        {"America/New_York", "2026-03-04T14:05:09.250+0100", 1772629509.25},
        {"America/New_York", "2026-03-04 14:05:09 -05:00", 1772651109},
        {"America/Los_Angeles", "2026-03-04T14:05:09Z", 1772633109},
        {"America/Los_Angeles", "04.03.2026 14:05", 1772661900},  // 22:05Z
        {"America/Los_Angeles", "2026-03-04 at 2:05 pm", 1772661900},
        // Havana's clocks go from 00:00 to 01:00 on 2026-03-08: the day starts at 05:00Z.
        {"America/Havana", "2026/03/08", 1772946000},
        {"America/Havana", "08/03/2026", 1772946000},
        {"America/Havana", "Mar 8, 2026", 1772946000},
        {"America/Havana", "2026-03-08 10:30", 1772980200},
        // New York's clocks go from 02:00 to 03:00 on 2026-03-08 (07:00Z).
        {"America/New_York", "2026-03-08 02:30", 1772953200},
        {"America/New_York", "2026-03-08 02:30:00", 1772953200},
        {"America/New_York", "2026-03-08T02:30:15", 1772953200},
    };
    // The zone is part of the label because the same text appears under more than one zone.
    auto name = [](const Case& c) { return std::string(c.zone) + " " + c.text; };
    forEachCase(cases, name, [](const Case& c) {
        // Lives for one case only. If an assertion leaves the lambda early, the destructor still
        // puts the old zone back before the next case.
        ScopedEnv zone("TZ", c.zone);
        auto moment = TimestampTool::parse(c.text);
        ASSERT_TRUE(moment.has_value());
        EXPECT_DOUBLE_EQ(*moment, c.seconds);
    });
    // Repeats one case through run, to show that the full path from text to report uses the local
    // zone as parse does.
    ScopedEnv zone("TZ", "America/New_York");
    EXPECT_EQ(line(TimestampTool().run("2026-03-04T14:05:09", "convert"), 2),
              "ISO 8601 UTC   2026-03-04T19:05:09.000Z");
}

// A text longer than any date is turned away at once, with the usual message, however it ends.
TEST(TimestampToolTest, RefusesTextLongerThanAnyDate) {
    // The word tomorrow has 8 letters, so dropping 8 spaces from the tail makes a text of exactly
    // maxDateText characters, which is still accepted. With the whole tail it is 8 over and
    // refused, although only spaces were added.
    const std::string tail(TimestampTool::maxDateText, ' ');
    EXPECT_TRUE(TimestampTool::parse("tomorrow" + tail.substr(8)).has_value());
    EXPECT_FALSE(TimestampTool::parse("tomorrow" + tail).has_value());
    EXPECT_FALSE(TimestampTool::parse("2026-03-04" + tail).has_value());
    try {
        // The text opens with a readable phrase, so the refusal must come from the length and not
        // from the words.
        TimestampTool().run("next friday " + std::string(3 * TimestampTool::maxDateText, 'x'),
                            "convert");
        ADD_FAILURE();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(),
                     "Couldn’t read that date. Try Unix seconds, milliseconds or ISO 8601.");
    }
}

}  // namespace
