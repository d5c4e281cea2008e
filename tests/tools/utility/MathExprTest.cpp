/*
 * Feeds expression text to an evaluator and checks either the printed value or the exact sentence
 * of the error. Table rows drive two parameterised suites: one passes the result of evaluate
 * through format before comparing, the other catches MathExpr::Err and compares what(). The plain
 * tests below them call evaluate, format and the gcd helpers directly for nesting depth, very long
 * input and exact doubles. No state passes from one case to the next, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tools/utility/MathExpr.hpp"

using namespace quorvant;

namespace {

struct Shown {
    std::string expr;
    // Angle unit for trigonometric functions: sin(30) is 0.5 when this is true and -0.988031624093
    // when it is false.
    bool degrees;
    std::string text;  // MathExpr::format of the value
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Shown& c, std::ostream* os) {
    *os << "[" << c.expr << "]";
}

class EvaluateShows : public ::testing::TestWithParam<Shown> {};

TEST_P(EvaluateShows, Value) {
    const auto& c = GetParam();
    // The second argument is the value that the name ans stands for; no row here uses that name,
    // so 0 is enough.
    EXPECT_EQ(MathExpr::format(MathExpr::evaluate(c.expr, 0, c.degrees)), c.text) << c.expr;
}

// The first rows fix precedence. Powers group from the right, so 2^3^2 is 2^9 = 512 and not 8^2 =
// 64. A leading minus binds tighter than a power, so -2^2 is (-2)^2 = 4, but looser than a
// factorial, so -3! is -(3!) = -6. The remainder keeps the sign of the dividend. An e directly
// after a number is an exponent only if one can be read: 2e3 is 2000, while 2e is 2 times the
// constant.
INSTANTIATE_TEST_SUITE_P(
    Grammar, EvaluateShows,
    ::testing::Values(Shown{"2^3^2", false, "512"}, Shown{"-2^2", false, "4"},
                      Shown{"2^-1", false, "0.5"}, Shown{"2^-2", false, "0.25"},
                      Shown{"-3!", false, "-6"}, Shown{"3!!", false, "720"},
                      Shown{"-7 % 3", false, "-1"}, Shown{"3 × 4 ÷ 2 − 1", false, "5"},
                      Shown{"2π", false, "6.28318530718"}, Shown{"2pi", false, "6.28318530718"},
                      Shown{"2 sin(30)", true, "1"}, Shown{"3(4+1)", false, "15"},
                      Shown{"(1+2)(3+4)", false, "21"}, Shown{"pi(2)", false, "6.28318530718"},
                      Shown{"2e3", false, "2000"}, Shown{"2e", false, "5.436563656918"},
                      Shown{"1_000", false, "1000"}, Shown{"--+-1", false, "-1"},
                      Shown{"PI", false, "3.14159265359"}, Shown{"Sin(0)", false, "0"},
                      Shown{"1E3", false, "1000"}, Shown{"sin (0)", false, "0"},
                      Shown{"tau - 2pi", false, "0"}, Shown{"phi", false, "1.61803398875"},
                      Shown{"0.1+0.2", false, "0.3"}, Shown{"1/0", false, "∞"},
                      Shown{"-1/0", false, "-∞"}, Shown{"0/0", false, "Not a number"},
                      Shown{"sqrt(-1)", false, "Not a number"}, Shown{".5", false, "0.5"},
                      Shown{"1.e1", false, "10"}));

// The base comes first in log(2, 8). Halves round away from zero, so -2.5 gives -3. gcd drops
// fractions: gcd(2.9, 4) is gcd(2, 4) = 2, where rounding would give gcd(3, 4) = 1. Inside a call
// a comma always separates arguments, so max(1,000) compares 1 with 0. The last row has the answer
// 2^63, one more than a signed 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Functions, EvaluateShows,
    ::testing::Values(Shown{"sin(30)", true, "0.5"}, Shown{"asin(1)", true, "90"},
                      Shown{"sin(30)", false, "-0.988031624093"}, Shown{"log(100)", false, "2"},
                      Shown{"log(2, 8)", false, "3"}, Shown{"log2(8)", false, "3"},
                      Shown{"round(3.14159, 2)", false, "3.14"}, Shown{"round(2.5)", false, "3"},
                      Shown{"round(-2.5)", false, "-3"}, Shown{"gcd(12, 18, 27)", false, "3"},
                      Shown{"gcd(2.9, 4)", false, "2"}, Shown{"lcm(4, 6)", false, "12"},
                      Shown{"lcm(-4, 6)", false, "-12"}, Shown{"lcm(0, 0)", false, "0"},
                      Shown{"ncr(5, 2)", false, "10"}, Shown{"comb(5, 2)", false, "10"},
                      Shown{"npr(5, 2)", false, "20"}, Shown{"perm(5, 2)", false, "20"},
                      Shown{"mean(1, 2, 3, 4)", false, "2.5"}, Shown{"avg(1, 2)", false, "1.5"},
                      Shown{"sum(1, 2, 3)", false, "6"}, Shown{"max(1, 2, 3)", false, "3"},
                      Shown{"min(4, -1, 3)", false, "-1"}, Shown{"mod(7)", false, "7"},
                      Shown{"pow(7)", false, "7"}, Shown{"mod(7, 3)", false, "1"},
                      Shown{"pow(2, 10)", false, "1024"}, Shown{"max(1,000)", false, "1"},
                      Shown{"170!", false, "7.257415615e+306"}, Shown{"fact(5)", false, "120"},
                      Shown{"0!", false, "1"}, Shown{"abs(-3)", false, "3"},
                      Shown{"cbrt(27)", false, "3"}, Shown{"floor(-1.5)", false, "-2"},
                      Shown{"ceil(1.2)", false, "2"}, Shown{"ln(e)", false, "1"},
                      Shown{"exp(0)", false, "1"}, Shown{"atan(1)", true, "45"},
                      Shown{"gcd(-9223372036854775808, 0)", false, "9.223372037e+18"}));

struct Failing {
    std::string expr;
    std::string message;
};

void PrintTo(const Failing& c, std::ostream* os) {
    *os << "[" << c.expr << "]";
}

class EvaluateFails : public ::testing::TestWithParam<Failing> {};

// The whole sentence is compared, including the typographic quotes. An exception of another type
// is not caught here and makes the test fail.
TEST_P(EvaluateFails, WithSentence) {
    const auto& c = GetParam();
    try {
        MathExpr::evaluate(c.expr);
        FAIL() << "no error for " << c.expr;
    } catch (const MathExpr::Err& e) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.expr;
    }
}

// Quoted names and leftovers come back in lower case, so X is reported as x. A name followed by a
// parenthesis is an unknown function, otherwise an unknown name. Outside a call 1,000 stops after
// the 1 and the rest, “,000”, is quoted. ncr(5, 7) fails in the factorial of 5 - 7 = -2, hence
// that message. The last lcm row has coprime arguments, so the result would be their product, 2^64
// + 2^32.
INSTANTIATE_TEST_SUITE_P(
    Messages, EvaluateFails,
    ::testing::Values(
        Failing{"", "Expression ends early."}, Failing{"ΣΑΝ", "Unknown name “σαν”."},
        Failing{"2+", "Expression ends early."}, Failing{"2*", "Expression ends early."},
        Failing{"   ", "Expression ends early."}, Failing{"(1+2", "Missing “)”."},
        Failing{"sin(2", "Missing “)” after sin."}, Failing{"foo", "Unknown name “foo”."},
        Failing{"foo(1)", "Unknown function “foo”."}, Failing{"x1(2)", "Unknown function “x1”."},
        Failing{"log10(2)", "Unknown function “log10”."},
        Failing{"atan2(1, 2)", "Unknown function “atan2”."}, Failing{"sin()", "Unexpected “)”."},
        Failing{")", "Unexpected “)”."}, Failing{",", "Unexpected “,”."},
        Failing{"*2", "Unexpected “*”."}, Failing{"1+\t2", "Unexpected “\t”."},
        Failing{"_1", "Unexpected “_”."}, Failing{"2 3", "Unexpected “3”."},
        Failing{"(2)3", "Unexpected “3”."}, Failing{"1,000", "Unexpected “,000”."},
        Failing{"2)", "Unexpected “)”."}, Failing{"2 ) + X", "Unexpected “) + x”."},
        Failing{"1.2.3", "Bad number."}, Failing{".", "Bad number."}, Failing{"1e-", "Bad number."},
        Failing{"١٢", "Bad number."}, Failing{"171!", "Factorial needs a whole number 0–170."},
        Failing{"2.5!", "Factorial needs a whole number 0–170."},
        Failing{"(-1)!", "Factorial needs a whole number 0–170."},
        Failing{"(0/0)!", "Factorial needs a whole number 0–170."},
        Failing{"ncr(5, 7)", "Factorial needs a whole number 0–170."},
        Failing{"ncr(171, 1)", "Factorial needs a whole number 0–170."},
        Failing{"ncr(5)", "nCr needs two arguments."},
        Failing{"comb(1, 2, 3)", "nCr needs two arguments."},
        Failing{"npr(5)", "nPr needs two arguments."},
        Failing{"gcd(1e30, 2)", "Number out of range for gcd or lcm."},
        Failing{"lcm(1/0)", "Number out of range for gcd or lcm."},
        Failing{"lcm(4294967296, 4294967297)", "Number out of range for gcd or lcm."}));

// nested(2) gives ((7)). The count must not be negative, since it is converted to an unsigned
// string length.
std::string nested(int levels) {
    return std::string(levels, '(') + "7" + std::string(levels, ')');
}

TEST(MathExprTest, NestingLimitAcceptsNineteenLevelsAndRefusesTwenty) {
    EXPECT_EQ(MathExpr::evaluate(nested(19)), 7);
    EXPECT_THROW(
        {
            try {
                MathExpr::evaluate(nested(20));
            } catch (const MathExpr::Err& e) {
                EXPECT_STREQ(e.what(), "Too deeply nested.");
                // Rethrown so that the surrounding EXPECT_THROW still sees the exception;
                // swallowing it here would make that check fail.
                throw;
            }
        },
        MathExpr::Err);
    // Deep input never exhausts the stack.
    EXPECT_THROW(MathExpr::evaluate(std::string(100000, '(')), MathExpr::Err);
    // Signs can be stacked without any parenthesis, so a long run of them has to be refused as
    // well.
    EXPECT_THROW(MathExpr::evaluate(std::string(100000, '-') + "1"), MathExpr::Err);
}

// Long expressions are split into characters as they are read; a character or a name that
// straddles the point where one stretch ends must read as in a short text.
TEST(MathExprTest, LongExpressionsReadAcrossStretches) {
    std::string terms;
    while (terms.size() < 200000) terms += "2×3÷2−1+";
    // Each repeated piece is 2×3÷2−1 = 2 followed by a plus, and the 0 appended below completes
    // the last one. A piece takes 12 bytes in UTF-8, so the loop stops after 16667 pieces and the
    // sum is 33334. These are small whole numbers, so comparing doubles exactly is sound.
    const double count = static_cast<double>(terms.size() / std::string("2×3÷2−1+").size());
    EXPECT_EQ(MathExpr::evaluate(terms + "0"), 2 * count);
    // A combining mark after a digit makes one character that is not a plain digit.
    std::string padded = std::string(70000, ' ') + "1+\u00E9\u0301";
    // The spaces move the name far into the text. The letter and its combining mark must reach the
    // message together, as one name.
    try {
        MathExpr::evaluate(padded);
        ADD_FAILURE() << "an unknown name is refused";
    } catch (const MathExpr::Err& e) {
        EXPECT_STREQ(e.what(), "Unknown name “\u00E9\u0301”.");
    }
    // Unicode treats CR followed by LF as a single character, so this pair must also survive the
    // splitting. Just the error type is checked, not its sentence.
    std::string crlf = std::string(70000, '1') + "\r\n";
    EXPECT_THROW(MathExpr::evaluate(crlf), MathExpr::Err);
    EXPECT_EQ(MathExpr::evaluate(std::string(100000, ' ') + "Π×2"), 2 * 3.141592653589793);
}

TEST(MathExprTest, AnsAndExactValues) {
    EXPECT_EQ(MathExpr::evaluate("ans*2", 21), 42);
    EXPECT_EQ(MathExpr::evaluate("ANS", -3), -3);
    // Compares the double itself, since format would hide differences beyond twelve decimals.
    EXPECT_EQ(MathExpr::evaluate("2π"), 6.283185307179586);
}

TEST(MathExprTest, FormatRules) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain notation covers 1e-6 up to just below 1e15, with at most twelve decimals and trailing
    // zeros removed; the rows on either side of those bounds switch to an exponent. Negative zero
    // loses its sign.
    const Case cases[] = {
        {1e15, "1e+15"},
        {999999999999999, "999999999999999"},
        {1e-7, "1e-07"},
        {0.0000015, "0.0000015"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {2.5, "2.5"},
        {6.283185307179586, "6.28318530718"},
        {-1.0 / 0.0 * 1, "-∞"},
        {1.234567891e20, "1.234567891e+20"},
        {-42, "-42"},
        {-0.5, "-0.5"},
        {std::numeric_limits<double>::quiet_NaN(), "Not a number"},
        {1e-6, "0.000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(MathExpr::format(c.value), c.text) << c.value;
}

TEST(MathExprTest, GcdIsNeverNegative) {
    EXPECT_EQ(MathExpr::gcd(0, 0), 0);
    EXPECT_EQ(MathExpr::gcd(-7, 0), 7);
    EXPECT_EQ(MathExpr::gcd(-4, 6), 2);
    EXPECT_EQ(MathExpr::gcd(1920, 1080), 120);
    // The magnitude of this value is 2^63, which has no signed 64-bit counterpart, so negating it
    // as a signed number would overflow.
    const auto smallest = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(MathExpr::gcd(smallest, 6), 2);
    EXPECT_EQ(MathExpr::gcd(smallest, -1), 1);
    // gcd(n, 0) is the magnitude of n, here 2^63. The signed gcd has to throw, while gcdMagnitude
    // below returns the same value unsigned.
    EXPECT_THROW(MathExpr::gcd(smallest, 0), std::overflow_error);
    EXPECT_EQ(MathExpr::gcdMagnitude(smallest, smallest), 9223372036854775808ULL);
}

}  // namespace
