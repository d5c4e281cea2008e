// The batch runner on its own: files one after another on a worker, statuses and the figures
// derived from them, Stop keeping what is done, and a newer batch never showing an older one's
// late outcome.
#include <gtest/gtest.h>

#include "AppTestSupport.hpp"
#include "FileToolSupport.hpp"
#include "ToolPageTestSupport.hpp"
#include "app/RunThread.hpp"
#include "app/toolpage/BatchRunner.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;
namespace fs = std::filesystem;
using Status = BatchRunner::Status;
using K = Status::Kind;

struct BatchFixture {
    BatchFixture() { ensureApp(); }
    ~BatchFixture() {
        // No call is left waiting when the test ends.
        tool.gate.allow();
        waitUntil([&] { return !runner.active(); }, 2000);
    }
    K kind(const Path& f) const {
        auto s = runner.status(f);
        return s ? s->kind : K::queued;
    }
    ScratchDir dir;
    QuarterTool tool;
    BatchRunner runner;
};

TEST(BatchRunner, ProcessesFilesInTurnAndDerivesItsFigures) {
    BatchFixture f;
    const Path a = f.dir.write("a.txt", std::string(1000, 'a'));
    const Path bad = f.dir.write("fail.txt", "x");
    const Path c = f.dir.write("c.txt", std::string(400, 'c'));
    f.tool.gate.restart(0);
    f.runner.run(f.tool, {a, bad, c, a}, "quarter", Params{});
    // The repeated file is processed once.
    EXPECT_EQ(f.runner.order(), (std::vector<Path>{a, bad, c}));
    EXPECT_TRUE(f.runner.active());
    EXPECT_EQ(f.runner.progress(), 0);
    ASSERT_TRUE(waitUntil([&] { return f.tool.gate.started() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return f.kind(a) == K::running; }));
    EXPECT_DOUBLE_EQ(f.runner.progress(), 0.15 / 3);
    EXPECT_EQ(f.kind(c), K::queued);
    f.tool.gate.allow();
    ASSERT_TRUE(waitUntil([&] { return !f.runner.active(); }));
    EXPECT_EQ(f.runner.status(a)->output, f.dir / "a-quarter.txt");
    EXPECT_EQ(fs::file_size(f.dir / "a-quarter.txt"), 250u);
    // One failure never stops a batch.
    EXPECT_EQ(f.runner.status(bad), Status::failed("fail.txt: This file is damaged."));
    EXPECT_EQ(f.kind(c), K::done);
    EXPECT_EQ(f.runner.finished(), 3u);
    EXPECT_EQ(f.runner.failures(), 1u);
    EXPECT_EQ(f.runner.succeeded().size(), 2u);
    EXPECT_DOUBLE_EQ(f.runner.progress(), 1.0);
    f.runner.reset();
    EXPECT_TRUE(f.runner.order().empty());
    EXPECT_EQ(f.runner.finished(), 0u);
    EXPECT_EQ(f.runner.progress(), 0);
}

TEST(BatchRunner, StopKeepsWhatIsDoneAndLetsTheFileInFlightLand) {
    BatchFixture f;
    const Path a = f.dir.write("a.txt", "aaaa"), b = f.dir.write("b.txt", "bbbb"),
               c = f.dir.write("c.txt", "cccc");
    f.tool.gate.restart(1);
    f.runner.run(f.tool, {a, b, c}, "quarter", Params{});
    ASSERT_TRUE(waitUntil([&] { return f.tool.gate.started() == 2 && f.kind(b) == K::running; }));
    f.runner.cancel();
    EXPECT_FALSE(f.runner.active());
    EXPECT_EQ(f.kind(a), K::done);
    EXPECT_EQ(f.kind(b), K::queued);
    EXPECT_EQ(f.kind(c), K::queued);
    // The second file's call completes anyway; the third never starts.
    f.tool.gate.allow();
    ASSERT_TRUE(waitUntil([&] { return f.kind(b) == K::done; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(f.tool.gate.started(), 2);
    EXPECT_EQ(f.kind(c), K::queued);
    EXPECT_FALSE(f.runner.active());
    // A stop after the end changes nothing.
    f.runner.cancel();
    EXPECT_EQ(f.kind(b), K::done);
}

TEST(BatchRunner, ALateOutcomeOfAnOlderBatchNeverLandsInANewerOne) {
    BatchFixture f;
    const Path a = f.dir.write("a.txt", "aaaa"), b = f.dir.write("b.txt", "bbbb");
    {
        std::lock_guard lock(f.tool.m);
        f.tool.failCalls = {0};  // the first batch's call ends in a failure
    }
    f.tool.gate.restart(0);
    f.runner.run(f.tool, {a}, "quarter", Params{});
    ASSERT_TRUE(waitUntil([&] { return f.tool.gate.started() == 1; }));
    // A new batch over the same file starts while the old call is still working.
    f.runner.run(f.tool, {a, b}, "quarter", Params{});
    ASSERT_TRUE(waitUntil([&] { return f.tool.gate.started() == 2; }));
    EXPECT_EQ(f.kind(a), K::running);
    f.tool.gate.release(0);
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Neither the old failure nor the old batch's end shows on the new batch.
    EXPECT_EQ(f.kind(a), K::running);
    EXPECT_TRUE(f.runner.active());
    EXPECT_EQ(f.kind(b), K::queued);
    f.tool.gate.allow();
    ASSERT_TRUE(waitUntil([&] { return !f.runner.active(); }));
    EXPECT_EQ(f.kind(a), K::done);
    EXPECT_EQ(f.kind(b), K::done);
}

TEST(BatchRunner, AResetDuringAFileIsNotUndoneByItsOutcome) {
    BatchFixture f;
    const Path a = f.dir.write("a.txt", "aaaa");
    f.tool.gate.restart(0);
    f.runner.run(f.tool, {a}, "quarter", Params{});
    ASSERT_TRUE(waitUntil([&] { return f.tool.gate.started() == 1; }));
    f.runner.reset();
    f.tool.gate.allow();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(f.dir / "a-quarter.txt"); }));
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(f.runner.order().empty());
    EXPECT_TRUE(f.runner.statuses().empty());
    EXPECT_FALSE(f.runner.active());
}

