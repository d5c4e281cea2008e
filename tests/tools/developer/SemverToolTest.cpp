/*
 * Checks semantic version handling at two levels. V::parse and the comparison operators are tested
 * directly, for what is accepted, how it is normalised and how versions rank. The bump, sort and
 * compare modes are then run through the shared tool, where several versions arrive in one text
 * and come back one to a line. Failures are caught with errorOf, so both the kind of error and its
 * exact wording can be checked.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "tools/developer/SemverTool.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::runTool;
using V = SemverTool::V;

namespace {

// One const instance serves all the tests, so they rely on runs leaving nothing behind in the
// tool.
const SemverTool tool;

TEST(SemverToolTest, ParsesLeniently) {
    // Missing fields become 0, so "1" reads as 1.0.0, and the empty field in "1..2" is skipped,
    // which gives 1.2.0. Build metadata after the plus sign is dropped. The last row is the
    // largest signed 64-bit number, the top of the accepted range.
    const std::pair<const char*, const char*> cases[] = {
        {"v1.2.3", "1.2.3"},
        {"=v1.2.3v", "1.2.3"},
        {"1", "1.0.0"},
        {"1.2", "1.2.0"},
        {"01.2.3", "1.2.3"},
        {"1.0.0-", "1.0.0"},
        {"1.0.0-rc-1.2", "1.0.0-rc-1.2"},
        {"1.2.0+build.7", "1.2.0"},
        {"1.0.0-beta+exp.sha", "1.0.0-beta"},
        {"  V2.0.0\t", "2.0.0"},
        {"-1.0.0", "1.0.0"},
        {"1.0.0--x", "1.0.0--x"},
        {"1..2", "1.2.0"},
        {"9223372036854775807", "9223372036854775807.0.0"},
    };
    for (auto [text, normal] : cases) {
        auto v = V::parse(text);
        // Stops the test on a failed parse, because the next line dereferences the result.
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(v->string(), normal) << text;
    }
}

TEST(SemverToolTest, RejectsWhatIsNotAVersion) {
    // 9223372036854775808 is one above the largest accepted number and must be refused, not
    // wrapped. The last text uses full-width digits, which don't count as digits here.
    for (const char* text : {"1.2.3.4", "1.x", "", "v", "+build", "-", "a.b.c", "1.2.3 4",
                             "9223372036854775808", "1,2", "１.２.３"}) {
        EXPECT_FALSE(V::parse(text)) << text;
    }
}

TEST(SemverToolTest, PrecedenceOrdersPreReleasesBeforeReleases) {
    // Each version is lower than the next.
    const char* ascending[] = {"0.9.0",         "1.0.0-0",        "1.0.0-alpha", "1.0.0-alpha.1",
                               "1.0.0-alpha.2", "1.0.0-alpha.10", "1.0.0-beta",  "1.0.0-rc.1",
                               "1.0.0",         "1.0.1",          "1.2.0",       "1.10.0",
                               "2.0.0-Z",       "2.0.0-a",        "2.0.0"};
    // Only neighbours are compared, so a new version has to be inserted at its exact rank. The
    // list holds the cases where plain text order would be wrong, such as alpha.2 before alpha.10,
    // and the one where letter case counts, Z before a.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        auto a = *V::parse(ascending[i]);
        auto b = *V::parse(ascending[i + 1]);
        EXPECT_TRUE(a < b) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_FALSE(b < a) << ascending[i + 1] << " < " << ascending[i];
        EXPECT_TRUE(b > a && a <= b && b >= a);
    }
    auto v = *V::parse("1.0.0");
    EXPECT_FALSE(v < v);
    EXPECT_TRUE(v <= v && v >= v);
}

TEST(SemverToolTest, Bumps) {
    // Bumping the patch of a pre-release only drops the suffix, so 2.0.0-beta.1 becomes 2.0.0,
    // while 1.2.3 becomes 1.2.4. Bumping minor or major raises that field and zeroes the lower
    // ones. An empty or unknown part counts as patch, and separators alone give an empty result.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"v1.2.3, 2.0.0-beta.1", "minor", "1.3.0\n2.1.0"},
        {"2.0.0-beta.1", "patch", "2.0.0"},
        {"1.2.3-beta", "major", "2.0.0"},
        {"1.2.3", "patch", "1.2.4"},
        {"1.2.3", "", "1.2.4"},
        {"1.2.3", "huge", "1.2.4"},
        {"1.2.3\n0.1", "major", "2.0.0\n1.0.0"},
        {"", "patch", ""},
        {" , \n", "minor", ""},
    };
    for (auto [input, part, expected] : cases) {
        EXPECT_EQ(runTool(tool, input, "bump", {{"part", part}}), expected) << input << " " << part;
    }
    EXPECT_EQ(runTool(tool, "0.0.9", "bump"), "0.0.10");
}

TEST(SemverToolTest, BumpPastTheLargestNumberIsAnError) {
    // The minor field already holds the largest number, so adding one would overflow and must be
    // reported as bad input.
    auto error = errorOf(tool, "1.9223372036854775807.0", "bump", {{"part", "minor"}});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
    // The release of a pre-release raises nothing, so it still works at the top.
    EXPECT_EQ(runTool(tool, "1.0.9223372036854775807-rc", "bump"), "1.0.9223372036854775807");
}

TEST(SemverToolTest, SortsStablyByPrecedence) {
    EXPECT_EQ(runTool(tool, "1.0.0 1.0.0-rc.1 0.9 1.0.0-alpha", "sort"),
              "0.9.0\n1.0.0-alpha\n1.0.0-rc.1\n1.0.0");
    EXPECT_EQ(runTool(tool, "2.0,1.10.0\n1.9.0", "sort"), "1.9.0\n1.10.0\n2.0.0");
    // Runs of digits compare by value, so these three are equal in precedence and keep input order.
    EXPECT_EQ(runTool(tool, "1.0.0-a01 1.0.0-a1 1.0.0-a001", "sort"),
              "1.0.0-a01\n1.0.0-a1\n1.0.0-a001");
    EXPECT_EQ(runTool(tool, "", "sort"), "");
}

TEST(SemverToolTest, ComparesTwo) {
    // Both sides are printed in normal form, so build metadata is gone and 1.2 equals
    // 1.2.0+build.7.
    const std::pair<const char*, const char*> cases[] = {
        {"1.2 1.2.0+build.7", "1.2.0 = 1.2.0"},
        {"1.0.0 1.0.0-rc.1", "1.0.0 > 1.0.0-rc.1"},
        {"1.0.0-alpha.2,1.0.0-alpha.10", "1.0.0-alpha.2 < 1.0.0-alpha.10"},
        {"v3\n2.99.99", "3.0.0 > 2.99.99"},
    };
    for (auto [input, expected] : cases)
        EXPECT_EQ(runTool(tool, input, "compare"), expected) << input;
}

TEST(SemverToolTest, Errors) {
    // A tab doesn't separate versions, so "1.0.0\t2.0.0" is one piece and is quoted whole in the
    // message. Compare refuses one, three or no versions with the same text.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"1.0.0 1.x", "compare", "“1.x” isn’t a semantic version."},
        {"1.0.0\t2.0.0", "sort", "“1.0.0\t2.0.0” isn’t a semantic version."},
        // A carriage return is quoted as an escape: it would move the cursor back.
        {"1.0\r\n2.0", "sort", "“1.0\\r” isn’t a semantic version."},
        {"1.0.0", "compare", "Enter exactly two versions."},
        {"1 2 3", "compare", "Enter exactly two versions."},
        {"", "compare", "Enter exactly two versions."},
    };
    for (auto [input, mode, message] : cases) {
        auto error = errorOf(tool, input, mode);
        ASSERT_TRUE(error) << input;
        EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(error->what(), message) << input;
    }
    // Pieces are read before the mode is looked at.
    EXPECT_EQ(errorOf(tool, "nope", "frobnicate")->kind(), ToolError::Kind::invalidInput);
    // The version is valid here, so the run gets as far as the mode and reports that instead.
    auto unknown = errorOf(tool, "1.0.0", "frobnicate");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(*unknown, ToolError::unknownMode("frobnicate"));
}

}  // namespace
