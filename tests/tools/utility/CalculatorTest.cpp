/*
 * Feeds Calculator several lines at once and compares the answers line by line, then checks what
 * the tool declares about itself. Lines of one run share the value of ans, so their order matters,
 * while each test builds its own Calculator.
 */
#include <gtest/gtest.h>

#include "tools/utility/Calculator.hpp"

using namespace quorvant;

namespace {

struct Case {
    std::string mode;
    std::string input;
    std::string output;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.mode << " [" << c.input << "]";
}

class CalculatorLines : public ::testing::TestWithParam<Case> {};

TEST_P(CalculatorLines, GivesOneLinePerInputLine) {
    const auto& c = GetParam();
    Calculator calc;
    EXPECT_EQ(calc.run(c.input, c.mode, Params{}), c.output);
}

const std::string warn = "\u26A0\uFE0E ";

// ans starts at 0 and a failed line leaves it alone: after 4 and the broken "2+", ans is still 4.
// Infinity carries on like any number. Blank lines stay blank, keeping answers beside their input.
// Modes other than "deg" work in radians.
INSTANTIATE_TEST_SUITE_P(
    Examples, CalculatorLines,
    ::testing::Values(
        Case{"rad", "2+3\n\nans*2\nsqrt(", "= 5\n\n= 10\n" + warn + "Expression ends early."},
        Case{"rad", "ans+1", "= 1"},
        Case{"rad", "4\n2+\nans", "= 4\n" + warn + "Expression ends early.\n= 4"},
        Case{"deg", "sin(30)", "= 0.5"}, Case{"rad", "sin(30)", "= -0.988031624093"},
        Case{"", "sin(30)", "= -0.988031624093"}, Case{"other", "sin(30)", "= -0.988031624093"},
        Case{"rad", "1/0\nans-1", "= ∞\n= ∞"}, Case{"rad", "  7 * 6  ", "= 42"},
        Case{"rad", "\t7 * 6\t", "= 42"}, Case{"rad", "7\t* 6", warn + "Unexpected “\t* 6”."},
        Case{"rad", "\n\n", "\n\n"}, Case{"rad", "2+3\n", "= 5\n"},
        Case{"rad", "2+3\r\n4", warn + "Unexpected “\\r”.\n= 4"}));

TEST(CalculatorTest, Declaration) {
    Calculator calc;
    EXPECT_EQ(calc.id(), "calc");
    EXPECT_EQ(calc.inputKind().kind, InputKind::Kind::text);
    EXPECT_TRUE(calc.parameters().empty());
    EXPECT_TRUE(calc.hasMode("rad"));
    EXPECT_TRUE(calc.hasMode("deg"));
    auto result = calc.perform(ToolInput::makeText("6*7"), "deg", Params{}, ToolContext{});
    EXPECT_EQ(result.text(), "= 42");
}

}  // namespace
