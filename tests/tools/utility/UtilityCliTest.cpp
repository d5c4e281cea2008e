// The calculators through the built program: worked examples and refusals from the command line.
#include <gtest/gtest.h>

#include "TestSupport.hpp"

namespace {

// What one run of the program leaves behind, as the tables compare it.
struct Outcome {
    std::string output;  // standard output and standard error together
    int code;
};

// The arguments are fixed texts of this test, split on spaces outside single quotes.
std::vector<std::string> words(const std::string& args) {
    // any records that a word has begun, which an empty word cannot show: '' yields an empty
    // argument, while a run of spaces yields none.
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, any = false;
    for (char c : args) {
        if (c == '\'') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) out.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    // The last word has no space after it to push it.
    if (any) out.push_back(word);
    return out;
}

// Takes the command line without the program's name; words removes the quotes before the arguments
// are handed over.
Outcome quorvant(const std::string& args) {
    auto r = quorvant::testing::runProgram(QUORVANT_BIN, words(args));
    // Standard error follows standard output: a run writes to one of them or notes after its
    // result.
    return {r.out + r.err, r.code};
}

// output is matched to the last newline, and code is 0 for a result and 1 for a refusal.
struct Case {
    std::string args;
    std::string output;
    int code;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.args;
}

class UtilityCli : public ::testing::TestWithParam<Case> {};

TEST_P(UtilityCli, PrintsTheReport) {
    const auto& c = GetParam();
    Outcome r = quorvant(c.args);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.code, c.code);
}

// A tool's id may be followed by a dot and a mode. An unknown zone is part of a report and exits
// with 0, while the random.pick hint, which the tool returns as ordinary text, exits with 1.
// 18446744073709551557 lies 59 below 2^64, so the prime test has to work in unsigned 64-bit
// numbers. For the 30 days between the January dates, 30 / 7 gives 4.3 weeks and 30 × 24 gives 720
// hours.
INSTANTIATE_TEST_SUITE_P(
    Examples, UtilityCli,
    ::testing::Values(
        Case{"run calc -t '2+3'", "= 5\n", 0}, Case{"run calc.deg -t 'sin(30)'", "= 0.5\n", 0},
        Case{"run calc -t '2 3'", "\u26A0\uFE0E Unexpected “3”.\n", 1},
        Case{"run units.temperature -t '72 degF'",
             "22.222222222\u00A0°C\n72\u00A0°F  ←\n295.372222222\u00A0K\n", 0},
        Case{"run units.length -t '5 kg'",
             "Unknown unit “kg”. Try: mm, cm, m, km, in, ft, yd, mi, nmi, µm\n", 1},
        Case{"run percent.of -p a=-10 -p b=50", "-10% of 50 = -5\n", 0},
        Case{"run percent.change -p from=0", "Can’t compute change from 0.\n", 1},
        Case{"run finance.rule72", "Doubles in about 9.6 years (rule of 72)\nExact: 9.58 years\n",
             0},
        Case{"run finance.loan -p years=1e12", "Enter a number of years up to 100.\n", 1},
        Case{"run number.roman -t 1999", "MCMXCIX\n", 0},
        Case{"run number.prime -t 18446744073709551557",
             "18446744073709551557 is prime\nFactorization  18446744073709551557\n", 0},
        Case{"run number.gcd -t '12 18 24'", "GCD  6\nLCM  72\n", 0},
        Case{"run health.pace",
             "Pace   5:00 /km · 8:03 /mi\nSpeed  12.00 km/h\n\n5K 25:00 · 10K 50:00 · Half 1:45:29 "
             "· Marathon 3:30:59\n",
             0},
        Case{"run costs.fuel", "Fuel   21.0 L\nCost   37.80\n", 0},
        Case{"run dates.diff -p start=2026-01-31 -p end=2026-01-01",
             "30 days ago\n0 years, 0 months, 30 days\n4.3 weeks\n720 hours\n", 0},
        Case{"run dates.add -p start=2026-12-31 -p days=0",
             "Thursday, December 31, 2026\nISO week 53 · day 365 of the year\n", 0},
        Case{"run dates.add -p start=2026-01-09 -p days=1e12 -p business=1",
             "That date lies outside the calendar’s range.\n", 1},
        Case{"run dates.diff -p start=abc", "Couldn’t read “abc”. Use YYYY-MM-DD.\n", 1},
        Case{"run timezones -t 2026-01-13T14:30:00Z -p 'zones=America/Los_Angeles, Mars/Olympus'",
             "Los Angeles    Tue 13 Jan  06:30  UTC-08:00\nMars/Olympus  unknown zone\n", 0},
        Case{"run timezones -t 25:99", "Enter a time like 14:30 or a full date.\n", 1},
        Case{"run random.number -p min=5 -p max=5", "5\n", 0},
        Case{"run random.number -p min=9 -p max=1", "Min must be ≤ max.\n", 1},
        Case{"run random.pick", "Type one item per line in the input.\n", 1}));

TEST(UtilityCliTest, ListsTheCalculatorsInCatalogueOrder) {
    Outcome r = quorvant("list");
    std::size_t last = 0;
    for (const char* id : {"calc", "units", "percent", "dates", "timezones", "finance", "number",
                           "random", "health", "costs"}) {
        // The newline ties the id to the start of a row, so "number" cannot match inside another
        // entry, and the dot keeps it from matching a longer id.
        std::size_t at = r.output.find(std::string("\n") + id + ".");
        // Fatal, because npos is the largest size and would pass the order check below.
        ASSERT_NE(at, std::string::npos) << id << " missing from:\n" << r.output;
        // Each id's first row must come after the first row of the id before it.
        EXPECT_GT(at, last) << id;
        last = at;
    }
}

}  // namespace
