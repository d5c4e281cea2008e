/*
 * Pins the exact integer FuzzyMatcher::score gives for a table of query and candidate pairs. Each
 * row runs as its own parameterized case and is compared by equality, so a change in scoring that
 * moves any listed value fails here. A separate case covers a match whose score is negative.
 */
#include <gtest/gtest.h>

#include "core/search/FuzzyMatcher.hpp"

using namespace quorvant;

namespace {

struct ScoreCase {
    const char* query;
    const char* candidate;
    // std::nullopt means no match, which is not a score of 0: the empty query matches "anything"
    // with 0.
    std::optional<std::int64_t> score;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScoreCase.
void PrintTo(const ScoreCase& c, std::ostream* os) {
    *os << c.query << " in " << c.candidate;
}

class FuzzyScoreTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(FuzzyScoreTest, Scores) {
    const auto& c = GetParam();
    EXPECT_EQ(FuzzyMatcher::score(c.query, c.candidate), c.score);
}

// "pdf merge" and "merge pdf" both score 99980 in "Merge PDFs", so the order of query words
// doesn't count.
INSTANTIATE_TEST_SUITE_P(
    Table, FuzzyScoreTest,
    ::testing::Values(
        ScoreCase{"", "anything", 0}, ScoreCase{" \t\n", "", 0},
        ScoreCase{"x", "abc", std::nullopt}, ScoreCase{"case", "Case", 49996},
        ScoreCase{"case", "Case: camelCase", 49985}, ScoreCase{"case", "lowercase", 21891},
        ScoreCase{"wc", "Word counter", 39988}, ScoreCase{"wordcounter", "word-counter", 44988},
        ScoreCase{"pdf merge", "Merge PDFs", 99980}, ScoreCase{"merge pdf", "Merge PDFs", 99980},
        ScoreCase{"md", "Markdown", 1692}, ScoreCase{"b64", "Base64 encode", 2287},
        ScoreCase{"qr code", "Barcode", std::nullopt}, ScoreCase{"CASE", "case", 49996},
        ScoreCase{"gc", "git commit", 39990}, ScoreCase{"mit", "git commit", 20790},
        ScoreCase{"ab", "a-b", 44997}, ScoreCase{"git co", "git commit", 99980},
        ScoreCase{"git zz", "git commit", std::nullopt},
        ScoreCase{"caf\u00e9", "cafe\u0301 noir", 49991},
        // Canonically equivalent characters match: é precomposed and e + combining acute.
        ScoreCase{"caf\u00e9", "Cafe\u0301", 49996},
        // A character with a combining mark is one character; "e" alone does not match it.
        ScoreCase{"e", "\u00e9", std::nullopt},
        // Only lower-casing folds: ß is not "ss".
        ScoreCase{"stra\u00dfe", "STRASSE", std::nullopt}));

TEST(FuzzyMatcherTest, LongWeakMatchCanScoreBelowZeroAndStillMatch) {
    std::string candidate = "a" + std::string(3000, 'x') + "z";
    auto s = FuzzyMatcher::score("az", candidate);
    // Stops the test here on no match, since reading an empty optional below is undefined.
    ASSERT_TRUE(s.has_value());
    EXPECT_LT(*s, 0);
}

}  // namespace
