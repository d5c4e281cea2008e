/*
 * Checks how textunits trims, splits, counts and lower-cases UTF-8 text by Unicode rules rather
 * than byte by byte. Expected values include separators beyond ASCII, such as U+2028 and U+0085,
 * and characters made of several code points.
 */
#include <gtest/gtest.h>

#include "core/util/TextUnits.hpp"

using namespace quorvant;

namespace {

TEST(TextUnitsTest, TrimsSpacesAndLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"  a b \n", "a b"},
        {"\r\n\t a\u00a0", "a"},
        {"\u2028x\u2029\u0085", "x"},
        {"\v\fx y\u3000", "x y"},
        {"", ""},
        {" \n ", ""},
        {"a\nb", "a\nb"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(textunits::trimAll(in), out) << in;
}

TEST(TextUnitsTest, SplitsAtEveryLineBreak) {
    using Lines = std::vector<std::string_view>;
    // A CR LF pair is one break, so no empty line appears between "a" and "b".
    EXPECT_EQ(textunits::splitLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(textunits::splitLines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(textunits::splitLines("a\u2028b\u0085c\vd\fe"), (Lines{"a", "b", "c", "d", "e"}));
    // Empty text is still one empty line, whereas characters("") gives nothing.
    EXPECT_EQ(textunits::splitLines(""), (Lines{""}));
}

TEST(TextUnitsTest, CountsUserPerceivedCharacters) {
    EXPECT_EQ(textunits::characters("abc").size(), 3u);
    EXPECT_EQ(textunits::characters("e\u0301x").size(), 2u);
    EXPECT_EQ(textunits::characters("\r\n").size(), 1u);
    // The thumb and its skin tone are two code points but one character.
    EXPECT_EQ(textunits::characters("👍🏽!").size(), 2u);
    EXPECT_TRUE(textunits::characters("").empty());
    std::string joined;
    // The literal is split because "\xffb" would be read as a single hex escape. The joined pieces
    // must give back even the invalid byte.
    for (auto c : textunits::characters("a\xff"
                                        "b"))
        joined += c;
    EXPECT_EQ(joined,
              "a\xff"
              "b");
}

TEST(TextUnitsTest, LowerCasesAllScripts) {
    EXPECT_EQ(textunits::lowercased("ABC def"), "abc def");
    // The last sigma ends a word and becomes ς, while the first becomes σ.
    EXPECT_EQ(textunits::lowercased("ÄÖÜ ΣΑΣ"), "äöü σας");
    EXPECT_EQ(textunits::lowercased("I’M"), "i’m");
    EXPECT_EQ(textunits::lowercased(""), "");
}

}  // namespace
