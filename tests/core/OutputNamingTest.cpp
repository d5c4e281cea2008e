/*
 * Checks how output names are chosen, claimed and published, first against a made-up set of taken
 * names and then on real scratch folders. Naming starts with the plain name and counts up from 2
 * until one is free, and writing must hold to that when threads race or a write breaks off
 * part-way. Most disk tests end by listing the folder, so that a leftover temporary file shows as
 * clearly as a missing output. The last tests cover sets of files published together and runs that
 * take back their outputs when stopped.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <stop_token>
#include <thread>

#include "TestSupport.hpp"
#include "core/tool/OutputNaming.hpp"
#include "core/tool/RunOutputs.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

// Names from a set of taken names, without touching the disk.
Path name(const Path& src, const std::string& suffix, std::optional<std::string> ext = {},
          std::optional<Path> folder = {}, std::set<std::string> taken = {}) {
    // The test passed in replaces the look at the disk. It compares whole path strings, so a taken
    // name blocks only in the folder it is written with.
    return OutputNaming::url(src, suffix, ext, folder,
                             [&](const Path& p) { return taken.count(p.string()) > 0; });
}

TEST(OutputNamingTest, NamesInOrder) {
    struct Case {
        std::string src, suffix;
        std::optional<std::string> ext;
        std::set<std::string> taken;
        std::string expected;
    };
    // An absent extension keeps the source's, an empty one drops it, and a given one replaces it.
    // Only the last extension counts, so archive.tar.gz gives archive.tar-copy.gz, and the leading
    // dot of .bashrc doesn't start one. Gaps are not looked for: with only "photo-small 2.jpg"
    // taken, the plain name is still free and is used.
    const std::vector<Case> cases = {
        {"/d/photo.jpg", "small", {}, {}, "/d/photo-small.jpg"},
        {"/d/photo.jpg", "small", {}, {"/d/photo-small.jpg"}, "/d/photo-small 2.jpg"},
        {"/d/photo.jpg",
         "small",
         {},
         {"/d/photo-small.jpg", "/d/photo-small 2.jpg"},
         "/d/photo-small 3.jpg"},
        {"/d/photo.jpg", "small", {}, {"/d/photo-small 2.jpg"}, "/d/photo-small.jpg"},
        {"/d/photo.jpg", "", {}, {}, "/d/photo-.jpg"},
        {"/d/photo.jpg", "", {}, {"/d/photo-.jpg"}, "/d/photo- 2.jpg"},
        {"/d/notes", "", {}, {}, "/d/notes-"},
        {"/d/photo.jpg", "small", "", {}, "/d/photo-small"},
        {"/d/photo.jpg", "small", "", {"/d/photo-small"}, "/d/photo-small 2"},
        {"/d/scan.png", "searchable", "pdf", {}, "/d/scan-searchable.pdf"},
        {"/d/archive.tar.gz", "copy", {}, {}, "/d/archive.tar-copy.gz"},
        {"/d/.bashrc", "x", {}, {}, "/d/.bashrc-x"},
        {"/d/album/", "zip", "zip", {}, "/d/album-zip.zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name(c.src, c.suffix, c.ext, {}, c.taken).string(), c.expected)
            << c.src << " / " << c.suffix;
    }
}

TEST(OutputNamingTest, OutputFolderIsTheOnlyFolderTested) {
    // The taken name lies beside the source, but the output goes to /out, where nothing is taken,
    // so no number is added.
    EXPECT_EQ(name("/d/photo.jpg", "small", {}, Path("/out"), {"/d/photo-small.jpg"}).string(),
              "/out/photo-small.jpg");
}

TEST(OutputNamingTest, FileSystemTestCountsFilesAndFolders) {
    ScratchDir dir;
    auto src = dir.write("photo.jpg");
    dir.write("photo-small.jpg");
    // A folder blocks a name just as a file does: the plain name is held by a file and number 2 by
    // this folder, which leaves 3.
    std::filesystem::create_directory(dir / "photo-small 2.jpg");
    EXPECT_EQ(OutputNaming::url(src, "small").filename(), "photo-small 3.jpg");
    // A folder that does not exist takes the first name.
    EXPECT_EQ(OutputNaming::url(src, "small", {}, dir / "missing").filename(), "photo-small.jpg");
}

TEST(OutputNamingTest, ClaimsAreExclusiveUnderARace) {
    ScratchDir dir;
    auto src = dir.write("photo.jpg");
    constexpr int kThreads = 8, kEach = 25;
    // Each thread appends only to its own list, so the lists need no lock and any clash comes from
    // the claiming itself.
    std::vector<std::vector<Path>> claimed(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it while the threads run; the rest is
        // shared by reference and outlives the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                claimed[t].push_back(OutputNaming::claimFile(src, "copy"));
        });
    }
    for (auto& th : threads) th.join();
    std::set<Path> all;
    for (auto& list : claimed) all.insert(list.begin(), list.end());
    // 8 threads with 25 claims each make 200 paths. A path handed out twice would collapse in the
    // set and leave fewer.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_TRUE(all.count(dir / "photo-copy.jpg"));
    // With the plain name counted as the first, 200 claims end at "photo-copy 200.jpg" when no
    // number is skipped.
    EXPECT_TRUE(all.count(dir / ("photo-copy " + std::to_string(kThreads * kEach) + ".jpg")));
}

TEST(OutputNamingTest, WriteNewNeverOverwrites) {
    ScratchDir dir;
    auto src = dir.write("a.txt", "original");
    auto first = OutputNaming::writeNew(src, "out", {}, {}, "one");
    auto second = OutputNaming::writeNew(src, "out", {}, {}, "two");
    EXPECT_EQ(first.filename(), "a-out.txt");
    EXPECT_EQ(second.filename(), "a-out 2.txt");
    // Read only after the second write, so an overwrite of the first output would show here as
    // "two".
    std::ifstream in(first);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "one");
    auto folder = OutputNaming::claimFolder(src, "pages");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(OutputNaming::claimFolder(src, "pages").filename(), "a-pages 2");
    // Claiming in a folder that doesn't exist is an error; the folder is not made on the way.
    EXPECT_THROW(OutputNaming::claimFile(src, "x", {}, dir / "missing"), ToolError);
}

// The names in `folder`, sorted.
std::vector<std::string> namesIn(const Path& folder) {
    std::vector<std::string> out;
    // The iterator gives entries in no fixed order, hence the sort. It does list names that start
    // with a dot, which is what lets the tests notice leftover temporary files.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OutputNamingTest, WriteNewNeverShowsAPartialOutput) {
    // A file-size limit stops the write part-way, the way a full disk or a signal would: by
    // default the limit's signal ends the process, or, with the signal ignored, the write fails.
    constexpr rlim_t kLimit = 1 << 20;
    // 4 MiB against a limit of 1 MiB, so the write is bound to cross the limit after some bytes
    // could already be on disk.
    const std::string bytes(4 << 20, 'x');
    struct Case {
        const char* name;
        bool signalEndsTheRun;
    } cases[] = {{"killed part-way", true}, {"write fails part-way", false}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto src = dir.write("a.txt", "original");
        // The limit and the signal setting hold for a whole process, and one case kills it, so the
        // write happens in a child and the parent only looks at what remains.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, c.signalEndsTheRun ? SIG_DFL : SIG_IGN);
            rlimit limit{kLimit, kLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                OutputNaming::writeNew(src, "out", {}, {}, bytes);
            } catch (const ToolError& e) {
                // The exit code carries the outcome to the parent: 3 for an error that names the
                // output, 4 for one that doesn't, 0 if the write went through. _exit leaves at
                // once, without running the exit handlers the child inherited from the test
                // program.
                const bool named = std::string(e.what()).find("a-out.txt") != std::string::npos;
                ::_exit(named ? 3 : 4);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.signalEndsTheRun) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << c.name;
            // What is left is a hidden temporary file at most, never the output's name.
            for (const auto& n : namesIn(dir.path())) {
                EXPECT_TRUE(n == "a.txt" || n.front() == '.') << c.name << ": " << n;
            }
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name;
            // Here the process lives on after the failed write, so it has to remove its temporary
            // file; only the source may remain.
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.txt"}) << c.name;
        }
        // The next complete write takes the first name.
        EXPECT_EQ(OutputNaming::writeNew(src, "out", {}, {}, "done").filename(), "a-out.txt");
    }
}

TEST(OutputNamingTest, WriteNewTakesTheNextNameWhenOneAppearsMeanwhile) {
    ScratchDir dir;
    const auto src = dir.write("a.txt", "original");
    // Writers racing for the same names each end with a complete file of their own.
    std::vector<std::thread> writers;
    // Sized before the threads start, so each one assigns its own element and the vector never
    // moves.
    std::vector<Path> written(8);
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            // Each writer fills its file with its own letter, 'a' to 'h', so a mixed, short or
            // swapped file fails the comparison below.
            written[i] = OutputNaming::writeNew(src, "out", {}, {}, std::string(1000, 'a' + i));
        });
    }
    for (auto& w : writers) w.join();
    std::set<Path> distinct(written.begin(), written.end());
    EXPECT_EQ(distinct.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        std::ifstream in(written[i]);
        std::string s((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(s, std::string(1000, 'a' + i));
    }
    // Eight outputs and the source make nine.
    EXPECT_EQ(namesIn(dir.path()).size(), 9u);  // no temporary file left over
}

TEST(OutputNamingTest, IsDirectory) {
    ScratchDir dir;
    auto file = dir.write("f.txt");
    // A trailing slash is enough to count as a directory even when nothing exists there; the
    // missing path without a slash further down does not.
    EXPECT_TRUE(isDirectory("/tmp/surely-missing-quorvant/"));
    EXPECT_TRUE(isDirectory(dir.path()));
    EXPECT_FALSE(isDirectory(file));
    EXPECT_FALSE(isDirectory(dir / "missing"));
}

TEST(ToolContextTest, OutputNames) {
    ScratchDir dir;
    ToolContext ctx;
    ctx.outputDirectory = dir.path();
    EXPECT_EQ(ctx.fallbackDirectory(), dir.path());
    EXPECT_EQ(ctx.output("invoice", "pdf"), dir / "invoice-quorvant.pdf");
    dir.write("invoice-quorvant.pdf");
    EXPECT_EQ(ctx.output("invoice", "pdf"), dir / "invoice-quorvant 2.pdf");
    EXPECT_EQ(ctx.output("notes", ""), dir / "notes-quorvant");
    auto input = dir.write("in/photo.png");
    // The context's output folder wins over the input's own: the photo lies in "in", yet its
    // output is named one level up. Without an extension given, png is kept.
    EXPECT_EQ(ctx.output(input, "small", std::nullopt), dir / "photo-small.png");
    // With no output folder set, the output is named beside the input.
    ToolContext beside;
    EXPECT_EQ(beside.output(input, "small", "jpg"), dir / "in" / "photo-small.jpg");
}

}  // namespace

// Parts that belong together take the names of the first set whose every name is free, or none.
TEST(OutputNamingTest, ASetTakesTheFirstWhollyFreeNames) {
    ScratchDir dir;
    // The first set's second name is taken by a file that isn't part of it.
    dir.write("big.bin.part002", "someone else's");
    // Builds the whole candidate set for a counter: anything below 2 gives the plain names, 2
    // gives "big 2.bin.part001" and "big 2.bin.part002".
    const auto parts = [&](unsigned long counter) {
        const std::string base =
            counter < 2 ? "big.bin" : "big " + std::to_string(counter) + ".bin";
        return std::vector<Path>{dir / (base + ".part001"), dir / (base + ".part002")};
    };
    const std::vector<Path> temps = {dir.write(".staged-1", "one"), dir.write(".staged-2", "two")};
    const auto placed = OutputNaming::publishSet(temps, parts);
    // Part 1 of the plain set is free but part 2 is not, so the whole set moves on to counter 2
    // and no big.bin.part001 appears.
    EXPECT_EQ(placed, parts(2));
    // The staged files are gone from the folder too, since publishing moves them to their new
    // names. A space sorts before a dot, so the "big 2" names come first.
    EXPECT_EQ(
        namesIn(dir.path()),
        (std::vector<std::string>{"big 2.bin.part001", "big 2.bin.part002", "big.bin.part002"}));
    std::ifstream in(dir / "big.bin.part002");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "someone else's");
}

// A run stopped while it publishes ends in Cancelled, whatever its work was doing, and takes back
// what it had already published: the folder is left as it was.
TEST(RunOutputsTest, AStoppedRunTakesBackWhatItPublished) {
    struct Case {
        const char* what;
        // Runs in the stopped run after one output was published; `stop` asks it to stop.
        std::function<ToolResult(const Path& folder, std::stop_source& stop)> then;
    } cases[] = {
        {"stopped before the next output is named",
         [](const Path& folder, std::stop_source& stop) {
             // The stop comes before placeNew, which must then refuse to publish although
             // b-out.txt is free.
             stop.request_stop();
             const Path temp = folder / ".second";
             std::ofstream(temp) << "second";
             try {
                 OutputNaming::placeNew(temp, folder / "b.txt", "out");
             } catch (...) {
                 // The caller's own temporary item stays for it to remove.
                 EXPECT_TRUE(std::filesystem::exists(temp));
                 std::filesystem::remove(temp);
                 // Passed on so that the run itself ends by the exception; swallowing it would let
                 // the work finish normally.
                 throw;
             }
             return ToolResult::makeText("");
         }},
        {"a write failure after the stop",
         [](const Path&, std::stop_source& stop) -> ToolResult {
             stop.request_stop();
             // An ordinary failure thrown after the stop must still surface as Cancelled, not as
             // this ToolError.
             throw ToolError::failed("Couldn\u2019t write b-out.txt.");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const auto source = dir.write("a.txt", "source");
        std::stop_source stop;
        EXPECT_THROW(runoutputs::run(stop.get_token(),
                                     [&] {
                                         OutputNaming::writeNew(source, "out", {}, {}, "first");
                                         // Proves that the output really was on disk before the
                                         // stop, so its absence afterwards means it was taken
                                         // back.
                                         EXPECT_TRUE(std::filesystem::exists(dir / "a-out.txt"));
                                         return c.then(dir.path(), stop);
                                     }),
                     Cancelled);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.txt"});
    }
    // Work that finished stands though a stop came as it ended: a desktop batch's file in flight
    // lands.
    {
        ScratchDir dir;
        const auto source = dir.write("a.txt", "source");
        std::stop_source stop;
        runoutputs::run(stop.get_token(), [&] {
            OutputNaming::writeNew(source, "out", {}, {}, "first");
            // Requested after the last write, with nothing left that checks for it: the work
            // returns normally and its output stays.
            stop.request_stop();
            return ToolResult::makeText("done");
        });
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a-out.txt", "a.txt"}));
    }
    // A run that isn't stopped keeps what it published, and a failure stays a failure.
    ScratchDir dir;
    const auto source = dir.write("a.txt", "source");
    std::stop_source stop;
    EXPECT_THROW(runoutputs::run(stop.get_token(),
                                 [&]() -> ToolResult {
                                     // No stop is requested here, so the error passes through
                                     // unchanged and the output published before it is kept.
                                     OutputNaming::writeNew(source, "out", {}, {}, "first");
                                     throw ToolError::failed("The disk is full.");
                                 }),
                 ToolError);
    // In the sorted list "a-out.txt" precedes "a.txt" because '-' sorts before '.'.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a-out.txt", "a.txt"}));
}
