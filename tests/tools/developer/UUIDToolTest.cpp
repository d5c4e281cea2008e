/*
 * Checks the identifiers that UUIDTool makes in its v4 and v7 modes. Random output can't be
 * compared with fixed text, so the tests look at its shape, its version and variant digits and its
 * uniqueness. Calling UUIDTool::v7 with a chosen time makes the leading digits predictable, and
 * swapping the random source lets a test force a failure.
 */
#include <gtest/gtest.h>

#include <set>

#include "DevToolSupport.hpp"
#include "platform/crypto/Crypto.hpp"
#include "tools/developer/UUIDTool.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::runTool;

namespace {

const UUIDTool tool;

// A canonical value has 32 lower-case hex digits and 4 hyphens, 36 characters in all.
bool isCanonicalLower(const std::string& s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = s[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

TEST(UUIDToolTest, EachModeGivesFreshCanonicalValuesWithItsVersionAndVariant) {
    const std::pair<const char*, char> modes[] = {{"v4", '4'}, {"v7", '7'}};
    for (auto [mode, version] : modes) {
        std::set<std::string> seen;
        for (int i = 0; i < 500; ++i) {
            const std::string id = runTool(tool, "ignored input", mode);
            // Must come first and stop the test, since the checks below index into the string.
            ASSERT_TRUE(isCanonicalLower(id)) << id;
            EXPECT_EQ(id[14], version) << id;
            // The variant takes the top two bits of this digit, always 10, which leaves 8, 9, a or
            // b.
            EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
            seen.insert(id);
        }
        EXPECT_EQ(seen.size(), 500u) << mode;
    }
}

TEST(UUIDToolTest, TakesNoInput) {
    EXPECT_TRUE(tool.inputKind().kind == InputKind::Kind::none);
    EXPECT_FALSE(tool.needsInput());
}

TEST(UUIDToolTest, Version7StartsWithTheMillisecondTime) {
    // The prefix is 12 hex digits of milliseconds, two hyphens and the version digit. The last
    // time is exactly 2^48 milliseconds, so the field wraps to zero, and 0.0009 seconds is cut to
    // 0 milliseconds.
    const std::pair<double, const char*> cases[] = {
        {1767312000.123, "019b7c01-047b-7"},
        {0.0, "00000000-0000-7"},
        {0.0009, "00000000-0000-7"},
        // Past the 48 bits of the field only the low bits stay.
        {281474976710.656, "00000000-0000-7"},
    };
    for (auto [seconds, prefix] : cases) {
        EXPECT_EQ(UUIDTool::v7(seconds).lower().substr(0, 15), prefix) << seconds;
    }
}

TEST(UUIDToolTest, Version7SortsByTimeAsText) {
    std::string previous = UUIDTool::v7(1767312000.000).lower();
    for (int ms = 1; ms < 300; ms += 7) {
        // The tiny addition keeps floating-point rounding from dropping the value into the
        // millisecond before.
        const std::string next = UUIDTool::v7(1767312000.0 + ms / 1000.0 + 0.0000001).lower();
        EXPECT_LT(previous, next);
        previous = next;
    }
}

TEST(UUIDToolTest, AFailingGeneratorIsAnErrorNotAWeakIdentifier) {
    crypto::setRandomSourceForTesting([](std::uint8_t*, std::size_t) { return false; });
    auto error = errorOf(tool, "", "v7");
    // Cleared before the first assertion, because an assertion that ends the test early would
    // leave the failing source in place for later tests.
    crypto::setRandomSourceForTesting(nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ToolError::Kind::failed);
}

TEST(UUIDToolTest, UndeclaredModesAreRefused) {
    // Names must match exactly, in case and in spacing.
    for (const char* mode : {"V7", "v1", "", "v4 "}) {
        auto error = errorOf(tool, "", mode);
        ASSERT_TRUE(error) << mode;
        EXPECT_EQ(error->kind(), ToolError::Kind::unknownMode);
        EXPECT_NE(std::string(error->what()).find(mode), std::string::npos);
    }
}

}  // namespace
