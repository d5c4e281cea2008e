// The threads a window module runs its background work on: counted until each piece's end has
// come back to the GUI thread, behind what the piece handed there, and stopped when asked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

#include "AppTestSupport.hpp"
#include "app/windows/ModuleWorkers.hpp"

using quorvant::app::windowkit::ModuleWorkers;

namespace {

// Waits until asked to stop, then hands `handed` to the GUI thread.
auto untilStopped(std::atomic<bool>& handed) {
    return [&handed](std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&handed] { handed = true; }, Qt::QueuedConnection);
    };
}

TEST(ModuleWorkersTest, CountsEachPieceUntilItsEndReachedTheGuiThread) {
    quorvant::testing::ensureApp();
    ModuleWorkers workers;
    int settled = 0;
    workers.onSettled = [&] { ++settled; };
    std::atomic<bool> handed = false;
    workers.run(untilStopped(handed));
    workers.run([] {});
    // The plain piece comes back; the other waits for its stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workers.running() == 1; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(workers.running(), 1u);
    EXPECT_EQ(settled, 0);
    EXPECT_FALSE(handed);

    workers.stopAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workers.running() == 0; }, 10000));
    // What it handed to the GUI thread ran before it was counted out.
    EXPECT_TRUE(handed);
    EXPECT_EQ(settled, 1);
}

TEST(ModuleWorkersTest, KeepsToItsNumberOfThreadsAndRunsEveryPiece) {
    quorvant::testing::ensureApp();
    ModuleWorkers workers(2);
    std::atomic<int> atOnce = 0, most = 0, done = 0;
    std::atomic<bool> hold = true;
    for (int i = 0; i < 6; ++i) {
        workers.run([&] {
            const int now = ++atOnce;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --atOnce;
            ++done;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return atOnce == 2; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(most, 2);
    // The four waiting count as work left.
    EXPECT_EQ(workers.running(), 6u);
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return workers.running() == 0; }, 10000));
    EXPECT_EQ(done, 6);
    EXPECT_EQ(most, 2);
    // Free again: a piece started now runs at once.
    std::atomic<bool> ran = false;
    workers.run([&] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && workers.running() == 0; }, 10000));
}

TEST(ModuleWorkersTest, GoingAsksWhatIsLeftToStopAndWaitsForIt) {
    quorvant::testing::ensureApp();
    std::atomic<bool> handed = false;
    std::atomic<bool> started = false;
    {
        ModuleWorkers workers;
        workers.run([&](std::stop_token stop) {
            started = true;
            untilStopped(handed)(std::move(stop));
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    }
    // Its thread has ended; what it queued for the GUI thread still arrives harmlessly.
    QTest::qWait(20);
    EXPECT_TRUE(handed);
}

}  // namespace
