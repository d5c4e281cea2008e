#include <gtest/gtest.h>

#include "core/search/FuzzyMatcher.hpp"

using namespace quorvant;

TEST(FuzzyMatcher, ScoresFollowTheFixedRules) {
    struct Case {
        const char* query;
        const char* candidate;
        std::optional<std::int64_t> score;
    } cases[] = {
        {"", "anything", 0},
        {" \n ", "x", 0},
        {"abc", "abc", 49997},  // word-boundary substring: 50000 − n
        {"ABC", "abc", 49997},  // the query is lower-cased
        {"xyz", "abc", std::nullopt},
        {"gc", "git commit", 39990},   // acronym: 40000 − n
        {"mit", "git commit", 20790},  // inner substring: 20000 + subsequence points
        {"ab", "a-b", 44997},          // found in the compact text: 9/10 of 50000 − n
        {"git co", "git commit", 99980},
        {"git zz", "git commit", std::nullopt},
        {"caf\xC3\xA9", "cafe\xCC\x81 noir", 49991},  // canonically equivalent characters are equal
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuzzyMatcher::score(c.query, c.candidate), c.score)
            << c.query << " / " << c.candidate;
}
