/*
 * Converts small tables between CSV and JSON, and from CSV to TSV, Markdown and SQL, and compares
 * the whole output text. The conversions go through run, which merges the parameters first;
 * failures are read through errorOf. The rule for reading a field as a number, a word or text is
 * pinned down once on CSVJSON::typed, and the JSON writer is then held to that rule field by
 * field. The later tests convert tables both whole and passed on in pieces, and both ways must
 * give the same text.
 */
#include <gtest/gtest.h>

#include "TestStreams.hpp"
#include "TestSupport.hpp"

#include "tools/data/CSVJSON.hpp"

using namespace quorvant;

namespace {

// The parameters go through mergedParams first, so a test that names none shows the default
// behaviour: typed values in JSON and my_table in SQL.
std::string run(const std::string& input, const std::string& mode, Params params = {}) {
    return CSVJSON().run(input, mode, CSVJSON().mergedParams(params));
}

std::string errorOf(const std::string& input, const std::string& mode) {
    return quorvant::testing::errorMessage([&] { run(input, mode); });
}

// A field turns into a number only where no meaning is lost. 007, +5 and -0 would not come back as
// written, so they stay text, as does an integer of twenty digits. An exponent counts after a
// decimal point (2.5e3 is 2500) but not without one (1e5), and 1.5e999 is beyond the range of a
// double.
TEST(CSVJSONTest, TypedFields) {
    const struct {
        const char* field;
        const char* json;
    } cases[] = {
        {"42", "42"},
        {"-7", "-7"},
        {"3.50", "3.5"},
        {"3.0", "3"},
        {"1.", "1"},
        {"2.5e3", "2500"},
        {"007", "\"007\""},
        {"+5", "\"+5\""},
        {"-0", "\"-0\""},
        {"TRUE", "true"},
        {"False", "false"},
        {"Null", "null"},
        {"", "null"},
        {".5", "\".5\""},
        {"1e5", "\"1e5\""},
        {"inf", "\"inf\""},
        {"nan", "\"nan\""},
        {"1.5e999", "\"1.5e999\""},
        {"99999999999999999999", "\"99999999999999999999\""},
    };
    for (const auto& c : cases) EXPECT_EQ(*CSVJSON::typed(c.field).write(), c.json) << c.field;
}

TEST(CSVJSONTest, ToJSON) {
    // Without a header there is no table and the array is closed at once; a header without rows
    // leaves an empty line between the brackets.
    EXPECT_EQ(run("", "toJSON"), "[]");
    EXPECT_EQ(run("a,b", "toJSON"), "[\n\n]");
    // A slash is escaped in a key but not in a value, and the short row "1" gets null for v.
    EXPECT_EQ(run("n/m,v\nx,a/b\n1", "toJSON"),
              "[\n  {\n    \"n\\/m\": \"x\",\n    \"v\": \"a/b\"\n  },\n  {\n    \"n\\/m\": 1,\n"
              "    \"v\": null\n  }\n]");
    // With types off the numbers stay strings, and the third field, which has no header, is
    // dropped.
    EXPECT_EQ(run("a;b\n1;2;3", "toJSON", {{"types", "off"}}),
              "[\n  {\n    \"a\": \"1\",\n    \"b\": \"2\"\n  }\n]");
    // An empty field is an empty string here, where typed values would give null.
    EXPECT_EQ(run("a\tb\n\"q\"\"\n\"\t", "toJSON", {{"types", "0"}}),
              "[\n  {\n    \"a\": \"q\\\"\\n\",\n    \"b\": \"\"\n  }\n]");
    // Equal header names all show the last column's value.
    EXPECT_EQ(run("k,k\n1,2", "toJSON"), "[\n  {\n    \"k\": 2,\n    \"k\": 2\n  }\n]");
}

// The records are written straight from the text; every value must still be the JSON of
// typed(field), the rule that defines it.
TEST(CSVJSONTest, ToJSONValuesAreTheTypedFields) {
    // Several values sit on both sides of a limit: 9223372036854775807 is the largest signed
    // 64-bit integer and the next entry is one past it.
    const std::vector<std::string> fields = {
        "0",
        "-0",
        "00",
        "+5",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "12345678901234567890123",
        "1.",
        "1.50",
        "-0.0",
        ".5",
        "1.5e999",
        "1e5",
        "0x1.8p1",
        "1.0e-7",
        "TrUe",
        "FALSE",
        "nULL",
        "null ",
        "a/b",
        "tab\there",
        "é",
        "q\"uote",
        "1,5",
        "-",
        "--1",
        "1-",
        "١٢",
        "inf.",
    };
    std::string csv = "k\n";
    std::string expected = "[\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string field = fields[i];
        // A comma would split the field in two, so such fields are quoted and their quotes
        // doubled: q"uote goes in as "q""uote". The expected side still uses the bare fields[i].
        if (field.find_first_of(",\"") != std::string::npos) {
            std::string quoted = "\"";
            for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            field = quoted + "\"";
        }
        csv += field + "\n";
        if (i > 0) expected += ",\n";
        expected += "  {\n    \"k\": " + *CSVJSON::typed(fields[i]).write() + "\n  }";
    }
    EXPECT_EQ(run(csv, "toJSON"), expected + "\n]");
    // Rows shorter and longer than the header, repeated header names, a byte-order mark and
    // CR LF line ends.
    EXPECT_EQ(run("\xEF\xBB\xBF"
                  "a,b,a\r\n1\r\n2,3,4,5\r\n",
                  "toJSON"),
              "[\n  {\n    \"a\": null,\n    \"b\": null,\n    \"a\": null\n  },\n  {\n"
              "    \"a\": 4,\n    \"b\": 3,\n    \"a\": 4\n  }\n]");
    // Empty lines are skipped, so no header is found.
    EXPECT_EQ(run("\n\n", "toJSON"), "[]");
    // A quote left open runs to the end of the text and its row is kept.
    EXPECT_EQ(run("h\n\"open", "toJSON"), "[\n  {\n    \"h\": \"open\"\n  }\n]");
}

