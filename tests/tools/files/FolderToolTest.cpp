/*
 * Builds small folder trees in scratch directories, runs the folder tool on them in its sizes,
 * tree, csv and types modes, and compares the text that comes back. Where space matters, a test
 * first measures a one-block file with FolderTool::size and states the other sizes as multiples of
 * it, so the byte counts stay the file system's business. Text that varies between runs or
 * machines, such as sizes and times, is cut off before comparing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "FilesTestSupport.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "tools/files/FolderTool.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

std::string run(const Path& folder, const std::string& mode, const Params& params = {}) {
    return runTool(FolderTool(), {folder}, mode, params).text();
}

// Padded to 24 columns, not bytes: a full block is one column but three bytes in UTF-8. n must be
// at most 24, because 24 - n is unsigned and would wrap to a huge length.
std::string bar(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "\u2588";
    return s + std::string(24 - n, ' ');
}

}  // namespace

TEST(FolderTool, NeedsAFolder) {
    FolderTool tool;
    EXPECT_EQ(errorMessage([&] { tool.perform(ToolInput::makeText("x"), "sizes", {}, {}); }),
              "Drop a folder.");
}

TEST(FolderTool, LargestItemsWithBars) {
    ScratchDir dir;
    // Incompressible contents in whole 4 KiB blocks: allocated sizes in the ratio 2 : 1 : 1.
    std::string block(4096, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + 3);
    dir.write("top/a", block + block);
    dir.write("top/b", block);
    dir.write("top/c/inner", block);
    const std::int64_t unit = FolderTool::size(dir / "top/b");
    ASSERT_GT(unit, 0);
    // These are assertions because the bar lengths below mean nothing if the file system does not
    // give this 2 : 1 : 1 ratio. The folder c counts as its one file only.
    ASSERT_EQ(FolderTool::size(dir / "top/a"), 2 * unit);
    ASSERT_EQ(FolderTool::size(dir / "top/c"), unit);
    // Only the two largest items are listed, but the bars show shares of the whole four units: a
    // has 2/4 of 24 columns, which is 12, and b has 1/4, which is 6. With the header and the empty
    // line that makes four lines.
    const std::string text = run(dir / "top", "sizes", {{"top", "2"}});
    const auto lines = [&] {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }();
    ASSERT_EQ(lines.size(), 4u) << text;
    // Seven bytes are "top", a space and the three bytes of the dash; the total after them depends
    // on the file system.
    EXPECT_EQ(lines[0].substr(0, 7), "top \u2014");
    EXPECT_EQ(lines[1], "");
    // The first ten columns hold the size, which varies, so the comparison starts after them.
    EXPECT_EQ(lines[2].substr(10), "  " + bar(12) + "  a");
    EXPECT_EQ(lines[3].substr(10), "  " + bar(6) + "  b");
    // An empty folder: the header and the empty second line.
    std::filesystem::create_directory(dir / "empty");
    EXPECT_EQ(run(dir / "empty", "sizes"), "empty \u2014 Zero KB\n");
}

TEST(FolderTool, TreeSkipsHiddenSortsNumbersAndNeverFollowsLinks) {
    ScratchDir dir;
    dir.write("t/.env", "x");
    dir.write("t/file10", "x");
    dir.write("t/file2", "x");
    dir.write("t/sub/deep/deeper", "x");
    ASSERT_EQ(::symlink((dir / "t/sub").c_str(), (dir / "t/zlink").c_str()), 0);
    // file2 comes before file10 because digits compare as numbers. The link is a plain last entry
    // without a slash, although its target is a folder; following it would print deep/ a second
    // time.
    EXPECT_EQ(run(dir / "t", "tree"),
              "t/\n"
              "\u251c\u2500\u2500 file2\n"
              "\u251c\u2500\u2500 file10\n"
              "\u251c\u2500\u2500 sub/\n"
              "\u2502   \u2514\u2500\u2500 deep/\n"
              "\u2502       \u2514\u2500\u2500 deeper\n"
              "\u2514\u2500\u2500 zlink");
    EXPECT_EQ(run(dir / "t", "tree", {{"depth", "1"}}),
              "t/\n\u251c\u2500\u2500 file2\n\u251c\u2500\u2500 file10\n\u251c\u2500\u2500 "
              "sub/\n\u2514\u2500\u2500 zlink");
    EXPECT_EQ(run(dir / "t", "tree", {{"depth", "0"}}), "t/");
}

TEST(FolderTool, CsvListing) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "empty");
    EXPECT_EQ(run(dir / "empty", "csv"), "path,name,extension,bytes,modified");
    dir.write("c/a,b.txt", "12345");
    const std::string text = run(dir / "c", "csv");
    // The last field is the modification time, so the comparison stops after the last comma. A
    // comma in a name puts the path and the name in quotes, and bytes is the length of the
    // contents, 5, not the allocated space.
    EXPECT_EQ(text.substr(0, text.rfind(',') + 1),
              "path,name,extension,bytes,modified\n\"a,b.txt\",\"a,b.txt\",txt,5,");
    EXPECT_EQ(text.back(), 'Z');
}

TEST(FolderTool, SpaceByType) {
    ScratchDir dir;
    std::string block(4096, 'x');
    dir.write("t/x.JPG", block);
    dir.write("t/y.jpg", block);
    dir.write("t/Makefile", block);
    dir.write("t/a.abcdefghijkl", block);
    const std::string text = run(dir / "t", "types");
    EXPECT_NE(text.find("jpg        "), std::string::npos) << text;
    // Extensions are joined without regard to capitals: x.JPG and y.jpg are 2 of 4 blocks, 50.0%.
    EXPECT_NE(text.find(" 50.0%  2 files"), std::string::npos) << text;
    EXPECT_NE(text.find("(none)     "), std::string::npos) << text;
    // The type column is ten characters wide and cuts longer extensions.
    EXPECT_NE(text.find("abcdefghij "), std::string::npos) << text;
    EXPECT_NE(text.find(" 25.0%  1 files"), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 4), "jpg ");
}

// A file with two hard links takes its space once, as du counts it: in a folder's size, in the
// total of the largest items (where the links sit in two children) and per type.
TEST(FolderTool, AHardLinkedFileTakesItsSpaceOnce) {
    ScratchDir dir;
    std::string block(4096, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + 3);
    const Path file = dir.write("h/a/photo.jpg", block + block);
    dir.write("h/b/other.txt", block);
    ASSERT_EQ(::link(file.c_str(), (dir / "h/b/again.jpg").c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), (dir / "h/a/third.jpg").c_str()), 0);
    const std::int64_t unit = FolderTool::size(dir / "h/b/other.txt");
    ASSERT_GT(unit, 0);
    EXPECT_EQ(FolderTool::size(dir / "h/a"), 2 * unit);
    EXPECT_EQ(FolderTool::size(dir / "h"), 3 * unit);
    FolderTool::Counted counted;
    // Counted carries the files already seen from one call to the next: h/a gives 2 units and h/b
    // only 1. Measured apart, h/b would give 3 and the sum would be 5.
    EXPECT_EQ(FolderTool::size(dir / "h/a", counted) + FolderTool::size(dir / "h/b", counted),
              3 * unit);

    // Whichever child is measured first takes the shared file; the total is three blocks.
    const std::string sizes = run(dir / "h", "sizes");
    EXPECT_EQ(sizes.substr(0, sizes.find('\n')), "h \u2014 " + locale::formatByteCount(3 * unit));

    const std::string types = run(dir / "h", "types");
    EXPECT_NE(types.find("jpg        "), std::string::npos) << types;
    // Space counts once but names count each: jpg has 2 of 3 units, 66.7%, under three names.
    EXPECT_NE(types.find(" 66.7%  3 files"), std::string::npos) << types;
    EXPECT_NE(types.find(" 33.3%  1 files"), std::string::npos) << types;
}