TEST(BatchRunner, ProgressCountsRunningFilesAndDropsLateReports) {
    BatchFixture f;
    std::vector<Path> files;
    for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) files.push_back(f.dir.write(n, "x"));
    f.tool.gate.restart(1);
    f.runner.run(f.tool, files, "quarter", Params{});
    ASSERT_TRUE(waitUntil([&] { return f.kind(files[1]) == K::running; }));
    EXPECT_DOUBLE_EQ(f.runner.progress(), (1 + 0.15) / 4);
    // The tool reports 0.5 once it is let go; the report lands only while the file runs.
    f.tool.gate.allow();
    ASSERT_TRUE(waitUntil([&] { return !f.runner.active(); }));
    for (const auto& file : files) EXPECT_EQ(f.kind(file), K::done);
}

TEST(BatchRunner, StopAndClosingAskTheFileInFlightToStopAndItTakesBackWhatItBegan) {
    ensureApp();
    ScratchDir dir;
    // Static: a call the runner fails to stop must not outlive its tool.
    static StoppableTool tool;
    struct GiveUp {
        ~GiveUp() {
            tool.giveUp = true;
            RunThread::joinDropped();
        }
    } giveUp;
    const Path a = dir.write("a.txt", "aaaa"), b = dir.write("b.txt", "bbbb");
    {
        BatchRunner runner;
        runner.run(tool, {a, b}, "stop", Params{});
        ASSERT_TRUE(waitUntil([&] { return tool.started() == 1; }));
        EXPECT_TRUE(fs::exists(tool.part(0)));
        runner.cancel();
        ASSERT_TRUE(waitUntil([&] { return tool.stopped == 1; }));
        EXPECT_FALSE(fs::exists(tool.part(0)));
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(runner.status(a)->kind, K::queued);
        EXPECT_EQ(runner.status(b)->kind, K::queued);
        EXPECT_EQ(tool.started(), 1);
    }
    // The page closes while a file is in flight: the runner goes, and the call stops with it.
    auto runner = std::make_unique<BatchRunner>();
    runner->run(tool, {b}, "stop", Params{});
    ASSERT_TRUE(waitUntil([&] { return tool.started() == 2; }));
    runner.reset();
    RunThread::joinDropped();
    EXPECT_EQ(tool.stopped, 2);
    EXPECT_FALSE(fs::exists(tool.part(1)));
    // Only the inputs are left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(BatchRunner, FilesAreCheckedAsOnTheCommandLine) {
    BatchFixture f;
    const Path gone = f.dir.write("gone.txt", "gggg");
    const Path kept = f.dir.write("kept.txt", "kkkk");
    f.tool.gate.restart(INT_MAX);
    // Listed, then removed before its turn: the runner's own sentence, and the batch goes on.
    fs::remove(gone);
    f.runner.run(f.tool, {gone, kept}, "quarter", Params{});
    ASSERT_TRUE(waitUntil([&] { return !f.runner.active(); }));
    EXPECT_EQ(f.runner.status(gone),
              Status::failed(QString::fromStdString("Not found: " + gone.string())));
    EXPECT_EQ(f.kind(kept), K::done);
    EXPECT_FALSE(fs::exists(f.dir / "gone-quarter.txt"));
}

}  // namespace
}  // namespace quorvant::app
