/*
 * Checks FancyText::run, which turns text into styled Unicode look-alikes and, in mode plain, back
 * again. The first test holds exact outputs in a table. The second asks the tool for its own mode
 * list, so a mode added there is tested without touching this code and must either survive the
 * trip back through plain or be given an exception in the loop.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "tools/text/FancyText.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

TEST(FancyTextTest, Styles) {
    struct Case {
        const char* mode;
        std::string input;
        std::string output;
    };
    // Italic h, script B and e, fraktur C and Z and double-struck N sit outside the run of their
    // neighbours in Unicode, so a plain offset from the letter A would miss them. Circled 10
    // becomes two signs, since digits convert one at a time. Strike leaves a space unmarked while
    // underline marks it, and underline puts nothing on the line break.
    const Case cases[] = {
        {"bold", "Az9", "\U0001D400\U0001D433\U0001D7D7"},
        {"italic", "h", "\u210E"},
        {"script", "Be", "\u212C\u212F"},
        {"fraktur", "CZ", "\u212D\u2128"},
        {"double", "Nz1", "\u2115\U0001D56B\U0001D7D9"},
        {"mono", "a0", "\U0001D68A\U0001D7F6"},
        {"italic", "a1",
         "\U0001D44E"
         "1"},
        {"sansitalic", "9", "9"},
        {"bold", "e\u0301\u00E9-\r\n", "e\u0301\u00E9-\r\n"},
        {"circled", "0 10 Zz", "\u24EA \u2460\u24EA \u24CF\u24E9"},
        {"circled", "e\u0301", "e\u0301"},
        {"fullwidth", "a b\x7F", "\uFF41\u3000\uFF42\x7F"},
        {"smallcaps", "Fancy q, \u212A!", "\uA730\u1D00\u0274\u1D04\u028F \u01EB, \u1D0B!"},
        // A character without a small capital passes and the rest of the line still converts.
        {"smallcaps", "a\u00E9b", "\u1D00\u00E9\u0299"},
        {"smallcaps", "\u00C9t\u00E9 Ab\n\u00E9c", "\u00C9\u1D1B\u00E9 \u1D00\u0299\n\u00E9\u1D04"},
        {"upside", "Hello!", "\u00A1oll\u01DDH"},
        {"upside", "(a)", "(\u0250)"},
        {"strike", "a b", "a\u0336 b\u0336"},
        {"underline", "a b\nc", "a\u0332 \u0332b\u0332\nc\u0332"},
        {"plain", "\U0001D400\U0001D433\U0001D7D7 \u24B6\u2460 \uFF41\u3000 a\u0336\u0332",
         "Az9 A1 a  a"},
        {"plain", "\uA730\u1D00\u0274\u1D04\u028F", "fancy"},
        {"plain", "\u210E\u212C \uFB01 x\u00B2 \u00A0", "hB fi x2  "},
        {"plain", "\u00A1oll\u01DDH", "\u00A1oll\u01DDH"},
        {"plain", "\u338F \u216B \u2474 \u00BD", "kg XII (1) 1\u20442"},  // any compatibility form
    };
    FancyText tool;
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, c.mode), c.output); });
}

TEST(FancyTextTest, EveryStyleRoundTripsToPlain) {
    FancyText tool;
    const std::string text = "The quick brown fox jumps over the lazy dog 0123456789";
    for (const auto& mode : tool.modes()) {
        EXPECT_EQ(tool.run("", mode.id), "") << mode.id;
        // Upside also reverses the order of the characters, and the table shows plain leaving such
        // text as it is, so it cannot come back.
        if (mode.id == "upside" || mode.id == "plain") continue;
        // Small capitals have no capital form of their own: they come back lower-case.
        const std::string expected = mode.id == "smallcaps"
                                         ? "the quick brown fox jumps over the lazy dog 0123456789"
                                         : text;
        EXPECT_EQ(tool.run(tool.run(text, mode.id), "plain"), expected) << mode.id;
    }
    try {
        tool.run("x", "outline");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Unknown mode \u201coutline\u201d.");
    }
}
