/*
 * Checks Base64 in both directions: encoding pads to groups of four, and decoding refuses whatever
 * isn't in exactly that form.
 */
#include <gtest/gtest.h>

#include "core/util/Base64.hpp"

using namespace quorvant;

TEST(Base64, EncodesWithPadding) {
    // One leftover byte gives "==" and two give "=". The last case needs the standard alphabet's
    // slash.
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                 {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE", "//4="}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64::encode(std::string_view(c.plain)), c.encoded);
        auto back = base64::decode(c.encoded);
        ASSERT_TRUE(back) << c.encoded;
        EXPECT_EQ(std::string(back->begin(), back->end()), c.plain);
    }
}

TEST(Base64, DecodingIsStrict) {
    // Refused are missing or misplaced padding, white space, data after padding and the URL
    // alphabet's - and _.
    for (const char* bad : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm 9v",
                            "Zg==Zg==", "Z===", "=Zg=", "Zm9-", "Zm9_", "Zg=a"}) {
        EXPECT_FALSE(base64::decode(bad)) << bad;
    }
}
