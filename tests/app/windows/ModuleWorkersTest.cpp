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
