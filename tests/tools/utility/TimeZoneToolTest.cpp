/*
 * Checks TimeZoneTool, which reads one moment from text and writes a row for it in each listed
 * zone: name, date, time and offset. Where the input fixes the moment, zonesAt's whole text is
 * compared with a literal. Where the result depends on the day of the run, lines splits the report
 * and just the stable parts of the rows are compared. Tests of dates without a zone must set the
 * user's zone first, since it decides the moment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ScopedZone.hpp"
#include "TestHostileInputs.hpp"
#include "tools/utility/TimeZoneTool.hpp"

using namespace quorvant;

namespace {

// The zones text replaces the default list, even when it is empty: then the report is empty too.
std::string zonesAt(const std::string& input, const std::string& zones) {
    TimeZoneTool tool;
    return tool
        .perform(ToolInput::makeText(input), "convert", Params{{"zones", zones}}, ToolContext{})
        .text();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        // On the last row end is npos, so the count exceeds what is left and substr stops at the
        // end of the text.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

struct Case {
    std::string input;
    std::string zones;
    std::string output;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failure then shows the input and zones.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.input << " @ " << c.zones;
}

class ZoneLines : public ::testing::TestWithParam<Case> {};

// Runs for both tables below, Moments and ZoneLists.
TEST_P(ZoneLines, Text) {
    EXPECT_EQ(zonesAt(GetParam().input, GetParam().zones), GetParam().output);
}

// The label is the last part of the identifier with underscores as spaces, padded to 15
// characters: "America/Argentina/Buenos_Aires" becomes "Buenos Aires" and three spaces. An
// abbreviation stands for a zone and not a fixed offset, so PST in July gives UTC-07:00.
INSTANTIATE_TEST_SUITE_P(
    Moments, ZoneLines,
    ::testing::Values(
        Case{"2026-01-13T14:30:00Z", "America/Los_Angeles",
             "Los Angeles    Tue 13 Jan  06:30  UTC-08:00"},
        Case{"2026-01-13T14:30:00Z", "Asia/Kolkata", "Kolkata        Tue 13 Jan  20:00  UTC+05:30"},
        Case{"2026-01-13T14:30:00Z", "America/Sao_Paulo",
             "Sao Paulo      Tue 13 Jan  11:30  UTC-03:00"},
        Case{"\n 2026-07-01T12:00:00Z \n", "UTC", "UTC            Wed 1 Jul  12:00  UTC+00:00"},
        // Daylight saving time follows the moment.
        Case{"2026-07-01T12:00:00Z", "Europe/Berlin, America/New_York",
             "Berlin         Wed 1 Jul  14:00  UTC+02:00\nNew York       Wed 1 Jul  08:00  "
             "UTC-04:00"},
        // Abbreviations are read when no identifier matches, from our own table.
        Case{"2026-07-01T12:00:00Z", "PST, BST, IST",
             "PST            Wed 1 Jul  05:00  UTC-07:00\nBST            Wed 1 Jul  13:00  "
             "UTC+01:00\n"
             "IST            Wed 1 Jul  17:30  UTC+05:30"},
        Case{"2026-01-13T14:30:00Z", "Asia/Kathmandu",
             "Kathmandu      Tue 13 Jan  20:15  UTC+05:45"},
        Case{"2026-01-13T14:30:00Z", "America/Argentina/Buenos_Aires",
             "Buenos Aires   Tue 13 Jan  11:30  UTC-03:00"}));

// An unknown zone gets a row of its own, unpadded, and the zones after it are still written.
// Nothing between two commas is skipped, whereas a lone space counts as an entry with an empty
// name. Identifiers are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    ZoneLists, ZoneLines,
    ::testing::Values(
        Case{"2026-01-13T14:30:00Z", "UTC,,Asia/Tokyo",
             "UTC            Tue 13 Jan  14:30  UTC+00:00\nTokyo          Tue 13 Jan  23:30  "
             "UTC+09:00"},
        Case{"2026-01-13T14:30:00Z", " , UTC",
             "  unknown zone\nUTC            Tue 13 Jan  14:30  UTC+00:00"},
        // ICU would quietly answer an unknown id with GMT; these must read as unknown.
        Case{"2026-01-13T14:30:00Z", "Mars/Olympus", "Mars/Olympus  unknown zone"},
        Case{"2026-01-13T14:30:00Z", "Etc/Unknown", "Etc/Unknown  unknown zone"},
        Case{"2026-01-13T14:30:00Z", "europe/berlin", "europe/berlin  unknown zone"},
        Case{"2026-01-13T14:30:00Z", "", ""}));

TEST(TimeZoneTool, EmptyInputIsNowInEveryDefaultZone) {
    TimeZoneTool tool;
    const std::vector<std::string> report = lines(tool.run("", "convert"));
    // Must be fatal, because report[0] is read next.
    ASSERT_EQ(report.size(), 8u);
    EXPECT_TRUE(report[0].starts_with("UTC            ")) << report[0];
    EXPECT_TRUE(report[0].ends_with("  UTC+00:00")) << report[0];
    for (const std::string& line : report) {
        // Index 14 is the last column of the padded name, so a default label of 15 or more
        // characters would break the alignment.
        EXPECT_EQ(line[14], ' ') << line;
        EXPECT_NE(line[15], ' ') << line;  // the date column starts at the 16th character
    }
    // The single mode is not checked.
    EXPECT_EQ(lines(tool.run("", "anything")).size(), 8u);
}

TEST(TimeZoneTool, ABareTimeIsTodayAtThatTime) {
    const std::string line = zonesAt("14:30", "UTC, Asia/Tokyo");
    const std::vector<std::string> report = lines(line);
    ASSERT_EQ(report.size(), 2u);
    // The last 16 characters are the time, two spaces and the offset; the date before them changes
    // with the day of the run. Neither UTC nor Tokyo has daylight saving time, so the nine hours
    // hold in any season.
    EXPECT_EQ(report[0].substr(report[0].size() - 16), "14:30  UTC+00:00") << line;
    EXPECT_EQ(report[1].substr(report[1].size() - 16), "23:30  UTC+09:00") << line;
}

TEST(TimeZoneTool, UnreadableTimesAreRefused) {
    // "14:3x" checks that a readable start is not enough: the whole text has to be a time.
    for (const std::string input : {"25:99", "lunch", "14:3x"}) {
        try {
            zonesAt(input, "UTC");
            ADD_FAILURE() << input;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_EQ(std::string(e.what()), "Enter a time like 14:30 or a full date.");
        }
    }
}

TEST(TimeZoneTool, HostileInputs) {
    quorvant::testing::runHostile(TimeZoneTool());
}

// A date written in digits keeps its day and time in the user's zone, west of UTC as anywhere.
TEST(TimeZoneTool, ReadsNumericDateTimesInTheUsersZone) {
    struct ZoneCase {
        const char* zone;
        const char* input;
        const char* output;
    };
    // Output is in UTC to expose the zone used for reading: 14:05 in New York on 4 March is five
    // hours behind, so 19:05. A zone written in the input wins over the user's, which is why the
    // Berlin row stays at 14:05. Havana's 01:00 is at UTC-04:00, hence 05:00.
    const ZoneCase cases[] = {
        {"America/New_York", "2026-03-04T14:05:09", "UTC            Wed 4 Mar  19:05  UTC+00:00"},
        {"America/New_York", "12/25/2026 10:00", "UTC            Fri 25 Dec  15:00  UTC+00:00"},
        {"Europe/Berlin", "2026-03-04 14:05:09 UTC", "UTC            Wed 4 Mar  14:05  UTC+00:00"},
        // Havana's clocks skip the midnight of 2026-03-08: the day begins at 01:00.
        {"America/Havana", "2026/03/08", "UTC            Sun 8 Mar  05:00  UTC+00:00"},
    };
    for (const ZoneCase& c : cases) {
        // Has to be alive while zonesAt runs; it ends with each pass, before the next case sets
        // its own zone.
        quorvant::testing::ScopedZone zone(c.zone);
        EXPECT_EQ(zonesAt(c.input, "UTC"), c.output) << c.zone << " " << c.input;
    }
}

}  // namespace
