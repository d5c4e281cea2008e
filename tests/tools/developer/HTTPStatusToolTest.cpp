/*
 * Checks the status code lookup: a query selects rows of a fixed table by code, name or
 * description. Most tests pass the output through codesOf, which reduces it to the list of codes,
 * so they don't depend on the wording; two compare the full text to pin the layout of a code line
 * followed by an indented description.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "tools/developer/HTTPStatusTool.hpp"

using namespace quorvant;
using quorvant::testing::runTool;

namespace {

const HTTPStatusTool tool;

// The codes of the selected rows, in output order.
std::vector<std::string> codesOf(const std::string& out) {
    std::vector<std::string> codes;
    std::size_t start = 0;
    while (start < out.size()) {
        auto end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        // A description line starts with five blanks; any other line starts with its three-digit
        // code.
        if (out.compare(start, 5, "     ") != 0) codes.push_back(out.substr(start, 3));
        // On a last line without a line feed, end is the size of the text, so start moves past it
        // and the loop stops.
        start = end + 1;
    }
    return codes;
}

TEST(HTTPStatusToolTest, PrefixOfACode) {
    EXPECT_EQ(runTool(tool, "41", "lookup"),
              "410  Gone\n     Removed permanently.\n"
              "411  Length Required\n     Send Content-Length.\n"
              "412  Precondition Failed\n     If-* header check failed.\n"
              "413  Content Too Large\n     Body too big.\n"
              "414  URI Too Long\n     URL too long.\n"
              "415  Unsupported Media Type\n     Wrong Content-Type.\n"
              "418  I’m a teapot\n     RFC 2324 joke.");
}

TEST(HTTPStatusToolTest, EmptyQueryListsTheWholeTable) {
    for (const char* blank : {"", "   ", "\n\t"}) {
        auto codes = codesOf(runTool(tool, blank, "lookup"));
        ASSERT_EQ(codes.size(), 41u);
        EXPECT_EQ(codes.front(), "100");
        // A code from the middle of the table shows that the order holds between its two ends.
        EXPECT_EQ(codes[16], "404");
        EXPECT_EQ(codes.back(), "511");
    }
}

TEST(HTTPStatusToolTest, SearchesCodesNamesAndDescriptions) {
    using Codes = std::vector<std::string>;
    // Digits match the start of a code, so “5” doesn't find 415, but descriptions are searched as
    // well: “2” also finds 418, whose text mentions RFC 2324. Letter case and surrounding blanks
    // in the query don't matter.
    const std::pair<const char*, Codes> cases[] = {
        {"5", {"500", "501", "502", "503", "504", "505", "511"}},
        {"TEAPOT", {"418"}},
        {"  404 ", {"404"}},
        {"not", {"304", "403", "404", "405", "406", "501", "505"}},
        {"can’t", {"406"}},
        {"websocket", {"101"}},
        {"retry-after", {"429"}},
        {"2", {"200", "201", "202", "204", "206", "418"}},
    };
    for (const auto& [query, expected] : cases) {
        EXPECT_EQ(codesOf(runTool(tool, query, "lookup")), expected) << query;
    }
}

TEST(HTTPStatusToolTest, NoMatchIsOrdinaryOutput) {
    // “4041” is longer than any code, so matching 404 at its start is not enough.
    for (const char* query : {"999", "6", "xyzzy", "4041"}) {
        EXPECT_EQ(runTool(tool, query, "lookup"), "No status code matches.") << query;
    }
    // The mode is not checked here: an undeclared one gives the same lookup and no error.
    EXPECT_EQ(runTool(tool, "404", "any mode"), "404  Not Found\n     Nothing at this URL.");
}

}  // namespace
