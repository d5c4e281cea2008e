/*
 * Checks the reports of HealthTool and CostTool, which share one suite because both are run
 * through the Tool interface. A case names its tool, mode and parameters, and a helper picks the
 * tool and returns the text to compare. Refusals go through a second helper that expects a
 * ToolError of a given kind and message. The last test checks declared defaults, on which the
 * cases with few or no parameters rest.
 */
#include <gtest/gtest.h>

#include "tools/utility/CostTool.hpp"
#include "tools/utility/HealthTool.hpp"

using namespace quorvant;

namespace {

using Values = std::map<std::string, std::string>;

struct Case {
    std::string tool, mode;
    Values params;
    std::string output;
};

// Brackets around the values make empty ones visible when a failing case is printed.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.tool << "." << c.mode;
    for (const auto& [k, v] : c.params) *os << " " << k << "=[" << v << "]";
}

// Any name other than "health" runs the cost tool, so a misspelt name in a case would show up as a
// wrong report or an unknown mode.
std::string runTool(const std::string& tool, const std::string& mode, const Values& values) {
    HealthTool health;
    CostTool costs;
    // The cast gives both branches one type, as the two classes can't otherwise meet in a
    // conditional. The reference stays valid because both tools live until the function returns.
    const Tool& t = tool == "health" ? static_cast<const Tool&>(health) : costs;
    return t.perform(ToolInput::makeNone(), mode, Params(values), ToolContext{}).text();
}

class Reports : public ::testing::TestWithParam<Case> {};

TEST_P(Reports, Text) {
    const auto& c = GetParam();
    EXPECT_EQ(runTool(c.tool, c.mode, c.params), c.output);
}

const std::string bmiLine2 = "\nHealthy weight for your height: ";

INSTANTIATE_TEST_SUITE_P(
    Health, Reports,
    ::testing::Values(Case{"health",
                           "bmi",
                           {},
                           "BMI 22.9 · Healthy\nHealthy weight for your height: 56.7–76.3 kg"},
                      Case{"health",
                           "bmi",
                           {{"height", "100"}, {"weight", "18.5"}},
                           "BMI 18.5 · Healthy" + bmiLine2 + "18.5–24.9 kg"},
                      Case{"health",
                           "bmi",
                           {{"height", "100"}, {"weight", "18.4"}},
                           "BMI 18.4 · Underweight" + bmiLine2 + "18.5–24.9 kg"},
                      Case{"health",
                           "bmi",
                           {{"height", "100"}, {"weight", "25"}},
                           "BMI 25.0 · Overweight" + bmiLine2 + "18.5–24.9 kg"},
                      Case{"health",
                           "bmi",
                           {{"height", "100"}, {"weight", "30"}},
                           "BMI 30.0 · Obese" + bmiLine2 + "18.5–24.9 kg"},
                      Case{"health", "bmi", {{"height", ""}}, "Enter a height above 0."},
                      Case{"health", "bmi", {{"height", "0"}}, "Enter a height above 0."},
                      // A negative height squares to a positive one; it is no height either.
                      Case{"health", "bmi", {{"height", "-5"}}, "Enter a height above 0."},
                      Case{"health", "bmi", {{"height", "-175"}}, "Enter a height above 0."},
                      Case{"health",
                           "tdee",
                           {},
                           "BMR   1649 kcal\nTDEE  2556 kcal / day\n\nLose 0.5 kg/week   2056 "
                           "kcal\nGain 0.25 kg/week  2806 kcal\nWater  about 2.3 L / day"},
                      Case{"health",
                           "tdee",
                           {{"age", ""}, {"activity", "1"}},
                           "BMR   1799 kcal\nTDEE  1799 kcal / day\n\nLose 0.5 kg/week   1299 "
                           "kcal\nGain 0.25 kg/week  2049 kcal\nWater  about 2.3 L / day"},
                      Case{"health",
                           "tdee",
                           {{"sex", "f"}, {"activity", "1"}},
                           "BMR   1483 kcal\nTDEE  1483 kcal / day\n\nLose 0.5 kg/week   983 "
                           "kcal\nGain 0.25 kg/week  1733 kcal\nWater  about 2.3 L / day"},
                      Case{"health",
                           "tdee",
                           {{"sex", "F"}, {"activity", "abc"}},
                           "BMR   1649 kcal\nTDEE  2556 kcal / day\n\nLose 0.5 kg/week   2056 "
                           "kcal\nGain 0.25 kg/week  2806 kcal\nWater  about 2.3 L / day"},
                      Case{"health",
                           "pace",
                           {},
                           "Pace   5:00 /km · 8:03 /mi\nSpeed  12.00 km/h\n\n5K 25:00 · 10K 50:00 "
                           "· Half 1:45:29 · Marathon 3:30:59"},
                      Case{"health",
                           "pace",
                           {{"time", "1:00:00"}},
                           "Pace   6:00 /km · 9:39 /mi\nSpeed  10.00 km/h\n\n5K 30:00 · 10K "
                           "1:00:00 · Half 2:06:35 · Marathon 4:13:10"},
                      Case{"health",
                           "pace",
                           {{"time", "1:00:00"}, {"distance", "1"}},
                           "Pace   1:00:00 /km · 1:36:34 /mi\nSpeed  1.00 km/h\n\n5K 5:00:00 · 10K "
                           "10:00:00 · Half 21:05:51 · Marathon 42:11:42"},
                      Case{"health",
                           "pace",
                           {{"time", "59:59"}, {"distance", "1"}},
                           "Pace   59:59 /km · 1:36:32 /mi\nSpeed  1.00 km/h\n\n5K 4:59:55 · 10K "
                           "9:59:50 · Half 21:05:30 · Marathon 42:11:00"},
                      Case{"health",
                           "pace",
                           {{"time", "50:xx"}, {"distance", "1"}},
                           "Pace   0:50 /km · 1:20 /mi\nSpeed  72.00 km/h\n\n5K 4:10 · 10K 8:20 · "
                           "Half 17:35 · Marathon 35:10"}));

