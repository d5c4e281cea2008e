/*
 * Checks the text a number tool produces in each mode, the errors it raises for bad input, and the
 * prime helpers in primes. Accepted rows go through perform, which takes a ToolInput and the row's
 * parameters, while refused rows call run directly and inspect the ToolError. The remaining tests
 * cover what a row can't express well, such as a truncated divisor list, a result of thousands of
 * digits and the static Roman helpers. A new tool is built for each call, so nothing carries over.
 */
#include <gtest/gtest.h>

#include "tools/utility/NumberTool.hpp"
#include "tools/utility/Primes.hpp"

using namespace quorvant;

namespace {

struct Case {
    std::string mode;
    std::string input;
    std::string output;
    // The default lets a row leave out the fourth value; the tool's declared defaults then apply,
    // such as dollars for the currency.
    std::map<std::string, std::string> params = {};
};

// Parameters are not printed, so the English and French rows for 1234 carry the same label in a
// failure report.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.mode << " [" << c.input << "]";
}

// Takes the full path through perform and reduces the result to its text. An error thrown by the
// tool escapes and fails the row.
std::string runTool(const Case& c) {
    NumberTool tool;
    return tool.perform(ToolInput::makeText(c.input), c.mode, Params(c.params), ToolContext{})
        .text();
}

class NumberResults : public ::testing::TestWithParam<Case> {};

TEST_P(NumberResults, Text) {
    EXPECT_EQ(runTool(GetParam()), GetParam().output);
}

// 9007199254740992 is 2^53, above which doubles no longer hold every whole number, and
// 999999999999999872 is the largest double below 1e18. Cheque amounts are rounded to cents before
// they are split: 2.999 becomes 3.00 and so three dollars, where splitting first would leave two
// dollars and 100 cents. With no cents the second line omits them. The currency and cents names
// are used as given, with no plural added.
INSTANTIATE_TEST_SUITE_P(
    Words, NumberResults,
    ::testing::Values(Case{"words", " 1,000,000 ", "one million"},
                      Case{"words", "1234", "one thousand two hundred thirty-four"},
                      Case{"words", "1234", "mille deux cent trente-quatre", {{"locale", "fr"}}},
                      Case{"words", "3.5", "three point five"}, Case{"words", "-7", "minus seven"},
                      Case{"words", "12", "twelve", {{"locale", ""}}},
                      // Past 2^53 the words are those of the number itself, not of a nearby one.
                      Case{"words", "1e17", "one hundred quadrillion"},
                      Case{"words", "-1e17", "minus one hundred quadrillion"},
                      Case{"words", "5e17", "five hundred quadrillion"},
                      Case{"words", "9007199254740992",
                           "nine quadrillion seven trillion one hundred ninety-nine billion two "
                           "hundred fifty-four million seven hundred forty thousand nine hundred "
                           "ninety-two"},
                      Case{"words", "999999999999999872",
                           "nine hundred ninety-nine quadrillion nine hundred ninety-nine trillion "
                           "nine hundred ninety-nine billion nine hundred ninety-nine million nine "
                           "hundred ninety-nine thousand eight hundred seventy-two"},
                      Case{"cheque", "1200.5",
                           "One Thousand Two Hundred dollars and 50/100\nOne Thousand Two Hundred "
                           "dollars and fifty cents only"},
                      Case{"cheque", "7", "Seven dollars and 00/100\nSeven dollars only"},
                      Case{"cheque", "0", "Zero dollars and 00/100\nZero dollars only"},
                      Case{"cheque", "2.999", "Three dollars and 00/100\nThree dollars only"},
                      Case{"cheque",
                           "21.05",
                           "Twenty-one euros and 05/100\nTwenty-one euros and five cent only",
                           {{"currency", "euros"}, {"cents", "cent"}}}));

// The input decides the direction: digits become a numeral, letters in either case become a
// number. MMMM is read as 4000, although writing 4000 is refused among the rows further down.
INSTANTIATE_TEST_SUITE_P(
    Roman, NumberResults,
    ::testing::Values(Case{"roman", "1999", "MCMXCIX"}, Case{"roman", "3999", "MMMCMXCIX"},
                      Case{"roman", "+4", "IV"}, Case{"roman", "mmxxiv", "2024"},
                      Case{"roman", "mcmxcix", "1999"}, Case{"roman", "MMMM", "4000"}));

