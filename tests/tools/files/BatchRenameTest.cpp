/*
 * Exercises batch renaming at two levels. The planning tests call a local helper that turns files
 * and parameters into proposed names without moving anything, while the apply and preview tests go
 * through runTool and then inspect the returned paths, the text or the folder itself. Refusals are
 * checked by their exact wording, except for the malformed regular expression, and the apply tests
 * that fail also check that the folder is as it was before. Each test works in its own ScratchDir.
 */
#include <gtest/gtest.h>

#include "FilesTestSupport.hpp"
#include "tools/files/BatchRename.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Goes through mergedParams first, so a test states just the parameters it cares about. Names come
// back in planned order, which can differ from the order of the input.
std::vector<std::string> newNames(const std::vector<Path>& files, const Params& params) {
    BatchRename tool;
    std::vector<std::string> out;
    for (const auto& [file, name] : BatchRename::newNames(files, tool.mergedParams(params)))
        out.push_back(name);
    return out;
}

}  // namespace

TEST(BatchRename, PlansNamesFromTheParameters) {
    ScratchDir dir;
    const Path a = dir.write("b.txt"), b = dir.write("a.jpg"), c = dir.write("C.md"),
               d = dir.write("d.png");
    struct Case {
        Params params;
        std::vector<Path> files;
        std::vector<std::string> expected;
    };
    // The first row shows sorting that ignores case (C.md last), the second a default number width
    // of two. Width is a minimum: with pad 1 and start 9 the numbers run 9, 10, 11, 12. Case
    // changes spare the extension and apply after the pattern is filled in, so "My Photo a"
    // becomes my-photo-a. The row without regex looks for "(\d+)" literally and changes nothing.
    // In the last row digits compare as numbers, so 2 precedes 10.
    const std::vector<Case> cases = {
        {{}, {a, b, c}, {"a.jpg", "b.txt", "C.md"}},
        {{{"pattern", "{n}"}}, {a, b, c}, {"01.jpg", "02.txt", "03.md"}},
        {{{"pattern", "{n}"}, {"pad", "1"}, {"start", "9"}, {"sort", "given"}},
         {a, b, c, d},
         {"9.txt", "10.jpg", "11.md", "12.png"}},
        {{{"case", "upper"}}, {dir.write("report.pdf")}, {"REPORT.pdf"}},
        {{{"find", "(\\d+)"}, {"replace", "part-$1"}, {"regex", "1"}},
         {dir.write("scan 12.txt")},
         {"scan part-12.txt"}},
        {{{"find", "(\\d+)"}, {"replace", "part-$1"}}, {dir / "scan 12.txt"}, {"scan 12.txt"}},
        {{{"pattern", "a/b:c {ext} {parent}"}, {"sort", "given"}},
         {a},
         {"a-b-c txt " + dir.path().filename().string() + ".txt"}},
        {{{"case", "kebab"}, {"pattern", "My Photo {name}"}}, {b}, {"my-photo-a.jpg"}},
        {{{"case", "snake"}, {"pattern", "My Photo {name}"}}, {b}, {"my_photo_a.jpg"}},
        {{{"sort", "name"}},
         {dir.write("img10.png"), dir.write("IMG2.png")},
         {"IMG2.png", "img10.png"}},
    };
    for (const auto& c : cases) EXPECT_EQ(newNames(c.files, c.params), c.expected);
    std::filesystem::create_directory(dir / "Photos.2024");
    EXPECT_EQ(newNames({dir / "Photos.2024"}, {}), (std::vector<std::string>{"Photos.2024"}));
}

TEST(BatchRename, RefusesPlansThatCannotBeApplied) {
    ScratchDir dir;
    // The two same.txt files sit in different folders, yet planning them together still counts as
    // a collision.
    const Path a = dir.write("x/same.txt"), b = dir.write("y/same.txt"),
               c = dir.write("y/SAME2.txt");
    const std::string collision = "Two files would get the same name. Add {n} to the pattern.";
    EXPECT_EQ(errorMessage([&] { newNames({a, b}, {}); }), collision);
    EXPECT_EQ(errorMessage([&] {
                  newNames({a, c}, {{"pattern", "same"}, {"case", "upper"}});
              }),
              collision);
    // A folder is used here because no extension is appended to its name, which leaves ".." as the
    // whole result.
    EXPECT_EQ(errorMessage([&] {
                  newNames({dir / "x"}, {{"pattern", ".."}});
              }),
              "\u201c..\u201d can\u2019t be a file name. Change the pattern.");
    // The folder is itself called x, so removing "x" leaves nothing to name it with.
    EXPECT_EQ(errorMessage([&] {
                  newNames({dir / "x"}, {{"pattern", ""}, {"find", "x"}});
              }),
              "A new name would be empty. Change the pattern.");
    EXPECT_EQ(errorMessage([&] {
                  newNames({a}, {{"pattern", std::string(300, 'n')}});
              }),
              "A new name would be longer than 255 bytes. Shorten the pattern.");
    // An enormous pad has to end in the ordinary length error, not in an attempt to build a number
    // that wide.
    EXPECT_EQ(errorMessage([&] {
                  newNames({a}, {{"pattern", "{n}"}, {"pad", "1e300"}});
              }),
              "A new name would be longer than 255 bytes. Shorten the pattern.");
    // This start is the largest signed 64-bit value, so numbering the second file would overflow.
    EXPECT_EQ(errorMessage([&] {
                  newNames({a, c}, {{"pattern", "{n}"}, {"start", "9223372036854775807"}});
              }),
              "The start number is too large. Enter at most 1,000,000.");
    // An unclosed group must raise some error, whatever its text. The flag is given as "on" here
    // and as "1" in the table above.
    EXPECT_NE(errorMessage([&] { newNames({a}, {{"find", "("}, {"regex", "on"}}); }), "(no error)");
}

