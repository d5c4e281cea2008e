#include <gtest/gtest.h>

#include "TestStreams.hpp"
#include "tools/text/TextCounter.hpp"

using namespace quorvant;

namespace {

std::string repeatWords(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "word ";
    return s;
}

}  // namespace

TEST(TextCounterTest, Figures) {
    using S = TextCounter::Stats;
    const std::pair<std::string, S> cases[] = {
        {"Hello world. This is a test.\n\nSecond paragraph here!", {9, 52, 43, 52, 3, 2, 3, 2}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"  \n \n", {0, 5, 0, 5, 3, 0, 0, 0}},
        {"one\n", {1, 4, 3, 4, 2, 1, 1, 0}},
        {"e\u0301", {1, 1, 1, 3, 1, 1, 1, 0}},
        {"a\r\nb", {2, 3, 2, 4, 2, 1, 2, 1}},  // CR LF ends a sentence
        {"...!?", {0, 5, 5, 5, 1, 1, 0, 0}},
        {"\u00BD. \u0300.", {0, 4, 3, 7, 1, 1, 1, 0}},  // ½ is a number, no word; a mark no letter
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467 ok", {1, 4, 3, 21, 1, 1, 1, 0}},
        {"a\n\n\n\nb\n \t\nc", {3, 11, 3, 11, 7, 3, 3, 1}},
        // Plain lines: every kind of space, words joined and not, CR LF.
        {"a\tb\v\fc\r\nd e.g. 3,5;7 a_b __ _ x'y 'q' 1.a", {12, 40, 28, 41, 2, 1, 2, 3}},
        // Sentences of other lines that begin with a letter, a digit, a bracket, a dash.
        {"Caf\u00e9 au lait. (ok) \u00e9t\u00e9! 3 d\u00e9j\u00e0.\n\u2014 fin. Ok",
         {9, 41, 32, 48, 2, 1, 4, 2}},
        {"\u00e9. . \u00e9\u00e9 ... 7up! _\u00e9_ __", {5, 23, 17, 27, 1, 1, 2, 1}},
    };
    for (const auto& [text, expected] : cases) {
        S got = TextCounter::stats(text);
        EXPECT_EQ(got, expected) << text << " -> " << got.words << " " << got.characters << " "
                                 << got.charactersNoSpaces << " " << got.bytes << " " << got.lines
                                 << " " << got.paragraphs << " " << got.sentences << " "
                                 << got.readingSeconds;
    }
}

// Standard input is counted a block at a time; lines cut by the end of a piece (inside a CR LF,
// a character or a sentence) count as they do in the whole text.
TEST(TextCounterTest, CountingInPiecesGivesTheWholeTextsFigures) {
    std::string long_;
    for (int i = 0; i < 30000; ++i)
        long_ +=
            i % 5 ? "Mr. Smith went home. Then he slept!\r\n" : "Café — naïve e\u0301. Ok?\n\n";
    const std::string texts[] = {
        "Hello world. This is a test.\n\nSecond paragraph here!",
        "a\r\nb\r\n\r\n  \t\nlast",
        "one\n",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 ok. Next one",
        std::string(70000, 'x') + "\n" + std::string(3, ' '),  // a line longer than a piece
        long_,
    };
    TextCounter counter;
    for (const auto& text : texts) {
        const std::string whole = test::outcome(counter, text, "stats");
        for (std::size_t piece : {1, 2, 3, 7, 65536}) {
            if (piece < 4 && text.size() > 100000) continue;
            EXPECT_EQ(test::outcome(counter, text, "stats", piece), whole)
                << text.substr(0, 40) << " in pieces of " << piece;
        }
    }
}

TEST(TextCounterTest, ReadingTimeRoundsHalfAwayFromZero) {
    const std::pair<int, std::int64_t> cases[] = {{238, 60}, {119, 30}, {1, 0},
                                                  {2, 1},    {30, 8},   {1000, 252}};
    for (auto [words, seconds] : cases) {
        EXPECT_EQ(TextCounter::stats(repeatWords(words)).readingSeconds, seconds) << words;
    }
}

TEST(TextCounterTest, ReportLayout) {
    TextCounter tool;
    EXPECT_EQ(tool.run("Hello world. This is a test.\n\nSecond paragraph here!", "stats", Params{}),
              "Words        9\n"
              "Characters   52\n"
              "No spaces    43\n"
              "Bytes        52\n"
              "Lines        3\n"
              "Paragraphs   2\n"
              "Sentences    3\n"
              "Reading      2\u00A0s");
    EXPECT_EQ(tool.run("", "anything", Params{}),
              "Words        0\nCharacters   0\nNo spaces    0\nBytes        0\nLines        0\n"
              "Paragraphs   0\nSentences    0\nReading      0\u00A0s");
    std::string report = tool.run(repeatWords(1000), "stats", Params{});
    EXPECT_NE(report.find("Reading      4\u00A0min"), std::string::npos) << report;
    report = tool.run(repeatWords(119 * 2), "stats", Params{});
    EXPECT_EQ(report.substr(report.rfind('\n') + 1), "Reading      1\u00A0min");
    report = tool.run(repeatWords(235), "stats", Params{});
    EXPECT_EQ(report.substr(report.rfind('\n') + 1), "Reading      59\u00A0s");
}