// The divisor count follows from the exponents: 360 = 2^3 × 3^2 × 5 has (3+1)(2+1)(1+1) = 24. For
// the large inputs, from 10000000019 upwards, the divisor line is absent. The values reach 2^64 -
// 1, so the mode needs the full unsigned 64-bit range. A repeated prime is written as a power, as
// in 4294967291^2.
INSTANTIATE_TEST_SUITE_P(
    Primes, NumberResults,
    ::testing::Values(
        Case{"prime", "360",
             "360 is composite\nFactorization  2^3 × 3^2 × 5\nDivisors (24)  1, 2, 3, 4, 5, 6, 8, "
             "9, 10, 12, 15, 18, 20, 24, 30, 36, 40, 45, 60, 72, 90, 120, 180, 360"},
        Case{"prime", "1", "1 is neither prime nor composite\nFactorization  1\nDivisors (1)  1"},
        Case{"prime", "97", "97 is prime\nFactorization  97\nDivisors (2)  1, 97"},
        Case{"prime", "+2", "2 is prime\nFactorization  2\nDivisors (2)  1, 2"},
        Case{"prime", "10,000,000,019", "10000000019 is prime\nFactorization  10000000019"},
        Case{"prime", "18446744073709551557",
             "18446744073709551557 is prime\nFactorization  18446744073709551557"},
        Case{"prime", "18446744073709551615",
             "18446744073709551615 is composite\nFactorization  3 × 5 × 17 × 257 × 641 × 65537 × "
             "6700417"},
        // Two primes near 2^32: the case plain division finds slowest among composites.
        Case{"prime", "18446744030759878681",
             "18446744030759878681 is composite\nFactorization  4294967291^2"},
        Case{"prime", "18446743979220271189",
             "18446743979220271189 is composite\nFactorization  4294967279 × 4294967291"}));

// The LCM builds up over the list: 12 and 18 give 36, and 36 with 24 gives 72. Any zero makes it
// 0, and a negative input can leave it negative, while the GCD is never negative. Semicolons and
// line breaks also separate numbers, and pieces that are empty or not numbers are skipped, so
// 4;;6, 8 and x count as three numbers. Blank input gives empty output even for an unknown mode.
INSTANTIATE_TEST_SUITE_P(
    GcdAndFactorial, NumberResults,
    ::testing::Values(Case{"gcd", "12 18 24", "GCD  6\nLCM  72"},
                      Case{"gcd", "0 0", "GCD  0\nLCM  0"}, Case{"gcd", "-4 6", "GCD  2\nLCM  -12"},
                      Case{"gcd", "4;;6\n8  x", "GCD  2\nLCM  24"},
                      Case{"gcd", "5 0 3", "GCD  1\nLCM  0"},
                      Case{"gcd", "-9223372036854775808 0", "GCD  9223372036854775808\nLCM  0"},
                      Case{"factorial", "5", "5! has 3 digits\n\n120"},
                      Case{"factorial", "0", "0! has 1 digits\n\n1"},
                      Case{"factorial", "1", "1! has 1 digits\n\n1"},
                      Case{"factorial", "25", "25! has 26 digits\n\n15511210043330985984000000"},
                      Case{"prime", "  \n", ""}, Case{"nonsense", " ", ""}));

struct Refusal {
    std::string mode, input, message;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.mode << " [" << c.input << "]";
}

class NumberRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(NumberRefusals, ThrowInvalidInput) {
    const auto& c = GetParam();
    try {
        // run is called without perform, so the declared defaults are passed in explicitly.
        NumberTool().run(c.input, c.mode, NumberTool().defaultParams());
        FAIL() << "no error";
    } catch (const ToolError& e) {
        // The kind is checked along with the sentence, so an error of another category with the
        // same words would still fail.
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_EQ(e.errorDescription(), c.message);
    }
}

