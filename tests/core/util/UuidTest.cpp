/*
 * Checks that random UUIDs are well formed and can be parsed back in either letter case.
 */
#include <gtest/gtest.h>

#include "core/util/Uuid.hpp"

using namespace quorvant;

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    EXPECT_NE(a, b);
    const std::string text = a.upper();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    // The variant's two top bits are 10, which leaves 8, 9, A or B for this digit.
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    EXPECT_EQ(Uuid::parse(text), a);
    EXPECT_EQ(Uuid::parse(a.lower()), a);
}

TEST(Uuid, ParsingNeedsTheCanonicalLayout) {
    // The form in braces is also 36 characters long, so checking the length isn't enough.
    for (const char* bad :
         {"", "0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4",
          "0a1b2c3d-4e5f-4a6b-8c7d_9e0f1a2b3c4d", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4g",
          "{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c}"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}
