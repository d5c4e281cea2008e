#include <gtest/gtest.h>

#include <stop_token>

#include "core/tool/TextRunStop.hpp"
#include "core/tool/ToolValues.hpp"
#include "tools/data/CSV.hpp"

using namespace quorvant;

namespace {

using Table = CSV::Table;
using Row = CSV::Row;

struct ReadCase {
    const char* name;
    std::string text;
    Table rows;
};

TEST(CSVTest, ReadsTables) {
    const ReadCase cases[] = {
        {"empty", "", {}},
        {"only line feeds", "\n\n\n", {}},
        {"only byte-order mark", "\xEF\xBB\xBF", {}},
        {"mark then semicolons",
         "\xEF\xBB\xBF"
         "a;b\n1;2",
         {{"a", "b"}, {"1", "2"}}},
        {"CR LF rows", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"CR LF rows, final CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"lone CR dropped", "a,b\r1,2", {{"a", "b1", "2"}}},
        {"empty lines skipped", "a\n\n\nb\n", {{"a"}, {"b"}}},
        {"only delimiters", ",,\n", {{"", "", ""}}},
        {"only spaces", "   \n", {{"   "}}},
        {"quoted CR LF", "\"x\r\ny\",z", {{"x\r\ny", "z"}}},
        {"quoted delimiter and LF", "\"a,b\nc\",d", {{"a,b\nc", "d"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
        {"two quotes alone", "a,\"\",b", {{"a", "", "b"}}},
        {"text after closing quote", "\"ab\"c,d", {{"abc", "d"}}},
        {"quote inside text", "ab\"c,d", {{"ab\"c", "d"}}},
        {"space before quote", "a, \"b\"", {{"a", " \"b\""}}},
        {"rows keep their lengths",
         "a,b,c\n1\n1,2,3,4",
         {{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}},
        {"comma with accent is no delimiter",
         "a,\xCC\x81"
         "b,c",
         {{"a,\xCC\x81"
           "b",
           "c"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(CSV::parse(c.text), c.rows) << c.name;
}

TEST(CSVTest, UnclosedQuoteKeepsTheLastRow) {
    const ReadCase cases[] = {
        {"open field at end", "h1,h2\n\"abc,def", {{"h1", "h2"}, {"abc,def"}}},
        {"open field ends with the text's line feed",
         "h1,h2\n\"abc\nx\n",
         {{"h1", "h2"}, {"abc\nx"}}},
        {"open field ends with CR LF", "h1,h2\r\n\"abc\r\n", {{"h1", "h2"}, {"abc"}}},
        {"open field after other fields", "a,b\n1,\"2\n3,4\n", {{"a", "b"}, {"1", "2\n3,4"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(CSV::parse(c.text), c.rows) << c.name;
}

TEST(CSVTest, DetectsDelimiters) {
    const std::pair<std::string, char> cases[] = {
        {"a|b|c\n1,2", '|'}, {"a,b;c", ','},      {"a;b;c\td\te", ';'}, {"plain text", ','},
        {"", ','},           {"a\tb\tc,d", '\t'}, {"\"x;y;z\",a", ';'},
    };
    for (const auto& [text, delimiter] : cases)
        EXPECT_EQ(CSV::sniffDelimiter(text), delimiter) << text;
}

TEST(CSVTest, GivenDelimiterWins) {
    EXPECT_EQ(CSV::parse("a;b,c", ','), (Table{{"a;b", "c"}}));
}

TEST(CSVTest, WritesFields) {
    const std::tuple<std::string, char, std::string> cases[] = {
        {"b,c", ',', "\"b,c\""},
        {"a\"b", ',', "\"a\"\"b\""},
        {"x\r\ny", ',', "\"x\r\ny\""},
        {"x\ry", ',', "\"x\ry\""},
        {"x\ny", ',', "\"x\ny\""},
        {"plain", ',', "plain"},
        {"  spaced  ", ',', "  spaced  "},
        {"a\tb", '\t', "\"a\tb\""},
        {",", '\t', ","},
        {"", ',', ""},
    };
    for (const auto& [value, delimiter, written] : cases)
        EXPECT_EQ(CSV::field(value, delimiter), written) << value;
}

TEST(CSVTest, WritesTables) {
    EXPECT_EQ(CSV::write({}, ','), "");
    EXPECT_EQ(CSV::write({{"a"}, {}}, ','), "a\n");
    EXPECT_EQ(CSV::write({{"a", "b,c"}, {"1", "2"}}, ','), "a,\"b,c\"\n1,2");
    EXPECT_EQ(CSV::write({{"a", "b"}, {"1", "2"}}, ';'), "a;b\n1;2");
}

TEST(CSVTest, ReadsBackWhatItWrites) {
    const Table table = {{"name", "note"},
                         {"a \"quoted\" word", "x,y"},
                         {"line\nbreak", "cr\r\nlf"},
                         {"", "", ""},
                         {"tab\there", "|"}};
    for (char delimiter : {',', ';', '\t', '|'}) {
        EXPECT_EQ(CSV::parse(CSV::write(table, delimiter), delimiter), table) << delimiter;
    }
    EXPECT_EQ(CSV::parse(CSV::write({{"a"}, {""}, {}, {"b"}}, ','), ','), (Table{{"a"}, {"b"}}));
}

TEST(CSVTest, AccentsBesideQuotesAndDelimitersSurviveWriting) {
    const std::string acute = "\u0301";    // joins the character before it
    const std::string prepend = "\u0600";  // joins the character after it
    const std::vector<Row> rows = {
        {acute + ",x", "y"},  // needs quotes, and the opening quote takes the accent
        {"a", acute + "b"},   // bare, the delimiter before it would take the accent
        {prepend, "b"},       // bare, the delimiter after it would join the mark
        {"x" + prepend + "\"", "c"},
        {"\"" + acute, "d"},  // a quote-with-accent character at the start
        {"a\"" + acute + "b,c", "e"},
        {"q\"\"" + acute, prepend + "\"" + prepend},
    };
    for (const auto& row : rows) {
        for (char delimiter : {',', ';', '\t', '|'}) {
            const Table table = {row, {"1", "2"}};
            const std::string written = CSV::write(table, delimiter);
            EXPECT_EQ(CSV::parse(written, delimiter), table) << written;
        }
    }
    // An accent after a quote inside a quoted field is part of the text, not an end to it.
    EXPECT_EQ(CSV::parse("\"a\"" + acute + "b\",c\n", ','), (Table{{"a\"" + acute + "b", "c"}}));
}

TEST(CSVTest, ByteOrderMarkInTheFirstFieldSurvivesWriting) {
    // Read after an empty first line, the mark is part of the field, not of the file.
    const Table table = CSV::parse(
        "\r\xEF\xBB\xBF"
        "a;b\n1;2",
        ';');
    ASSERT_EQ(table, (Table{{"\xEF\xBB\xBF"
                             "a",
                             "b"},
                            {"1", "2"}}));
    EXPECT_EQ(CSV::parse(CSV::write(table, ';'), ';'), table);
    EXPECT_EQ(CSV::write({{"x", "\xEF\xBB\xBF"}}, ','), "x,\xEF\xBB\xBF");  // mid-line: left bare
}

}  // namespace

namespace {

// The rows each reader hands over, as a table.
Table byFields(std::string_view text, std::optional<char> delimiter) {
    Table rows;
    CSV::forEachRowOf(text, delimiter, [&](const CSV::Fields& fields) {
        Row row;
        for (std::size_t k = 0; k < fields.size(); ++k) row.emplace_back(fields[k]);
        rows.push_back(std::move(row));
    });
    return rows;
}

}  // namespace

// Rows read into one buffer a row are the rows the table reader reads: quotes, doubled quotes,
// line breaks inside quotes, CR LF, a quote never closed, empty fields and empty lines.
TEST(CSVTest, FieldsReadAsRows) {
    const std::string texts[] = {"a,b\n1,2", "\"x,\"\"y\"\"\",\n\n,\r\n\"line\nbreak\",z\r\n",
                                 "a;b\n\"open;x\nmore", ",,\n,", "\xEF\xBB\xBFh\tv\n1\t"};
    for (const std::string& text : texts)
        EXPECT_EQ(byFields(text, std::nullopt), CSV::parse(text)) << text;
}

// Each row found with its place reads again from that place alone as it read within the text:
// after a byte-order mark, after a quoted line break, CR LF or a lone CR, beside an accent, in a
// quote never closed, and a row of its own that begins with a byte-order mark.
TEST(CSVTest, RowsReadAgainWhereTheyLie) {
    const std::string texts[] = {
        "\xEF\xBB\xBF"
        "a,b\n1,2",
        "\"x,\"\"y\"\"\",\n\n,\r\n\"line\nbreak\",z\r\n",
        "a,b\r\n\r\n1,2\r\n",
        "a,b\r1,2\n\r3,4",
        "h\n\xEF\xBB\xBFx,y\n\xCC\x81,z",
        "a;b\n\"open;x\nmore\n",
        "a,\"\xCC\x81\",\"b\"\xCC\x81\nc,d",
        "\n\n",
    };
    for (const std::string& text : texts) {
        const char delimiter = CSV::sniffDelimiter(text);
        Table rows;
        Table again;
        CSV::Fields read;
        CSV::forEachRowAt(text, delimiter,
                          [&](const CSV::Fields& fields, std::size_t begin, std::size_t end) {
                              Row row;
                              for (std::size_t k = 0; k < fields.size(); ++k)
                                  row.emplace_back(fields[k]);
                              rows.push_back(std::move(row));
                              CSV::readRowAt(text, begin, end, delimiter, read);
                              Row readRow;
                              for (std::size_t k = 0; k < read.size(); ++k)
                                  readRow.emplace_back(read[k]);
                              again.push_back(std::move(readRow));
                          });
        EXPECT_EQ(rows, CSV::parse(text, delimiter)) << text;
        EXPECT_EQ(again, rows) << text;
    }
}

// A stop asked for before or while a long table is read ends the reading with Cancelled, within
// a row of a million fields too.
TEST(CSVTest, ReadingStopsPartWay) {
    std::stop_source before;
    before.request_stop();
    const std::string wide(1 << 20, ',');
    {
        const textrun::Scope scope(before.get_token());
        EXPECT_THROW(CSV::parse(wide), Cancelled);
        EXPECT_THROW(CSV::forEachRowOf(wide, ',', [](const CSV::Fields&) {}), Cancelled);
    }
    std::stop_source during;
    const textrun::Scope scope(during.get_token());
    std::string tall;
    for (int i = 0; i < 100000; ++i) tall += "a,b\n";
    std::size_t rows = 0;
    EXPECT_THROW(CSV::forEachRow(tall, ',',
                                 [&](std::span<const std::string>) {
                                     if (++rows == 10) during.request_stop();
                                 }),
                 Cancelled);
    EXPECT_LT(rows, 10000u);
}

// Sorting keeps the order of ties, stays within bounds whatever the comparison answers, and ends
// with Cancelled soon after a stop is asked for part-way through a long sort.
TEST(CSVTest, SortingIsStableAndStopsPartWay) {
    std::vector<std::size_t> items{0, 1, 2, 3, 4, 5, 6};
    const int keys[] = {3, 1, 3, 0, 1, 2, 0};
    CSV::stableSort(items, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    EXPECT_EQ(items, (std::vector<std::size_t>{3, 6, 1, 4, 5, 0, 2}));
    std::vector<std::size_t> odd{0, 1, 2, 3, 4};
    CSV::stableSort(odd, [](std::size_t, std::size_t) { return true; });
    std::sort(odd.begin(), odd.end());
    EXPECT_EQ(odd, (std::vector<std::size_t>{0, 1, 2, 3, 4}));

    std::stop_source stop;
    const textrun::Scope scope(stop.get_token());
    std::vector<std::size_t> many(1 << 20);
    for (std::size_t k = 0; k < many.size(); ++k) many[k] = many.size() - k;
    std::size_t compared = 0;
    EXPECT_THROW(CSV::stableSort(many,
                                 [&](std::size_t a, std::size_t b) {
                                     if (++compared == 1000) stop.request_stop();
                                     return a < b;
                                 }),
                 Cancelled);
    EXPECT_LT(compared, 10000u);
}
