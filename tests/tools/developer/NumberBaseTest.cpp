/*
 * Checks how NumberBase reads an integer and reports it in several bases. The mode is either a
 * base or something like "auto", where prefixes and letters in the text decide. Most tests pick
 * single rows out of the report with decimalLine and line, so they rely on the row order: decimal,
 * hex, octal, binary, the extra base, bits. Values run up to 64 bits with the sign held apart, and
 * text that can't be read raises a ToolError quoting it.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "tools/developer/NumberBase.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::runTool;

namespace {

const NumberBase tool;

// The first line of the report, which names the value read.
std::string decimalLine(const std::string& text, const std::string& mode) {
    auto out = runTool(tool, text, mode);
    return out.substr(0, out.find('\n'));
}

std::string line(const std::string& report, int index) {
    std::size_t start = 0;
    // Each step moves past one newline. Past the last row find gives npos, which wraps to 0 and
    // starts again at the top, so index must stay within the report's six rows, 0 to 5.
    for (int i = 0; i < index; ++i) start = report.find('\n', start) + 1;
    // On the last row find gives npos; the huge length is cut by substr to what is left.
    return report.substr(start, report.find('\n', start) - start);
}

TEST(NumberBaseTest, ReportFor255) {
    // The extra base is 36 unless set: 7 * 36 + 3 = 255 gives "73".
    EXPECT_EQ(runTool(tool, "255", "auto"),
              "Decimal   255\nHex       0xFF\nOctal     0o377\nBinary    1111 1111\nBase 36   "
              "73\nBits      8");
}

TEST(NumberBaseTest, NegativeSignIsCarriedToEveryRowButBits) {
    // Binary digits are grouped in fours from the right, so 31 reads "1 1111". Bits counts the
    // digits of the magnitude and ignores the sign.
    EXPECT_EQ(runTool(tool, "-0x1F", "auto"),
              "Decimal   -31\nHex       -0x1F\nOctal     -0o37\nBinary    -1 1111\nBase 36   "
              "-v\nBits      5");
    // The sign is kept even on zero, although the value is the same.
    auto zero = runTool(tool, "-0", "auto");
    EXPECT_EQ(line(zero, 0), "Decimal   -0");
    EXPECT_EQ(line(zero, 5), "Bits      0");
}

struct ReadCase {
    const char* text;
    const char* mode;
    const char* decimal;
};

TEST(NumberBaseTest, ChoosesTheBaseByModeOrPrefix) {
    // A leading zero alone does not mean octal: "017" is 17. Hex letters without a prefix do
    // select base 16, so "1e5" is 256 + 224 + 5 = 485 and not a power of ten. A mode that is not a
    // number behaves like auto.
    const ReadCase cases[] = {
        {"0b101", "auto", "Decimal   5"},
        {"0B101", "auto", "Decimal   5"},
        {"0o17", "auto", "Decimal   15"},
        {"0xff", "auto", "Decimal   255"},
        {"0XFF", "auto", "Decimal   255"},
        {"ff", "auto", "Decimal   255"},
        {"1e5", "auto", "Decimal   485"},
        {"017", "auto", "Decimal   17"},
        {"1111 0000", "2", "Decimal   240"},
        {"1111_0000", "2", "Decimal   240"},
        {"  42  ", "auto", "Decimal   42"},
        {"\n42\t", "10", "Decimal   42"},
        {"+7", "10", "Decimal   7"},
        {"777", "8", "Decimal   511"},
        {"FfFf", "16", "Decimal   65535"},
        {"12", "whatever", "Decimal   12"},
        // "_" and spaces count for nothing, even inside a prefix or after a sign.
        {"0 x f_f", "auto", "Decimal   255"},
        {"_0_b_1_0_1", "auto", "Decimal   5"},
        {"- 0o17", "auto", "Decimal   -15"},
        {"_+_5", "10", "Decimal   5"},
        {"0 _1e", "auto", "Decimal   30"},
        {"00000000000000000000000000000000000000000001", "10", "Decimal   1"},
        {"18446744073709551615", "10", "Decimal   18446744073709551615"},
        {"1111111111111111111111111111111111111111111111111111111111111111", "2",
         "Decimal   18446744073709551615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalLine(c.text, c.mode), c.decimal) << c.text << " in " << c.mode;
}

TEST(NumberBaseTest, LargestValueFillsEveryBit) {
    auto out = runTool(tool, "18446744073709551615", "10");
    EXPECT_EQ(line(out, 1), "Hex       0xFFFFFFFFFFFFFFFF");
    // Sixteen groups of four make the 64 digits of 2^64 - 1.
    EXPECT_EQ(line(out, 3), "Binary    " + std::string("1111 1111 1111 1111 1111 1111 1111 1111 ") +
                                "1111 1111 1111 1111 1111 1111 1111 1111");
    EXPECT_EQ(line(out, 5), "Bits      64");
}

TEST(NumberBaseTest, ZeroHasOneBinaryDigitAndNoBits) {
    auto out = runTool(tool, "0", "auto");
    EXPECT_EQ(line(out, 3), "Binary    0");
    EXPECT_EQ(line(out, 5), "Bits      0");
}

TEST(NumberBaseTest, ExtraBaseIsHeldWithin2To36) {
    // Values outside the range move to the nearest end: 99 becomes 36, 0 and -5 become 2. Text
    // that is no number also ends at 2. For base 7, 5 * 49 + 1 * 7 + 3 = 255 gives "513".
    const std::pair<const char*, const char*> cases[] = {
        {"2", "Base 2   11111111"},
        {"99", "Base 36   73"},
        {"0", "Base 2   11111111"},
        {"16", "Base 16   ff"},
        {"7", "Base 7   513"},
        {"-5", "Base 2   11111111"},
        {"nonsense", "Base 2   11111111"},
    };
    for (auto [custom, expected] : cases) {
        // Row 4 is the extra base.
        EXPECT_EQ(line(runTool(tool, "255", "auto", {{"custom", custom}}), 4), expected) << custom;
    }
}

TEST(NumberBaseTest, BlankInputGivesNothing) {
    // "_ _" holds only ignored characters, so it counts as blank and not as an invalid number.
    for (const char* blank : {"", "   ", "\n\t", "_ _"})
        EXPECT_EQ(runTool(tool, blank, "auto"), "") << blank;
}

TEST(NumberBaseTest, InvalidNumbersQuoteTheRawInput) {
    // Prefixes are read only in auto, so "0xFF" fails in base 16 because x is no digit there. Both
    // 18446744073709551616 in decimal and 1 followed by sixteen zeros in hex are 2^64, one more
    // than fits. A tab is trimmed at the ends but not skipped inside, and digits of other scripts
    // are refused.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"12z", "10", "“12z” isn’t a valid base-10 number (max 64-bit)."},
        {"-", "10", "“-” isn’t a valid base-10 number (max 64-bit)."},
        {"-", "auto", "“-” isn’t a valid base-10 number (max 64-bit)."},
        {"0xFF", "16", "“0xFF” isn’t a valid base-16 number (max 64-bit)."},
        {"0x", "auto", "“0x” isn’t a valid base-16 number (max 64-bit)."},
        {"102", "2", "“102” isn’t a valid base-2 number (max 64-bit)."},
        {"18446744073709551616", "10",
         "“18446744073709551616” isn’t a valid base-10 number (max 64-bit)."},
        {"10000000000000000", "16",
         "“10000000000000000” isn’t a valid base-16 number (max 64-bit)."},
        {"  4x2  ", "auto", "“  4x2  ” isn’t a valid base-10 number (max 64-bit)."},
        {"--5", "10", "“--5” isn’t a valid base-10 number (max 64-bit)."},
        {"++5", "10", "“++5” isn’t a valid base-10 number (max 64-bit)."},
        {"1\t2", "10", "“1\t2” isn’t a valid base-10 number (max 64-bit)."},
        {"١٢", "10", "“١٢” isn’t a valid base-10 number (max 64-bit)."},
        {"0 x", "auto", "“0 x” isn’t a valid base-16 number (max 64-bit)."},
        {"0 b 2", "auto", "“0 b 2” isn’t a valid base-2 number (max 64-bit)."},
    };
    for (auto [text, mode, message] : cases) {
        auto error = errorOf(tool, text, mode);
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(error->what(), message);
    }
}

TEST(NumberBaseTest, NumericModeOutsideTheBasesIsRejected) {
    // A mode that reads as a number must lie within 2 to 36; it does not fall back to auto as
    // "whatever" does.
    for (const char* mode : {"1", "37", "0", "-16", "999999999999999999"}) {
        auto error = errorOf(tool, "10", mode);
        ASSERT_TRUE(error) << mode;
        EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput) << mode;
    }
    // 36 itself is allowed, with z as its highest digit, 35.
    EXPECT_EQ(decimalLine("z", "36"), "Decimal   35");
}

}  // namespace
