/*
 * Checks the Unicode functions against answers written out by hand, from decoding single UTF-8
 * sequences up to collating and transliterating whole strings. The tests share no state and can
 * run in any order. Where two functions are close, such as `capitalize` and `upperFirst`, the same
 * input goes through both to show where they part. Transliteration and folding are also run as a
 * chain, the Latin text from `toLatin` going into `fold`.
 */
#include <gtest/gtest.h>

#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Transform.hpp"
#include "platform/unicode/Unicode.hpp"

using namespace quorvant::unicode;

TEST(UnicodeTest, DecodesWellFormedAndReplacesIllFormedBytes) {
    struct Case {
        std::string text;
        std::vector<char32_t> scalars;
    };
    // Each byte that can't belong to a well-formed sequence gives its own U+FFFD. After 0xED only
    // 0x80 to 0x9F may follow, so 0xA0 doesn't continue it, and the three bytes give three
    // replacements.
    const Case cases[] = {
        {"A\u00E9\U0001F600", {0x41, 0xE9, 0x1F600}},
        {"\xC3", {0xFFFD}},                                      // cut short
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                          // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},              // surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // beyond U+10FFFF
        {"a\x80z", {0x61, 0xFFFD, 0x7A}},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> got;
        // The loop has no step of its own: `decode` moves `pos` past what it read, and must do so
        // for bad bytes too, or the loop would never end.
        for (std::size_t pos = 0; pos < c.text.size();) got.push_back(decode(c.text, pos));
        EXPECT_EQ(got, c.scalars) << c.text;
    }
    std::string out;
    // One scalar for each UTF-8 length, from one byte for 0x41 to four for 0x1F600.
    for (char32_t c : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) appendUtf8(out, c);
    EXPECT_EQ(out, "A\u00E9\u20AC\U0001F600");
    // Values with no UTF-8 form (a lone surrogate from a broken UTF-16 name, or past U+10FFFF)
    // come out as the replacement character, so the text stays well-formed.
    out.clear();
    for (char32_t c : {0xD800u, 0xDFFFu, 0x110000u}) appendUtf8(out, c);
    EXPECT_EQ(out, "\uFFFD\uFFFD\uFFFD");
}

TEST(UnicodeTest, FullCaseMappingIsLocaleIndependent) {
    EXPECT_EQ(toUpper("stra\u00DFe"), "STRASSE");
    EXPECT_EQ(toLower("\u0130"), "i\u0307");  // no Turkish dotless rules
    EXPECT_EQ(toUpper("istanbul"), "ISTANBUL");
    EXPECT_EQ(toLower("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2");  // final sigma
    EXPECT_EQ(capitalize("\u01C6ABC"), "\u01C5abc");  // title case, not upper case, for ǆ
    EXPECT_EQ(capitalize("hELLO"), "Hello");
    // Unlike `capitalize`, this takes the upper-case form U+01C4 and leaves the letters after the
    // first as they are.
    EXPECT_EQ(upperFirst("\u01C6ABC"), "\u01C4ABC");
    EXPECT_EQ(upperFirst("e\u0301t\u00C9"), "E\u0301t\u00C9");
}

TEST(UnicodeTest, PropertiesOfScalars) {
    EXPECT_TRUE(isAlphabetic(U'\u00E9'));
    // A numeric type is wider than being a decimal digit: fractions and superscripts have one.
    EXPECT_TRUE(hasNumericType(U'\u00BD'));
    EXPECT_TRUE(hasNumericType(U'\u00B2'));
    EXPECT_FALSE(hasNumericType(U'x'));
    EXPECT_TRUE(isWhiteSpace(U'\u2028'));
    EXPECT_TRUE(isFormat(U'\u200B'));
    EXPECT_TRUE(isControl(U'\r'));
    EXPECT_TRUE(isPrivateUse(U'\uE000'));
}

TEST(UnicodeTest, CanonicalCompositionMakesEquivalentTextsEqual) {
    EXPECT_EQ(nfc("e\u0301"), nfc("\u00E9"));
    EXPECT_EQ(nfc("plain"), "plain");
}

TEST(UnicodeTest, NamesFallBackToAliases) {
    EXPECT_EQ(characterName(U'A'), "LATIN CAPITAL LETTER A");
    EXPECT_EQ(characterName(0x1F600), "GRINNING FACE");
    EXPECT_EQ(characterName(U'\n'), "");  // controls have no name and no corrected alias
    EXPECT_EQ(characterName(0xE000), "");
}

TEST(UnicodeTest, GroupedNumbersFollowTheLocale) {
    EXPECT_EQ(formatGrouped(12345, "en"), "12,345");
    EXPECT_EQ(formatGrouped(12345, "de"), "12.345");
    EXPECT_EQ(formatGrouped(-7, "en"), "-7");
}

TEST(UnicodeTest, StandardCollationOrdersLikeAFileBrowser) {
    StandardCollator c("en");
    EXPECT_LT(c.compare("file2", "file10"), 0);
    // Letters come before case here. By bytes "B" (0x42) would sort ahead of "a" (0x61).
    EXPECT_LT(c.compare("apple", "Banana"), 0);
    EXPECT_LT(c.compare("Banana", "cherry"), 0);
    // Case and width only break ties, in a fixed order either way round.
    EXPECT_NE(c.compare("abc", "ABC"), 0);
    // Negating one result must give the other exactly, so both directions need the same magnitude,
    // not just opposite signs.
    EXPECT_EQ(c.compare("abc", "ABC"), -c.compare("ABC", "abc"));
    // The third letter decides, c before d, although the case differs from the first letter on.
    EXPECT_LT(c.compare("ABC", "abd"), 0);
    EXPECT_LT(c.compare("\uFF41bc", "abd"), 0);  // full-width a
    EXPECT_EQ(c.compare("same", "same"), 0);
}

TEST(UnicodeTest, TransliterationAndFolding) {
    // Text already in Latin script keeps its accents here; removing them is left to `fold`.
    EXPECT_EQ(toLatin("Crème"), "Crème");
    EXPECT_EQ(fold(*toLatin("\u041F\u0440\u0438\u0432\u0435\u0442")), "privet");
    // The Latin form of Han text carries tone marks, which `fold` strips along with case.
    EXPECT_EQ(fold(*toLatin("\u4E2D\u6587")), "zhong wen");
    EXPECT_EQ(fold("Cr\u00E8me Br\u00FBl\u00E9e"), "creme brulee");
    EXPECT_EQ(fold("\uFF21\uFF22\uFF43"), "abc");
}
