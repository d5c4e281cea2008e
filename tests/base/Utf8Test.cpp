#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf8.hpp"

using namespace quorvant;

namespace {

struct Case {
    std::string text;
    bool valid;
};

std::vector<Case> cases() {
    return {
        {"", true},
        {"plain ASCII", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // 2, 3 and 4 bytes
        {"\xF4\x8F\xBF\xBF", true},                           // U+10FFFF
        {"\xC3", false},                                      // cut short at the end
        {"\xE2\x82", false},
        {"\xC0\xAF", false},  // overlong
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xFF", false},
        {"\x80", false},     // a lone continuation byte
        {"a\xC3(b", false},  // a lead without its continuation
        {"\xE2\x82"
         "A",
         false},
    };
}

TEST(Utf8Test, ChecksWholeTextAndEveryWayOfCuttingItUp) {
    for (const auto& c : cases()) {
        EXPECT_EQ(utf8::isValid(c.text), c.valid) << c.text;
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            utf8::Validator v;
            v.feed(c.text.substr(0, cut));
            v.feed(c.text.substr(cut));
            EXPECT_EQ(v.finish(), c.valid) << c.text << " cut at " << cut;
        }
        utf8::Validator bytes;
        for (char b : c.text) bytes.feed(std::string(1, b));
        EXPECT_EQ(bytes.finish(), c.valid) << c.text << " a byte at a time";
    }
}

TEST(Utf8Test, FindsOneBadByteAnywhereInLongText) {
    // Around and inside the stretches the ASCII fast path skips in one step.
    for (std::size_t at : {0, 1, 7, 8, 31, 32, 33, 63, 64, 100, 127}) {
        std::string text(128, 'a');
        EXPECT_TRUE(utf8::isValid(text));
        text[at] = '\xFF';
        EXPECT_FALSE(utf8::isValid(text)) << at;
        text[at] = '\xC3';  // a lead whose continuation is an ASCII letter
        EXPECT_FALSE(utf8::isValid(text)) << at;
        text.replace(at, 1, "\xC3\xA9");
        EXPECT_TRUE(utf8::isValid(text)) << at;
    }
}

}  // namespace
