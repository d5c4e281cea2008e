// Desktop settings read and followed over a private D-Bus session with a stand-in for the settings
// portal: the colour scheme, and reduced motion for the palette.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "AppTestSupport.hpp"
#include "PaletteTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/DBusSession.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/palette/PaletteController.hpp"
#include "app/palette/PaletteView.hpp"

namespace quorvant::design {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::FakeClipboard;
using quorvant::testing::ScopedEnv;
using quorvant::testing::ScratchDir;
using quorvant::testing::SessionBus;

// Answers Read the way the portal does: the value wrapped in a variant inside a variant; after
// `delayMs`, when set, as a portal busy at login does.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
  public:
    std::map<std::pair<QString, QString>, QVariant> values;
    std::atomic<int> delayMs{0};
    // Reads answered so far.
    std::atomic<int> answered{0};
  public slots:
    QDBusVariant Read(const QString& ns, const QString& key) {
        const auto it = values.find({ns, key});
        const QDBusVariant value =
            it == values.end() ? QDBusVariant(QString())
                               : QDBusVariant(QVariant::fromValue(QDBusVariant(it->second)));
        if (delayMs == 0) {
            ++answered;
            return value;
        }
        setDelayedReply(true);
        QTimer::singleShot(delayMs.load(), this,
                           [this, call = message(), bus = connection(), value]() mutable {
                               bus.send(call.createReply(QVariant::fromValue(value)));
                               ++answered;
                           });
        return {};
    }
};

// A private session bus with the stand-in portal on its own connection and thread, as another
// process would be.
class PrivatePortal {
  public:
    explicit PrivatePortal(std::map<std::pair<QString, QString>, QVariant> values)
        : bus_(dir_.path()), env_("DBUS_SESSION_BUS_ADDRESS", bus_.address()) {
        ensureApp();
        portal_.values = std::move(values);
        thread_.start();
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "portal"));
        portal_.moveToThread(&thread_);
        ready_ = bus_.running() && connection_->isConnected() &&
                 connection_->registerObject("/org/freedesktop/portal/desktop", &portal_,
                                             QDBusConnection::ExportAllSlots) &&
                 connection_->registerService("org.freedesktop.portal.Desktop");
    }
    ~PrivatePortal() {
        connection_->unregisterObject("/org/freedesktop/portal/desktop");
        connection_.reset();
        QDBusConnection::disconnectFromBus("portal");
        thread_.quit();
        thread_.wait();
    }
    bool ready() const { return ready_; }
    // The portal's name given up, as when it isn't running yet, and taken again.
    bool release() { return connection_->unregisterService("org.freedesktop.portal.Desktop"); }
    bool take() { return connection_->registerService("org.freedesktop.portal.Desktop"); }
    FakePortal& portal() { return portal_; }
    bool send(const QString& ns, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        return connection_->send(signal);
    }

  private:
    ScratchDir dir_;
    SessionBus bus_;
    ScopedEnv env_;
    QThread thread_;
    std::unique_ptr<QDBusConnection> connection_;
    FakePortal portal_;
    bool ready_ = false;
};

// Qt keeps its first session-bus connection for the life of the process, so every test that
// reads the portal shares one bus.
class PortalBusTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        portal_ =
            new PrivatePortal({{{"org.freedesktop.appearance", "color-scheme"}, uint(1)},
                               {{"org.gnome.desktop.interface", "enable-animations"}, false}});
    }
    static void TearDownTestSuite() {
        delete portal_;
        portal_ = nullptr;
    }
    static PrivatePortal* portal_;
};
PrivatePortal* PortalBusTest::portal_ = nullptr;

TEST_F(PortalBusTest, TheColorSchemeFollowsThePortal) {
    PrivatePortal& portal = *portal_;
    ASSERT_TRUE(portal.ready());

    // Without the portal the light palette would decide; dark can only come from the portal.
    ASSERT_EQ(ColorScheme::decide(std::nullopt, QApplication::palette()), Appearance::light);
    Palette::setCurrent(Appearance::light);
    ColorScheme scheme;
    int changes = 0;
    scheme.onChange = [&changes] { ++changes; };
    scheme.start();
    EXPECT_EQ(Palette::current(), Appearance::dark);

    ASSERT_TRUE(portal.send("org.freedesktop.appearance", "color-scheme", uint(2)));
    EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::light; }, 5000));
    EXPECT_EQ(changes, 1);

    // Other settings leave the appearance alone.
    portal.send("org.freedesktop.appearance", "accent-color", uint(1));
    QTest::qWait(200);
    EXPECT_EQ(Palette::current(), Appearance::light);
    EXPECT_EQ(changes, 1);
}

// A portal that didn't answer at start (not running yet, or restarting) is read as soon as its
// name has an owner, and followed from then on.
TEST_F(PortalBusTest, APortalThatAnswersLateIsReadAndFollowed) {
    PrivatePortal& portal = *portal_;
    ASSERT_TRUE(portal.ready());
    ASSERT_TRUE(portal.release());
    ColorScheme::apply(Appearance::light);
    ColorScheme scheme;
    int changes = 0;
    scheme.onChange = [&changes] { ++changes; };
    scheme.start();
    EXPECT_EQ(Palette::current(), Appearance::light);

    // The stand-in answers dark.
    ASSERT_TRUE(portal.take());
    EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::dark; }, 5000));
    ASSERT_TRUE(portal.send("org.freedesktop.appearance", "color-scheme", uint(2)));
    EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::light; }, 5000));
    EXPECT_EQ(changes, 2);
}

