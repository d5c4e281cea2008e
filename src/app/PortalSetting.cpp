#include "app/PortalSetting.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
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
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << ns_ << key_;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // Watched once the first answer is in: watched before it, the first change could go unseen.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().first());
}

void PortalSetting::settingChanged(const QString& ns, const QString& key,
                                   const QDBusVariant& value) {
    if (ns != ns_ || key != key_) return;
    if (onChange) onChange(unwrap(value.variant()));
}

}  // namespace quorvant::app
