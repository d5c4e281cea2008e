#include <gtest/gtest.h>

#include <cmath>

#include "tools/security/PasswordStrength.hpp"

using namespace quorvant;

namespace {

std::string report(const std::string& text) {
    return PasswordStrength().run(text, "check");
}

std::string entropyLine(const std::string& text) {
    auto r = report(text);
    auto at = r.find("Entropy");
    return r.substr(at, r.find('\n', at) - at);
}

}  // namespace

TEST(PasswordStrength, ReportLayout) {
    EXPECT_EQ(report("qwhmjgfkzrtp"),
              "Fair\n"
              "Entropy        56 bits\n"
              "Length         12\n"
              "Crack time     55 days (offline, 10 billion guesses/s)");
    EXPECT_EQ(report("qwhmjgfk"),
              "Weak\n"
              "Entropy        37 bits\n"
              "Length         8\n"
              "Crack time     10 seconds (offline, 10 billion guesses/s)\n"
              "\n"
              "Use 12 or more characters.");
    EXPECT_EQ(report("q"),
              "Very weak\n"
              "Entropy        2 bits\n"
              "Length         1\n"
              "Crack time     instant (offline, 10 billion guesses/s)\n"
              "\n"
              "Lots of repeated characters.\n"
              "Use 12 or more characters.");
    EXPECT_EQ(
        report("aB3$dE5%gH7&jK9*"),
        "Very strong\n"
        "Entropy        105 bits\n"
        "Length         16\n"
        "Crack time     longer than the universe has existed (offline, 10 billion guesses/s)");
}

// Line breaks around the password are not part of it, however many a paste brings.
TEST(PasswordStrength, SurroundingLineBreaksAreDropped) {
    EXPECT_EQ(report("\r\n\nqwhmjgfkzrtp\n"), report("qwhmjgfkzrtp"));
    EXPECT_EQ(report(std::string(500000, '\n') + "qwhmjgfkzrtp" + std::string(500000, '\n')),
              report("qwhmjgfkzrtp"));
    EXPECT_EQ(report("\n\n\n"), "");
    // Breaks inside the password are characters of it, with their classes.
    EXPECT_EQ(entropyLine("\n\u2028ab\u2028\u2028cd\u2028\n"), "Entropy        41 bits");
    EXPECT_NE(report("qwhm\n\njgfkzrtp").find("Length         14"), std::string::npos);
}

TEST(PasswordStrength, WeaknessesLowerTheEstimate) {
    struct Case {
        const char* text;
        const char* entropy;
        const char* firstLine;
    } cases[] = {
        {"xxPassWordyyzzqqmmtt", "Entropy        10 bits", "Very weak"},     // common, any case
        {"abc123abc123abc123abc123", "Entropy        0 bits", "Very weak"},  // below zero shows 0
        {"abc", "Entropy        8 bits", "Very weak"},                       // 14.1 − 6
        {"qwhmjgfkzrt ", "Entropy        70 bits", "Strong"},                // a space adds 33
        {"qwhmjgfkzrtp\n", "Entropy        56 bits", "Fair"},  // a trailing break does not count
        {"\xC3\xA9", "Entropy        3 bits", "Very weak"},    // é: lower-case and not ASCII
        {"e\xCC\x81qwhmjgfkzrt", "Entropy        83 bits",
         "Very strong"},  // e + accent is one character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entropyLine(c.text), c.entropy) << c.text;
        EXPECT_EQ(report(c.text).substr(0, report(c.text).find('\n')), c.firstLine) << c.text;
    }
    auto warnings = report("abc123abc123abc123abc123");
    EXPECT_NE(warnings.find("\n\nContains a very common password.\nLots of repeated "
                            "characters.\nContains a sequence."),
              std::string::npos)
        << warnings;
    EXPECT_EQ(report(""), "");
    EXPECT_EQ(report("\n\r\n"), "");
}

TEST(PasswordStrength, DurationWords) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0.5, "instant"},
        {NAN, "instant"},
        {1, "1 seconds"},
        {59.9, "59 seconds"},
        {60, "1 minutes"},
        {86400, "1 days"},
        {31557600 * 2.5, "2 years"},
        {3.15576e16 * 1000, "1000 billion years"},
        {3.15576e16 * 1001, "longer than the universe has existed"},
        {INFINITY, "longer than the universe has existed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasswordStrength::duration(c.seconds), c.text) << c.seconds;
}

// The Kelvin sign is the letter K once composed, and an "e" with a combining acute is "é":
// either way one character, however it was typed.
TEST(PasswordStrength, CanonicallyEqualCharactersCountOnce) {
    const std::string kelvin = "\u212A";
    EXPECT_NE(report("K" + kelvin + "K" + kelvin + "x").find("Lots of repeated characters."),
              std::string::npos);
    EXPECT_NE(report("\u00E9e\u0301\u00E9x").find("Lots of repeated characters."),
              std::string::npos);
    EXPECT_EQ(report("Kxyz").find("Lots of repeated characters."), std::string::npos);
}
