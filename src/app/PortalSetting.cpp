#include "app/PortalSetting.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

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
    const QDBusMessage reply = bus.call(readCall(), QDBus::Block, timeoutMs);
    // Watched once the first answer is in, whatever it was: watched before it, the first change
    // could go unseen; left unwatched without an answer, a portal that comes later would never be
    // followed. Such a portal (or one that restarts) is read again once its name has an owner.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    auto* watcher =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { readAgain(); });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().first());
}

QDBusMessage PortalSetting::readCall() const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << ns_ << key_;
    return call;
}

void PortalSetting::readAgain() {
    // Without waiting: the answer arrives as a change would.
    auto* pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(readCall()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusMessage reply = call->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                    return;
                if (onChange) onChange(unwrap(reply.arguments().first()));
            });
}

void PortalSetting::settingChanged(const QString& ns, const QString& key,
                                   const QDBusVariant& value) {
    if (ns != ns_ || key != key_) return;
    if (onChange) onChange(unwrap(value.variant()));
}

}  // namespace quorvant::app
