/*
 * Tests three text tools: a table of length limits, a splitter that turns long text into numbered
 * posts, and a hashtag tool with several modes. Each has a small helper that runs it and, where
 * needed, cuts the output into lines or posts, so the tests compare plain strings. Expected values
 * are worked out by hand from the limits, which makes spacing and rounding part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestHostileInputs.hpp"
#include "tools/social/CharacterLimits.hpp"
#include "tools/social/HashtagTool.hpp"
#include "tools/social/ThreadSplitter.hpp"

using namespace quorvant;

namespace {

// A final line break adds no empty line, empty text gives no lines, and a carriage return stays in
// its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::string limits(const std::string& text) {
    return CharacterLimits().run(text, "limits");
}

// The space after the label stops a match on a longer word. Returns an empty string if no row has
// the label, which then fails the comparison.
std::string row(const std::string& text, const std::string& label) {
    for (const auto& line : lines(limits(text)))
        if (line.rfind(label + " ", 0) == 0) return line;
    return {};
}

TEST(CharacterLimitsTest, HelloWorld) {
    const auto out = lines(limits("Hello world"));
    // Fourteen rows, a blank line and the SMS line.
    ASSERT_EQ(out.size(), 16u);
    // Counts are right-aligned to end in column 27, whatever the length of the label.
    EXPECT_EQ(out[0], "X post                   11 / 280  269 left");
    EXPECT_EQ(out[13], "Meta description         11 / 160  149 left");
    EXPECT_EQ(out[14], "");
    EXPECT_EQ(out[15], "SMS                  11 chars · 1 message (GSM)");
    // Every row but the SMS line is drawn as a bar: two numbers around a slash.
    EXPECT_EQ(out[11], "YouTube description      11 / 5000  4989 left");
}

TEST(CharacterLimitsTest, EmptyTextAndOverLimits) {
    const auto empty = lines(limits(""));
    EXPECT_EQ(empty[1], "X premium                 0 / 25000  25000 left");
    EXPECT_EQ(empty[15], "SMS                  0 chars · 0 messages (GSM)");
    EXPECT_EQ(row(std::string(200, 'a'), "Meta description"),
              "Meta description        200 / 160  40 over");
    // A six-digit count still fits its column: 123456 - 25000 is 98456 over.
    EXPECT_EQ(row(std::string(123456, 'a'), "X premium"),
              "X premium            123456 / 25000  98456 over");
    // CR LF is one character.
    EXPECT_EQ(row("a\r\nb", "Threads"), "Threads                   3 / 500  497 left");
}

TEST(CharacterLimitsTest, SmsSegments) {
    struct Case {
        std::string text;
        std::string sms;
    };
    const std::string e = "é";
    // A single GSM message holds 160 characters, but parts of a longer one hold 153: 306 is
    // exactly two parts and 307 needs a third. A Unicode message holds 70, so 71 takes two. An
    // emoji with a skin tone counts as one character.
    const std::vector<Case> cases = {
        {std::string(160, 'a'), "160 chars · 1 message (GSM)"},
        {std::string(161, 'a'), "161 chars · 2 messages (GSM)"},
        {std::string(306, '['), "306 chars · 2 messages (GSM)"},
        {std::string(307, '~'), "307 chars · 3 messages (GSM)"},
        {e + std::string(69, 'a'), "70 chars · 1 message (Unicode)"},
        {e + std::string(70, 'a'), "71 chars · 2 messages (Unicode)"},
        {"€", "1 chars · 1 message (Unicode)"},
        {"👍🏽", "1 chars · 1 message (Unicode)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines(limits(c.text)).back(), "SMS                  " + c.sms);
}

TEST(CharacterLimitsTest, XLengthWeighsLinksAndWideCharacters) {
    struct Case {
        std::string text;
        std::int64_t x;
    };
    const std::string url = "https://example.com/" + std::string(80, 'p');  // 100 characters
    // A link weighs 23 whatever its length, so "see " and the URL make 4 + 23 = 27. In "a.com_x
    // a.com" only the second is a link: 7 + 1 + 23 = 31. Each Japanese or Chinese character weighs
    // 2, and a letter with its combining accent weighs 1.
    const std::vector<Case> cases = {
        {"Hello world", 11},   {url, 23},
        {"see " + url, 27},    {"a.com and a.com", 51},  // found twice, 23 each; " and " is 5
        {"a.com_x a.com", 31},  // a word that merely contains a link's text still counts
        {"こんにちは", 10},    {"👍🏽", 2},
        {"e\u0301", 1},        {"“quotes” — ‘x’", 14},  // quotation marks and dashes weigh 1
        {"中文 text", 9},
    };
    for (const auto& c : cases) EXPECT_EQ(CharacterLimits::xLength(c.text), c.x) << c.text;
    EXPECT_EQ(row(url, "X post"), "X post                   23 / 280  257 left");
    // The link weight belongs to the X count; here the same URL counts as its full 100 characters.
    EXPECT_EQ(row(url, "Bluesky"), "Bluesky                 100 / 300  200 left");
    EXPECT_EQ(row("こんにちは", "Threads"), "Threads                   5 / 500  495 left");
}

// Runs the splitter and cuts its output back into posts at the separator line. Empty output gives
// an empty list, not one empty post.
std::vector<std::string> posts(const std::string& text, const std::string& mode = "280",
                               bool numbered = true) {
    const std::string out =
        ThreadSplitter().run(text, mode, Params{{"number", numbered ? "1" : "0"}});
    std::vector<std::string> result;
    const std::string separator = "\n\n———\n\n";
    std::size_t from = 0;
    while (!out.empty()) {
        const std::size_t at = out.find(separator, from);
        result.push_back(out.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    return result;
}

TEST(ThreadSplitterTest, ShortTextIsOnePostWithoutNumbering) {
    // Runs of spaces shrink to one and the ends are trimmed.
    EXPECT_EQ(posts("  Hello there.   How are you?\n"),
              std::vector<std::string>{"Hello there. How are you?"});
    EXPECT_EQ(ThreadSplitter().run("", "280"), "");
    EXPECT_EQ(ThreadSplitter().run(" \n\t ", "280"), "");
}

TEST(ThreadSplitterTest, SentencesFillPostsUpToTheBudget) {
    // Forty sentences of 50 characters each ("Sentence nn " … ".").
    std::string text;
    // Starting at 10 keeps the numbers at two digits, so the sentences are equally long.
    for (int i = 0; i < 40; ++i)
        text += "This is sentence number " + std::to_string(10 + i) + " of the long text here. ";
    // With numbering, 8 characters of the limit are set aside for the suffix: 280 leaves 272. A
    // mode that isn't a number falls back to 280.
    for (const auto& [mode, budget] : std::vector<std::pair<std::string, std::size_t>>{
             {"280", 272}, {"500", 492}, {"300", 292}, {"abc", 272}}) {
        const auto all = posts(text, mode);
        ASSERT_GE(all.size(), 2u) << mode;
        std::string joined;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::string suffix =
                " " + std::to_string(i + 1) + "/" + std::to_string(all.size());
            // Must hold before the suffix is cut off below, or the body would be wrong.
            ASSERT_EQ(all[i].substr(all[i].size() - suffix.size()), suffix) << mode;
            const std::string body = all[i].substr(0, all[i].size() - suffix.size());
            EXPECT_LE(body.size(), budget) << mode;
            // Each post holds whole sentences.
            EXPECT_EQ(body.back(), '.') << mode;
            joined += (joined.empty() ? "" : " ") + body;
        }
        // Joining the bodies gives back the source, so no sentence was lost, repeated or moved.
        // The added space matches the one that ends the text.
        EXPECT_EQ(joined + " ", text) << mode;
    }
    // Without numbering the whole limit is used.
    for (const auto& post : posts(text, "280", false)) EXPECT_LE(post.size(), 280u);
    // Five sentences fit into 280 characters and a sixth would not, so forty fill eight posts.
    EXPECT_EQ(posts(text, "280", false).size(), 8u);  // five 51-character sentences per post
}

TEST(ThreadSplitterTest, LongSentencesSplitAtWords) {
    // 599 characters in one sentence (a capital after the full stop starts a new sentence).
    const std::string sentence = "Word " + repeat("word ", 118) + "end.";
    const auto all = posts("Intro. " + sentence + " Outro.");
    // 54 four-letter words fill 269 of the 272 characters; the short sentence after the long one
    // joins its last post.
    ASSERT_EQ(all.size(), 4u);
    // The short sentence stands alone because a sentence too long for one post starts a new one.
    EXPECT_EQ(all[0], "Intro. 1/4");
    // 54 words and the 53 spaces between them are 269 characters; cutting at 264 drops the
    // trailing space.
    EXPECT_EQ(all[1], "Word " + repeat("word ", 53).substr(0, 264) + " 2/4");
    EXPECT_EQ(all[2], repeat("word ", 54).substr(0, 269) + " 3/4");
    // Of the 118 repeated words, 53 and 54 are used above, which leaves 11.
    EXPECT_EQ(all[3], repeat("word ", 11) + "end. Outro. 4/4");

    const std::string giant(400, 'x');
    const auto alone = posts("Short one. " + giant + " tail words");
    ASSERT_EQ(alone.size(), 3u);
    // A single word longer than the limit is kept whole rather than cut.
    EXPECT_EQ(alone[1], giant + " 2/3");
    EXPECT_EQ(alone[2], "tail words 3/3");
}

TEST(ThreadSplitterTest, ExtremeLimitsDoNotOverflow) {
    for (const std::string mode : {"-9223372036854775808", "9223372036854775807", "0", "-5", "+20",
                                   "+-5", "99999999999999999999", ""}) {
        EXPECT_NO_THROW(ThreadSplitter().run("One two three. Four five.", mode)) << mode;
    }
    // The smallest limit leaves no room to combine words, so each of the five gets its own post.
    EXPECT_EQ(posts("One two three. Four five.", "-9223372036854775808").size(), 5u);
    EXPECT_EQ(posts("One two three. Four five.", "9223372036854775807").size(), 1u);
    // "+-5" is no whole number: the X limit applies.
    EXPECT_EQ(posts("One two three. Four five.", "+-5").size(), 1u);
    // The plus sign is accepted: 20 less 8 leaves 12. "One two three." needs 14 and splits, and
    // "Four five." with 10 fits but can't join "three.".
    EXPECT_EQ(posts("One two three. Four five.", "+20"),
              (std::vector<std::string>{"One two 1/3", "three. 2/3", "Four five. 3/3"}));
}

std::string hashtags(const std::string& text, const std::string& mode) {
    return HashtagTool().run(text, mode);
}

TEST(HashtagToolTest, Modes) {
    struct Case {
        std::string mode, input, expected;
    };
    // Tags end at commas and line breaks, and duplicates are dropped whatever their case. Blank
    // lines get U+2800 so that they aren't empty; empty text counts as one blank line. Dedupe
    // keeps the first spelling. Strip removes a tag with the white space before it, so "#a Hello"
    // keeps its space, and a lone # stays. The cases with a zero byte give their length, as a
    // plain literal would end there.
    const std::vector<Case> cases = {
        {"tags", "new york, summer 2024\nbeach,beach", "#NewYork #Summer2024 #Beach"},
        {"tags", "#new york, New York,  ,\n", "#NewYork"},
        {"tags", "new york\r\nbeach", "#NewYork #Beach"},
        {"tags", "", ""},
        {"linebreaks", "Line 1\n\nLine 2", "Line 1\n\u2800\nLine 2"},
        {"linebreaks", "  a  \n \t \nb", "a\n\u2800\nb"},
        {"linebreaks", "Line 1\r\n\r\nLine 2", "Line 1\r\n\u2800\r\nLine 2"},
        {"linebreaks", "", "\u2800"},
        {"dedupe", "#a #b #A c", "#a #b c"},
        {"dedupe", "#Été #été #été2 #日本 #日本", "#Été #été2 #日本 "},
        {"dedupe", "#tag# x #tag# y", "#tag# x # y"},
        {"dedupe", std::string("a\0#b #b\0c", 9), std::string("a\0#b \0c", 7)},
        {"dedupe", "", ""},
        {"strip", "Hello #a #b", "Hello"},
        {"strip", "#a Hello", " Hello"},
        {"strip", "Hi\n\n#one\u3000#two! #", "Hi! #"},
        {"strip", "Price # 5 and #_x", "Price # 5 and"},
        {"strip", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hashtags(c.input, c.mode), c.expected) << c.mode << ": " << c.input;
    try {
        hashtags("x", "clean");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Unknown mode “clean”.");
    }
}

TEST(HashtagToolTest, StripIsLinearOnLongWhiteSpace) {
    const std::string spaces(200000, ' ');
    // No tag follows, so the spaces must come back untouched. Searching again from each space
    // would take about 20 billion steps.
    EXPECT_EQ(hashtags(spaces + "x", "strip"), spaces + "x");
    // Here the spaces lead up to a tag and go with it.
    EXPECT_EQ(hashtags(spaces + "#x", "strip"), "");
}

TEST(SocialHostileTest, EveryModeSurvivesHostileInput) {
    quorvant::testing::runHostile(CharacterLimits());
    quorvant::testing::runHostile(ThreadSplitter());
    quorvant::testing::runHostile(HashtagTool());
}

}  // namespace
