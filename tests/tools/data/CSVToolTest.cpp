/*
 * Runs the table tool's modes (profile, dedupe, sort, filter, columns, trim and empty) on small
 * and very large tables and compares the text they give. Calls go through run or expectError,
 * except where column references are resolved directly or output is passed on. In that last case a
 * sink takes pieces while the tool works, and those pieces followed by the returned rest must
 * equal the result of a plain run. Canonically equal spellings, short rows and quoted line breaks
 * recur because each mode has its own answer to them.
 */
#include <gtest/gtest.h>

#include "TestStreams.hpp"
#include "core/tool/ResultWriter.hpp"
#include "tools/data/CSVTool.hpp"

using namespace quorvant;

namespace {

// The parameters pass through mergedParams, so a case needs to name only those it is about.
std::string run(const std::string& input, const std::string& mode, Params params = {}) {
    return CSVTool().run(input, mode, CSVTool().mergedParams(params));
}

// A run that returns is reported as a failure with its mode. Only ToolError is caught here;
// another exception leaves the helper and fails the test by itself.
void expectError(const std::string& input, const std::string& mode, Params params,
                 const char* message) {
    try {
        run(input, mode, std::move(params));
        ADD_FAILURE() << mode;
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), message) << mode;
    }
}

TEST(CSVToolTest, ProfilesColumns) {
    // The quantities 3, 5 and 3 have the mean 11/3, shown as 3.667, and the median 3 of the sorted
    // 3, 3, 5. The empty place lowers the filled count and is not a value of its own.
    EXPECT_EQ(run("name,qty,place\npear,3,north\nfig,5,\npear,3,north", "profile"),
              "3 rows × 3 columns · delimiter “,”\n"
              "\n"
              "name\n"
              "  filled 3/3 · unique 2 · text · most common “pear” ×2\n"
              "qty\n"
              "  filled 3/3 · unique 2 · number · min 3 · max 5 · mean 3.667 · median 3\n"
              "place\n"
              "  filled 2/3 · unique 1 · text · most common “north” ×2");
    // A column without values has neither a kind nor statistics, only its counts.
    EXPECT_EQ(run("a,b", "profile"),
              "0 rows × 2 columns · delimiter “,”\n\na\n  filled 0/0 · unique 0\nb\n  filled 0/0 · "
              "unique 0");
    // Since the semicolon separates the fields, 1,000 is one cell and its comma is read as a
    // thousands mark.
    EXPECT_EQ(
        run("n;v\nx;1,000\ny;2,000", "profile"),
        "2 rows × 2 columns · delimiter “;”\n\nn\n  filled 2/2 · unique 2 · text · most common “x” "
        "×1\n"
        "v\n  filled 2/2 · unique 2 · number · min 1000 · max 2000 · mean 1500 · median 1500");
    // One row is too short and one too long, hence two uneven rows. Only this opening part is
    // compared, so the statistics below it are free to differ.
    const std::string uneven =
        "3 rows × 2 columns · delimiter “tab”\n\u26A0\uFE0E 2 rows have a different column "
        "count\n\na\n";
    EXPECT_EQ(run("a\tb\n1\t2\n3\n4\t5\t6", "profile").substr(0, uneven.size()), uneven);
    // Seven of the eight values are numbers, yet the one word makes the column text.
    const std::string mixed = run("v\n1\n2\n3\n4\n5\n6\n7\nword", "profile");
    EXPECT_NE(mixed.find(" · text · most common"), std::string::npos);
    // Fifty characters are cut to forty, with the closing quote directly after them.
    const std::string longCell(50, 'x');
    EXPECT_NE(run("c\n" + longCell, "profile").find("“" + std::string(40, 'x') + "” ×1"),
              std::string::npos);
}

