/*
 * Checks the statistics report as text, the number finder behind it and the Stats class directly.
 * One test fixes the entire report for a small list, and the others pull single rows out of it by
 * label. Input is free text from which numbers are picked, so the cases cover signs, separators,
 * overflow and text without numbers.
 */
#include <gtest/gtest.h>

#include "tools/data/StatisticsTool.hpp"
#include "tools/data/Stats.hpp"

using namespace quorvant;

namespace {

// Values start at column 21, one past the longest label, "Std dev (population)" with its 20
// characters. The last row has no newline after it, so there the value runs to the end of the
// report.
std::string value(const std::string& report, const std::string& label) {
    std::size_t at = report.find(label);
    if (at == std::string::npos) return "<missing>";
    std::size_t end = report.find('\n', at);
    return report.substr(at + 21, end == std::string::npos ? std::string::npos : end - at - 21);
}

TEST(StatisticsToolTest, SummarisesTheWorkedExample) {
    // The squared deviations from 2.8 add up to 12.8: divided by 4 they give the sample variance
    // 3.2, divided by 5 they give 2.56, whose root is 1.6. P90 sits at position 0.9 × 4 = 3.6 of
    // the sorted list, 0.6 of the way from 4 to 5.
    EXPECT_EQ(StatisticsTool().run("3, 1, 4, 1, 5", "summary"),
              "Count                5\n"
              "Sum                  14\n"
              "Mean                 2.8\n"
              "Median               3\n"
              "Mode                 1\n"
              "Min / Max            1 / 5\n"
              "Range                4\n"
              "Std dev (sample)     1.78885\n"
              "Std dev (population) 1.6\n"
              "Variance (sample)    3.2\n"
              "P25 / P75 / P90      1 / 4 / 4.6\n"
              "Geometric mean       2.26793");
}

TEST(StatisticsToolTest, Figures) {
    struct Case {
        const char* input;
        const char* label;
        const char* value;
    };
    // A mode needs a repeated value, and ties are listed together. The geometric mean needs values
    // above zero. 1e400 overflows a double to infinity, which carries through the sum and the
    // range.
    const Case cases[] = {
        {"7", "Mode", "none"},
        {"7", "Std dev (sample)", "0"},
        {"7", "P25 / P75 / P90", "7 / 7 / 7"},
        {"7", "Geometric mean", "7"},
        {"-7", "Geometric mean", "n/a"},
        {"0 1 2", "Geometric mean", "n/a"},
        {"4 4", "Mode", "4"},
        {"1 1 2 2 3", "Mode", "1, 2"},
        {"1 2 3 4", "Median", "2.5"},
        {"1 2 3 4", "P25 / P75 / P90", "1.75 / 3.25 / 3.7"},
        {"1 2", "Mean", "1.5"},
        {"0 0 1", "Mean", "0.333333"},
        {"1e15", "Sum", "1e+15"},
        {"999999999999999", "Sum", "999999999999999"},
        {"1e400 1", "Sum", "inf"},
        {"1e400 1", "Range", "inf"},
        {"-1 1", "Sum", "0"},
        // Infinities of both signs leave no number at all: written "nan", never "-nan".
        {"1e400 -1e400", "Sum", "nan"},
        {"1e400 -1e400", "Mean", "nan"},
        {"1e400 -1e400", "Variance (sample)", "nan"},
    };
    StatisticsTool tool;
    for (const auto& c : cases)
        EXPECT_EQ(value(tool.run(c.input, "any"), c.label), c.value) << c.input << " " << c.label;
}

TEST(StatisticsToolTest, FindsNumbersInText) {
    // A decimal point counts only between digits, so "2.0.1" gives 2.0 and then 1, and ".5" gives
    // 5. A hyphen directly before a digit is a minus sign even inside a date, and a comma
    // separates numbers.
    const std::pair<const char*, std::vector<double>> cases[] = {
        {"width 1.5e3 px, height -20", {1500, -20}},
        {"2024-01-05", {2024, -1, -5}},
        {"version 2.0.1", {2, 1}},
        {"1,234", {1, 234}},
        {"3-5", {3, -5}},
        {"1. and .5 and 2e and 3E+2", {1, 5, 2, 300}},
        {"\u0661\u0662 and 7", {7}},
        {"no numbers", {}},
    };
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(StatisticsTool::numbers(text), numbers) << text;
    // Text without numbers gives an empty report, not the zeros that Stats returns for an empty
    // list.
    EXPECT_EQ(StatisticsTool().run("no numbers", "summary"), "");
    EXPECT_EQ(StatisticsTool().run("", "summary"), "");
}

TEST(StatsTest, EmptyListIsAllZero) {
    Stats empty({});
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_EQ(empty.sum(), 0);
    EXPECT_EQ(empty.mean(), 0);
    EXPECT_EQ(empty.median(), 0);
    EXPECT_EQ(empty.variance(), 0);
    EXPECT_EQ(empty.populationVariance(), 0);
    EXPECT_TRUE(empty.mode().empty());
    // The values are given out of order and come back ascending.
    Stats sorted({3, 1, 2});
    EXPECT_EQ(sorted.values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(sorted.min(), 1);
    EXPECT_EQ(sorted.max(), 3);
}

}  // namespace
