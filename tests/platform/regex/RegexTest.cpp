// The regex layer: ICU's dialect over UTF-8, offsets in bytes and UTF-16, templates, time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant::regex {
namespace {

TEST(Regex, GroupsWithByteAndUtf16Offsets) {
    // "é" is two bytes and one UTF-16 unit; "😀" is four bytes and two units.
    Regex r("(\\w+)@(\\w+)\\.com");
    auto found = r.allMatches("é😀 ann@mail.com or bo@site.com");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text(), "ann@mail.com");
    EXPECT_EQ(found[0].group(1), "ann");
    EXPECT_EQ(found[0].group(2), "mail");
    EXPECT_EQ(found[0].groups[0].begin, 7u);
    EXPECT_EQ(found[0].groups[0].begin16, 4);
    EXPECT_EQ(found[1].group(2), "site");
    EXPECT_EQ(found[1].groups[1].begin16, 20);
    EXPECT_EQ(found[1].groups[1].begin, 23u);
}

TEST(Regex, GroupsBeforeTheMatchAndManyMatches) {
    // A look-behind group lies before its match; offsets must still map back correctly.
    auto found = Regex("(?<=(é))b").allMatches("éb xéb 😀éb");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].groups[1].begin, 13u);
    EXPECT_EQ(found[2].groups[0].begin, 15u);
    EXPECT_EQ(found[2].groups[0].begin16, 10);
    EXPECT_EQ(found[2].group(1), "é");
    std::string text;
    for (int i = 0; i < 200; ++i) text += "ü" + std::to_string(i) + ";";
    auto numbers = Regex("ü(\\d+)").allMatches(text);
    ASSERT_EQ(numbers.size(), 200u);
    EXPECT_EQ(numbers[150].group(1), "150");
    EXPECT_EQ(text.substr(numbers[150].groups[1].begin, 3), "150");
}

TEST(Regex, OptionalGroupThatDidNotTakePart) {
    auto m = Regex("(a)(b)?").firstMatch("xa");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->matched(1));
    EXPECT_FALSE(m->matched(2));
    EXPECT_EQ(m->groups[2].begin16, -1);
    EXPECT_EQ(m->group(9), "");
}

TEST(Regex, Options) {
    struct Case {
        const char* pattern;
        Options options;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"hello", {}, "HELLO", false},
        {"hello", {.caseInsensitive = true}, "HELLO", true},
        {"^b$", {}, "a\nb\nc", false},
        {"^b$", {.multiline = true}, "a\nb\nc", true},
        {"a.c", {}, "a\nc", false},
        {"a.c", {.dotMatchesAll = true}, "a\nc", true},
        {"a.c", {.literal = true}, "abc", false},
        {"a.c", {.literal = true}, "xa.c", true},
        {"a b # note", {.allowComments = true}, "ab", true},
        {"\\p{L}+", {}, "Ωμέγα", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern, c.options).contains(c.text), c.found)
            << c.pattern << " on " << c.text;
    }
}

TEST(Regex, ReplaceWithTemplates) {
    Regex r("(\\w+)@(\\w+)");
    EXPECT_EQ(r.replaceAll("a@b, c@d", "$2 at $1"), "b at a, d at c");
    EXPECT_EQ(r.replaceFirst("a@b, c@d", "[$0]"), "[a@b], c@d");
    EXPECT_EQ(r.replaceAll("a@b", "\\$1"), "$1");
    EXPECT_EQ(r.replaceAll("a@b", escapeTemplate("$1\\")), "$1\\");
    EXPECT_THROW(r.replaceAll("a@b", "$7"), ToolError);
}

TEST(Regex, SplitKeepsEmptyPieces) {
    EXPECT_EQ(Regex("\\s+or\\s+").split("tea or coffee or  water"),
              (std::vector<std::string>{"tea", "coffee", "water"}));
    EXPECT_EQ(Regex(",").split(",a,,"), (std::vector<std::string>{"", "a", "", ""}));
}

TEST(Regex, WholeMatchAndEscapes) {
    EXPECT_TRUE(Regex("\\d+").matchesWhole("123"));
    EXPECT_FALSE(Regex("\\d+").matchesWhole("123a"));
    const std::string tricky = "price: $5.00 (approx.) \\E end";
    EXPECT_TRUE(Regex(escapePattern(tricky)).matchesWhole(tricky));
}

TEST(Regex, BadPatternIsInvalidInput) {
    try {
        Regex("(unclosed");
        FAIL() << "compiled";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(e.what(), "Invalid regular expression.");
    }
    EXPECT_FALSE(Regex::tryCompile("[a-"));
    EXPECT_TRUE(Regex::tryCompile("[a-z]"));
}