TEST(CSVJSONTest, ToCSV) {
    // Null and a missing key both give an empty cell. A nested array is written as JSON, slash
    // escaped, and then quoted as a CSV field.
    EXPECT_EQ(run(R"([{"b":1,"a":true},{"c":[1,"/"],"a":null}])", "toCSV"),
              "a,b,c\ntrue,1,\n,,\"[1,\"\"\\/\"\"]\"");
    // A single object counts as a table of one row. The columns come out sorted, capitals first,
    // not in the order written.
    EXPECT_EQ(run(R"({"B":2.50,"a":"x,y","n":3.0,"f":0.1,"big":12345678901234567890})", "toCSV"),
              "B,a,big,f,n\n2.5,\"x,y\",12345678901234567890,0.1,3");
    // Records read one at a time: brackets and commas inside strings, white space between
    // them, a key given twice (its last value).
    EXPECT_EQ(run(" [ {\"a\":\"x],{\"} ,\n {\"a\":\"y\",\"b\":{\"c\":[]}} ] ", "toCSV"),
              "a,b\n\"x],{\",\ny,\"{\"\"c\"\":[]}\"");
    EXPECT_EQ(run(R"([{"a":1,"a":2},{"b":3}])", "toCSV"), "a,b\n2,\n,3");
    // Integers beyond 64 bits keep their digits, in cells and in nested JSON alike.
    EXPECT_EQ(run(R"([{"id":-18446744073709551617,"n":[99999999999999999999]}])", "toCSV"),
              "id,n\n-18446744073709551617,[99999999999999999999]");
    // Text that does not parse and JSON of the wrong shape have separate messages. One element
    // that is no object fails the whole array, and so does an array with no elements.
    const struct {
        const char* input;
        const char* message;
    } faults[] = {
        {"42", "Invalid JSON."},
        {"[{\"a\":1}", "Invalid JSON."},
        {"{a:1}", "Invalid JSON."},
        {"[1,2]", "Expected an array of objects."},
        {"[]", "Expected an array of objects."},
        {"[{},3]", "Expected an array of objects."},
    };
    for (const auto& f : faults) EXPECT_EQ(errorOf(f.input, "toCSV"), f.message) << f.input;
}

TEST(CSVJSONTest, RoundTripKeepsTheTable) {
    // The header names are already in sorted order; toCSV sorts its columns, so another order
    // would not come back equal.
    const std::string csv = "city,count,note\nOslo,3,\"a, b\"\nLisboa,10,\"say \"\"hi\"\"\"";
    EXPECT_EQ(run(run(csv, "toJSON", {{"types", "0"}}), "toCSV"), csv);
}