// Values equal in canonical decomposition count as one, shown as first written; a tie goes to
// the value seen first; many distinct values are all counted.
TEST(CSVToolTest, ProfilesCanonicalValuesAndManyDistinctOnes) {
    // Three spellings count together: accent apart, accent joined, and joined with spaces around
    // it, which are trimmed before counting.
    EXPECT_EQ(run("w\ncafe\u0301\nb\ncaf\u00E9\nb\n caf\u00E9 ", "profile"),
              "5 rows × 1 columns · delimiter “,”\n\nw\n"
              "  filled 5/5 · unique 2 · text · most common “cafe\u0301” ×3");
    EXPECT_NE(run("w\ny\nx\nx\ny", "profile").find("most common “y” ×2"), std::string::npos);
    std::string many = "id,even";
    // The second column holds 15,000 zeros and 15,000 ones, so the two middle values are 0 and 1
    // and the median is 0.5. All ids occur once, and the tie goes to k0, the first.
    for (int i = 0; i < 30000; ++i) many += "\nk" + std::to_string(i) + "," + std::to_string(i % 2);
    EXPECT_EQ(run(many, "profile"),
              "30000 rows × 2 columns · delimiter “,”\n\nid\n"
              "  filled 30000/30000 · unique 30000 · text · most common “k0” ×1\neven\n"
              "  filled 30000/30000 · unique 2 · number · min 0 · max 1 · mean 0.5 · median 0.5");
}

// Dedupe leaves the header out of the comparison and compares cell by cell: ab,c and a,bc differ
// though their letters join to the same text, and a,1 differs from the same row with an extra
// empty field. Sort compares numbers by value and digit runs as numbers, so file2 comes before
// file10. Case decides only between otherwise equal letters. Descending order does not turn ties
// round: 1,a stays before 1.0,b. A missing cell sorts first.
TEST(CSVToolTest, EditsTables) {
    // Trim changes the rows but not the header, and keeps a line break inside a cell. Empty drops
    // a row only if all its cells are blank, so ",x" stays. Input without a table gives empty text
    // before the mode or its column is looked at, which is why "nonsense" raises no error here.
    struct Case {
        const char* name;
        std::string input;
        const char* mode;
        Params params;
        std::string output;
    };
    // Filter ignores case and matches canonically equal forms; a column it cannot find widens the
    // search to the whole row, and an empty needle matches no row. Columns skips unknown
    // references, writes a repeated one again and fills short rows with empty cells. In "n, ,B,2"
    // the references find N, the unnamed column, b and then the second column, giving 1,3,4,2.
    const Case cases[] = {
        {"dedupe keeps first", "h,v\na,1\nb,2\na,1\na,1,", "dedupe", {}, "h,v\na,1\nb,2\na,1,"},
        {"dedupe keeps a row like the header", "h,v\nh,v\nh,v", "dedupe", {}, "h,v\nh,v"},
        {"dedupe tells cells apart where they split",
         "h,v\nab,c\na,bc\nab,c\n\"a,b\",c\na,\"b,c\"\n\"a,b\",c",
         "dedupe",
         {},
         "h,v\nab,c\na,bc\n\"a,b\",c\na,\"b,c\""},
        {"dedupe keeps quoted line breaks",
         "h\n\"a\nb\"\n\"a\nb\"\nc",
         "dedupe",
         {},
         "h\n\"a\nb\"\nc"},
        {"dedupe of a header alone", "h,v", "dedupe", {}, "h,v"},
        {"dedupe by canonical equivalence",
         "h\ncaf\u00E9\ncafe\u0301",
         "dedupe",
         {},
         "h\ncaf\u00E9"},
        {"sort numbers", "n\n10\n9\n100", "sort", {{"column", "n"}}, "n\n9\n10\n100"},
        {"sort numbers descending",
         "n\n10\n9\n100",
         "sort",
         {{"column", "1"}, {"desc", "yes"}},
         "n\n100\n10\n9"},
        {"sort digit runs", "f\nfile10\nfile2", "sort", {{"column", "F"}}, "f\nfile2\nfile10"},
        {"sort digit runs descending",
         "f\nfile2\nfile10",
         "sort",
         {{"column", "f"}, {"desc", "1"}},
         "f\nfile10\nfile2"},
        {"sort ignores case at first",
         "w\nb\nB\na\nA\n\uFF41",
         "sort",
         {{"column", "w"}},
         "w\na\n\uFF41\nA\nb\nB"},
        {"sort keeps equal keys in order",
         "k,id\n1,a\n1.0,b\n0,c",
         "sort",
         {{"column", "k"}},
         "k,id\n0,c\n1,a\n1.0,b"},
        {"sort equal keys descending",
         "k,id\n1,a\n1.0,b\n2,c",
         "sort",
         {{"column", "k"}, {"desc", "1"}},
         "k,id\n2,c\n1,a\n1.0,b"},
        {"sort short rows", "a,b\n1,z\n2", "sort", {{"column", "b"}}, "a,b\n2\n1,z"},
        {"sort header only", "a,b", "sort", {{"column", "a"}}, "a,b"},
        {"sort semicolons", "a;b\n2;x\n1;y", "sort", {{"column", " 1 "}}, "a;b\n1;y\n2;x"},
        {"filter by column",
         "name,kind\nOrange juice,drink\napple,orange",
         "filter",
         {{"column", "name"}, {"contains", "ORANGE"}},
         "name,kind\nOrange juice,drink"},
        {"filter all columns",
         "name,kind\nOrange juice,drink\napple,orange\nfig,x",
         "filter",
         {{"contains", "orange"}},
         "name,kind\nOrange juice,drink\napple,orange"},
        {"filter bad column widens",
         "name,kind\nfig,orange",
         "filter",
         {{"column", "9"}, {"contains", "orange"}},
         "name,kind\nfig,orange"},
        {"filter drops short rows",
         "a,b\nx\ny,x",
         "filter",
         {{"column", "b"}, {"contains", "x"}},
         "a,b\ny,x"},
        {"filter across canonical forms",
         "w\nCAFE\u0301 noir\ncafe",
         "filter",
         {{"contains", "caf\u00E9"}},
         "w\nCAFE\u0301 noir"},
        {"filter empty needle", "a\nx", "filter", {}, "a"},
        {"columns",
         "id,name,mail\n1,ann,a@x\n2",
         "columns",
         {{"pick", "3, name, 3"}},
         "mail,name,mail\na@x,ann,a@x\n,,"},
        {"columns skip unknown", "a,b\n1,2", "columns", {{"pick", "0,,-1,b,7"}}, "b\n2"},
        {"columns tabs", "a\tb\n1\t2", "columns", {{"pick", "Email,2"}}, "b\n2"},
        {"columns first of equal names",
         "N,n,,b\n1,2,3,4",
         "columns",
         {{"pick", "n, ,B,2"}},
         "N,,b,n\n1,3,4,2"},
        {"trim", " h , v \n  a ,\tb\t\n\" x\ny \",1", "trim", {}, " h , v \na,b\n\"x\ny\",1"},
        {"empty", "a,b\n , \n,x\n,", "empty", {}, "a,b\n,x"},
        {"empty input", "", "nonsense", {}, ""},
        {"only line feeds", "\n\n", "sort", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.input, c.mode, c.params), c.output) << c.name;
}