TEST(Regex, CatastrophicPatternStopsAtTheTimeLimit) {
    const std::string text = std::string(5000, 'a') + "!";
    const auto start = std::chrono::steady_clock::now();
    try {
        (void)Regex("(a+)+$").contains(text);
        FAIL() << "no time limit";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_NE(std::string(e.what()).find("took too long"), std::string::npos);
    }
    // A generous bound that only a missing limit would break (it would run for ages).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_THROW((void)Regex("(a|aa)+$", {.timeLimit = 10}).allMatches(text), ToolError);
    EXPECT_THROW((void)Regex("(a+)+$", {.timeLimit = 50}).replaceAll(text, "z"), ToolError);
}

TEST(Regex, MalformedUtf8KeepsOffsetsInStep) {
    const std::string text =
        "a\xFF"
        "b\xE2\x82"
        "c";
    auto found = Regex("[abc]").allMatches(text);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].groups[0].begin, 2u);
    EXPECT_EQ(found[2].groups[0].begin, 5u);
    EXPECT_EQ(found[2].text(), "c");
}

TEST(Regex, SearcherReusedOverLines) {
    Regex r("\\s{2,}|\\t");
    Regex::Searcher s(r);
    EXPECT_TRUE(s.firstMatch("a  b"));
    EXPECT_FALSE(s.firstMatch("a b"));
    auto m = s.firstMatch("key\tvalue");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->groups[0].begin, 3u);
    EXPECT_TRUE(s.contains("x\t"));
}

// The limit stops runaway backtracking, not long texts: a plain pattern over many megabytes
// stays within even the smallest budget, since every starting position gets a budget of its
// own, while a runaway attempt still stops.
TEST(Regex, LongLinearTextStaysWithinTheTimeLimit) {
    std::string text;
    while (text.size() < (3u << 20)) text += "walking talking xyz 12 ";
    const Options tight{.timeLimit = 1};
    const Regex words("([a-z]+)ing", tight);
    std::size_t found = 0;
    words.forEachMatch(text, [&](const Match&) { return ++found, true; });
    EXPECT_EQ(found, text.size() / 23 * 2);
    const std::string replaced = words.replaceAll(text, "$1ED");
    EXPECT_EQ(replaced.substr(0, 21), "walkED talkED xyz 12 ");
    EXPECT_FALSE(Regex("q\\d+", tight).contains(text));
    EXPECT_EQ(Regex("\\d+!", tight).allMatches(text).size(), 0u);
    EXPECT_THROW((void)Regex("(a+)+$", tight).contains(std::string(40, 'a') + "!" + text),
                 ToolError);
}

// A pattern without metacharacters is replaced without the match engine; the replacement
// keeps every meaning of $ and \ it has after a real pattern, errors included.
TEST(Regex, LiteralPatternReplacesLikeAnyPattern) {
    struct Case {
        std::string text, replacement;
    };
    const Case cases[] = {
        {"sing ring", "ED"},  {"sing ring", "[$0]"},
        {"sing ring", "$00"}, {"sing ring", "\\$1\\\\"},
        {"sing", "\\u00e9"},  {"sing", "$1"},
        {"sing", "${name}"},  {"sing", "$"},
        {"sing", "tail\\"},   {"no match here", "$9"},
        {"ingingin", "-"},    {"a\xFFing\xE2\x82ing", "<$0>"},
        {"ing", ""},
    };
    const Regex literal("ing");
    const Regex engine("(?:ing)");
    for (const auto& c : cases) {
        auto run = [&](const Regex& r, bool all) {
            try {
                return all ? r.replaceAll(c.text, c.replacement)
                           : r.replaceFirst(c.text, c.replacement);
            } catch (const ToolError& e) {
                return "error: " + std::string(e.what());
            }
        };
        EXPECT_EQ(run(literal, true), run(engine, true)) << c.text << " / " << c.replacement;
        EXPECT_EQ(run(literal, false), run(engine, false)) << c.text << " / " << c.replacement;
    }
    // Needles short and long (found by different searches), in texts that nearly repeat them.
    const std::string longNeedle = std::string(20, 'a') + "b";
    const std::string needles[] = {"a", "aab", "abab", longNeedle, "\u00e9t\u00e9"};
    const std::string texts[] = {std::string(50, 'a') + "b" + std::string(30, 'a') + "aab",
                                 "ababababab abab", std::string(45, 'a') + longNeedle + "b",
                                 "\u00e9t\u00e9\u00e9t\u00e9t\u00e9", ""};
    for (const auto& needle : needles) {
        const Regex plain(needle, {.literal = true});
        const Regex quoted("(?:" + escapePattern(needle) + ")");
        for (const auto& text : texts) {
            EXPECT_EQ(plain.replaceAll(text, "<>"), quoted.replaceAll(text, "<>"))
                << needle << " in " << text;
            EXPECT_EQ(plain.replaceFirst(text, "<>"), quoted.replaceFirst(text, "<>"))
                << needle << " in " << text;
        }
    }
    EXPECT_EQ(literal.replaceAll("sing ring", "$0$0"), "singing ringing");
    EXPECT_EQ(Regex("a.b", {.literal = true}).replaceAll("a.b axb", "$0!"), "a.b! axb");
    // Case folding needs the engine; the answer is the same.
    EXPECT_EQ(Regex("ing", {.caseInsensitive = true}).replaceAll("SING", "ed"), "Sed");
}

