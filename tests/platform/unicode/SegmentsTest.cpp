#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <memory>
#include <random>

#include "platform/unicode/AsciiSegments.hpp"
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
        // Counting them without cutting them out finds as many.
        ASSERT_EQ(wordCount(line), fast.size()) << "line: [" << line << "]";
        ASSERT_EQ(wordCount(line + " \u00E9"), fast.size() + 1) << "line: [" << line << "]";
    }
}

// The ASCII walks read their sentence classes from a table of their own: it must be the
// Unicode data's.
TEST(SegmentsTest, AsciiSentenceClassesAreTheUnicodeData) {
    using ascii::SentenceClass;
    const std::pair<SentenceClass, USentenceBreak> same[] = {
        {ascii::sbOther, U_SB_OTHER},     {ascii::sbCr, U_SB_CR},
        {ascii::sbLf, U_SB_LF},           {ascii::sbSp, U_SB_SP},
        {ascii::sbLower, U_SB_LOWER},     {ascii::sbUpper, U_SB_UPPER},
        {ascii::sbOLetter, U_SB_OLETTER}, {ascii::sbNumeric, U_SB_NUMERIC},
        {ascii::sbATerm, U_SB_ATERM},     {ascii::sbSTerm, U_SB_STERM},
        {ascii::sbClose, U_SB_CLOSE},     {ascii::sbSContinue, U_SB_SCONTINUE},
    };
    for (UChar32 c = 0; c < 128; ++c) {
        const auto expected =
            static_cast<USentenceBreak>(u_getIntPropertyValue(c, UCHAR_SENTENCE_BREAK));
        USentenceBreak ours = U_SB_COUNT;
        for (const auto& [mine, theirs] : same)
            if (mine == ascii::kSentenceClasses[c]) ours = theirs;
        EXPECT_EQ(ours, expected) << "U+" << std::hex << c;
    }
}

// A text of ASCII lines and other lines is cut as its lines are cut one by one: the ASCII ones
// here, runs of the others by the break iterators, each piece in the text's order.
TEST(SegmentsTest, MixedLinesCutAsEachLineAlone) {
    const std::string pieces[] = {
        "Hello there. ", "Caf\u00E9 cr\u00E8me! ", "a_b 3.14 ", "x.", "Z\u00FCrich? ", "", "__ ",
        "It's. ok",      "\u00E9t\u00E9. Yes."};
    std::mt19937 random(53);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines(random() % 7);
        for (auto& line : lines) {
            for (int k = random() % 4; k > 0; --k) line += pieces[random() % std::size(pieces)];
            line += random() % 5 ? "\n" : "\r\n";
        }
        if (!lines.empty() && random() % 2) lines.back().pop_back();  // the last without its feed
        std::string text;
        std::vector<std::string> lineWords, lineSentences;
        std::size_t lineWordCount = 0;
        for (const auto& line : lines) {
            text += line;
            for (auto& w : words(line)) lineWords.push_back(w);
            for (auto& s : sentences(line)) lineSentences.push_back(s);
            lineWordCount += wordCount(line);
        }
        ASSERT_EQ(words(text), lineWords) << text;
        ASSERT_EQ(sentences(text), lineSentences) << text;
        ASSERT_EQ(wordCount(text), lineWordCount) << text;
        ASSERT_EQ(lineWordCount, lineWords.size()) << text;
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

// Plain-ASCII lines skip the break iterator; their sentences must be the ones it finds.
TEST(SegmentsTest, AsciiSentencesMatchTheBreakIterator) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> icuSentences(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    auto reference = [&](const std::string& line) {
        icuSentences->setText(icu::UnicodeString::fromUTF8(line));  // ASCII: units are bytes
        std::vector<std::string> out;
        int32_t start = icuSentences->first();
        for (int32_t end = icuSentences->next(); end != icu::BreakIterator::DONE;
             start = end, end = icuSentences->next())
            out.push_back(line.substr(start, end - start));
        return out;
    };
    const std::string fixed[] = {
        "Mr. Smith went to Washington. He left.",
        "It costs 3.50 dollars. U.S.A. is big. etc. and more",
        "Why? Because! (Really.) \"Yes.\" no",
        "He said \"stop.\"  Then... silence?! Ok: fine; go - on.",
        "a.b A.B a. B a.) b \t\tc.\r\nD.\rE",
        "end.)   ",
        "1.2.3. 4. five. Six.",
    };
    for (const auto& line : fixed) EXPECT_EQ(sentences(line), reference(line)) << line;
    // Random lines over the characters the rules tell apart.
    const std::string alphabet = ".!?.?\"')([]{} \t\v\f\raAzZ09,;:-_@#x\r";
    std::mt19937 random(2026);
    for (int round = 0; round < 20000; ++round) {
        std::string line(1 + random() % 24, ' ');
        for (char& c : line) c = alphabet[random() % alphabet.size()];
        if (random() % 2) line += '\n';
        ASSERT_EQ(sentences(line), reference(line)) << line;
    }
}
