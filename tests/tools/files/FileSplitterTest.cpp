/*
 * Splits files into numbered parts, joins them again and checks names, sizes, contents and
 * progress. Splitting and joining both choose names that are free, so many tests leave earlier
 * files in place on purpose and look at which name comes next. The failure tests list the folder
 * afterwards to show that existing files are untouched and nothing half-written remains.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FilesTestSupport.hpp"
#include "tools/files/FileSplitter.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// The unit of the tool's "mb" option, as the part sizes below show.
constexpr std::size_t MiB = 1 << 20;

// The pattern repeats only after 2 MiB, so parts of 2.5 MiB start at different points in it and a
// swapped or missing part would show in the joined contents.
std::string bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 2654435761u) >> 13);
    return s;
}

std::vector<std::string> names(const std::vector<Path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
}

}  // namespace

TEST(FileSplitter, SplitsIntoPartsAndJoinsThemBack) {
    ScratchDir dir;
    const std::string data = bytes(6 * MiB);
    const Path movie = dir.write("movie.mp4", data);
    FileSplitter tool;
    std::vector<double> progress;
    // Six MiB at 2.5 each give parts of 2.5, 2.5 and 1.
    const auto parts = runTool(tool, {movie}, "split", {{"mb", "2.5"}}, {}, &progress).files();
    EXPECT_EQ(names(parts), (std::vector<std::string>{"movie.mp4.part001", "movie.mp4.part002",
                                                      "movie.mp4.part003"}));
    EXPECT_EQ(readAll(parts[2]).size(), MiB);
    // Progress follows the bytes written, not the number of parts, so the short last part makes a
    // smaller step.
    EXPECT_EQ(progress, (std::vector<double>{2.5 / 6, 5.0 / 6, 1.0}));
    // Joined from any order; the original still there, so the next names are taken.
    const auto joined = runTool(tool, {parts[2], parts[0], parts[1]}, "join").files();
    EXPECT_EQ(names(joined), (std::vector<std::string>{"movie-joined.mp4"}));
    EXPECT_EQ(readAll(joined.front()), data);
    EXPECT_EQ(names(runTool(tool, {parts[1], parts[0], parts[2]}, "join").files()),
              (std::vector<std::string>{"movie-joined 2.mp4"}));
    // With the original gone its name is free again, and the join uses it without any addition.
    std::filesystem::remove(movie);
    EXPECT_EQ(names(runTool(tool, parts, "join").files()), (std::vector<std::string>{"movie.mp4"}));
    EXPECT_EQ(readAll(movie), data);
}

TEST(FileSplitter, PartNamesAndNumericOrder) {
    // Numbers are padded to three digits but never cut, so part 1000 is simply longer, and joining
    // must accept either length.
    EXPECT_EQ(FileSplitter::partName("a.bin", 7), "a.bin.part007");
    EXPECT_EQ(FileSplitter::partName("a.bin", 1000), "a.bin.part1000");
    EXPECT_EQ(FileSplitter::joinedName("a.bin.part1000"), "a.bin");
    // Without digits straight after ".part" the ending is not a part number and the name stays as
    // it is.
    EXPECT_EQ(FileSplitter::joinedName("a.bin.part"), "a.bin.part");
    EXPECT_EQ(FileSplitter::joinedName("a.partx1"), "a.partx1");
    ScratchDir dir;
    const Path p2 = dir.write("x.part2", "2"), p10 = dir.write("x.part10", "10"),
               p1 = dir.write("x.part1", "1");
    const auto joined = runTool(FileSplitter(), {p10, p2, p1}, "join").files();
    // Numeric order is 1, 2, 10, which reads "1" "2" "10". Sorting by text would put part10 before
    // part2 and give "1102".
    EXPECT_EQ(readAll(joined.front()), "1210");
    const Path a = dir.write("a.txt", "a"), b = dir.write("b.txt", "b");
    const auto ab = runTool(FileSplitter(), {a, b}, "join").files();
    // Files without part numbers can be joined too; the result is named after the first, whose own
    // name is still taken.
    EXPECT_EQ(names(ab), (std::vector<std::string>{"a-joined.txt"}));
    EXPECT_EQ(readAll(ab.front()), "ab");
}

TEST(FileSplitter, SmallAndHugePartSizes) {
    ScratchDir dir;
    FileSplitter tool;
    // An empty file has no bytes to put in a part, so no part is made.
    EXPECT_TRUE(runTool(tool, {dir.write("empty", "")}, "split").files().empty());
    const Path one = dir.write("one", bytes(MiB + 1));
    // A size of zero must not loop forever; one byte over a MiB gives two parts, just as a size of
    // 1 would.
    EXPECT_EQ(runTool(tool, {one}, "split", {{"mb", "0"}}).files().size(), 2u);
    // The last value is finite, but in bytes it is about 9.4e18, more than a signed 64-bit number
    // can hold.
    for (const std::string huge : {"1e300", "inf", "9000000000000"}) {
        EXPECT_EQ(errorMessage([&] {
                      runTool(tool, {one}, "split", {{"mb", huge}});
                  }),
                  "The part size is too large. Enter at most 100,000 MB.");
    }
    // A file that fits exactly must not leave an empty second part.
    EXPECT_EQ(
        runTool(tool, {dir.write("exact", bytes(MiB))}, "split", {{"mb", "1"}}).files().size(), 1u);
    // Parts are made only for bytes that are there: a name past the last part may be taken.
    const Path two = dir.write("sub/two", bytes(2 * MiB));
    dir.write("sub/two.part003", "mine");
    const auto parts = runTool(tool, {two}, "split", {{"mb", "1"}}).files();
    EXPECT_EQ(names(parts), (std::vector<std::string>{"two.part001", "two.part002"}));
    EXPECT_EQ(readAll(parts[0]) + readAll(parts[1]), readAll(two));
    EXPECT_EQ(readAll(dir / "sub/two.part003"), "mine");
    EXPECT_EQ(errorMessage([&] { runTool(tool, {}, "join"); }), "Add a file.");
}

TEST(FileSplitter, RunsNeverOverwriteAndFailedJoinsLeaveNothing) {
    ScratchDir dir;
    FileSplitter tool;
    const Path big = dir.write("big", bytes(3 * MiB));
    // One of the set's names is taken: the whole set moves on to the next free names, and the
    // file already there is untouched.
    const Path taken = dir.write("big.part002", "mine");
    runTool(tool, {big}, "split", {{"mb", "1"}});
    EXPECT_EQ(readAll(taken), "mine");
    // The parts share one new stem, "big 2", because a join works out the name from what comes
    // before the part number.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"big", "big.part002", "big 2.part001",
                                                          "big 2.part002", "big 2.part003"}));

    // A join whose second part cannot be read writes nothing.
    const Path first = dir.write("j/movie.mp4.part001", "1");
    // The first part is readable, so a join that wrote as it went would already have output when
    // it reached this one.
    ASSERT_EQ(::mkfifo((dir / "j/movie.mp4.part002").c_str(), 0600), 0);
    EXPECT_EQ(errorMessage([&] {
                  runTool(tool, {first, dir / "j/movie.mp4.part002"}, "join");
              }),
              "Couldn\u2019t read \u201cmovie.mp4.part002\u201d: It isn\u2019t a regular file.");
    EXPECT_EQ(namesIn(dir / "j"),
              (std::set<std::string>{"movie.mp4.part001", "movie.mp4.part002"}));
}