// The result is written into the caller's room, asked for once at its exact size, by the
// byte search of a literal pattern and by the match engine alike; what the room throws reaches
// the caller as it was thrown.
TEST(Regex, ReplaceWritesIntoTheCallersRoom) {
    const Regex patterns[] = {Regex("ing"), Regex("i(n)g")};
    const std::string texts[] = {"", "no match", "sing ring", "ing", "\u00e9ing\xFF"};
    for (const Regex& r : patterns) {
        for (const std::string& text : texts) {
            for (const bool all : {true, false}) {
                std::string room;
                int asked = 0;
                r.replaceInto(text, "<$0>", all, [&](std::size_t size) {
                    ++asked;
                    room.assign(size, '?');
                    return room.data();
                });
                EXPECT_EQ(asked, 1) << text;
                EXPECT_EQ(room, all ? r.replaceAll(text, "<$0>") : r.replaceFirst(text, "<$0>"))
                    << text;
            }
        }
        struct Full {};
        EXPECT_THROW(r.replaceInto("sing", "x", true, [](std::size_t) -> char* { throw Full{}; }),
                     Full);
    }
}

// Offsets alone are enough for callers that slice the text themselves.
TEST(Regex, MatchesWithOffsetsOnly) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    Regex("(b)(x)?").forEachMatch(
        "abcb",
        [&](const Match& m) {
            EXPECT_TRUE(m.text().empty());
            EXPECT_FALSE(m.matched(2));
            spans.emplace_back(m.groups[1].begin, m.groups[1].end);
            return spans.size() < 5;
        },
        GroupText::offsetsOnly);
    EXPECT_EQ(spans, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {3, 4}}));
}

// Searching only from given starts finds what the engine's own search finds when every start
// is given, byte by byte (inside multi-byte characters too), with look-behind and word
// boundaries seeing the text before the start, empty matches, surrogate pairs and malformed
// UTF-8; given only some starts, it finds the matches that begin there.
TEST(Regex, MatchesFromGivenStarts) {
    struct Case {
        const char* pattern;
        std::string text;
    };
    const Case cases[] = {
        {R"(\b\d+)", "a12 34 5x6 \u00e97 8"},
        {R"((?<![\w@])@\w+)", "@a b@c @\u00e9t\u00e9 @@d"},
        {"x*", "axbxx\u00e9x"},
        {R"(\b(?:at\s+)?\d{1,2}pm\b)", "at 3pm, at  11pm and 3pmx"},
        {"\U0001F600+|b", "a\U0001F600\U0001F600b\U0001F600"},
        {R"(\w+)",
         "ab\xFF"
         "cd\xE2\x82"
         "ef \xC3"},
        {R"((?i)stra(ss|\u00df)e)", "STRASSE stra\u00dfe Stra\u1E9Ee"},
    };
    auto spans = [](const std::vector<Match>& found) {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (const auto& m : found) out.emplace_back(m.groups[0].begin, m.groups[0].end);
        return out;
    };
    for (const auto& c : cases) {
        const Regex regex(c.pattern);
        std::vector<Match> fromEvery;
        const Subject subject(c.text);
        regex.forEachMatchFrom(
            subject, [](std::size_t from) { return from; },
            [&](const Match& m) {
                fromEvery.push_back(m);
                return true;
            });
        const std::vector<Match> all = regex.allMatches(c.text);
        ASSERT_EQ(spans(fromEvery), spans(all)) << c.pattern;
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(fromEvery[i].text(), all[i].text()) << c.pattern;
            EXPECT_EQ(fromEvery[i].groups[0].begin16, all[i].groups[0].begin16) << c.pattern;
        }
    }
    // Only the given starts are tried, and the caller can stop the search.
    const Regex digits(R"(\d+)");
    const std::string text = "1 22 333 4444";
    std::vector<std::string> found;
    const Subject subject(text);
    digits.forEachMatchFrom(
        subject,
        [&](std::size_t from) {
            const std::size_t space = text.find(' ', from);
            return space == std::string::npos ? space : space + 1;
        },
        [&](const Match& m) {
            found.push_back(m.text());
            return found.size() < 2;
        });
    EXPECT_EQ(found, (std::vector<std::string>{"22", "333"}));
}

}  // namespace
}  // namespace quorvant::regex