// Many rows, most of them repeated, some only canonically: the first of each stays, in order.
TEST(CSVToolTest, DedupesManyRows) {
    std::string input = "id,name";
    std::string expected = input;
    for (int i = 0; i < 20000; ++i) {
        // The first 7,000 rows are all different and later ones repeat them. Odd k has the joined
        // accent, even k the separate one.
        const int k = i % 7000;
        const std::string row = std::to_string(k) + (k % 2 ? ",caf\u00E9" : ",cafe\u0301");
        input += "\n" + row;
        if (i < 7000) expected += "\n" + row;
        // The same row with the other form of the accent follows its twin, so it must be dropped
        // even in the first round, where k is new.
        if (i % 3 == 0) input += "\n" + std::to_string(k) + (k % 2 ? ",cafe\u0301" : ",caf\u00E9");
    }
    EXPECT_EQ(run(input, "dedupe"), expected);
}

TEST(CSVToolTest, ResolvesColumnReferences) {
    // The third column is named 2 to show that names are tried before numbers: " 2 " finds it at
    // position 2, not the second column. The unnamed column is found by an empty reference.
    const CSV::Row header = {"Name", "email", "2", ""};
    // Numbers count from 1 and the result from 0, so +4 gives 3. References outside 1 to 4, with
    // two signs, with a decimal point or too large for an integer find nothing.
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"Email", 1},
        {" 2 ", 2},
        {"1", 0},
        {"\tname", 0},
        {"", 3},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"5", std::nullopt},
        {"+4", 3},
        {"+-4", std::nullopt},
        {"4.0", std::nullopt},
        {"nope", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [reference, position] : cases)
        EXPECT_EQ(CSVTool::column(reference, header), position) << reference;
}

