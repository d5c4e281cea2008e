#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "CaseTable.hpp"
#include "core/tool/Tool.hpp"
#include "platform/regex/Regex.hpp"
#include "tools/text/DataDetectors.hpp"
#include "tools/text/Extractor.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

TEST(ExtractorTest, PatternModes) {
    struct Case {
        const char* mode;
        std::string input;
        std::string output;
        bool unique = true;
    };
    const Case cases[] = {
        {"hashtags", "#go #Go #go", "#go\n#Go"},
        {"hashtags", "#go #go", "#go\n#go", false},
        {"hashtags",
         "a#b _#c ##d #caf\u00E9"
         "2 x",
         "#caf\u00E9"
         "2"},
        {"hashtags", "#\u0442\u0435\u0433 #\u0661\u0662", "#\u0442\u0435\u0433\n#\u0661\u0662"},
        {"mentions", "mail me@example.com or ping @dev_1.x", "@dev_1.x"},
        {"emails", "mail me@example.com, you+tag@sub.example.org.",
         "me@example.com\nyou+tag@sub.example.org"},
        {"numbers", "-12 and 3.5, 1,234,567 or 1.234,5 x7", "-12\n3.5\n1,234,567\n1.234,5\n7"},
        {"numbers", "caf\u00E9 no digits", ""},
        // Canonically equivalent matches are one match.
        {"urls", "https://x.io/caf\u00E9 https://x.io/cafe\u0301", "https://x.io/caf\u00E9"},
        {"hashtags", "#\u212Bngstr\u00F6m #\u00C5ngstr\u00F6m #x #\u212Bngstr\u00F6m",
         "#\u212Bngstr\u00F6m\n#x"},
        {"hashtags", "#\u212B #\u00C5", "#\u212B\n#\u00C5", false},
    };
    Extractor tool;
    forEachCase(cases, modeAndInput, [&](const Case& c) {
        EXPECT_EQ(tool.run(c.input, c.mode, Params{{"unique", c.unique ? "1" : "0"}}), c.output);
    });
    for (const auto& mode : tool.modes()) EXPECT_EQ(tool.run("", mode.id), "") << mode.id;
    EXPECT_THROW(tool.run("x", "colors"), ToolError);
}

TEST(ExtractorTest, Links) {
    Extractor tool;
    EXPECT_EQ(tool.run("Go to https://example.com/a?b=1. Or (see www.example.org/x) "
                       "mailto:a@b.com, plain me@example.com and example.io!",
                       "urls"),
              "https://example.com/a?b=1\nwww.example.org/x\nme@example.com\nexample.io");
    EXPECT_EQ(tool.run("https://en.wikipedia.org/wiki/Foo_(bar) end", "urls"),
              "https://en.wikipedia.org/wiki/Foo_(bar)");
    EXPECT_EQ(tool.run("file.txt version 1.2.3 e.g. nothing", "urls"), "");
}

TEST(ExtractorTest, PhonesAndDates) {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    Extractor tool;
    EXPECT_EQ(tool.run("Call (650) 253-0000 or +44 20 7946 0958 today.", "phones"),
              "(650) 253-0000\n+44 20 7946 0958");
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(tool.run("Meet on March 4, 2026 at 3pm, or 2026-05-01, 4/5/2026, next Friday, "
                       "tomorrow at 9:30 am and the 4th of July.",
                       "dates"),
              "March 4, 2026 at 3pm\n2026-05-01\n4/5/2026\nnext Friday\ntomorrow at 9:30 am\nthe "
              "4th of July");
    EXPECT_EQ(tool.run("version 1.2.3, room 12, may I?", "dates"), "");
}

// Long texts are searched piece by piece; every number is found once, at its own offset, also
// where a line holds thousands of them with no letter between.
TEST(ExtractorTest, PhonesInLongText) {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    struct Case {
        std::string unit;
        std::string number;
    };
    const Case cases[] = {
        {"Call (650) 253-0000 now\n", "(650) 253-0000"},
        {"call 650-253-0000 ", "650-253-0000"},
        {"650 253 0000; ", "650 253 0000"},
        {"650-253-0000b c ", "650-253-0000"},  // a letter touching the number
    };
    for (const auto& c : cases) {
        std::string text;
        for (int i = 0; i < 8000; ++i) text += c.unit;
        const auto found = Extractor::detectItems(text, DetectorType::phoneNumber);
        ASSERT_EQ(found.size(), 8000u) << c.unit;
        for (std::size_t i = 0; i < found.size(); ++i) {
            ASSERT_EQ(found[i].text, c.number) << c.unit << i;
            ASSERT_EQ(text.substr(found[i].begin, found[i].end - found[i].begin), c.number);
        }
    }
    setenv("LC_ALL", "C.UTF-8", 1);
}

// Dates and clock times alternating through a long text: each is found once, in order, and a
// time stays apart from a date when a word separates them.
TEST(ExtractorTest, ManyDatesAndTimes) {
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "2026-01-05 x 10:30 y ";
    const auto found = Extractor::detect(text, DetectorType::date);
    ASSERT_EQ(found.size(), 60000u);
    for (std::size_t i = 0; i < found.size(); ++i)
        ASSERT_EQ(found[i], i % 2 == 0 ? "2026-01-05" : "10:30") << i;
}

