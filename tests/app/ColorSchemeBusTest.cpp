// The desktop's colour-scheme preference read and followed over a private D-Bus session with a
// stand-in for the settings portal.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>
#include <QThread>
#include <cstring>
#include <optional>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/DBusSession.hpp"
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
    // 1 is the portal's number for a dark preference and 2 the one for light, so a first read must
    // turn the palette dark.
    uint value = 1;
  public slots:
    QDBusVariant Read(const QString& ns, const QString& key) {
        // A question about another setting gets an empty string, not a D-Bus error.
        if (ns != "org.freedesktop.appearance" || key != "color-scheme")
            return QDBusVariant(QString());
        // The return type is the outer variant and this value the inner one, so the caller unwraps
        // twice to reach the uint 1.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
};

TEST(ColorSchemeBusTest, ReadsThePortalAndFollowsItsChanges) {
    ScratchDir dir;
    // Declared after the folder, so the daemon is stopped before the folder with its socket goes
    // away.
    SessionBus bus(dir.path());
    ASSERT_TRUE(bus.running());
    // Set before the application and the scheme exist: Qt opens its shared session connection on
    // first use and keeps it, so a later change of address would go unnoticed.
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ensureApp();

    // The portal lives on its own connection and thread, as another process would.
    QThread portalThread;
    portalThread.start();
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "portal");
    ASSERT_TRUE(portalBus.isConnected());
    FakePortal portal;
    // Calls to Read are delivered in the object's thread. The main thread can then sit in start()
    // waiting for an answer without having to give that answer itself.
    portal.moveToThread(&portalThread);
    ASSERT_TRUE(portalBus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                         QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is registered, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));

    // Without the portal the light palette would decide; dark can only come from the portal.
    ASSERT_EQ(ColorScheme::decide(std::nullopt, QApplication::palette()), Appearance::light);
    // Starting from light makes the dark palette below the work of start().
    Palette::setCurrent(Appearance::light);
    ColorScheme scheme;
    int changes = 0;
    scheme.onChange = [&changes] { ++changes; };
    scheme.start();
    // Checked with no event loop run in between: the stored preference has to be applied by the
    // time start() returns.
    EXPECT_EQ(Palette::current(), Appearance::dark);

    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
    // The signal carries its value in one variant, unlike the nested pair that Read returns.
    signal << QString("org.freedesktop.appearance") << QString("color-scheme")
           << QVariant::fromValue(QDBusVariant(uint(2)));
    ASSERT_TRUE(portalBus.send(signal));
    EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::light; }, 5000));
    // The palette has switched twice, to dark in start() and back to light here, yet the count is
    // 1: the first read isn't reported through onChange.
    EXPECT_EQ(changes, 1);

    // Other settings leave the appearance alone.
    QDBusMessage other = QDBusMessage::createSignal(
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
    // The value 1 would mean dark if it were taken for the colour scheme, so a handler that checks
    // the namespace but not the key would fail here.
    other << QString("org.freedesktop.appearance") << QString("accent-color")
          << QVariant::fromValue(QDBusVariant(uint(1)));
    portalBus.send(other);
    // There is no event to wait for when nothing should happen, so the test gives a wrong change a
    // fixed 200 ms to show up.
    QTest::qWait(200);
    EXPECT_EQ(Palette::current(), Appearance::light);
    EXPECT_EQ(changes, 1);

    portalBus.unregisterObject("/org/freedesktop/portal/desktop");
    QDBusConnection::disconnectFromBus("portal");
    // The thread must have ended before its QThread is destroyed, as Qt aborts the program
    // otherwise; quit() only asks the event loop to stop, and wait() blocks until it has.
    portalThread.quit();
    portalThread.wait();
}

// Restores a variable's value, or its absence, at the end of a test.
class KeptEnv {
  public:
    explicit KeptEnv(const char* name) : name_(name) {
        // A variable that is set but empty is kept as an empty string; only an unset one leaves
        // old_ without a value.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~KeptEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // The pointer is kept, not the text, so the name has to outlive the object, as a string
    // literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ColorSchemeBusTest, ABusIsUsedOnlyWhereOneIsThere) {
    KeptEnv keepAddress("DBUS_SESSION_BUS_ADDRESS");
    KeptEnv keepRuntime("XDG_RUNTIME_DIR");
    ScratchDir withBus, withoutBus;
    // A listening socket where the per-user bus lives.
    const auto bus = withBus / "bus";
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure is zeroed and the copy stops one byte short of the array, so the path stays
    // terminated.
    std::strncpy(addr.sun_path, bus.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    struct Case {
        const char* name;
        // No value means the variable is unset for that case, not empty.
        std::optional<std::string> address, runtime;
        bool reachable;
        std::string addressAfterGuard;
    } cases[] = {
        {"address given", "unix:path=" + bus.string(), std::nullopt, true,
         "unix:path=" + bus.string()},
        {"address of a missing socket", "unix:path=" + (withoutBus / "bus").string(), std::nullopt,
         false, "unix:path=" + (withoutBus / "bus").string()},
        {"abstract address", "unix:abstract=/tmp/dbus-x", std::nullopt, true,
         "unix:abstract=/tmp/dbus-x"},
        {"runtime bus only", std::nullopt, withBus.path().string(), true,
         "unix:path=" + bus.string()},
        {"no bus anywhere", std::nullopt, withoutBus.path().string(), false,
         "unix:path=" + (withoutBus / "bus").string()},
        {"no runtime folder", std::nullopt, std::nullopt, false,
         "unix:path=/nonexistent/quorvant-no-session-bus"},
    };
    for (const auto& c : cases) {
        // Both variables are set or unset in each round, so nothing is left over from the case
        // before or from the guard, which writes the address itself.
        for (auto [name, value] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", c.address},
                                   std::pair{"XDG_RUNTIME_DIR", c.runtime}}) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        EXPECT_EQ(app::sessionBusReachable(), c.reachable) << c.name;
        // The guard leaves a given address alone, even one whose socket is missing. Without one it
        // writes the bus path under the runtime folder, whether or not a socket is there, and
        // without a runtime folder a path that doesn't exist.
        app::preventBusAutolaunch();
        EXPECT_EQ(std::string(std::getenv("DBUS_SESSION_BUS_ADDRESS")), c.addressAfterGuard)
            << c.name;
        // Asked again because the guard has now filled in an address: that must not make a missing
        // bus look reachable, nor hide the one in the runtime folder.
        EXPECT_EQ(app::sessionBusReachable(), c.reachable) << c.name;
    }
    ::close(fd);
}

}  // namespace
}  // namespace quorvant::design

#include "ColorSchemeBusTest.moc"
