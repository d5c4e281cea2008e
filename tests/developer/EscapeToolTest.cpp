/*
 * Pins the exact output of EscapeTool::run for pairs of input text and mode name. A table covers
 * the modes one by one, then the tests turn to what run refuses, to json and unjson undoing each
 * other, and to apostrophes followed by a combining mark. The tool is called directly, with no
 * parameters beyond the text and the mode.
 */
#include <gtest/gtest.h>

#include "tools/developer/EscapeTool.hpp"

using namespace quorvant;

namespace {

TEST(EscapeToolTest, EscapesTheWorkedExamples) {
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"json", "He said \"hi\"", "\"He said \\\"hi\\\"\""},
        {"json", "a/b", "\"a/b\""},
        {"json", "a\\b\n\r\t\x01", "\"a\\\\b\\n\\r\\t\\u0001\""},
        {"json", "é", "\"é\""},
        {"unjson", "Tab\\there", "Tab\there"},
        {"unjson", "\"Tab\\there\"", "Tab\there"},
        {"unjson", "\\u00e9", "é"},
        {"unjson", "\\ud83d\\ude00", "😀"},
        {"unjson", "  \"a\\/b\"\n", "a/b"},
        {"sql", "O'Brien", "'O''Brien'"},
        {"shell", "it's", "'it'\\''s'"},
        {"shell", "a b $HOME", "'a b $HOME'"},
        {"csv", "a,b", "\"a,b\""},
        {"csv", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"csv", "plain", "plain"},
        {"csv", "a\r\nb", "\"a\r\nb\""},
        {"csv", "a\rb", "\"a\rb\""},
        {"csv", "a\nb", "\"a\nb\""},
        {"xml", "a<b", "a&lt;b"},
        {"json", "", "\"\""},
        {"sql", "", "''"},
        {"shell", "", "''"},
        {"csv", "", ""},
        {"xml", "", ""},
        {"unjson", "", ""},
    };
    EscapeTool tool;
    for (const auto& [mode, input, output] : cases)
        EXPECT_EQ(tool.run(input, mode), output) << mode << " " << input;
}

TEST(EscapeToolTest, RefusesInvalidLiterals) {
    EscapeTool tool;
    // In order: a missing closing quote, a quote inside bare text, a raw line break inside quotes,
    // an escape JSON doesn't have, half a surrogate pair, and two literals in a row.
    for (std::string bad : {"\"abc", "a\"b", "\"a\nb\"", "\\x41", "\\ud800", "\"a\" \"b\""}) {
        try {
            tool.run(bad, "unjson");
            ADD_FAILURE() << bad;
        } catch (const ToolError& e) {
            EXPECT_STREQ(e.what(), "Not a valid JSON string.") << bad;
        }
    }
    // An unknown mode throws the same type, so only the message above tells a bad literal from a
    // bad mode.
    EXPECT_THROW(tool.run("x", "yaml"), ToolError);
}

TEST(EscapeToolTest, JsonRoundTrips) {
    EscapeTool tool;
    // The length 8 keeps the NUL and what follows it; without it the string would end after "nul".
    for (std::string text : {std::string("He said \"hi\"\n\tand left \\ / ☺"),
                             std::string("nul\0byte", 8), std::string("\x7f")}) {
        EXPECT_EQ(tool.run(tool.run(text, "json"), "unjson"), text);
    }
}

TEST(EscapeToolTest, QuotesEveryApostropheByte) {
    // An apostrophe with a mark on it still ends a shell or SQL literal.
    EXPECT_EQ(EscapeTool().run("a'\xCC\x81", "shell"), "'a'\\''\xCC\x81'");
    EXPECT_EQ(EscapeTool().run("a'\xCC\x81", "sql"), "'a''\xCC\x81'");
}

}  // namespace
