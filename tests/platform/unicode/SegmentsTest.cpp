#include <gtest/gtest.h>

#include <random>

#include "platform/unicode/Segments.hpp"

using namespace quorvant::unicode;

namespace {

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    forEachWord(text, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

std::vector<std::string> sentences(std::string_view text) {
    std::vector<std::string> out;
    forEachSentence(text, [&](std::string_view s) { out.emplace_back(s); });
    return out;
}

}  // namespace

TEST(SegmentsTest, UserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},                                      // CR LF is one character
        {"e\u0301", 1},                                     // base letter and combining mark
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // family emoji sequence
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},    // two flags
        {"x\n\u0301", 3},                                   // a mark after a line feed stands alone
        {" \u0301", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
        EXPECT_EQ(graphemes(c.text).size(), c.count) << c.text;
    }
    EXPECT_EQ(firstGraphemeLength("e\u0301x"), 3u);
    EXPECT_EQ(firstGraphemeLength("\r\nx"), 2u);
}

TEST(SegmentsTest, WordsSkipSpacesAndPunctuation) {
    using V = std::vector<std::string>;
    EXPECT_EQ(words("Hello, world! It's 3.14 e.g. a_b"),
              (V{"Hello", "world", "It's", "3.14", "e.g", "a_b"}));
    EXPECT_EQ(words("caf\u00E9 na\u0301ive"), (V{"caf\u00E9", "na\u0301ive"}));
    EXPECT_EQ(words(" \t--\n"), V{});
}

// The plain-ASCII path must find exactly the words the break iterator finds. A trailing
// non-ASCII word sends the same line through the break iterator.
TEST(SegmentsTest, AsciiPathAgreesWithTheBreakIterator) {
    // Every printable ASCII character and the controls that break lines, letters and digits
    // weighted up so that words form.
    std::string alphabet = "\t\r\n\v\f  abcXYZ019__..''::,,;;@@";
    for (char c = ' '; c < 0x7F; ++c) alphabet.push_back(c);
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        std::size_t length = 1 + rng() % 14;
        for (std::size_t i = 0; i < length; ++i) line.push_back(alphabet[rng() % alphabet.size()]);
        std::vector<std::string> fast = words(line);
        std::vector<std::string> slow = words(line + " \u00E9");
        ASSERT_FALSE(slow.empty());
        ASSERT_EQ(slow.back(), "\u00E9");
        slow.pop_back();
        ASSERT_EQ(fast, slow) << "line: [" << line << "]";
    }
}

TEST(SegmentsTest, SentencesCoverTheText) {
    using V = std::vector<std::string>;
    EXPECT_EQ(sentences("Hello world. This is a test.\n\nNext!"),
              (V{"Hello world. ", "This is a test.\n", "\n", "Next!"}));
    EXPECT_EQ(sentences(""), V{});
}

// A walk started from inside another walk's callback must leave the outer walk whole: every
// segment of the outer text still arrives, and the inner walk sees its own text.
TEST(SegmentsTest, WalksNestInsideEachOther) {
    const std::string text = "a\u00E9b c\u0301d. Zw\u00F6lf Boxk\u00E4mpfer! Ja.";
    const std::string inner = "x\u00E9y e\u0301. Dos \u00F1u. Tres.";
    const std::vector<std::string_view> plainChars = graphemes(text);
    const std::vector<std::string> plainWords = words(text);
    const std::vector<std::string> plainSentences = sentences(text);
    const std::vector<std::string> innerWords = words(inner);
    const std::vector<std::string> innerSentences = sentences(inner);
    ASSERT_EQ(graphemeCount(inner), 20u);

    // Each inner call touches every kind of iterator and checks its own answer.
    auto nested = [&] {
        EXPECT_EQ(graphemeCount(inner), 20u);
        EXPECT_EQ(graphemes(inner).size(), 20u);
        EXPECT_EQ(firstGraphemes(inner, 3), "x\u00E9y");
        EXPECT_EQ(firstGraphemeLength("e\u0301x"), 3u);
        EXPECT_EQ(words(inner), innerWords);
        EXPECT_EQ(wordCount(inner), innerWords.size());
        EXPECT_EQ(sentences(inner), innerSentences);
    };

    std::vector<std::string_view> chars;
    forEachGrapheme(text, [&](std::string_view g) {
        chars.push_back(g);
        nested();
    });
    EXPECT_EQ(chars, plainChars);

    std::vector<std::string> seenWords;
    forEachWord(text, [&](std::string_view w) {
        seenWords.emplace_back(w);
        nested();
    });
    EXPECT_EQ(seenWords, plainWords);

    std::vector<std::string> seenSentences;
    forEachSentence(text, [&](std::string_view s) {
        seenSentences.emplace_back(s);
        nested();
        // Two levels down as well.
        forEachGrapheme(s, [&](std::string_view) { EXPECT_EQ(words(inner), innerWords); });
    });
    EXPECT_EQ(seenSentences, plainSentences);
}
