/*
 * Checks the text snippets: the built-in list, the filling of placeholders, and the buffer that
 * watches typed text for abbreviations. The buffer takes text piece by piece and returns a snippet
 * as soon as its abbreviation ends the text typed so far, then starts again empty. Deletions
 * shorten the buffer, line breaks clear it, and it keeps no more than the last 64 characters.
 */
#include <gtest/gtest.h>

#include "core/store/Snippet.hpp"

using namespace quorvant;
using Clock = std::chrono::system_clock;

namespace {

// 2025-01-05 15:07:09 UTC
const Clock::time_point kMoment = Clock::time_point(std::chrono::seconds(1736089629));

// Types the text one key press per character and collects what matched.
std::vector<std::string> typeEach(ExpanderBuffer& buffer, const std::string& text,
                                  const std::vector<Snippet>& snippets) {
    std::vector<std::string> matched;
    // Goes byte by byte, so it suits ASCII text; a longer UTF-8 character would be split. It
    // carries on after a match, so `matched` also shows what a cleared buffer does with the rest.
    for (char c : text) {
        if (auto s = buffer.type(std::string(1, c), snippets)) matched.push_back(s->abbreviation);
    }
    return matched;
}

}  // namespace

TEST(Snippet, DefaultsAreTheFiveBuiltIns) {
    const auto& d = Snippet::defaults();
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].abbreviation, ";date");
    EXPECT_EQ(d[2].expansion, "{datetime}");
    EXPECT_EQ(d[3].expansion, "\u00AF\\_(\u30C4)_/\u00AF");
    EXPECT_EQ(d[4].expansion, "{clipboard}");
    // Same address, so the list is built once and the ids of the defaults stay the same while the
    // program runs.
    EXPECT_EQ(&Snippet::defaults(), &d);
    EXPECT_NE(d[0].id, d[1].id);
}

TEST(Snippet, RenderFillsPlaceholdersInOrder) {
    // Dates are filled in before the clipboard text, so a "{date}" that comes from the clipboard
    // stays as it is. Unknown placeholders stay too. The time has U+202F, a narrow no-break space,
    // before PM.
    struct Case {
        const char* text;
        const char* clipboard;
        const char* expected;
    } cases[] = {
        {"no braces", "", "no braces"},
        {"{date}", "", "Jan 5, 2025"},
        {"{time}", "", "3:07\u202FPM"},
        {"{datetime}", "", "Jan 5, 2025, 3:07\u202FPM"},
        {"at {iso}!", "", "at 2025-01-05T15:07:09Z!"},
        {"{clipboard}", "{date}", "{date}"},
        {"{other} {clipboard}", "x", "{other} x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Snippet::render(c.text, kMoment, c.clipboard), c.expected) << c.text;

    const std::string twice = Snippet::render("{uuid} {uuid}", kMoment, "");
    // Two ids of 36 characters and a space make 73. Both placeholders get the same id within one
    // render.
    ASSERT_EQ(twice.size(), 73u);
    EXPECT_EQ(twice.substr(0, 36), twice.substr(37));
    EXPECT_EQ(twice.substr(0, 36), Uuid::parse(twice.substr(0, 36))->lower());
    // {uuid} is filled after the clipboard text went in.
    EXPECT_EQ(Snippet::render("{clipboard}", kMoment, "{uuid}").size(), 36u);
}

TEST(ExpanderBuffer, MatchesTheLongestAbbreviationThatEndsTheText) {
    const std::vector<Snippet> dateOnly{Snippet(";date", "x")};
    ExpanderBuffer b;
    EXPECT_EQ(b.type(";", dateOnly), std::nullopt);
    EXPECT_EQ(b.type("d", dateOnly), std::nullopt);
    EXPECT_EQ(b.type("a", dateOnly), std::nullopt);
    EXPECT_EQ(b.type("t", dateOnly), std::nullopt);
    auto hit = b.type("e", dateOnly);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->abbreviation, ";date");
    // A match empties the buffer, so the same keystrokes can't trigger a second time.
    EXPECT_EQ(b.text(), "");

    // With "te" and ";date", both end the text at the last key and the longer one wins. With ";d"
    // and ";date", the short one matches at the second key and clears the buffer, so ";date" can't
    // be completed. An empty abbreviation doesn't match, and "xy" needs no word break before it.
    struct Case {
        std::vector<Snippet> snippets;
        const char* typed;
        std::vector<std::string> matched;
    } cases[] = {
        {{Snippet("te", "1"), Snippet(";date", "2")}, ";date", {";date"}},
        {{Snippet(";d", "1"), Snippet(";date", "2")}, ";date", {";d"}},
        {{Snippet("", "1")}, "anything", {}},
        {{Snippet("xy", "1")}, "abxy", {"xy"}},
    };
    for (const auto& c : cases) {
        ExpanderBuffer buffer;
        EXPECT_EQ(typeEach(buffer, c.typed, c.snippets), c.matched) << c.typed;
    }

    const std::vector<Snippet> twins{Snippet(";x", "first"), Snippet(";x", "second")};
    ExpanderBuffer t;
    // Equal lengths are settled by list order: the first snippet wins.
    EXPECT_EQ(t.type(";x", twins)->expansion, "first");
}

TEST(ExpanderBuffer, DeletesLineBreaksAndCapacity) {
    const std::vector<Snippet> dateOnly{Snippet(";date", "x")};
    ExpanderBuffer b;
    EXPECT_EQ(b.type("\x7F", dateOnly), std::nullopt);
    EXPECT_EQ(b.text(), "");
    // The literal is split after \x7F because the e would otherwise be read as part of the hex
    // escape. The delete removes the t, so the buffer ends as ";dae" and nothing matches.
    EXPECT_TRUE(typeEach(b,
                         ";dat\x7F"
                         "e",
                         dateOnly)
                    .empty());
    EXPECT_EQ(b.text(), ";dae");
    // Two backspaces cut ";dae" to ";d", x makes it ";dx", and the line break then clears it all.
    b.type("\b\bx\r\n", dateOnly);
    EXPECT_EQ(b.text(), "");
    // U+2028 counts as a line break as well, and just the text after it remains.
    b.type("ab\u2028cd", dateOnly);
    EXPECT_EQ(b.text(), "cd");

    b.reset();
    std::string seventy;
    for (int i = 0; i < 70; ++i) seventy += static_cast<char>('A' + i % 26);
    b.type(seventy, dateOnly);
    // 70 characters against a limit of 64: the first six drop out.
    EXPECT_EQ(b.text(), seventy.substr(6));
    // Characters, not bytes: 70 emoji keep 64.
    b.reset();
    for (int i = 0; i < 70; ++i) b.type("\xF0\x9F\x98\x80", dateOnly);
    // The emoji takes four bytes, so 64 of them are 256 bytes.
    EXPECT_EQ(b.text().size(), 64u * 4);
}

TEST(ExpanderBuffer, ComparesCanonicallyEquivalentText) {
    // The abbreviation holds é as one code point, while the typed text builds it from e and a
    // combining accent. The plain e must not match yet.
    const std::vector<Snippet> cafe{Snippet("caf\xC3\xA9", "coffee")};
    ExpanderBuffer b;
    EXPECT_EQ(b.type("caf", cafe), std::nullopt);
    EXPECT_EQ(b.type("e", cafe), std::nullopt);
    auto hit = b.type("\xCC\x81", cafe);  // a combining accent joins the e
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->expansion, "coffee");
}
