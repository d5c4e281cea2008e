// The toast panel and the hop onto the GUI thread.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/OnMain.hpp"
#include "app/TimerNotice.hpp"
#include "app/Toast.hpp"
#include "core/bridge/AppBridge.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ensureApp;

// Checks what the user sees when the program speaks up: a toast on screen, work handed to the GUI
// thread, and a notice that goes to a notification server or falls back to the toast. The toast
// tests share one panel and one message through static calls, so a test that cares what was shown
// earlier first sets a message of its own. Timers, queued calls and D-Bus deliveries need a
// running event loop, which the Qt wait helpers turn while they poll.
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
    // Integer centres are rounded, so one pixel of difference is allowed: an area spanning x 0 to
    // 1919 has its centre at 959, not 959.5.
    EXPECT_LE(std::abs(panel->geometry().center().x() - area.center().x()), 1);

    // A later message reuses the same panel.
    Toast::show(QStringLiteral("Copied #FF6166"));
    EXPECT_EQ(Toast::panel(), panel);
    EXPECT_EQ(Toast::message(), QStringLiteral("Copied #FF6166"));
    const QImage shot = panel->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // Returns as soon as the panel hides; the 5000 ms is only an upper limit.
    EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isVisible(); }, 5000));
}

TEST(ToastTest, ANewerMessageIsNotCutShortByTheEarlierFade) {
    ensureApp();
    Toast::show(QStringLiteral("First"));
    QWidget* panel = Toast::panel();
    // The two waits place the check 2000 ms after the first message but only 800 ms after the
    // second, so a hide still timed from the first would show up here.
    QTest::qWait(1200);
    Toast::show(QStringLiteral("Second"));
    QTest::qWait(800);  // past the first message's fade
    EXPECT_TRUE(panel->isVisible());
    // Full opacity is checked as well because a panel that has begun to fade still counts as
    // visible.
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
    // Starts true so that the check below passes only if the worker really stored false.
    bool ranBeforeReturn = true;
    std::thread worker([&] {
        // The queued call runs after the worker has ended, so what it captures must belong to the
        // test's own frame, not the worker's.
        onMain([&] {
            // Stored before ranLater, which the wait below polls; once that reads true, this
            // result is already in place.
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
        // The GUI thread sits in join() meanwhile, so the hook has to answer without waiting for
        // that thread, or both would hang.
        std::thread worker(
            [&opened] { opened = AppBridge::open()(AppBridge::Window::recorder, "", {}); });
        worker.join();
        EXPECT_TRUE(opened);
    }
    // The delegate went out of scope just above, and the hook must be gone with it.
    EXPECT_FALSE(static_cast<bool>(AppBridge::open()));
}

// A notification server that keeps what it is asked to show.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    QStringList shown;

  public slots:
    // Qt derives the D-Bus signature from these parameter types, here susssasa{sv}i with a u in
    // return, so changing one would stop callers' Notify calls from matching.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown << summary + QStringLiteral(" | ") + body;
        // Taken after the append, so the first notification gets id 1 and never 0.
        return static_cast<uint>(shown.size());
    }
};

// A finished timer's notice reaches the person even when nothing on the session bus shows
// notifications: the program's own toast says it. With a notification server on the bus the
// server shows it and no toast does; without any session bus the toast says it.
TEST(TimerNoticeTest, TheToastSaysItWhenNoNotificationServiceAnswers) {
    ensureApp();
    quorvant::testing::ScratchDir dir;
    quorvant::testing::SessionBus bus(dir.path());
    ASSERT_TRUE(bus.running());
    QDBusConnection client =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "timer-client");
    ASSERT_TRUE(client.isConnected());
    const QString said = QStringLiteral("Tea: Timer finished.");

    // A known marker, so the text awaited next can only come from the notice.
    Toast::show(QStringLiteral("before"));
    TimerNotice::show(client, QStringLiteral("Tea"), QStringLiteral("Timer finished."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Toast::message() == said; }, 5000))
        << Toast::message().toStdString();
    ASSERT_TRUE(Toast::panel());
    EXPECT_TRUE(Toast::panel()->isVisible());
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    Toast::panel()->grab().save(
        QStringLiteral(QUORVANT_SCREENS_DIR "/toast-timer-without-notifications.png"));

    {
        QDBusConnection server =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "timer-server");
        FakeNotifications notifications;
        // The object is exported before the name is claimed, so whoever finds the service also
        // finds something to call.
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &notifications, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        Toast::show(QStringLiteral("before"));
        TimerNotice::show(client, QStringLiteral("Focus"), QStringLiteral("Time for a break."));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !notifications.shown.isEmpty(); }, 5000));
        EXPECT_EQ(notifications.shown, QStringList{QStringLiteral("Focus | Time for a break.")});
        // That no toast appears can only be judged after giving a late one time to arrive.
        QTest::qWait(200);
        EXPECT_EQ(Toast::message(), QStringLiteral("before"));
        server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        server.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("timer-server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("timer-client"));

    // No session bus at all.
    quorvant::testing::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS",
                                     "unix:path=" + (dir.path() / "no-bus").string());
    Toast::show(QStringLiteral("before"));
    // No connection is passed this time, so the notice depends on the session bus address set
    // above.
    TimerNotice::show(QStringLiteral("Focus"), QStringLiteral("Back to focus."));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Toast::message() == QStringLiteral("Focus: Back to focus."); }, 5000));
}

}  // namespace
}  // namespace quorvant::app

#include "ToastTest.moc"
