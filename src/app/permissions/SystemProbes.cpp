/*
 * Tells, for one permission at a time, whether this computer can provide it and, if not, in a
 * sentence what is missing. The X server, the devices and the speech model are looked at on the
 * spot, while bus questions read fields filled by earlier replies. The first bus-backed answer is
 * therefore a no; once a whole round of replies is in and something differed, onChange passes from
 * BusChecks through SystemProbes to its user, who can sense again. One BusChecks is shared, so a
 * single round serves automation, calendars and Wayland screen capture.
 */
#include "app/permissions/SystemProbes.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>

#include "app/DBusSession.hpp"
#include "platform/permissions/Capabilities.hpp"

namespace quorvant::app {

namespace {

using permissions::Session;

// What the session bus says, asked at most once a second and never waited for: each answer
// lands in the cache and, when it changed something, tells the centre.
class BusChecks : public QObject {
  public:
    bool answers = false;
    bool calendar = false;
    bool screenshotPortal = false;
    std::function<void()> onChange;

    void ask(bool wantPortal) {
        // A new round needs the last one fully answered and at least a second old. With a round
        // begun at 0 ms and answered by 40 ms, a call at 900 ms returns at once and one at 1000 ms
        // asks again.
        if (pending_ > 0 || (since_.isValid() && since_.elapsed() < 1000)) return;
        // Started before the connection is checked, so an attempt that finds no bus also holds off
        // the next for a second.
        since_.start();
        if (!reachable()) return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        const auto dbus = [](const char* method) {
            return QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
        };
        // A failed call empties the list, so names from an earlier round cannot keep the calendar
        // available.
        watch(bus.asyncCall(dbus("ListNames")), [this](const QDBusMessage& reply, bool ok) {
            set(answers, ok);
            names_ = ok ? reply.arguments().value(0).toStringList() : QStringList();
        });
        // Services the bus can start on demand count too, even while they are not running.
        watch(bus.asyncCall(dbus("ListActivatableNames")),
              [this](const QDBusMessage& reply, bool ok) {
                  activatable_ = ok ? reply.arguments().value(0).toStringList() : QStringList();
              });
        // A successful read of any property shows that the Screenshot interface is there; the
        // version itself is not looked at. When the portal is not asked, the field keeps its last
        // value.
        if (wantPortal) {
            auto get = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.portal.Desktop"),
                QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get << QStringLiteral("org.freedesktop.portal.Screenshot") << QStringLiteral("version");
            watch(bus.asyncCall(get),
                  [this](const QDBusMessage&, bool ok) { set(screenshotPortal, ok); });
        }
    }

  private:
    static bool reachable() {
        // The first result holds for the life of the process.
        static const bool there = sessionBusReachable();
        return there;
    }

    // Counts the call as pending until its reply, or its error, has been handled. The replies come
    // through the event loop, after ask() has counted all its calls, so zero is reached only at
    // the end of the round.
    void watch(const QDBusPendingCall& call, std::function<void(const QDBusMessage&, bool)> done) {
        ++pending_;
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [this, watcher, done = std::move(done)] {
                             const QDBusMessage reply = watcher->reply();
                             done(reply, reply.type() == QDBusMessage::ReplyMessage);
                             // The watcher is still emitting the signal handled here, so it must
                             // not be deleted directly.
                             watcher->deleteLater();
                             if (--pending_ == 0) settle();
                         });
    }

    // Ends a round: the calendar depends on both name lists, so it is worked out only now. At most
    // one change is reported a round, and none when nothing differed, so sensing again from the
    // callback does not loop.
    void settle() {
        bool found = false;
        for (const QStringList* list : {&names_, &activatable_}) {
            for (const QString& name : *list) {
                // A prefix is compared because the service name ends in a version number, as in
                // Calendar8.
                if (name.startsWith(QStringLiteral("org.gnome.evolution.dataserver.Calendar")))
                    found = true;
            }
        }
        set(calendar, found);
        if (changed_ && onChange) onChange();
        changed_ = false;
    }

