// The desktop's colour-scheme preference read and followed over a private D-Bus session with a
// stand-in for the settings portal.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>
#include <QThread>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/design/ColorScheme.hpp"

namespace quorvant::design {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::ScopedEnv;
using quorvant::testing::ScratchDir;
using quorvant::testing::SessionBus;

// Answers Read the way the portal does: the value wrapped in a variant inside a variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
  public:
    uint value = 1;
  public slots:
    QDBusVariant Read(const QString& ns, const QString& key) {
        if (ns != "org.freedesktop.appearance" || key != "color-scheme")
            return QDBusVariant(QString());
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
};

TEST(ColorSchemeBusTest, ReadsThePortalAndFollowsItsChanges) {
    ScratchDir dir;
    SessionBus bus(dir.path());
    ASSERT_TRUE(bus.running());
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ensureApp();

    // The portal lives on its own connection and thread, as another process would.
    QThread portalThread;
    portalThread.start();
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "portal");
    ASSERT_TRUE(portalBus.isConnected());
    FakePortal portal;
    portal.moveToThread(&portalThread);
    ASSERT_TRUE(portalBus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));

    // Without the portal the light palette would decide; dark can only come from the portal.
    ASSERT_EQ(ColorScheme::decide(std::nullopt, QApplication::palette()), Appearance::light);
    Palette::setCurrent(Appearance::light);
    ColorScheme scheme;
    int changes = 0;
    scheme.onChange = [&changes] { ++changes; };
    scheme.start();
    EXPECT_EQ(Palette::current(), Appearance::dark);

    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
    signal << QString("org.freedesktop.appearance") << QString("color-scheme")
           << QVariant::fromValue(QDBusVariant(uint(2)));
    ASSERT_TRUE(portalBus.send(signal));
    EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::light; }, 5000));
    EXPECT_EQ(changes, 1);

    // Other settings leave the appearance alone.
    QDBusMessage other = QDBusMessage::createSignal(
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
    other << QString("org.freedesktop.appearance") << QString("accent-color")
          << QVariant::fromValue(QDBusVariant(uint(1)));
    portalBus.send(other);
    QTest::qWait(200);
    EXPECT_EQ(Palette::current(), Appearance::light);
    EXPECT_EQ(changes, 1);

    portalBus.unregisterObject("/org/freedesktop/portal/desktop");
    QDBusConnection::disconnectFromBus("portal");
    portalThread.quit();
    portalThread.wait();
}

}  // namespace
}  // namespace quorvant::design

#include "ColorSchemeBusTest.moc"
