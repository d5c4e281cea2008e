// The toast panel and the hop onto the GUI thread.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>

#include "AppTestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/OnMain.hpp"
#include "app/Toast.hpp"
#include "core/bridge/AppBridge.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ensureApp;

TEST(ToastTest, ShowsAtTopCentreWithoutFocusThenFades) {
    ensureApp();
    QWidget front;
    front.show();
    front.activateWindow();
    Toast::show(QStringLiteral("Copied 12 characters"));
    QWidget* panel = Toast::panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Toast::message(), QStringLiteral("Copied 12 characters"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(panel->isActiveWindow());
    EXPECT_NE(QApplication::activeWindow(), panel);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->height(), 36);
    EXPECT_EQ(panel->y(), area.top() + 24);
    EXPECT_LE(std::abs(panel->geometry().center().x() - area.center().x()), 1);

    // A later message reuses the same panel.
    Toast::show(QStringLiteral("Copied #FF6166"));
    EXPECT_EQ(Toast::panel(), panel);
    EXPECT_EQ(Toast::message(), QStringLiteral("Copied #FF6166"));
    const QImage shot = panel->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isVisible(); }, 5000));
}

TEST(ToastTest, ANewerMessageIsNotCutShortByTheEarlierFade) {
    ensureApp();
    Toast::show(QStringLiteral("First"));
    QWidget* panel = Toast::panel();
    QTest::qWait(1200);
    Toast::show(QStringLiteral("Second"));
    QTest::qWait(800);  // past the first message's fade
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowOpacity(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isVisible(); }, 5000));
}

TEST(OnMainTest, RunsAtOnceOnTheGuiThreadAndQueuesFromOthers) {
    QApplication& app = ensureApp();
    bool ran = false;
    onMain([&ran] { ran = true; });
    EXPECT_TRUE(ran);

    std::atomic<bool> ranLater{false};
    std::atomic<bool> ranOnGui{false};
    bool ranBeforeReturn = true;
    std::thread worker([&] {
        onMain([&] {
            ranOnGui = QThread::currentThread() == app.thread();
            ranLater = true;
        });
        // The GUI thread is blocked in join(), so a queued call cannot have run yet.
        ranBeforeReturn = ranLater.load();
    });
    worker.join();
    EXPECT_FALSE(ranBeforeReturn);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ranLater.load(); }, 2000));
    EXPECT_TRUE(ranOnGui);
}

TEST(AppBridgeHookTest, TheProgramInstallsTheHookThatAnswersFromAWorker) {
    ensureApp();
    {
        AppDelegate delegate;
        delegate.launch();
        ASSERT_TRUE(static_cast<bool>(AppBridge::open()));
        bool opened = false;
        std::thread worker(
            [&opened] { opened = AppBridge::open()(AppBridge::Window::recorder, "", {}); });
        worker.join();
        EXPECT_TRUE(opened);
    }
    EXPECT_FALSE(static_cast<bool>(AppBridge::open()));
}

}  // namespace
}  // namespace quorvant::app