    void set(bool& field, bool value) {
        if (field != value) changed_ = true;
        field = value;
    }

    int pending_ = 0;
    bool changed_ = false;
    QElapsedTimer since_;
    QStringList names_, activatable_;
};

class SystemProbes : public PermissionProbes {
  public:
    SystemProbes() {
        // onChange is looked up at the time of the call, so it may be set after construction.
        bus_.onChange = [this] {
            if (onChange) onChange();
        };
    }

    Sensed sense(Permission permission) override {
        const Session session = permissions::session();
        switch (permission) {
            case Permission::accessibility: {
                if (session != Session::x11) return no("Window shortcuts need an X11 session.");
                // One query serves the three checks, and their order decides which missing piece
                // the message names.
                const auto x = x_.query();
                if (!x.reachable) return no("Window shortcuts need an X11 session.");
                if (!x.windowManager)
                    return no("Window shortcuts need a window manager that follows EWMH.");
                if (!x.xtest)
                    return no("Window shortcuts need the X server\u2019s XTEST extension.");
                return {Sensed::yes, {}};
            }
            case Permission::screenRecording:
                if (session == Session::x11 && x_.query().reachable) return {Sensed::yes, {}};
                // The portal is asked on Wayland only; an X11 session without a reachable server,
                // or any other session, goes to the message below.
                if (session == Session::wayland) {
                    bus_.ask(true);
                    if (bus_.screenshotPortal) return {Sensed::yes, {}};
                }
                return no(
                    "Screen capture needs an X11 session or the desktop portal\u2019s Screenshot "
                    "service.");
            case Permission::inputMonitoring: {
                if (session != Session::x11) return no("The text expander needs an X11 session.");
                const auto x = x_.query();
                if (!x.reachable) return no("The text expander needs an X11 session.");
                if (!x.record)
                    return no("The text expander needs the X server\u2019s RECORD extension.");
                return {Sensed::yes, {}};
            }
            case Permission::automation:
                // The portal is asked here as well, though automation does not need it: this round
                // blocks another for a second, so a screen recording check just after it would
                // otherwise find its question unasked.
                bus_.ask(session == Session::wayland);
                if (bus_.answers) return {Sensed::yes, {}};
                return no("Computer actions need a session bus.");
            case Permission::calendars:
                bus_.ask(session == Session::wayland);
                if (bus_.calendar) return {Sensed::yes, {}};
                return no("The calendar needs evolution-data-server\u2019s calendar service.");
            case Permission::microphone:
                if (permissions::captureSource()) return {Sensed::yes, {}};
                return no("Recording sound needs a capture device.");
            case Permission::camera:
                switch (permissions::videoDevice()) {
                    case permissions::Device::usable:
                        return {Sensed::yes, {}};
                    case permissions::Device::refused:
                        // Kept apart from a plain no because the device exists and the user can
                        // gain access to it.
                        return {Sensed::refused,
                                QStringLiteral("The webcam recorder needs access to the camera: "
                                               "add yourself to the \u201cvideo\u201d group.")};
                    case permissions::Device::none:
                        // Leaves the inner switch only, to reach the message after it.
                        break;
                }
                return no("The webcam recorder needs a camera.");
            case Permission::speech:
                if (permissions::speechModel()) return {Sensed::yes, {}};
                return no("Transcribing needs the English speech model (pocketsphinx-en-us).");
            case Permission::fullDisk:
                // Linux has no such switch: what the user can read, the program can.
                return {Sensed::yes, {}};
        }
        // Every case above returns, so only a value outside them gets here.
        return {};
    }

  private:
    // The messages hold typographic quotes, so they are read as UTF-8.
    static Sensed no(const char* missing) { return {Sensed::no, QString::fromUtf8(missing)}; }

    permissions::XProbe x_;
    BusChecks bus_;
};

}  // namespace

std::unique_ptr<PermissionProbes> systemProbes() {
    return std::make_unique<SystemProbes>();
}

}  // namespace quorvant::app
