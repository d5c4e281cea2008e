// The page-range syntax every PDF tool reads, and the named paper sizes.
#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "tools/pdf/PdfUtil.hpp"

using namespace quorvant;

namespace {

std::vector<int> pages(std::vector<int> numbers) {
    for (int& n : numbers) n -= 1;
    return numbers;
}

std::vector<int> all(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return pages(v);
}

std::string outside(const std::string& token, int count) {
    return "Page \u201c" + token + "\u201d is outside 1\u2013" + std::to_string(count) + ".";
}

TEST(PdfRangesTest, ReadsTheSyntaxOnTenPages) {
    struct Case {
        std::string text;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"", all(10)},
        {"   ", all(10)},
        {"ALL", all(10)},
        {"1-3, 5, 8-", pages({1, 2, 3, 5, 8, 9, 10})},
        {"5-3", pages({5, 4, 3})},
        {"-3", pages({1, 2, 3})},
        {"-", all(10)},
        {"3 - last", pages({3, 4, 5, 6, 7, 8, 9, 10})},
        {"end", pages({10})},
        {"odd", pages({1, 3, 5, 7, 9})},
        {"even, 1", pages({2, 4, 6, 8, 10, 1})},
        {"2, 2, 1-3", pages({2, 1, 3})},
        {"+4", pages({4})},
        {",,", {}},
        {"\tLast\t", pages({10})},
    };
    for (const auto& c : cases) EXPECT_EQ(PDFUtil::ranges(c.text, 10), c.expected) << c.text;
}

TEST(PdfRangesTest, NamesTheFirstTokenItCannotRead) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "0"},         {"11", "11"},     {"1-2-3", "2-3"},
        {"all, 3", "all"},  {"1, ,2", ""},    {"ABC", "abc"},
        {"1.5", "1.5"},     {"-0", "0"},      {"99999999999999999999", "99999999999999999999"},
        {"2, 12, x", "12"}, {"3-abc", "abc"},
    };
    for (const auto& [text, token] : cases)
        EXPECT_EQ(quorvant::testing::errorMessage([&] { PDFUtil::ranges(text, 10); }),
                  outside(token, 10))
            << text;
}

TEST(PdfRangesTest, SmallDocuments) {
    EXPECT_EQ(PDFUtil::ranges("odd", 1), pages({1}));
    EXPECT_TRUE(PDFUtil::ranges("even", 1).empty());
    EXPECT_TRUE(PDFUtil::ranges("odd", 0).empty());
    EXPECT_TRUE(PDFUtil::ranges("even", 0).empty());
    EXPECT_TRUE(PDFUtil::ranges("all", 0).empty());
    // Without pages there is no last page: nothing may name page 0.
    for (const char* text : {"last", "end", "-", "2-", "-last", "1"})
        EXPECT_EQ(quorvant::testing::errorMessage([&] { PDFUtil::ranges(text, 0); }),
                  outside(text, 0))
            << text;
}

TEST(PdfRangesTest, PaperSizesByExactName) {
    const auto a4 = PDFUtil::pageSize("a4");
    ASSERT_TRUE(a4);
    EXPECT_DOUBLE_EQ(a4->width, 595.28);
    EXPECT_DOUBLE_EQ(a4->height, 841.89);
    EXPECT_DOUBLE_EQ(PDFUtil::pageSize("legal")->height, 1008);
    EXPECT_FALSE(PDFUtil::pageSize("A4"));
    EXPECT_FALSE(PDFUtil::pageSize(" a4"));
}

}  // namespace
