/*
 * Runs SQL text through SQLFormatter in both its modes and compares the result character by
 * character, so line breaks, indentation and the space before a parenthesis are all part of the
 * contract. Most tests go through run, which raises keywords and lays the text out; the last one
 * also calls tokenize directly to pin where the text is cut. The rest covers edges: unclosed
 * quotes, stray parentheses and nesting deep enough to be refused.
 */
#include <gtest/gtest.h>

#include "tools/developer/SQLFormatter.hpp"

using namespace quorvant;

namespace {

TEST(SQLFormatterTest, LaysOutTheWorkedExamples) {
    // Indentation adds up. In the VALUES row the 2 stands four spaces in, two for the open
    // parenthesis and two for continuing a list. An unknown mode name gives the same text as a
    // known one instead of an error.
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"format", "select id, name from users where age > 30 and active = 1 order by name;",
         "SELECT id,\n  name\nFROM users\nWHERE age > 30\n  AND active = 1\nORDER BY name;"},
        {"minify", "select id, name from users where age > 30 and active = 1 order by name;",
         "SELECT id, name FROM users WHERE age > 30 AND active = 1 ORDER BY name ;"},
        {"format", "select * from (select id from t) x",
         "SELECT *\nFROM (\n  SELECT id\n  FROM t) x"},
        {"format", "select 1; select 2", "SELECT 1;\n\nSELECT 2"},
        {"minify", "count(*)", "COUNT (*)"},
        {"format", "select a from t left outer join u on a = b",
         "SELECT a\nFROM t LEFT OUTER\nJOIN u ON a = b"},
        {"format", "and x", "AND x"},
        {"format", "select key, index from t", "SELECT KEY,\n  INDEX\nFROM t"},
        {"format", "insert into t values (1, 2)", "INSERT INTO t\nVALUES (1,\n    2)"},
        {"format", "", ""},
        {"minify", "  \n ", ""},
        {"unknown", "select 1", "SELECT 1"},
    };
    SQLFormatter tool;
    for (const auto& [mode, input, output] : cases)
        EXPECT_EQ(tool.run(input, mode), output) << input;
}

TEST(SQLFormatterTest, QuotedLiteralsStayWhole) {
    SQLFormatter tool;
    EXPECT_EQ(tool.run("select 'from where, x' from t", "format"),
              "SELECT 'from where, x'\nFROM t");
    EXPECT_EQ(tool.run("select \"a b\", `c d` from t", "minify"), "SELECT \"a b\", `c d` FROM t");
    // An unclosed literal runs to the end as one token.
    EXPECT_EQ(tool.run("select 'abc from t", "minify"), "SELECT 'abc from t");
    // A doubled quote closes and reopens the literal.
    EXPECT_EQ(tool.run("select 'it''s'", "minify"), "SELECT 'it' 's'");
}

TEST(SQLFormatterTest, UnbalancedParenthesesNeverIndentBelowZero) {
    SQLFormatter tool;
    // Two closing parentheses with nothing open must leave the depth at zero, so b gets the plain
    // two spaces of a list.
    EXPECT_EQ(tool.run(") ) select a, b", "format"), "))\nSELECT a,\n  b");
}

// Every line of a deeply nested query repeats its indentation; past a budget far beyond real
// queries the run is refused instead of filling the memory, while deep but sane nesting lays out.
TEST(SQLFormatterTest, DeepNestingIsBounded) {
    SQLFormatter tool;
    // For depth 2 this gives "select (select (select 1))", always balanced, so only the depth can
    // cause a refusal.
    auto nested = [](int depth) {
        std::string sql = "select ";
        for (int i = 0; i < depth; ++i) sql += "(select ";
        sql += "1";
        for (int i = 0; i < depth; ++i) sql += ")";
        return sql;
    };
    try {
        tool.run(nested(20000), "format");
        ADD_FAILURE() << "no error";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(e.what(), "The SQL is nested too deeply to format.");
    }
    const std::string laidOut = tool.run(nested(200), "format");
    // Two spaces for each of 200 levels make 400. The leading line break in the searched text
    // makes the count exact, as one space more would no longer match.
    EXPECT_NE(laidOut.find("\n" + std::string(400, ' ') + "SELECT 1"), std::string::npos);
}

}  // namespace

TEST(SQLFormatterTest, TokensAreStretchesOfTheTextAsWritten) {
    using Tokens = std::vector<std::string>;
    // The line separator U+2028 and the no-break space U+00A0 divide tokens just as ASCII white
    // space does, and an empty pair of quotes is still a token.
    const std::pair<std::string, Tokens> cases[] = {
        {"a'b c'd", {"a", "'b c'", "d"}},
        {"x 'unterminated (", {"x", "'unterminated ("}},
        {"f(a,b);", {"f", "(", "a", ",", "b", ")", ";"}},
        {"\"\"``", {"\"\"", "``"}},
        {" \u2028select\u00A0*\tfrom\r\nt ", {"select", "*", "from", "t"}},
        {"", {}},
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(SQLFormatter::tokenize(text), tokens) << text;
    // Keywords are raised where they stand; everything else, quoted text included, is kept.
    SQLFormatter tool;
    EXPECT_EQ(tool.run("  select 'from' , Max(x) from t  ", "minify", Params{}),
              "SELECT 'from', MAX (x) FROM t");
    EXPECT_EQ(tool.run("select a from t where x = 1 and y = 'b'  \n\n", "format", Params{}),
              "SELECT a\nFROM t\nWHERE x = 1\n  AND y = 'b'");
}
