// Outputs claimed at once by many threads and several processes land under their own names.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "TestSupport.hpp"
#include "core/headless/Runner.hpp"
#include "core/tool/OutputNaming.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

// Gives the file's bytes unchanged. A path that can't be opened gives an empty string rather than
// an error, so a caller meets it as a mismatch in what it compares.
std::string contentsOf(const Path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(NamingRaceTest, ThreadsAndProcessesNeverShareAName) {
    ScratchDir dir;
    auto source = dir.write("report.txt", "source");
    constexpr int kProcesses = 4, kThreads = 4, kEach = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Forked before this test makes any thread: the threads exist only inside the children, so
        // no child starts as a copy of a process with work under way.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                // p and t are copied because the loop moves t on while the thread runs; source is
                // taken by reference and outlives the threads, which are joined below.
                threads.emplace_back([&, p, t] {
                    for (int i = 0; i < kEach; ++i) {
                        // The label makes each body unique, such as "2/3/17" for process 2, thread
                        // 3, round 17, so equal contents can only mean a duplicated output.
                        std::string body =
                            std::to_string(p) + "/" + std::to_string(t) + "/" + std::to_string(i);
                        body +=
                            std::string(4096, 'x');  // large enough that a shared file would show
                        // An exception leaving this thread would terminate the child, which the
                        // parent then sees as an exit that isn't normal.
                        OutputNaming::writeNew(source, "copy", {}, {}, body);
                    }
                });
            }
            for (auto& th : threads) th.join();
            // Ends the child here, without destroying its copy of dir while siblings may still be
            // writing there, and without going on to fork or check.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> bodies;
    int outputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path() == source) continue;
        ++outputs;
        std::string body = contentsOf(entry.path());
        // The label holds no x, so the first x marks its length: "2/3/17" is 6 characters and the
        // file must have 4102 bytes. A cut-off body or two run together fails.
        EXPECT_EQ(body.size(), body.find('x') + 4096) << entry.path();
        bodies.insert(body);
    }
    // 4 * 4 * 20 = 320 files; one output replacing another would leave fewer.
    EXPECT_EQ(outputs, kProcesses * kThreads * kEach);
    EXPECT_EQ(bodies.size(), static_cast<std::size_t>(outputs));
    EXPECT_EQ(contentsOf(source), "source");
}

// Runs at once into one folder of tools that name a set of outputs or a folder of them each end
// with a set of their own, under the next free name as any other output does ("big 2.bin.part001"),
// and no run fails because another took a name first.
TEST(NamingRaceTest, ParallelRunsOfSetsAndFoldersEachTakeTheNextFreeName) {
    ScratchDir inputs;
    // 3 << 20 is 3145728 bytes, so with mb set to 1 a run gives three parts.
    const auto big = inputs.write("big.bin", std::string(3 << 20, 'b'));
    const auto zip = inputs / "notes.zip";
    ASSERT_EQ(quorvant::testing::runProgram(
                  "/bin/sh", {"-c",
                              "cd \"$0\" && printf 'a' > a.txt && printf 'b' > b.txt && "
                              "bsdtar -a -cf notes.zip a.txt b.txt",
                              inputs.path().string()})
                  .code,
              0);
    struct Case {
        const char* command;
        Path input;
        std::map<std::string, std::string> params;
        // The archive's two files arrive in one folder, which counts as a single output.
        std::size_t outputsEach;  // what one run names
    } cases[] = {
        {"split.split", big, {{"mb", "1"}}, 3},
        {"archive.unzip", zip, {}, 1},
    };
    constexpr int kRuns = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ScratchDir out;
        std::mutex lock;
        std::vector<std::string> failures;
        std::set<Path> outputs;
        std::vector<std::thread> runs;
        for (int r = 0; r < kRuns; ++r) {
            runs.emplace_back([&] {
                headless::Request request = headless::Request::fromCommand(c.command);
                request.params = c.params;
                request.files = {c.input};
                request.outputDirectory = out.path();
                try {
                    const auto result = headless::run(request).result;
                    // Taken only after the run has returned, so the runs themselves overlap; it
                    // guards outputs and failures.
                    const std::lock_guard<std::mutex> hold(lock);
                    EXPECT_EQ(result.files().size(), c.outputsEach);
                    EXPECT_TRUE(result.failures.empty());
                    outputs.insert(result.files().begin(), result.files().end());
                } catch (const std::exception& e) {
                    // Caught inside the thread, since an escaping exception would end the whole
                    // test program; the messages are compared after the join.
                    const std::lock_guard<std::mutex> hold(lock);
                    failures.push_back(e.what());
                }
            });
        }
        for (auto& run : runs) run.join();
        EXPECT_EQ(failures, std::vector<std::string>{});
        // A set of paths, so two runs reporting the same name would make it smaller than 60 for
        // the split or 20 for the archive.
        EXPECT_EQ(outputs.size(), kRuns * c.outputsEach);
        std::size_t named = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
            // A leading dot would mean a hidden item was left behind after the runs ended.
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
            ++named;
        }
        EXPECT_EQ(named, kRuns * c.outputsEach);
    }
    // Each set of parts joins back into the whole.
    ScratchDir out;
    // One after the other, so the names are predictable: the second run finds the first set there
    // and takes "big 2.bin".
    for (int r = 0; r < 2; ++r) {
        headless::Request request = headless::Request::fromCommand("split.split");
        request.params["mb"] = "1";
        request.files = {big};
        request.outputDirectory = out.path();
        headless::run(request);
    }
    headless::Request join = headless::Request::fromCommand("split.join");
    join.files = {out / "big 2.bin.part001", out / "big 2.bin.part002", out / "big 2.bin.part003"};
    const auto joined = headless::run(join).result.files();
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined.front().filename(), "big 2.bin");
    EXPECT_EQ(contentsOf(joined.front()), std::string(3 << 20, 'b'));
}

}  // namespace