// A portal slow to answer, as one busy at login, is followed from the start: its answer is taken
// when it comes, however late, and a change it says before that answer is newer and wins.
TEST_F(PortalBusTest, APortalSlowToAnswerIsFollowedFromTheStart) {
    PrivatePortal& portal = *portal_;
    ASSERT_TRUE(portal.ready());
    portal.portal().delayMs = 800;
    ColorScheme::apply(Appearance::light);
    {
        ColorScheme scheme;
        scheme.start();
        // Not waited for: the palette decides meanwhile.
        EXPECT_EQ(Palette::current(), Appearance::light);
        EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::dark; }, 5000));
        ASSERT_TRUE(portal.send("org.freedesktop.appearance", "color-scheme", uint(2)));
        EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::light; }, 5000));
    }
    {
        ColorScheme::apply(Appearance::dark);
        ColorScheme scheme;
        const int before = portal.portal().answered;
        scheme.start();
        ASSERT_TRUE(portal.send("org.freedesktop.appearance", "color-scheme", uint(2)));
        EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::light; }, 5000));
        // The answer, dark, comes after the change, and is older than it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return portal.portal().answered > before; }, 5000));
        QTest::qWait(300);
        EXPECT_EQ(Palette::current(), Appearance::light);
    }
    portal.portal().delayMs = 0;
}

// The portal as a program of its own that starts after this one, as at login: once it takes the
// name its value is read, and every switch after that is followed, by the program's windows too.
TEST_F(PortalBusTest, APortalThatStartsLaterIsFollowedAtEverySwitch) {
    PrivatePortal& portal = *portal_;
    ASSERT_TRUE(portal.ready());
    ASSERT_TRUE(portal.release());
    ColorScheme::apply(Appearance::light);
    ColorScheme scheme;
    int changes = 0;
    scheme.onChange = [&changes] { ++changes; };
    scheme.start();
    EXPECT_EQ(Palette::current(), Appearance::light);
    app::PaletteController palette(std::make_shared<FakeClipboard>());
    palette.show();

    QProcess late;
    late.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    late.setStandardOutputFile(QProcess::nullDevice());
    late.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QStringLiteral(QUORVANT_SETTINGS_PORTAL), QStringLiteral("-p"),
                QStringLiteral(R"({"color-scheme": 1})")});
    ASSERT_TRUE(late.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([] { return Palette::current() == Appearance::dark; }, 20000));
    const auto switchTo = [](uint scheme) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                           "/org/freedesktop/portal/desktop",
                                                           "org.freedesktop.DBus.Mock", "Switch");
        call << scheme;
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() ==
               QDBusMessage::ReplyMessage;
    };
    QDir().mkpath(QUORVANT_SCREENS_DIR);
    struct Switch {
        uint scheme;
        Appearance appearance;
        const char* screenshot;
    };
    for (const Switch& s : {Switch{2, Appearance::light, "/late-portal-light.png"},
                            Switch{1, Appearance::dark, "/late-portal-dark.png"}}) {
        ASSERT_TRUE(switchTo(s.scheme));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Palette::current() == s.appearance; }, 5000))
            << s.screenshot;
        QTest::qWait(100);
        const QImage shot = palette.view()->window()->grab().toImage();
        shot.save(QStringLiteral(QUORVANT_SCREENS_DIR) + QString::fromLatin1(s.screenshot));
        if (s.appearance == Appearance::dark) {
            EXPECT_LT(testing::meanLightness(shot), 100);
        } else {
            EXPECT_GT(testing::meanLightness(shot), 150);
        }
    }
    EXPECT_EQ(changes, 3);
    palette.close();

    late.terminate();
    late.waitForFinished(5000);
    EXPECT_TRUE(portal.take());
}

// The palette reads GNOME's animation setting at start and follows it while it runs: no fade
// while the desktop asks for reduced motion.
TEST_F(PortalBusTest, ThePaletteFollowsTheDesktopsReducedMotion) {
    const QString ns = QStringLiteral("org.gnome.desktop.interface");
    const QString key = QStringLiteral("enable-animations");
    PrivatePortal& portal = *portal_;
    ASSERT_TRUE(portal.ready());
    app::PaletteController palette(std::make_shared<FakeClipboard>());
    palette.followDesktopMotion();
    palette.show();
    EXPECT_TRUE(palette.view()->reduceMotion());

    ASSERT_TRUE(portal.send(ns, key, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !palette.view()->reduceMotion(); }, 5000));

    // Another setting of the same namespace changes nothing.
    portal.send(ns, QStringLiteral("cursor-blink"), false);
    QTest::qWait(200);
    EXPECT_FALSE(palette.view()->reduceMotion());

    ASSERT_TRUE(portal.send(ns, key, false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return palette.view()->reduceMotion(); }, 5000));
    palette.close();
}

// Restores a variable's value, or its absence, at the end of a test.
class KeptEnv {
  public:
    explicit KeptEnv(const char* name) : name_(name) {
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
    std::strncpy(addr.sun_path, bus.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    struct Case {
        const char* name;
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
        for (auto [name, value] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", c.address},
                                   std::pair{"XDG_RUNTIME_DIR", c.runtime}}) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        EXPECT_EQ(app::sessionBusReachable(), c.reachable) << c.name;
        app::preventBusAutolaunch();
        EXPECT_EQ(std::string(std::getenv("DBUS_SESSION_BUS_ADDRESS")), c.addressAfterGuard)
            << c.name;
        EXPECT_EQ(app::sessionBusReachable(), c.reachable) << c.name;
    }
    ::close(fd);
}

}  // namespace
}  // namespace quorvant::design

#include "ColorSchemeBusTest.moc"
