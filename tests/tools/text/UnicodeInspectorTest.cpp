/*
 * Checks UnicodeInspector's four modes on exact strings, and that an unknown mode raises a
 * ToolError naming it. A small helper builds a new inspector for each call, so a round trip passes
 * nothing but the text between its two runs.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "tools/text/UnicodeInspector.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

namespace {

std::string runInspector(const std::string& text, const std::string& mode) {
    return UnicodeInspector().run(text, mode, Params{});
}

}  // namespace

TEST(UnicodeInspectorTest, Modes) {
    struct Case {
        const char* mode;
        std::string input;
        std::string output;
    };
    // Inspect rows hold the glyph, code point, UTF-8 bytes and name; a middle dot replaces glyphs
    // that would not show, and a dash stands for a missing name. Unescape leaves what it can't
    // decode as typed, such as surrogate halves or values above U+10FFFF. A doubled backslash is
    // no escape: in \\t the first stays and the second forms a tab with the t.
    const Case cases[] = {
        {"inspect", "A", "A\tU+0041\t41\tLATIN CAPITAL LETTER A"},
        {"inspect", " ", "\u00B7\tU+0020\t20\tSPACE"},
        {"inspect", "\u200B", "\u00B7\tU+200B\tE2 80 8B\tZERO WIDTH SPACE"},
        {"inspect", "\u00E9", "\u00E9\tU+00E9\tC3 A9\tLATIN SMALL LETTER E WITH ACUTE"},
        {"inspect", "e\u0301",
         "e\tU+0065\t65\tLATIN SMALL LETTER E\n\u0301\tU+0301\tCC 81\tCOMBINING ACUTE ACCENT"},
        {"inspect", "\U0001F600", "\U0001F600\tU+1F600\tF0 9F 98 80\tGRINNING FACE"},
        {"inspect", "\n", "\u00B7\tU+000A\t0A\t\u2014"},
        {"inspect", "\uE000", "\uE000\tU+E000\tEE 80 80\t\u2014"},
        {"inspect", "", ""},
        {"escape", "A\u00E9\n", "A\\u{E9}\\u{A}"},
        {"escape", "\U0001F600\t~\x7F", "\\u{1F600}\\u{9}~\x7F"},
        {"unescape", "\\u{48}\\u0069\\x21\\n", "Hi!\n"},
        {"unescape", "\\u{110000}", "\\u{110000}"},
        {"unescape", "\\uD83D\\uDE00", "\\uD83D\\uDE00"},
        {"unescape", "\\q \\r \\\\t", "\\q \\r \\\t"},
        {"unescape", "\\u{1234567}", "\\u{1234567}"},
        {"unescape", "\\u{1F600}\\u00e9", "\U0001F600\u00E9"},
        {"unescape", "end\\", "end\\"},
        {"invisible", "a\u200B\uFEFF\u00AD\r\u00A0\u2007\u202F\uE000b", "ab"},
        {"invisible", "a\tb\nc d", "a\tb\nc d"},
    };
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(runInspector(c.input, c.mode), c.output); });
}

TEST(UnicodeInspectorTest, InspectListsAtMostTwoThousandScalars) {
    std::string text;
    for (int i = 0; i < 2500; ++i) text += "\u00E9";
    std::string out = runInspector(text, "inspect");
    // Line breaks stand only between rows, so 2000 rows give 1999.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1999);
}

TEST(UnicodeInspectorTest, EscapeThenUnescapeGivesTheTextBack) {
    // The joiner U+200D between the two emoji must come back too, though it has no glyph.
    const std::string texts[] = {"plain", "caf\u00E9\n\ttab", "\U0001F468\u200D\U0001F469 x", ""};
    for (const auto& t : texts) EXPECT_EQ(runInspector(runInspector(t, "escape"), "unescape"), t);
}

TEST(UnicodeInspectorTest, UnknownModeNamesTheMode) {
    try {
        runInspector("x", "decode");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Unknown mode \u201Cdecode\u201D.");
    }
}
