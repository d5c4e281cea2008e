// Trimming, line splitting, characters, case keys and digit tests of the unicode layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

using namespace quorvant;

namespace {

// Spaces at the ends go in whatever script they come, such as U+00A0, U+0085 or U+3000, while a
// line feed between letters stays, and text of spaces alone comes out empty.
TEST(TextHelpersTest, TrimsSpacesAndLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"  a b \n", "a b"},
        {"\r\n\t a\u00a0", "a"},
        {"\u2028x\u2029\u0085", "x"},
        {"\v\fx y\u3000", "x y"},
        {"", ""},
        {" \n ", ""},
        {"a\nb", "a\nb"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(unicode::trim(in), out) << in;
}

TEST(TextHelpersTest, SplitsAtEveryLineBreak) {
    using Lines = std::vector<std::string_view>;
    // CR LF counts as one break. Taken as two it would leave an empty line between "a" and "b",
    // five lines instead of four.
    EXPECT_EQ(unicode::splitLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(unicode::splitLines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(unicode::splitLines("a\u2028b\u0085c\vd\fe"), (Lines{"a", "b", "c", "d", "e"}));
    // Empty text is one empty line, not zero lines, unlike graphemes(""), which gives an empty
    // list.
    EXPECT_EQ(unicode::splitLines(""), (Lines{""}));
}

TEST(TextHelpersTest, CountsUserPerceivedCharacters) {
    EXPECT_EQ(unicode::graphemes("abc").size(), 3u);
    EXPECT_EQ(unicode::graphemes("e\u0301x").size(), 2u);
    EXPECT_EQ(unicode::graphemes("\r\n").size(), 1u);
    // The skin tone modifier joins the thumb before it, so two code points make one character and
    // "!" is the second.
    EXPECT_EQ(unicode::graphemes("👍🏽!").size(), 2u);
    EXPECT_TRUE(unicode::graphemes("").empty());
    // Putting the pieces together again must give back the input byte for byte: a byte that is not
    // valid UTF-8 is neither dropped nor replaced on the way.
    std::string joined;
    // The literal is written in two parts because a hex escape takes every hex digit that follows,
    // and "b" is one.
    for (auto c : unicode::graphemes("a\xff"
                                     "b"))
        joined += c;
    EXPECT_EQ(joined,
              "a\xff"
              "b");
}

TEST(TextHelpersTest, LowerCasesAllScripts) {
    EXPECT_EQ(unicode::toLower("ABC def"), "abc def");
    // The same capital sigma has two lower-case forms: the first, at the start of its word,
    // becomes σ, and the last, ending the word, becomes ς. Mapping each letter without its
    // neighbours would get this wrong.
    EXPECT_EQ(unicode::toLower("ÄÖÜ ΣΑΣ"), "äöü σας");
    EXPECT_EQ(unicode::toLower("I’M"), "i’m");
    EXPECT_EQ(unicode::toLower(""), "");
}

TEST(TextHelpersTest, TrimStopsAtInvalidBytesAndKeepsInnerSpace) {
    EXPECT_EQ(unicode::trim(" \xff "), "\xff");
    // U+2003 is white space too, but it stands between letters and so is kept, while the no-break
    // spaces at both ends go.
    EXPECT_EQ(unicode::trim("\u00a0a\u2003b\u202f"), "a\u2003b");
    // A lone continuation byte or a cut sequence is no space.
    EXPECT_EQ(unicode::trim("\x80 x \xe2\x80"), "\x80 x \xe2\x80");
    EXPECT_EQ(unicode::trim("\u200b"), "\u200b");  // zero width space is not White_Space
}

TEST(TextHelpersTest, FirstGraphemesStopsAtWholeCharacters) {
    // The number counts characters, not bytes or code points: two characters of "a\r\nb" are three
    // bytes, since CR LF is never cut apart. Asking for more than there is gives the whole text.
    const std::tuple<const char*, std::size_t, const char*> cases[] = {
        {"abc", 2, "ab"},
        {"abc", 9, "abc"},
        {"abc", 0, ""},
        {"a\r\nb", 2, "a\r\n"},
        {"ae\u0301x", 2, "ae\u0301"},
        {"\U0001F44D\U0001F3FD!", 1, "\U0001F44D\U0001F3FD"},
        {"ab\U0001F1E9\U0001F1EAc", 3, "ab\U0001F1E9\U0001F1EA"},
        {"", 3, ""},
    };
    for (auto [in, n, out] : cases) EXPECT_EQ(unicode::firstGraphemes(in, n), out) << in;
    // The length is in bytes: one for "e" and two for U+0301, with "x" left out.
    EXPECT_EQ(unicode::firstGraphemeLength("e\u0301x"), 3u);
}

// The second argument is a byte offset. U+0600 and U+00E9 take two bytes each in UTF-8, which puts
// the comma after them at 2.
TEST(TextHelpersTest, CharacterJoiningAroundAsciiCharacters) {
    EXPECT_TRUE(unicode::standsAlone("a,b", 1));
    EXPECT_FALSE(unicode::standsAlone(",\u0301", 0));       // a combining accent extends it
    EXPECT_FALSE(unicode::standsAlone("\u0600,", 2));       // a prepended mark pulls it in
    EXPECT_TRUE(unicode::standsAlone("\u00e9,\u00e9", 2));  // accented letters stay apart
}

TEST(TextHelpersTest, DigitsOfEveryScriptAndWordCapitals) {
    EXPECT_EQ(unicode::decimalDigitLength("7a"), 1u);
    EXPECT_EQ(unicode::decimalDigitLength("\u0663"), 2u);  // Arabic-Indic three
    EXPECT_EQ(unicode::decimalDigitLength("\u00bd"), 0u);  // a fraction is no decimal digit
    EXPECT_EQ(unicode::decimalDigitLength(""), 0u);
    // 0xD9 is the first byte of U+0663 above, here without its second, so a digit cut short counts
    // as none.
    EXPECT_EQ(unicode::decimalDigitLength("\xd9"), 0u);
    // The hyphen doesn't start a new word, so "TWO" is lowered to "two". Both spaces between the
    // words are kept.
    EXPECT_EQ(unicode::capitalizeWords("forty-TWO  thousand \u00e9t\u00c9"),
              "Forty-two  Thousand \u00c9t\u00e9");
    // One letter can grow into two: ß becomes "SS", the upper-case form rather than the title-case
    // "Ss".
    EXPECT_EQ(unicode::capitalizeWords("\u00dfa"), "SSa");
}

TEST(TextHelpersTest, CanonicalAndCaseFoldedKeys) {
    EXPECT_EQ(unicode::nfd("\u00e9"), "e\u0301");
    EXPECT_EQ(unicode::nfc("e\u0301"), "\u00e9");
    // Folding turns ß into "ss", which lower-casing alone would not do, so both spellings share a
    // key.
    EXPECT_EQ(unicode::caseFoldedKey("STRASSE"), unicode::caseFoldedKey("stra\u00dfe"));
    // The accents are composed on one side and separate on the other, so the key has to level out
    // canonical equivalence as well as case. The accent itself still counts, as the next check
    // shows.
    EXPECT_EQ(unicode::caseFoldedKey("\u00c9t\u00e9"), unicode::caseFoldedKey("E\u0301te\u0301"));
    EXPECT_NE(unicode::caseFoldedKey("\u00e9"), unicode::caseFoldedKey("e"));
}

TEST(TextHelpersTest, CollatorTiesForCanonicallyEquivalentTexts) {
    using unicode::StandardCollator;
    const StandardCollator bytes("en");
    const StandardCollator ties("en", StandardCollator::Ties::equal);
    EXPECT_NE(bytes.compare("\u00e9", "e\u0301"), 0);
    EXPECT_EQ(ties.compare("\u00e9", "e\u0301"), 0);
    for (const StandardCollator* c : {&bytes, &ties}) {
        EXPECT_LT(c->compare("a", "B"), 0);
        // Runs of digits compare by their value, 2 before 10. Character by character, "1" would
        // put file10 first.
        EXPECT_LT(c->compare("file2", "file10"), 0);
        EXPECT_NE(c->compare("a", "A"), 0);  // case still orders, after everything else
        EXPECT_EQ(c->compare("x", "x"), 0);
    }
}

// Sorting by keys made once must give the order of sorting by `compare`, ties and all.
TEST(TextHelpersTest, CollatorSortsAsItCompares) {
    // Many pieces differ from another only in case, width, accent spelling or a leading zero, so
    // the lines made of them often tie until the last levels of comparison.
    const std::string pieces[] = {"file",    "File", "FILE", "10",     "2",  "02", "é",
                                  "e\u0301", "E",    "ß",    "ss",     "Ss", "ａ", "a",
                                  " ",       "-",    "日",   "\u0301", ""};
    // A fixed seed gives the same lines on each run, so a failing position can be found again.
    std::mt19937 random(7);
    std::vector<std::string> owned;
    for (int i = 0; i < 4000; ++i) {
        std::string line;
        // A line takes zero to three pieces. About one in four takes none, so the list holds many
        // equal lines whose order shows whether the sort is stable.
        for (std::size_t n = random() % 4; n > 0; --n) line += pieces[random() % std::size(pieces)];
        owned.push_back(line);
    }
    for (const char* locale : {"en", "de", "sv"}) {
        for (auto ties :
             {unicode::StandardCollator::Ties::byBytes, unicode::StandardCollator::Ties::equal}) {
            const unicode::StandardCollator collator(locale, ties);
            // The views point into `owned`, which must not change from here on.
            std::vector<std::string_view> expected(owned.begin(), owned.end());
            // A stable sort leaves lines that compare as 0 in their input order, and `sort` has to
            // do the same.
            std::stable_sort(
                expected.begin(), expected.end(),
                [&](std::string_view a, std::string_view b) { return collator.compare(a, b) < 0; });
            std::vector<std::string_view> sorted(owned.begin(), owned.end());
            collator.sort(sorted);
            // Views into the same strings: equal pointers mean the same lines in the same order.
            for (std::size_t i = 0; i < sorted.size(); ++i)
                ASSERT_EQ(sorted[i].data(), expected[i].data()) << locale << " at " << i;
        }
    }
}

}  // namespace
