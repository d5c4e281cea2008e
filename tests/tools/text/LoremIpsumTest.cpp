/*
 * Checks the placeholder text that LoremIpsum generates for a count of words, sentences or
 * paragraphs. Since the output is random, the tests take it apart with wordsOf, sentencesOf and a
 * split at blank lines, then check counts and shape. Exact text is compared only where the classic
 * opening fixes it.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tools/text/Lines.hpp"
#include "tools/text/LoremIpsum.hpp"

using namespace quorvant;

namespace {

std::vector<std::string> wordsOf(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Sentences end at a full stop followed by a space or the end.
std::vector<std::string> sentencesOf(const std::string& s) {
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < s.size(); ++i) {
        current.push_back(s[i]);
        if (s[i] == '.' && (i + 1 == s.size() || s[i + 1] == ' ')) {
            out.push_back(current);
            current.clear();
            // Skips the space after the full stop, so the next sentence starts at its first
            // letter; GeneratedShape relies on this when it tests s[0] for a capital.
            if (i + 1 < s.size()) ++i;
        }
    }
    // Text left over here did not end in a full stop. EXPECT is needed because the ASSERT macros
    // return without a value and cannot be used in a function that returns one.
    EXPECT_TRUE(current.empty()) << s;
    return out;
}

const std::string classic = "Lorem ipsum dolor sit amet, consectetur adipiscing elit.";

}  // namespace

TEST(LoremIpsumTest, Defaults) {
    LoremIpsum tool;
    EXPECT_FALSE(tool.needsInput());
    std::string text = tool.run("", "paragraphs", tool.defaultParams());
    auto paragraphs = text::splitAll(text, "\n\n");
    ASSERT_EQ(paragraphs.size(), 3u);
    // Searching backwards from position 0 can match only at the start. The added space requires
    // more text after the classic sentence in the same paragraph.
    EXPECT_EQ(text.rfind(classic + " ", 0), 0u);
    for (auto p : paragraphs) {
        auto sentences = sentencesOf(std::string(p));
        EXPECT_GE(sentences.size(), 3u);
        EXPECT_LE(sentences.size(), 6u);
    }
}

TEST(LoremIpsumTest, CountsAndClassicOpening) {
    LoremIpsum tool;
    EXPECT_EQ(tool.run("", "sentences", Params{{"count", "1"}, {"classic", "1"}}), classic);
    EXPECT_EQ(tool.run("", "words", Params{{"count", "5"}, {"classic", "yes"}}),
              "Lorem ipsum dolor sit amet");
    auto ten = wordsOf(tool.run("", "words", Params{{"count", "10"}, {"classic", "1"}}));
    ASSERT_EQ(ten.size(), 10u);
    // The classic sentence has eight words, so index 7 is its last, here without the full stop;
    // the other two of the ten are filled in after it.
    EXPECT_EQ(ten[7], "elit");
    struct Case {
        const char* mode;
        const char* count;
        std::size_t units;
    };
    // Counts that are zero, negative or not a number become 1, and words stop at 500.
    for (const Case& c :
         {Case{"words", "0", 1}, Case{"words", "abc", 1}, Case{"words", "1000", 500},
          Case{"sentences", "-4", 1}, Case{"sentences", "7", 7}, Case{"paragraphs", "0", 1}}) {
        std::string text = tool.run("", c.mode, Params{{"count", c.count}, {"classic", "0"}});
        std::size_t units = std::string(c.mode) == "words" ? wordsOf(text).size()
                            : std::string(c.mode) == "sentences"
                                ? sentencesOf(text).size()
                                : text::splitAll(text, "\n\n").size();
        EXPECT_EQ(units, c.units) << c.mode << " " << c.count;
    }
}

TEST(LoremIpsumTest, GeneratedShape) {
    LoremIpsum tool;
    std::string words = tool.run("", "words", Params{{"count", "200"}, {"classic", "0"}});
    for (const auto& w : wordsOf(words)) {
        for (char ch : w) EXPECT_TRUE(ch >= 'a' && ch <= 'z') << w;
    }
    std::string text = tool.run("", "sentences", Params{{"count", "50"}, {"classic", "0"}});
    for (const auto& s : sentencesOf(text)) {
        auto n = wordsOf(s).size();
        EXPECT_GE(n, 6u) << s;
        EXPECT_LE(n, 14u) << s;
        EXPECT_TRUE(s[0] >= 'A' && s[0] <= 'Z') << s;
    }
    // Two runs with equal parameters must differ. One classic sentence could not show this, as its
    // text is fixed; five leave generated words to compare.
    EXPECT_NE(tool.run("", "sentences", Params{{"count", "5"}}),
              tool.run("", "sentences", Params{{"count", "5"}}));
    EXPECT_THROW(tool.run("", "lines", Params{}), ToolError);
}
