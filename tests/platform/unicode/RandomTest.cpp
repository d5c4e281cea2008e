#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/random/Random.hpp"

using namespace quorvant;

TEST(RandomTest, DrawsStayBelowTheBoundAndReachEveryValue) {
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 7000; ++i) {
        std::uint64_t v = random::below(7);
        ASSERT_LT(v, 7u);
        ++seen[v];
    }
    // Each of 7 values expected 1000 times; 700 is far outside chance for a fair draw.
    for (int count : seen) EXPECT_GT(count, 700);
    EXPECT_EQ(random::below(1), 0u);
    EXPECT_EQ(random::below(0), 0u);
    EXPECT_LT(random::below(UINT64_MAX), UINT64_MAX);
}

TEST(RandomTest, ShuffleKeepsEveryItem) {
    std::vector<int> items(100);
    std::iota(items.begin(), items.end(), 0);
    std::vector<int> shuffled = items;
    random::shuffle(shuffled);
    EXPECT_NE(shuffled, items);  // 1 in 100! to fail by chance
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, items);
}