TEST(BatchRename, AppliesSwapsAndShiftsAndLeavesUnchangedNamesAlone) {
    ScratchDir dir;
    const Path one = dir.write("s/1.txt", "one"), two = dir.write("s/2.txt", "two");
    BatchRename tool;
    const Params swap{{"pattern", "{n}"}, {"pad", "1"}, {"sort", "given"}};
    // Given order makes 2.txt number 1 and 1.txt number 2, so each target is occupied by the other
    // file in the batch. The returned paths follow the order of the input.
    const auto swapped = runTool(tool, {two, one}, "apply", swap).files();
    EXPECT_EQ(swapped, (std::vector<Path>{one, two}));
    EXPECT_EQ(readAll(one), "two");
    EXPECT_EQ(readAll(two), "one");
    // Shifted up by one: 1 → 2 and 2 → 3.
    runTool(tool, {one, two}, "apply", {{"pattern", "{n}"}, {"pad", "1"}, {"start", "2"}});
    EXPECT_EQ(namesIn(dir / "s"), (std::set<std::string>{"2.txt", "3.txt"}));
    EXPECT_EQ(readAll(dir / "s/2.txt"), "two");
    // Nothing to change: nothing moved, nothing listed; the preview still lists every file.
    EXPECT_TRUE(runTool(tool, {dir / "s/2.txt", dir / "s/3.txt"}, "apply").files().empty());
    EXPECT_EQ(runTool(tool, {dir / "s/3.txt", dir / "s/2.txt"}, "preview").text(),
              "2.txt  \u2192  2.txt\n3.txt  \u2192  3.txt");
}

TEST(BatchRename, NothingMovesWhenADestinationIsTaken) {
    ScratchDir dir;
    const Path a = dir.write("d/a.txt"), b = dir.write("d/b.txt");
    dir.write("d/02.txt", "someone else's");
    // The plan is a.txt to 01.txt and b.txt to 02.txt. Although 01.txt is free, a.txt must stay
    // put too, because 02.txt belongs to a file outside the batch.
    EXPECT_EQ(errorMessage([&] {
                  runTool(BatchRename(), {a, b}, "apply", {{"pattern", "{n}"}});
              }),
              "\u201c02.txt\u201d already exists. Nothing was renamed.");
    EXPECT_EQ(namesIn(dir / "d"), (std::set<std::string>{"a.txt", "b.txt", "02.txt"}));
    EXPECT_EQ(readAll(dir / "d/02.txt"), "someone else's");
}

TEST(BatchRename, RefusesAnItemInsideAFolderThatIsRenamedToo) {
    ScratchDir dir;
    // Once Folder is renamed, the path given for inner.txt no longer exists, so the pair is
    // refused before either moves.
    const Path inner = dir.write("Folder/inner.txt");
    EXPECT_EQ(
        errorMessage([&] {
            runTool(BatchRename(), {dir / "Folder", inner}, "apply", {{"pattern", "{name} {n}"}});
        }),
        "\u201cinner.txt\u201d is inside \u201cFolder\u201d, which is renamed too. Rename "
        "them separately.");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Folder"}));
    EXPECT_EQ(namesIn(dir / "Folder"), (std::set<std::string>{"inner.txt"}));
}

TEST(BatchRename, AMoveFailingHalfWayPutsEveryNameBack) {
    ScratchDir dir;
    const Path a = dir.write("d/a.txt", "A"), b = dir.write("d/b.txt", "B");
    // The third file vanishes before its move: the two moved ahead of it go back.
    const Path gone = dir / "d/gone.txt";
    const std::string message = errorMessage([&] {
        runTool(BatchRename(), {a, b, gone}, "apply", {{"pattern", "{n}"}, {"sort", "given"}});
    });
    EXPECT_EQ(message, "Couldn\u2019t rename \u201cgone.txt\u201d: No such file or directory.");
    EXPECT_EQ(namesIn(dir / "d"), (std::set<std::string>{"a.txt", "b.txt"}));
    // Contents are compared as well as names, since a rollback that swapped the two files would
    // leave the same set of names.
    EXPECT_EQ(readAll(a), "A");
    EXPECT_EQ(readAll(b), "B");
}