// Dates are searched only where a word opens as one can; the items are those of a search that
// tries every position, over texts made to trip that up: case, folding (the long s of
// "ſunday", the dotted İ, the ﬆ ligature), digits of other scripts, marks and joiners before
// a word, underscores, malformed UTF-8 and words cut off at the end of the text.
TEST(ExtractorTest, DatesFromWordOpeningsAreThoseOfEveryPosition) {
    std::vector<std::string> texts = {
        "Meet on MARCH 4, 2026 AT 3PM or the 4TH OF JULY, next FRIDAY, TODAY at noon.",
        "\u017Funday, \u017Fept 3 and \u0130n 3 days, \u0131n 3 days, \uFB06 3",
        "\uFF12\uFF10\uFF12\uFF16-01-05 \u0662\u0660\u0662\u0666-01-05 \u0663:\u0664\u0665pm",
        "x\u03012026-01-05 \u200D2026-01-05 \u00AD10:30 _2026-01-05 a2026-01-05 \u00e92026",
        "\xFF"
        "2026-01-05 \xE2\x82"
        "2026-01-05 \xC3tomorrow \xF0\x9F\x98mid"
        "night",
        "2026-01-05T10:30:00.123+02:00 12/31/99 3/4/2026 2026/3/4 in 12 minutes 5 years ago",
        "Mon, Jan 5 sept. 3 Sept 3 the 3rd of March 2026 dec. 31st, 1999",
        "day after tomorrow, last weekend, this month, coming Sunday, 11 a.m. at 10",
        "Ma",
        "at",
        "2026-01-0",
        "tomorrow",
        "the",
        "\u017F",
        "\u1E9E\u00DF 12:00 \u212Aelvin MAY 2026 m\u0307ay 2026",
    };
    // Word soups of date parts and near misses, the same every run.
    const std::vector<std::string> parts = {
        "March",    "mar.",      "4",     "04",       "2026",        "-",       "/",      ".",
        ":",        "30",        "pm",    "a.m.",     " ",           "  ",      ", ",     "at",
        "the",      "of",        "next",  "Friday",   "\u017Funday", "\u0130n", "in",     "days",
        "ago",      "noon",      "_",     "x",        "\u0301",      "\u00e9",  "\uFF13", "\n",
        "tomorrow", "day after", "\xFF",  "\xE2\x82", "today",       "10",      "12",     "31st",
        "T",        "Z",         "+01:00"};
    std::uint32_t seed = 2026;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const std::uint32_t count = 1 + next() % 24;
        for (std::uint32_t k = 0; k < count; ++k) text += parts[(next() >> 8) % parts.size()];
        texts.push_back(text);
    }
    auto items = [](const std::vector<Detection>& found) {
        std::vector<std::tuple<std::size_t, std::size_t, std::string>> out;
        for (const auto& d : found) out.emplace_back(d.begin, d.end, d.text);
        return out;
    };
    std::size_t nonEmpty = 0;
    for (const std::string& text : texts) {
        const auto everywhere = detectors::dates(text, detectors::DateScan::everyPosition);
        ASSERT_EQ(items(detectors::dates(text)), items(everywhere))
            << ::testing::PrintToString(text);
        nonEmpty += everywhere.empty() ? 0 : 1;
    }
    EXPECT_GT(nonEmpty, texts.size() / 4);  // the soups do hold dates
}

TEST(ExtractorTest, SharedPrimitives) {
    EXPECT_EQ(Extractor::regex("(a)(b)?", "ab a"), (std::vector<std::string>{"ab", "a"}));
    EXPECT_TRUE(Extractor::regex("(unbalanced", "(unbalanced").empty());
    auto items =
        Extractor::detectItems("x https://a.io y", DetectorType::link | DetectorType::date);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].begin, 2u);
    EXPECT_EQ(items[0].end, 14u);
    EXPECT_EQ(Extractor::detect("\xFF\xFE +1 650 253 0000", DetectorType::phoneNumber).size(), 0u);
}

// Addresses are found in one pass, with the matches the pattern gives; a long run of address
// characters after an "@" without a domain ending is passed over in linear time instead of
// being searched from every start.
TEST(ExtractorTest, EmailsMatchThePatternInOnePass) {
    const char* texts[] = {
        "mail me@example.com, you+tag@sub.example.org.",
        "a@b@c.com",
        "x@y.z a@b.cd.e1 q@w.ee.rr",
        "@start.com end@ mid@.com two@@x.com",
        "lo.ng-lo_cal%+@do-main.co.uk1 u@v.abcDEF9",
        "é@x.com ü.a@b.cc a@b.c.dd",
        "first@one.com.second@two.org",
        "a@b.c d@e..ff g@-.hh",
    };
    const regex::Regex pattern(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})");
    for (const char* text : texts) {
        std::vector<std::string> expected;
        for (const auto& m : pattern.allMatches(text)) expected.push_back(m.text());
        std::vector<std::string> found;
        for (const auto& d : detectors::emailAddresses(text)) found.push_back(d.text);
        EXPECT_EQ(found, expected) << text;
    }
    const std::string run = "a@" + std::string(200000, 'b') + " x@y.com";
    EXPECT_EQ(Extractor().run(run, "emails", Params{}), "x@y.com");
}
