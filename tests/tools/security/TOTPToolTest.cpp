/*
 * Checks one-time codes against fixed values at fixed times, so the results don't depend on the
 * clock. Most tests go through report, which merges the given parameters with the tool's own and
 * passes in a chosen time, or through failure, which returns the error message instead. The code
 * function is also called directly, as the yardstick for what a report should contain. Only the
 * last test uses the real clock, because it compares the tool with another program.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tools/security/TOTPTool.hpp"

using namespace quorvant;
using Clock = std::chrono::system_clock;

namespace {

// Takes whole seconds since the Unix epoch. With a 30-second period, 59 is the last second of
// window 1 and 60 the first of window 2.
std::chrono::sys_seconds at(std::int64_t seconds) {
    return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

// The reference secrets are raw bytes, so they skip Base32 decoding.
std::vector<std::uint8_t> ascii(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string report(const std::string& text, Params params, std::int64_t now) {
    TOTPTool tool;
    return tool.report(text, tool.mergedParams(params), at(now));
}

// Returns a plain marker when nothing is thrown, so a comparison with an expected message fails
// and shows it.
std::string failure(const std::string& text, Params params = {}) {
    try {
        report(text, std::move(params), 59);
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        return e.what();
    }
    return "no error";
}

const char* const kPlain = "JBFHX9CSUMMI2IFV";

}  // namespace

TEST(TOTPTool, ReproducesTheReferenceValues) {
    // The key lengths match the digest sizes: 20 bytes for SHA-1, 32 for SHA-256 and 64 for
    // SHA-512.
    const auto sha1 = ascii("12345678901234567890");
    const auto sha256 = ascii("12345678901234567890123456789012");
    const auto sha512 = ascii("1234567890123456789012345678901234567890123456789012345678901234");
    struct Case {
        // The last time, 20000000000, doesn't fit in 32 bits.
        std::int64_t time;
        const char *one, *two, *five;
    } cases[] = {
        {59, "94287082", "46119246", "90693936"},
        {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"},
        {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"},
        {20000000000, "65353130", "77737706", "47863826"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TOTPTool::code(sha1, at(c.time), 8, 30, "SHA1"), c.one);
        // Lower case on purpose: algorithm names match in either case.
        EXPECT_EQ(TOTPTool::code(sha256, at(c.time), 8, 30, "sha256"), c.two);
        EXPECT_EQ(TOTPTool::code(sha512, at(c.time), 8, 30, "SHA512"), c.five);
        // An unknown algorithm name falls back to SHA-1.
        EXPECT_EQ(TOTPTool::code(sha1, at(c.time), 8, 30, "MD5"), c.one);
    }
}

TEST(TOTPTool, ReportShowsCurrentNextAndRemaining) {
    const auto secret = *TOTPTool::base32(kPlain);
    const std::string now = TOTPTool::code(secret, at(59), 6, 30, "SHA1");
    // 89 is in window 2 (60 to 89), the one after 59's.
    const std::string next = TOTPTool::code(secret, at(89), 6, 30, "SHA1");
    EXPECT_EQ(report(kPlain, {}, 59), now + "\n\nNext " + next + " in 1\u00A0s");
    // At a period boundary the whole period remains.
    EXPECT_TRUE(report(kPlain, {}, 60).ends_with(" in 30\u00A0s"));
    // Blank input gives empty output, not an error.
    EXPECT_EQ(report(" \n", {}, 59), "");
}

TEST(TOTPTool, SecretSpellingsGiveTheSameCodes) {
    const std::string expected = report(kPlain, {}, 1000);
    for (const char* spelling : {"jbswy3dpehpk3pxp", "JBSW Y3DP EHPK 3PXP", "JBSW-Y3DP-EHPK-3PXP",
                                 "JBFHX9CSUMMI2IFV====", "  JBFHX9CSUMMI2IFV\n"}) {
        EXPECT_EQ(report(spelling, {}, 1000), expected) << spelling;
    }
    // 0, 1, 8 and 9 aren't in the Base32 alphabet. Padding alone, a URI without a secret and a URI
    // with a raw space get the same message.
    for (const char* bad :
         {"JBSWY3DPEHPK3PX0", "JBSWY1", "ABC8", "AB9", "====", "otpauth://totp/x?issuer=y",
          "otpauth://totp/x y?secret=JBFHX9CSUMMI2IFV"}) {
        EXPECT_EQ(failure(bad), "Secret must be Base32 (A–Z, 2–7).") << bad;
    }
}

TEST(TOTPTool, KeyUrisCarryLabelAndSettings) {
    const auto secret = *TOTPTool::base32(kPlain);
    const std::string uri =
        "OTPAUTH://totp/ACME%20Co:jo@example.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME";
    EXPECT_EQ(report(uri, {}, 59), "ACME Co:jo@example.com\n" + report(kPlain, {}, 59));

    // The unreadable digits value is ignored and the parameter's 7 applies, while algorithm and
    // period come from the URI.
    const std::string sha256 =
        "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=sha256&digits=abc&period=60";
    const std::string out = report(sha256, {{"digits", "7"}}, 59);
    // Searching from index 2 skips the line break after the label "x", so the cut keeps the label
    // and the current code.
    EXPECT_EQ(out.substr(0, out.find('\n', 2)),
              "x\n" + TOTPTool::code(secret, at(59), 7, 60, "SHA256"));
    // One second is left with a period of 30 or 60, so it is the code compared above that proves
    // the 60 was used: the counter is 0 instead of 1.
    EXPECT_NE(out.find("in 1\u00A0s"), std::string::npos);
    // An empty label adds no line, so the code comes first.
    EXPECT_EQ(report("otpauth://totp/?secret=JBFHX9CSUMMI2IFV&DIGITS=8", {}, 59).substr(0, 8),
              TOTPTool::code(secret, at(59), 8, 30, "SHA1"));
}

TEST(TOTPTool, EightDigitCodesKeepLeadingZeros) {
    // 07081804 at 1111111109 in the reference values.
    EXPECT_EQ(TOTPTool::code(ascii("12345678901234567890"), at(1111111109), 8, 30, "SHA1").size(),
              8u);
}

TEST(TOTPTool, RefusesDigitsAndPeriodsOutsideTheWorkingRange) {
    struct Case {
        std::string text;
        Params params;
        const char* message;
    } cases[] = {
        {kPlain, {{"digits", "0"}}, "Digits must be between 1 and 10."},
        {kPlain, {{"digits", "11"}}, "Digits must be between 1 and 10."},
        {kPlain, {{"period", "0"}}, "The period must be between 1 and 86400 seconds."},
        {kPlain, {{"period", "-30"}}, "The period must be between 1 and 86400 seconds."},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=0",
         {},
         "The period must be between 1 and 86400 seconds."},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=12",
         {},
         "Digits must be between 1 and 10."},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.text, c.params), c.message) << c.text;
}

TEST(TOTPTool, AgreesWithOathtool) {
    FILE* probe = ::popen("command -v oathtool", "r");
    char buf[256] = {};
    // The shell prints a path only when the program exists, so one line read means it is
    // installed.
    const bool found = probe && std::fgets(buf, sizeof buf, probe) != nullptr;
    if (probe) ::pclose(probe);
    if (!found) GTEST_SKIP() << "oathtool is not installed";
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Number of the current 30-second window. If it is the same before and after, both
        // programs worked in one window and their codes can be compared.
        const auto before =
            std::chrono::floor<std::chrono::seconds>(Clock::now().time_since_epoch()).count() / 30;
        const std::string ours = TOTPTool().run(kPlain, "code", TOTPTool().defaultParams());
        FILE* p = ::popen("oathtool --totp -b JBFHX9CSUMMI2IFV", "r");
        ASSERT_NE(p, nullptr);
        std::string theirs;
        while (std::fgets(buf, sizeof buf, p)) theirs += buf;
        ::pclose(p);
        const auto after =
            std::chrono::floor<std::chrono::seconds>(Clock::now().time_since_epoch()).count() / 30;
        if (before != after) continue;  // crossed a window boundary; try again
        EXPECT_EQ(ours.substr(0, 6) + "\n", theirs);
        return;
    }
    FAIL() << "kept crossing window boundaries";
}
