/*
 * Checks the moment readNaturalDate finds in a phrase, measured from a fixed "now" so that results
 * don't depend on the clock. One table lists phrases with the expected seconds since 1970, the
 * other lists text that must give no moment at all.
 */
#include <gtest/gtest.h>

#include "platform/locale/DateFormat.hpp"
#include "tools/developer/NaturalDate.hpp"

using namespace quorvant;

namespace {

// Wednesday 2026-03-04 10:00 UTC; tests run with TZ=UTC.
constexpr double kNow = 1772618400;

// The result is dereferenced unchecked, so pass only dates that exist.
double at(int year, int month, int day, int hour, int minute = 0) {
    return *DateFormat::localDate(year, month, day, hour, minute);
}

TEST(NaturalDateTest, ReadsPhrases) {
    // A day without a time means noon, while "in 2 days" keeps the current 10:00. "on Wednesday"
    // may be today, but "next wednesday" is a week later. Dotted dates put the day first and
    // slashed ones the month: 04.03.2027 is 4 March. An offset is taken off to reach UTC, so 9:15
    // pm GMT+2 becomes 19:15.
    const std::pair<const char*, double> cases[] = {
        {"today", at(2026, 3, 4, 12)},
        {"Tomorrow at 9", at(2026, 3, 5, 9)},
        {"yesterday at 6:30 pm", at(2026, 3, 3, 18, 30)},
        {"see you next Friday at 3pm", at(2026, 3, 6, 15)},
        {"on Wednesday", at(2026, 3, 4, 12)},
        {"next wednesday", at(2026, 3, 11, 12)},
        {"last Monday at noon", at(2026, 3, 2, 12)},
        {"March 4", at(2026, 3, 4, 12)},
        {"due Mar 14th, 2027 at 10:15", at(2027, 3, 14, 10, 15)},
        {"the 4th of July", at(2026, 7, 4, 12)},
        {"4 December 2025 at midnight", at(2025, 12, 4, 0)},
        {"in 2 days", kNow + 2 * 86400},
        {"in 3 hours", kNow + 3 * 3600},
        {"in a week", kNow + 7 * 86400},
        {"2 weeks ago", kNow - 14 * 86400},
        {"in 1 month", at(2026, 4, 4, 10)},
        {"at 17:45", at(2026, 3, 4, 17, 45)},
        {"lunch 1pm", at(2026, 3, 4, 13)},
        {"next fri", at(2026, 3, 6, 12)},
        {"sat at 10am", at(2026, 3, 7, 10)},
        // Dates in digits keep their day, time, seconds and offset.
        {"deployed 2026-03-04T14:05:09.5Z by ci", 1772633109.5},
        {"meeting on 2026-05-06 at 3pm", at(2026, 5, 6, 15)},
        {"due 04.03.2027", at(2027, 3, 4, 12)},
        {"12/25/2026, 9:15 pm GMT+2", at(2026, 12, 25, 19, 15)},
        {"2026-03-04 14:05 -0130", at(2026, 3, 4, 15, 35)},
        {"logged 2026/3/9 7:05:30", at(2026, 3, 9, 7, 5) + 30},
    };
    for (const auto& [text, seconds] : cases) {
        auto moment = readNaturalDate(text, kNow);
        ASSERT_TRUE(moment.has_value()) << text;
        EXPECT_DOUBLE_EQ(*moment, seconds) << text;
    }
}

TEST(NaturalDateTest, FindsNothingInOtherText) {
    // Impossible dates are refused, not rolled over into the next month, and "sun" or "sat" inside
    // ordinary words must not count as a weekday.
    for (const char* text : {"", "hello", "version 2", "February 30", "at 25:00", "3 apples",
                             "in 2 apples", "99999999999999 days ago", "the sun", "she sat",
                             "version 1.2.3", "192.168.1.1", "2026-02-30", "13/13/2026"}) {
        EXPECT_FALSE(readNaturalDate(text, kNow).has_value()) << text;
    }
}

}  // namespace
