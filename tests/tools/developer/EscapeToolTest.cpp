/*
 * Checks how EscapeTool writes text as a JSON, SQL, shell, CSV or XML literal and how its unjson
 * mode reads a JSON string back. Tables of mode, input and output pin the exact form, including
 * what empty input gives. Further tests cover refused literals, the JSON round trip, and bytes
 * that could end a literal early or cut it short.
 */
#include <gtest/gtest.h>

#include "tools/developer/EscapeTool.hpp"

using namespace quorvant;

namespace {

TEST(EscapeToolTest, EscapesTheWorkedExamples) {
    // JSON output leaves “/” and é alone. Reading accepts text with or without the outer quotes,
    // and joins surrogate pairs: D83D and DE00 give 10000 + 3D × 400 + 200 = 1F600 in hex. CSV
    // quotes a field only when it holds a comma, a quote, a carriage return or a line feed. Empty
    // text still becomes a pair of quotes in JSON, SQL and shell, but stays empty in the other
    // modes.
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
    // In order: no closing quote, a bare quote inside, a raw line feed, an escape JSON doesn't
    // have, half a surrogate pair, and text after the closing quote.
    for (std::string bad : {"\"abc", "a\"b", "\"a\nb\"", "\\x41", "\\ud800", "\"a\" \"b\""}) {
        try {
            tool.run(bad, "unjson");
            ADD_FAILURE() << bad;
        } catch (const ToolError& e) {
            EXPECT_STREQ(e.what(), "Not a valid JSON string.") << bad;
        }
    }
    EXPECT_THROW(tool.run("x", "yaml"), ToolError);
}

TEST(EscapeToolTest, JsonRoundTrips) {
    EscapeTool tool;
    // The length of 8 is given because a string built from a plain literal would stop at the NUL.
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

// No argument the operating system passes on can hold a NUL byte, so the shell form refuses
// it rather than hand back a literal that is cut short; the SQL form joins it in as CHAR(0).
TEST(EscapeToolTest, NulBytes) {
    using namespace std::string_literals;
    // Each NUL becomes its own CHAR(0) joined with “||”, and no empty literal is written for the
    // nothing before, after or between them. The s suffix keeps the NULs in the inputs.
    const std::pair<std::string, std::string> sql[] = {
        {"a\0b"s, "'a' || CHAR(0) || 'b'"},
        {"\0"s, "CHAR(0)"},
        {"it's\0\0"s, "'it''s' || CHAR(0) || CHAR(0)"},
        {"\0x"s, "CHAR(0) || 'x'"},
    };
    EscapeTool tool;
    for (const auto& [input, output] : sql) EXPECT_EQ(tool.run(input, "sql"), output) << output;
    for (const std::string& input : {"a\0b"s, "\0"s, "'\0'"s}) {
        try {
            tool.run(input, "shell");
            ADD_FAILURE() << input.size();
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_STREQ(
                e.what(),
                "A shell argument can’t contain a NUL character. Remove it and try again.");
        }
    }
}

}  // namespace