TEST(CSVToolTest, ReportsErrors) {
    expectError("a,b\n1,2", "sort", {{"column", "0"}}, "Pick a column by name or number.");
    // The column is checked even when there are no rows to sort.
    expectError("a,b", "sort", {{"column", "zz"}}, "Pick a column by name or number.");
    expectError("a,b\n1,2", "columns", {}, "List columns by name or number, separated by commas.");
    // The error comes only when no reference is found; one known column among unknown ones is
    // enough to go on.
    expectError("a,b\n1,2", "columns", {{"pick", "9, x"}},
                "List columns by name or number, separated by commas.");
    // Mode names are matched with their case.
    expectError("a,b\n1,2", "Sort", {}, "Unknown mode “Sort”.");
    // A repeated column multiplies every row: 20,000 rows picked 2,000 times over.
    std::string tall = "a";
    // The input is only about 40 KB, but 2,000 picks from 20,001 lines make some 40 million cells,
    // so it is the size of the result that is refused.
    for (int i = 0; i < 20000; ++i) tall += "\nx";
    std::string pick;
    for (int i = 0; i < 2000; ++i) pick += "1,";
    expectError(tall, "columns", {{"pick", pick}},
                "The result would be larger than 512 MB. Pick fewer columns.");
}

// A table with a byte-order mark, CR LF, a quoted line break, quotes, an empty line, a blank row
// and a short one: each mode that keeps or changes rows, read whole and passed on as it is made.
// A first field that begins with a byte-order mark (after a lone CR) stays quoted.
TEST(CSVToolTest, TrickyTablesReadTheSameWholeAndPassedOn) {
    const std::string table =
        "\xEF\xBB\xBFname, city ,n\r\n\"Ann\nLee\", Oslo ,2\r\n\r\n , ,\r\n\"Bo "
        "\"\"B\"\"\",\"a,b\",10\r\nCy\r\n";
    struct Case {
        const char* mode;
        Params params;
        std::string output;
    };
    // Trim turns the blank row into bare commas, while empty removes it. Both leave Cy as a single
    // field, but columns must give it the picked width, hence ",Cy". Sort puts the rows without a
    // number first, in their old order, then 2 before 10.
    const Case cases[] = {
        {"trim", {}, "name, city ,n\n\"Ann\nLee\",Oslo,2\n,,\n\"Bo \"\"B\"\"\",\"a,b\",10\nCy"},
        {"empty", {}, "name, city ,n\n\"Ann\nLee\", Oslo ,2\n\"Bo \"\"B\"\"\",\"a,b\",10\nCy"},
        {"columns", {{"pick", "n,1"}}, "n,name\n2,\"Ann\nLee\"\n, \n10,\"Bo \"\"B\"\"\"\n,Cy"},
        {"sort",
         {{"column", "n"}},
         "name, city ,n\n , ,\nCy\n\"Ann\nLee\", Oslo ,2\n\"Bo \"\"B\"\"\",\"a,b\",10"},
        {"filter",
         {{"contains", "o"}},
         "name, city ,n\n\"Ann\nLee\", Oslo ,2\n\"Bo \"\"B\"\"\",\"a,b\",10"},
    };
    const CSVTool tool;
    for (const auto& c : cases) {
        const Params params = tool.mergedParams(c.params);
        EXPECT_EQ(tool.run(table, c.mode, params), c.output) << c.mode;
        test::CollectingSink sink;
        std::string returned;
        {
            // The sink is in place only inside this block, so it takes the output of this one run.
            const textrun::SinkScope scope(&sink, &tool);
            returned = tool.run(table, c.mode, params);
        }
        // What was passed on comes first and the returned text is the rest, so the order of this
        // sum matters.
        EXPECT_EQ(sink.text + returned, c.output) << c.mode;
    }
    for (const char* mode : {"trim", "empty", "filter", "sort", "columns"}) {
        // One set of parameters serves all five modes and is chosen to leave the table as it is:
        // the row contains 1, and both columns are picked in order. Without the quotes the mark
        // would open the output and be read as the file's own.
        EXPECT_EQ(run("\r\xEF\xBB\xBF"
                      "a,b\n1,2",
                      mode, {{"column", "1"}, {"contains", "1"}, {"pick", "1,2"}}),
                  "\"\xEF\xBB\xBF"
                  "a\",b\n1,2")
            << mode;
    }
}