TEST(CSVJSONTest, TSVAndMarkdown) {
    EXPECT_EQ(run("a,b\n1,\"x\ty\"\n\n2,3", "toTSV"), "a\tb\n1\t\"x\ty\"\n2\t3");
    EXPECT_EQ(run("", "toTSV"), "");
    // A pipe is escaped so that it does not end the cell. The extra field d is dropped and the
    // short row is filled up to the header's width.
    EXPECT_EQ(run("h|i,j\na|b,c,d\ne", "toMarkdown"),
              "| h\\|i | j |\n| --- | --- |\n| a\\|b | c |\n| e |  |");
    EXPECT_EQ(run("a,b,c", "toMarkdown"), "| a | b | c |\n| --- | --- | --- |");
    EXPECT_EQ(run("", "toMarkdown"), "");
}

// A table with a byte-order mark, CR LF, a quoted line break, quotes, an empty line, a blank row
// and a short one, read whole and passed on as it is made.
TEST(CSVJSONTest, TrickyTablesConvertTheSameWholeAndPassedOn) {
    const std::string table =
        "\xEF\xBB\xBFname, city ,n\r\n\"Ann\nLee\", Oslo ,2\r\n\r\n , ,\r\n\"Bo "
        "\"\"B\"\"\",\"a,b\",10\r\nCy\r\n";
    // TSV leaves the short row Cy at one field, while Markdown and SQL fill it up. In SQL an empty
    // or absent field is NULL, but a field of one space stays the text ' '.
    const std::pair<const char*, std::string> cases[] = {
        {"toTSV",
         "name\t city \tn\n\"Ann\nLee\"\t Oslo \t2\n \t \t\n\"Bo \"\"B\"\"\"\ta,b\t10\nCy"},
        {"toMarkdown",
         "| name |  city  | n |\n| --- | --- | --- |\n| Ann\nLee |  Oslo  | 2 |\n|   |   |  |\n| "
         "Bo "
         "\"B\" | a,b | 10 |\n| Cy |  |  |"},
        {"toSQL",
         "INSERT INTO my_table (\"name\", \" city \", \"n\") VALUES\n  ('Ann\nLee', ' Oslo ', "
         "2),\n  "
         "(' ', ' ', NULL),\n  ('Bo \"B\"', 'a,b', 10),\n  ('Cy', NULL, NULL);"},
    };
    const CSVJSON tool;
    for (const auto& [mode, output] : cases) {
        EXPECT_EQ(run(table, mode), output) << mode;
        int passed = 0;
        EXPECT_EQ(test::passedOn(tool, table, mode, passed), output) << mode;
    }
    // Many rows: more than one piece passed on, the same text.
    std::string tall = "a,b";
    for (int i = 0; i < 200000; ++i) tall += "\n" + std::to_string(i) + ",x y";
    for (const char* mode : {"toTSV", "toMarkdown", "toSQL", "toJSON"}) {
        int passed = 0;
        EXPECT_EQ(test::passedOn(tool, tall, mode, passed), run(tall, mode)) << mode;
        EXPECT_GE(passed, 1) << mode;
    }
}

TEST(CSVJSONTest, ToSQL) {
    // A number is copied as written, so 1e3 stands bare although JSON keeps that form as text. The
    // leading zero of 012 makes it text.
    EXPECT_EQ(run("v\n0\n0.5\n012\n-3\n1e3\nO'Brien", "toSQL"),
              "INSERT INTO my_table (\"v\") VALUES\n  (0),\n  (0.5),\n  ('012'),\n  (-3),\n"
              "  (1e3),\n  ('O''Brien');");
    EXPECT_EQ(run("a,b\n,1", "toSQL"), "INSERT INTO my_table (\"a\", \"b\") VALUES\n  (NULL, 1);");
    EXPECT_EQ(run("name,age\nAna,31\nBo,4", "toSQL", {{"table", "people"}}),
              "INSERT INTO people (\"name\", \"age\") VALUES\n  ('Ana', 31),\n  ('Bo', 4);");
    EXPECT_EQ(run("a\"b,c\n1", "toSQL"),
              "INSERT INTO my_table (\"a\"\"b\", \"c\") VALUES\n  (1, NULL);");
    // Words and forms that strtod reads but SQL does not stay quoted text.
    EXPECT_EQ(run("v\nnan\ninf\n-Infinity\n0x1p3\n1e999", "toSQL"),
              "INSERT INTO my_table (\"v\") VALUES\n  ('nan'),\n  ('inf'),\n  ('-Infinity'),\n"
              "  ('0x1p3'),\n  ('1e999');");
    // With no rows there is nothing to insert, so no statement is written.
    EXPECT_EQ(run("a,b", "toSQL"), "");
    EXPECT_EQ(errorOf("a", "toXLS"), "Unknown mode “toXLS”.");
}

}  // namespace