// Fuel is 7 L per 100 km, so 1,000 km take 70 L, at 1.8 each 126.00. A month is a twelfth of a
// year: 438 / 12 = 36.5 kWh. For unit prices, a tie marks the first line as best, and also a line
// with the same price and quantity, but not 4 for 2 beside 2 for 1. Lines without exactly two
// numbers or with quantity 0 are skipped and take no number, while empty fields are ignored, so "
// -1 ,, 4 " counts.
INSTANTIATE_TEST_SUITE_P(
    Costs, Reports,
    ::testing::Values(
        Case{"costs", "fuel", {}, "Fuel   21.0 L\nCost   37.80"},
        Case{"costs", "fuel", {{"km", ""}}, "Fuel   0.0 L\nCost   0.00"},
        Case{"costs", "fuel", {{"km", "1,000"}}, "Fuel   70.0 L\nCost   126.00"},
        Case{"costs",
             "power",
             {},
             "Per day    1.20 kWh · 0.30\nPer month  36.5 kWh · 9.13\nPer year   438 kWh · 109.50"},
        Case{"costs",
             "power",
             {{"watts", "x"}},
             "Per day    0.00 kWh · 0.00\nPer month  0.0 kWh · 0.00\nPer year   0 kWh · 0.00"},
        Case{"costs",
             "unit",
             {},
             "#1  3.49 for 500  →  0.0070 per unit\n#2  5.99 for 1000  →  0.0060 per unit  ← best"},
        Case{"costs",
             "unit",
             {{"items", "2, 1\n4, 2"}},
             "#1  2.00 for 1  →  2.0000 per unit  ← best\n#2  4.00 for 2  →  2.0000 per unit"},
        Case{"costs",
             "unit",
             {{"items", "2, 1\n2, 1"}},
             "#1  2.00 for 1  →  2.0000 per unit  ← best\n#2  2.00 for 1  →  2.0000 per unit  ← "
             "best"},
        Case{"costs",
             "unit",
             {{"items", "3.49 500\n3.49, 500, 2\n$3.49, 500\n3.49, 0"}},
             "Enter “price, quantity” per line."},
        Case{"costs", "unit", {{"items", ""}}, "Enter “price, quantity” per line."},
        Case{"costs",
             "unit",
             {{"items", "junk\n\n1, 0.5\n3, 1500000\n -1 ,, 4 "}},
             "#1  1.00 for 0.5  →  2.0000 per unit\n#2  3.00 for 1.5e+06  →  0.0000 per unit\n#3  "
             "-1.00 for 4  →  -0.2500 per unit  ← best"}));

// A run that returns normally is reported as a failure too, so a refusal that disappears can't go
// unnoticed.
void expectError(const std::string& tool, const std::string& mode, const Values& values,
                 ToolError::Kind kind, const std::string& message) {
    try {
        runTool(tool, mode, values);
        ADD_FAILURE() << tool << "." << mode << " did not fail";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), kind);
        EXPECT_EQ(e.errorDescription(), message);
    }
}

TEST(HealthToolTest, PaceRefusals) {
    const std::string refusal = "Enter a time like 50:00.";
    // Unreadable, zero, empty and negative times share one message, which asks for the expected
    // form.
    for (const char* time : {"abc", "0:00", "", "-5:00"}) {
        expectError("health", "pace", {{"time", time}}, ToolError::Kind::invalidInput, refusal);
    }
    // An unreadable distance gets the same refusal as 0, since no pace can be worked out from
    // either.
    expectError("health", "pace", {{"distance", "far"}}, ToolError::Kind::invalidInput, refusal);
    expectError("health", "pace", {{"distance", "0"}}, ToolError::Kind::invalidInput, refusal);
    // A tiny distance and an infinite time are both above 0, so they pass that first check; the
    // pace they lead to is far too large to write as a time and has its own message.
    expectError("health", "pace", {{"distance", "1e-300"}}, ToolError::Kind::invalidInput,
                "That pace is too slow to show.");
    expectError("health", "pace", {{"time", "inf"}}, ToolError::Kind::invalidInput,
                "That pace is too slow to show.");
    expectError("health", "walk", {}, ToolError::Kind::unknownMode, "Unknown mode “walk”.");
    expectError("costs", "gas", {}, ToolError::Kind::unknownMode, "Unknown mode “gas”.");
}

TEST(HealthToolTest, Declarations) {
    HealthTool health;
    CostTool costs;
    EXPECT_EQ(health.inputKind().kind, InputKind::Kind::none);
    // The reports above depend on these values: the default 21.0 L at 1.8 cost 37.80, and 1.20 kWh
    // at 0.25 cost 0.30.
    EXPECT_EQ(health.defaultParams()["activity"], "1.55");
    EXPECT_EQ(costs.defaultParams()["items"], "3.49, 500\n5.99, 1000");
    EXPECT_EQ(costs.defaultParams()["price"], "1.8");
    EXPECT_EQ(costs.defaultParams()["kwh"], "0.25");
}

}  // namespace