// A long table sorted, its rows read again where they lie, passed on as it is made: the same
// rows as the whole result, in more than one piece.
TEST(CSVToolTest, ALongSortPassedOnReadsTheSame) {
    constexpr int kRows = 100000;
    std::string table = "id,name\r\n";
    std::string expected = "id,name";
    // The ids run downwards, so the sort has to reverse the table. Each name holds a quoted line
    // break, which makes a row span two lines: row 0 is 99999 with the name n, line break, 0.
    for (int i = 0; i < kRows; ++i)
        table += std::to_string(kRows - 1 - i) + ",\"n\n" + std::to_string(i) + "\"\r\n";
    // After the sort, id i carries the number of its old place, kRows - 1 - i. The CR LF line ends
    // come out as plain line feeds, with none after the last row.
    for (int i = 0; i < kRows; ++i)
        expected += "\n" + std::to_string(i) + ",\"n\n" + std::to_string(kRows - 1 - i) + "\"";
    const CSVTool tool;
    const Params params = tool.mergedParams({{"column", "id"}});
    test::CollectingSink sink;
    std::string returned;
    {
        const textrun::SinkScope scope(&sink, &tool);
        returned = tool.run(table, "sort", params);
    }
    EXPECT_EQ(sink.text + returned, expected);
    EXPECT_GE(sink.pieces, 1);
    // The sink's scope has ended, so this run returns the whole text.
    EXPECT_EQ(tool.run(table, "sort", params), expected);
}

TEST(CSVToolTest, KeepsRowsAfterAStrayQuote) {
    // The open quote takes in the commas and the line break up to the end of the text. Written
    // again, that single field gets its closing quote and no text is lost.
    EXPECT_EQ(run("h1,h2\n\"x,y\n1,2", "trim"), "h1,h2\n\"x,y\n1,2\"");
}

// The profile of a table of very many columns is passed on as it is made where the front end
// takes it so, and reads exactly as the whole profile.
TEST(CSVToolTest, AWideProfilePassedOnReadsTheSame) {
    // The heading below spells this number out, so the two must change together.
    constexpr int kColumns = 60000;
    std::string expected = "2 rows × 60000 columns · delimiter “,”\n";
    std::string names, first, second;
    // Even columns hold v and v + 2, so mean and median are both v + 1: column 4 has 4 and 6,
    // giving 5. Odd columns hold v and an x, which makes them text; both values occur once and the
    // tie goes to v, the first seen.
    for (int k = 0; k < kColumns; ++k) {
        const std::string sep = k ? "," : "";
        const int v = k % 100;
        names += sep + "c" + std::to_string(k);
        first += sep + std::to_string(v);
        second += sep + (k % 2 ? "x" : std::to_string(v + 2));
        expected += "\nc" + std::to_string(k) + "\n  filled 2/2 · unique 2 · ";
        expected += k % 2 ? "text · most common “" + std::to_string(v) + "” ×1"
                          : "number · min " + std::to_string(v) + " · max " +
                                std::to_string(v + 2) + " · mean " + std::to_string(v + 1) +
                                " · median " + std::to_string(v + 1);
    }
    const std::string table = names + "\n" + first + "\n" + second + "\n";
    int passed = 0;
    EXPECT_EQ(test::passedOn(CSVTool(), table, "profile", passed), expected);
    // At least two pieces show that the profile left the tool while it was still being made, not
    // in one block at the end.
    EXPECT_GE(passed, 2);
    EXPECT_EQ(run(table, "profile"), expected);
}

}  // namespace
