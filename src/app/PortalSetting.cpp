#include "app/PortalSetting.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include "app/DBusSession.hpp"

namespace quorvant::app {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.userType() == qMetaTypeId<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

PortalSetting::PortalSetting(QString ns, QString key, QObject* parent)
    : QObject(parent), ns_(std::move(ns)), key_(std::move(key)) {}

std::optional<QVariant> PortalSetting::start(int timeoutMs) {
    // Asking Qt for the session bus when there is none would start one (dbus-launch) that
    // outlives the program.
    if (!sessionBusReachable()) return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    // Watched before the first read: a portal that takes the name meanwhile isn't missed. Each
    // time the name gets an owner (a portal that starts after the program, as at login, or one
    // that restarts), its changes are followed and its value read again.
    auto* watcher =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (owner.isEmpty() || owner == owner_) return;
                follow(owner);
                readAgain();
            });
    // The portal there now is followed before it is asked: however long its answer takes, a
    // change meanwhile isn't missed. The bus itself answers who owns the name, at once.
    if (QDBusConnectionInterface* daemon = bus.interface()) {
        const QDBusReply<QString> owner = daemon->serviceOwner(QString::fromLatin1(kService));
        if (owner.isValid() && !owner.value().isEmpty()) follow(owner.value());
    }
    const QDBusPendingCall read = bus.asyncCall(readCall());
    // Its answer is waited for a moment here, without running the event loop (the answer arrives
    // on Qt's D-Bus thread).
    const QDeadlineTimer deadline(timeoutMs);
    while (!read.isFinished() && !deadline.hasExpired()) QThread::usleep(500);
    if (!read.isFinished()) {
        tellWhenAnswered(read);
        return std::nullopt;
    }
    const QDBusMessage reply = read.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The answer came from the portal that owns the name now.
    if (reply.service() != owner_) follow(reply.service());
    return unwrap(reply.arguments().first());
}

void PortalSetting::follow(const QString& owner) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Subscribed by the owner's own name: the changes of exactly that portal, none of one gone.
    if (!owner_.isEmpty())
        bus.disconnect(owner_, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Qt refuses to connect a slot whose parameter types it doesn't know by name, and it learns
    // QDBusVariant's only from a reply that carries one: the first portal to appear after the
    // start is followed before any has.
    qRegisterMetaType<QDBusVariant>();
    const bool connected = bus.connect(owner, kPath, kInterface, QStringLiteral("SettingChanged"),
                                       this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Refused, none is followed, and the next owner is tried afresh.
    owner_ = connected ? owner : QString();
}

QDBusMessage PortalSetting::readCall() const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << ns_ << key_;
    return call;
}

void PortalSetting::readAgain() {
    // Without waiting: the answer arrives as a change would.
    tellWhenAnswered(QDBusConnection::sessionBus().asyncCall(readCall()));
}

void PortalSetting::tellWhenAnswered(const QDBusPendingCall& call) {
    auto* pending = new QDBusPendingCallWatcher(call, this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, changesBefore = changes_](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                if (changes_ != changesBefore) return;
                const QDBusMessage reply = answered->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                    return;
                ++changes_;
                if (onChange) onChange(unwrap(reply.arguments().first()));
            });
}

void PortalSetting::settingChanged(const QString& ns, const QString& key,
                                   const QDBusVariant& value) {
    if (ns != ns_ || key != key_) return;
    ++changes_;
    if (onChange) onChange(unwrap(value.variant()));
}

}  // namespace quorvant::app
