/*
 * Checks which files the duplicate finder groups, which it leaves out, and what it reports or
 * moves. Most tests write small files into a scratch folder, run the tool through one helper and
 * compare parts of the report text; one test calls the folder lister directly. A run may only find
 * the extras or move them to the Trash, so the tests that use trash mode set up a fake home before
 * the scratch folder and look inside its Trash afterwards. File contents come from fixed seeds, so
 * each run compares the same bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FilesTestSupport.hpp"
#include "tools/files/DuplicateFinder.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Runs a fresh finder each time, so nothing carries over between two calls in one test, and
// returns just the report text.
std::string duplicates(const std::vector<Path>& items, const Params& params = {},
                       const std::string& mode = "find") {
    return runTool(DuplicateFinder(), items, mode, params).text();
}

// Repeats a run of seven characters starting at the seed: 'a' gives abcdefgabc... Equal length and
// seed mean equal contents, while seeds 'a' and 'b' differ from the first byte on.
std::string pattern(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i % 7);
    return s;
}

}  // namespace

TEST(DuplicateFinder, GroupsBySizeThenContent) {
    ScratchDir dir;
    dir.write("one.bin", pattern(2000, 'a'));
    dir.write("two.bin", pattern(2000, 'a'));
    dir.write("small.bin", pattern(500, 'a'));
    dir.write("small2.bin", pattern(500, 'a'));
    // Same size as one.bin but other contents, so size alone would wrongly group it. The two
    // 500-byte files are true twins, yet fall under the default minimum size.
    dir.write("different.bin", pattern(2000, 'b'));
    const std::string text = duplicates({dir.path()});
    // Only the extra copy counts as reclaimable: two files of 2000 bytes give 2 KB, not 4.
    EXPECT_EQ(text.substr(0, text.find('\n')), "1 duplicate groups \u00b7 2 KB reclaimable");
    EXPECT_NE(text.find("2 KB \u00d7 2\n  keep  "), std::string::npos) << text;
    EXPECT_EQ(text.find("small"), std::string::npos) << text;
    EXPECT_EQ(text.find("different"), std::string::npos) << text;
}

// Hundreds of files of one size across folders, read by several threads: twins in different
// folders form groups, files that share their first 4 KiB but not their end do not, and a file
// given by itself joins the group of its twin in a folder.
TEST(DuplicateFinder, ManyFilesOfOneSizeAcrossFolders) {
    ScratchDir dir;
    // A linear congruential generator that relies on unsigned 32-bit wraparound. The same seed
    // gives the same 10,000 bytes; the top byte is taken because the low bits of such a generator
    // repeat quickly.
    auto noise = [](std::uint32_t seed) {
        std::string s(10000, '\0');
        for (char& c : s) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
        }
        return s;
    };
    // Spreads files over d0 to d5. Twins use k and k + 3, which never agree modulo 6, so each pair
    // lies in two folders: k = 4 gives d4 and d1.
    auto folder = [](int i) { return "tree/d" + std::to_string(i % 6) + "/"; };
    for (int k = 0; k < 20; ++k) {
        dir.write(folder(k) + "twin" + std::to_string(k) + "a", noise(1000 + k));
        dir.write(folder(k + 3) + "twin" + std::to_string(k) + "b", noise(1000 + k));
    }
    for (int i = 0; i < 40; ++i) {
        std::string same = noise(7);
        // The 40 files differ in their last byte alone, with values 0 to 39, so a comparison that
        // stopped early would join them into one false group.
        same.back() = static_cast<char>(i);
        dir.write(folder(i) + "lead" + std::to_string(i), same);
    }
    // Seeds 5000 to 5239 overlap neither the twins' 1000 to 1019 nor the 7 above, so these files
    // have no partner; they are there to fill the one size class.
    for (int i = 0; i < 240; ++i) dir.write(folder(i) + "one" + std::to_string(i), noise(5000 + i));
    const Path given = dir.write("given", noise(1005));

    const std::string text = duplicates({dir / "tree", given});
    EXPECT_EQ(text.substr(0, text.find(" \u00b7")), "20 duplicate groups") << text;
    EXPECT_EQ(text.find("lead"), std::string::npos) << text;
    EXPECT_EQ(text.find("one"), std::string::npos) << text;
    for (int k = 0; k < 20; ++k) {
        // The slash before and the letter after the number keep twin1 from being found inside
        // twin10 or twin11.
        EXPECT_NE(text.find("/twin" + std::to_string(k) + "a"), std::string::npos) << k;
        EXPECT_NE(text.find("/twin" + std::to_string(k) + "b"), std::string::npos) << k;
    }
    const std::size_t at = text.find(given.string());
    ASSERT_NE(at, std::string::npos) << text;
    // The group holding the given file is the one of twin 5, three files strong.
    const std::size_t header = text.rfind("\u00d7", at);
    EXPECT_EQ(text.substr(header, text.find('\n', header) - header), "\u00d7 3");
    EXPECT_NE(text.find("twin5", header), std::string::npos);
}

TEST(DuplicateFinder, MinimumSizeBoundaries) {
    ScratchDir dir;
    const Path a = dir.write("a", pattern(1024, 'a'));
    const Path b = dir.write("b", pattern(1024, 'a'));
    const Path c = dir.write("c", pattern(1023, 'a'));
    const Path d = dir.write("d", pattern(1023, 'a'));
    // The minimum is inclusive and one KB is 1024 bytes here: the 1024-byte pair forms a group,
    // the 1023-byte pair does not. The first character is the group count, while a report without
    // groups starts with "No".
    EXPECT_EQ(duplicates({a, b, c, d}).substr(0, 1), "1");
    EXPECT_EQ(duplicates({c, d}), "No duplicates among 2 files.");
    // Half a KB is 512 bytes, so fractions are honoured and the 1023-byte pair now qualifies.
    EXPECT_EQ(duplicates({c, d}, {{"minKB", "0.5"}}).substr(0, 1), "1");
    const Path e1 = dir.write("e1", "");
    const Path e2 = dir.write("e2", "");
    // With a minimum of zero, empty files count as duplicates of each other. The 22 compared bytes
    // include two for the middle dot.
    EXPECT_EQ(duplicates({e1, e2}, {{"minKB", "0"}}).substr(0, 22), "1 duplicate groups \u00b7 ");
    // A finite number too big for a byte count and infinity must both end in the same message, not
    // in an overflowing conversion.
    for (const std::string huge : {"1e300", "inf"}) {
        EXPECT_EQ(errorMessage([&] {
                      duplicates({a, b}, {{"minKB", huge}});
                  }),
                  "The minimum size is too large. Enter at most 1,000,000 KB.");
    }
    // A negative minimum is no error; the pair is still found.
    EXPECT_EQ(duplicates({a, b}, {{"minKB", "-5"}}).substr(0, 1), "1");
}

TEST(DuplicateFinder, ListerSkipsHiddenItemsAndLinks) {
    ScratchDir dir;
    dir.write("tree/visible", "v");
    dir.write("tree/.hidden", "h");
    dir.write("tree/.secret/inside", "s");
    dir.write("tree/sub/deep", "d");
    ::symlink("visible", (dir / "tree/link").c_str());
    ::symlink((dir / "tree/sub").c_str(), (dir / "tree/linkdir").c_str());
    ::mkfifo((dir / "tree/fifo").c_str(), 0600);
    // Hidden entries, links and the FIFO are skipped while walking a folder, but a hidden file
    // named directly is listed. Giving the folder twice lists its files twice, hence a multiset:
    // removing repeats is not the lister's job, and its order is not checked.
    auto listed = DuplicateFinder::enumerate({dir / "tree", dir / "tree/.hidden", dir / "tree"});
    std::multiset<std::string> names;
    for (const auto& p : listed) names.insert(p.lexically_relative(dir.path()).string());
    EXPECT_EQ(names, (std::multiset<std::string>{"tree/visible", "tree/sub/deep", "tree/.hidden",
                                                 "tree/visible", "tree/sub/deep"}));
}

TEST(DuplicateFinder, OneFileReachedTwiceIsNeverItsOwnDuplicate) {
    FakeHome home;
    ScratchDir dir;
    const Path only = dir.write("photos/only.jpg", pattern(4096, 'a'));
    ASSERT_EQ(::link(only.c_str(), (dir / "photos/hardlink.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(only.c_str(), (dir / "link.jpg").c_str()), 0);
    // The folder, the file inside it, a hard link and a link to it: still one file, and the
    // report says that the hard link was left out.
    const std::vector<Path> items{dir / "photos", only, dir / "photos/", dir / "link.jpg"};
    // The count is of listed paths, not distinct files: two from photos, one for the file itself,
    // two from photos again and one for the link make six.
    const std::string oneLink =
        "No duplicates among 6 files.\n\n1 hard link to the same file was left out.";
    EXPECT_EQ(duplicates(items), oneLink);
    EXPECT_EQ(duplicates(items, {}, "trash"), oneLink);
    EXPECT_TRUE(std::filesystem::exists(only));
    // The trash run must not even create the Trash folder when there is nothing to move.
    EXPECT_FALSE(std::filesystem::exists(home.trash() / "files"));
}

TEST(DuplicateFinder, TrashModeMovesExtrasIntoTheTrashAndCountsThem) {
    FakeHome home;
    ScratchDir dir;
    const Path a = dir.write("a.bin", pattern(3000, 'x'));
    const Path b = dir.write("b.bin", pattern(3000, 'x'));
    const Path c = dir.write("c.bin", pattern(3000, 'x'));
    // One of three 3000-byte files stays, so two are moved and 6 KB are freed.
    const std::string text = duplicates({a, b, c}, {{"minKB", "0"}}, "trash");
    EXPECT_EQ(text,
              "1 duplicate groups \u00b7 6 KB freed (2 files moved to Trash)\n\n"
              "3 KB \u00d7 3\n  keep  " +
                  a.string() + "\n  trash  " + b.string() + "\n  trash  " + c.string());
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ(namesIn(home.trash() / "files"), (std::set<std::string>{"b.bin", "c.bin"}));
    // Each file in the Trash needs an info file of the same name, which is what lets a desktop
    // restore it.
    EXPECT_EQ(namesIn(home.trash() / "info"),
              (std::set<std::string>{"b.bin.trashinfo", "c.bin.trashinfo"}));
    EXPECT_TRUE(DuplicateFinder().isDestructive("trash"));
    EXPECT_FALSE(DuplicateFinder().isDestructive("find"));
}

TEST(DuplicateFinder, KeepsTheOldestByCreationDate) {
    ScratchDir dir;
    // Both the alphabet and the order of the arguments favour the newer file, so a pass can come
    // only from comparing creation dates. The short sleep below keeps the two dates apart.
    const Path older = dir.write("z-older", pattern(2048, 'q'));
    struct statx sx {};
    // statx can succeed without filling in the creation time, so the returned mask has to be
    // checked as well as the result.
    if (::statx(AT_FDCWD, older.c_str(), 0, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        GTEST_SKIP() << "this file system keeps no creation dates";
    ::usleep(20'000);
    const Path newer = dir.write("a-newer", pattern(2048, 'q'));
    const std::string text = duplicates({newer, older});
    EXPECT_NE(text.find("  keep  " + older.string()), std::string::npos) << text;
}

// Hard links are counted by name, whichever is listed first and however often; a link given
// directly is no hard link; the note closes a report of groups too, and never counts files below
// the minimum size.
TEST(DuplicateFinder, SaysHowManyHardLinksWereLeftOut) {
    ScratchDir dir;
    const Path a = dir.write("d/a", pattern(3000, 'a'));
    const Path copy = dir.write("d/copy", pattern(3000, 'a'));
    ASSERT_EQ(::link(a.c_str(), (dir / "d/b").c_str()), 0);
    ASSERT_EQ(::link(a.c_str(), (dir / "elsewhere").c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), (dir / "symlink").c_str()), 0);
    const Path small = dir.write("d/small", "s");
    ASSERT_EQ(::link(small.c_str(), (dir / "d/small2").c_str()), 0);
    // The names d/a, d/b and elsewhere are one file, so two are left out. The path d/./b is d/b
    // again and adds nothing, the symbolic link is not counted, and the pair of one-byte files is
    // under the minimum.
    const std::string text =
        duplicates({dir / "symlink", dir / "d", dir / "elsewhere", dir / "d/./b"});
    const std::string note = "\n\n2 hard links to the same file were left out.";
    // Stops the test before the subtraction below could wrap around on a short report.
    ASSERT_GE(text.size(), note.size());
    EXPECT_EQ(text.substr(text.size() - note.size()), note) << text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "1 duplicate groups \u00b7 3 KB reclaimable");
    EXPECT_NE(text.find(copy.string()), std::string::npos) << text;
    EXPECT_EQ(duplicates({copy}), "No duplicates among 1 files.");
}
