/*
 * Sends a notice to the desktop's notification service and falls back to the toast at each point
 * where that can fail: no session bus, a connection that is down, or an error reply. The
 * two-argument show() goes through onMain first; the other doesn't wait for the answer, so the
 * last fallback can come later.
 */
#include "app/TimerNotice.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "app/DBusSession.hpp"
#include "app/OnMain.hpp"
#include "app/Toast.hpp"

namespace quorvant::app {

QString TimerNotice::toastText(const QString& title, const QString& body) {
    return title.isEmpty() ? body : title + QStringLiteral(": ") + body;
}

void TimerNotice::show(const QString& title, const QString& body) {
    // The strings are copied, as the lambda may run after the caller has returned.
    onMain([title, body] {
        if (!sessionBusReachable()) {
            Toast::show(toastText(title, body));
            return;
        }
        show(QDBusConnection::sessionBus(), title, body);
    });
}

void TimerNotice::show(const QDBusConnection& bus, const QString& title, const QString& body) {
    if (!bus.isConnected()) {
        Toast::show(toastText(title, body));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The C++ types make up the call's D-Bus signature, so 0u must stay unsigned and -1 signed;
    // they mean "replaces no earlier notice" and "the server picks the expiry".
    call << QStringLiteral("Quorvant") << 0u << QString() << title << body << QStringList()
         << QVariantMap{{QStringLiteral("sound-name"), QStringLiteral("complete")}} << -1;
    // Answered later: the bus says at once when no service owns the name and none can start.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [title, body](QDBusPendingCallWatcher* done) {
                         if (done->isError()) Toast::show(toastText(title, body));
                         done->deleteLater();
                     });
}

}  // namespace quorvant::app