// Several rows sit one step past an accepted value: 4000 for numerals, 5001 for factorials, and
// 18446744073709551616 = 2^64 for primes. Twenty nines still get the range message for numerals
// although they exceed 64 bits. In 7 abc the word is dropped, which leaves too few numbers, and a
// tab does not separate numbers as a space does. The two neighbouring numbers near 2^63 are
// coprime, so their LCM is their product, near 2^126.
INSTANTIATE_TEST_SUITE_P(
    Messages, NumberRefusals,
    ::testing::Values(
        Refusal{"words", "inf", "Enter a number."}, Refusal{"words", "ten", "Enter a number."},
        // Beyond the last rule of the language the formatter would answer in digits.
        Refusal{"words", "1e18", "That number is too large to spell out."},
        Refusal{"words", "-1e19", "That number is too large to spell out."},
        Refusal{"words", "1.7976931348623157e308", "That number is too large to spell out."},
        Refusal{"cheque", "1e15", "Enter a positive amount below a quadrillion."},
        Refusal{"cheque", "-1", "Enter a positive amount below a quadrillion."},
        Refusal{"roman", "4000", "Roman numerals cover 1–3999."},
        Refusal{"roman", "0", "Roman numerals cover 1–3999."},
        Refusal{"roman", "-5", "Roman numerals cover 1–3999."},
        Refusal{"roman", "99999999999999999999", "Roman numerals cover 1–3999."},
        Refusal{"roman", "IC", "Not a valid Roman numeral."},
        Refusal{"roman", "IIII", "Not a valid Roman numeral."},
        Refusal{"roman", "VX", "Not a valid Roman numeral."},
        Refusal{"roman", "IM", "Not a valid Roman numeral."},
        Refusal{"roman", "3.5", "Not a valid Roman numeral."},
        Refusal{"prime", "0", "Enter a whole number above 0."},
        Refusal{"prime", "-5", "Enter a whole number above 0."},
        Refusal{"prime", "2.5", "Enter a whole number above 0."},
        Refusal{"prime", "18446744073709551616", "Enter a whole number above 0."},
        Refusal{"gcd", "7", "Enter two or more whole numbers, separated by spaces."},
        Refusal{"gcd", "7 abc", "Enter two or more whole numbers, separated by spaces."},
        Refusal{"gcd", "7\t8", "Enter two or more whole numbers, separated by spaces."},
        Refusal{"gcd", "9223372036854775807 9223372036854775806",
                "The LCM is too large for a 64-bit whole number."},
        Refusal{"factorial", "5001", "Enter a whole number 0–5000."},
        Refusal{"factorial", "-1", "Enter a whole number 0–5000."},
        Refusal{"factorial", "2.0", "Enter a whole number 0–5000."}));

// 720720 = 2^4 × 3^2 × 5 × 7 × 11 × 13 has 5 × 3 × 2^4 = 240 divisors. The heading must give that
// full count although the list stops at 60 entries.
TEST(NumberToolTest, PrimeListsSixtyDivisorsWithTheFullCount) {
    std::string out = NumberTool().run("720720", "prime", Params{});
    EXPECT_NE(out.find("Divisors (240)  1, 2, 3,"), std::string::npos);
    // Cuts just behind the heading's closing parenthesis and two spaces. This relies on the
    // divisors being the last part of the text, so that 59 commas mean 60 entries.
    std::string list = out.substr(out.find(")  ") + 3);
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 59);
}

TEST(NumberToolTest, FactorialOf5000) {
    std::string out = NumberTool().run("5000", "factorial", Params{});
    EXPECT_TRUE(out.starts_with("5000! has 16326 digits\n\n4228577926"));
    // With the first ten digits checked above, the total length shows that the number is complete
    // and nothing follows it.
    EXPECT_EQ(out.size(), std::string("5000! has 16326 digits\n\n").size() + 16326);
}

TEST(NumberToolTest, UnknownModeAndRomanHelpers) {
    try {
        // The input has to be non-blank, because blank input returns an empty text before an
        // unknown mode is reported.
        NumberTool().run("5", "hex", Params{});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
    }
    // The helper itself applies no 1–3999 limit: zero yields no letters and 5000 yields five Ms.
    // The limit belongs to the roman mode.
    EXPECT_EQ(NumberTool::roman(0), "");
    EXPECT_EQ(NumberTool::roman(5000), "MMMMM");
    EXPECT_FALSE(NumberTool::fromRoman(""));
}

TEST(PrimesTest, FactorsMultiplyBackAndArePrime) {
    // The samples mix primes, a pure power of two, a small prime repeated beside a large one, and
    // 4611686014132420609, the square of 2^31 - 1, which has no small factor to find.
    const std::uint64_t samples[] = {2,
                                     4,
                                     1ULL << 63,
                                     999999999999999989ULL,
                                     600851475143ULL,
                                     18446744073709551557ULL,
                                     3ULL * 3 * 3 * 1000000007ULL,
                                     4611686014132420609ULL};
    for (std::uint64_t n : samples) {
        // Prime factors that multiply back to n are its factorization, since that is unique up to
        // order. The order itself is not checked.
        std::uint64_t product = 1;
        for (std::uint64_t f : primes::factorize(n)) {
            EXPECT_TRUE(primes::isPrime(f)) << f;
            product *= f;
        }
        EXPECT_EQ(product, n);
    }
    int count = 0;
    // Each true adds 1. Starting from 0 also checks that 0 and 1 are not counted; there are 168
    // primes below 1000.
    for (std::uint64_t n = 0; n < 1000; ++n) count += primes::isPrime(n);
    EXPECT_EQ(count, 168);
    EXPECT_FALSE(primes::isPrime(3215031751ULL));  // a strong pseudoprime to bases 2, 3, 5 and 7
}

}  // namespace
