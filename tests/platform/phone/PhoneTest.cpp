// Phone numbers in long and hostile texts: long texts are searched in pieces, so a number lying
// across the place where one piece ends is the case that matters; offsets are bytes of UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/phone/Phone.hpp"

using namespace quorvant;

namespace {

// 15 bytes long, with its country code, so it can be recognised whatever the region.
constexpr char kNumber[] = "+1 650-253-0000";

// Filler of exactly the given number of bytes that holds no number. The last byte becomes a space
// so that a number appended to it doesn't touch a letter: words(8) is "lorem l ".
std::string words(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "lorem ";
    text.resize(bytes);
    if (!text.empty()) text.back() = ' ';
    return text;
}

// Writes the found pieces one after another in brackets, so a number missed, cut short or found
// twice shows up as a different string. Ranges are checked first because substr throws when its
// start lies past the end.
std::string spans(const std::string& text, const std::vector<phone::Found>& found) {
    std::string out;
    for (const auto& f : found) {
        if (f.begin > f.end || f.end > text.size()) return "out of range";
        out += "[" + text.substr(f.begin, f.end - f.begin) + "]";
    }
    return out;
}

}  // namespace

TEST(PhoneTest, NumbersAcrossPieceEndsAreFoundWholeOnce) {
    const std::string expected = std::string("[") + kNumber + "][" + kNumber + "]";
    // The start moves from 4070 to 4109 in steps of 3, less than the number's 15 bytes, so a
    // boundary within that stretch falls inside the number on several rounds: byte 4096 does for
    // starts 4082 to 4094. The second number, some 5000 bytes later, shows that the search goes on
    // afterwards.
    for (std::size_t at = 4070; at < 4110; at += 3) {
        const std::string text = words(at) + kNumber + " " + words(5000) + kNumber + "\n";
        EXPECT_EQ(spans(text, phone::findNumbers(text, "US")), expected) << "at " << at;
    }
    // A run of digits and dashes with nowhere clean to cut, then a number.
    std::string run;
    while (run.size() < 9000) run += "12-";
    const std::string text = run + " and call " + kNumber + " today";
    const auto found = phone::findNumbers(text, "US");
    // What the run itself may yield is left open; only the last find is compared, and back() needs
    // a non-empty list.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(text.substr(found.back().begin, found.back().end - found.back().begin), kNumber);
}

TEST(PhoneTest, OffsetsAreBytesAndBadTextFindsNothing) {
    // Before the number stand two 3-byte letters, four 2-byte letters and two spaces: it starts at
    // byte 16 but at character 8, so offsets counted in characters would cut out the wrong text.
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " +
                             std::string(kNumber) + " \xF0\x9F\x93\x9E";
    EXPECT_EQ(spans(text, phone::findNumbers(text, "US")), std::string("[") + kNumber + "]");
    // The first three rows contain a good number next to malformed bytes, so an empty result shows
    // that the whole text is refused and not just the bad part skipped.
    const struct {
        const char* what;
        std::string text;
        std::string region;
    } nothing[] = {
        {"broken UTF-8", std::string("\xC3 ") + kNumber, "US"},
        {"overlong NUL", std::string("\xC0\x80 ") + kNumber, "US"},
        {"surrogate", std::string("\xED\xA0\x80 ") + kNumber, "US"},
        {"empty", "", "US"},
        {"no number", words(10000), "US"},
    };
    for (const auto& c : nothing)
        EXPECT_TRUE(phone::findNumbers(c.text, c.region).empty()) << c.what;
    // A region nobody knows: numbers with a country code are still numbers, others aren't.
    EXPECT_TRUE(phone::findNumbers("call 650-253-0000", "ZZ").empty());
    // Without a country code and without a region, nothing says which country's rules apply, so no
    // number is reported.
    EXPECT_TRUE(phone::findNumbers("call 650-253-0000", "").empty());
}

TEST(PhoneTest, TheRegionComesFromTheLocale) {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    // The first non-empty variable decides, in the order LC_ALL, LC_CTYPE, LANG. "C" in LC_ALL
    // therefore gives US even though LANG names GB: there is no falling through to the next one.
    // The region must be two capital letters after the underscore, so "gb", "GBR" and an empty one
    // all end in the default, US.
    const struct {
        const char* all;
        const char* ctype;
        const char* lang;
        const char* region;
    } cases[] = {
        {"de_AT.UTF-8@euro", "fr_FR.UTF-8", "", "AT"},
        {"", "pt_BR", "en_GB.UTF-8", "BR"},
        {"", "", "en_GB.UTF-8", "GB"},
        {"C", "", "en_GB.UTF-8", "US"},
        {"C.UTF-8", "", "", "US"},
        {"", "", "", "US"},
        {"sr_RS@latin", "", "", "RS"},
        {"en_gb.UTF-8", "", "", "US"},
        {"en_GBR.UTF-8", "", "", "US"},
        {"en_", "", "", "US"},
    };
    for (const auto& c : cases) {
        const char* values[] = {c.all, c.ctype, c.lang};
        // Empty strings are set rather than the variables removed, so nothing from the caller's
        // own locale leaks into a row.
        for (int i = 0; i < 3; ++i) ::setenv(names[i], values[i], 1);
        EXPECT_EQ(phone::defaultRegion(), c.region) << c.all << " / " << c.ctype << " / " << c.lang;
    }
    // Reached even when a row failed, since EXPECT doesn't leave the test; later tests in this
    // process see the old locale again.
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) {
            ::setenv(names[i], saved[i]->c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }
}
