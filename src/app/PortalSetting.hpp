// One value of the desktop's settings portal (org.freedesktop.portal.Settings): read once and
// followed through the portal's SettingChanged signal, so a window can react while it runs.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QDBusMessage;
class QDBusPendingCall;
class QDBusVariant;

namespace quorvant::app {

class PortalSetting : public QObject {
    Q_OBJECT
  public:
    PortalSetting(QString ns, QString key, QObject* parent = nullptr);

    // Follows the portal's changes from before it is asked (nothing is missed between the answer
    // and the subscription), then reads the value, waiting at most `timeoutMs` so that a missing or
    // slow portal never holds anything up: an answer that comes later is told as a change when it
    // comes, unless a change came first. Whenever the portal's name gets an owner (a portal that
    // starts later, or restarts), that portal's changes are followed and the value is read again,
    // told likewise. Nothing when no answer came in time; without a session bus it never touches
    // D-Bus.
    std::optional<QVariant> start(int timeoutMs);

    // Called on the GUI thread with each new value of this setting, unwrapped.
    std::function<void(const QVariant&)> onChange;

  private slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

  private:
    QDBusMessage readCall() const;
    void readAgain();
    // Tells the answer to the read `call` when it comes, unless a change was told since it was
    // sent: the change is the newer.
    void tellWhenAnswered(const QDBusPendingCall& call);
    // Follows the changes of the portal that is the bus connection `owner`, and no other.
    void follow(const QString& owner);

    QString ns_, key_;
    // The portal followed now: its unique bus name; empty before one answered.
    QString owner_;
    // How many changes of this setting were told.
    unsigned long long changes_ = 0;
};

}  // namespace quorvant::app
