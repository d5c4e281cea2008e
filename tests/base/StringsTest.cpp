/*
 * Checks ASCII case mapping and string joining, mostly by looping over tables that pair an input
 * with its exact expected result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Strings.hpp"

using namespace quorvant;

namespace {

TEST(StringsTest, AsciiLowerTouchesOnlyAsciiLetters) {
    struct Case {
        std::string text, lowered;
    };
    // The explicit length 3 keeps the embedded NUL; built from the bare literal, the string would
    // end after "A".
    const std::vector<Case> cases = {
        {"", ""},
        {"PNG", "png"},
        {"Tar.GZ", "tar.gz"},
        {"@[`{", "@[`{"},                            // the bytes just outside A–Z and a–z
        {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},  // "ÉTÉ": only the T is ASCII
        {std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(asciiLower(c.text), c.lowered) << c.text;
    EXPECT_EQ(asciiUpper('z'), 'Z');
    // '{' directly follows 'z', so an upper bound one too high would turn it into '['.
    EXPECT_EQ(asciiUpper('{'), '{');
}

TEST(StringsTest, JoinPutsTheSeparatorOnlyBetweenPieces) {
    struct Case {
        std::vector<std::string> pieces;
        std::string joined;
    };
    // Empty pieces still count: two of them give one separator.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"one"}, "one"},
        {{"a", "b", "c"}, "a, b, c"},
        {{"", ""}, ", "},
    };
    for (const auto& c : cases) EXPECT_EQ(join(c.pieces, ", "), c.joined) << c.joined;
}

}  // namespace
