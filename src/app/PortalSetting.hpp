// One value of the desktop's settings portal (org.freedesktop.portal.Settings): read once and
// followed through the portal's SettingChanged signal, so a window can react while it runs.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QDBusMessage;
class QDBusVariant;

namespace quorvant::app {

class PortalSetting : public QObject {
    Q_OBJECT
  public:
    PortalSetting(QString ns, QString key, QObject* parent = nullptr);

    // Reads the value, waiting at most `timeoutMs` so a missing portal never holds anything up,
    // and watches for changes from then on, answered or not: whenever the portal's name gets an
    // owner (a portal that starts later, or restarts), that portal's changes are followed and
    // the value is read again, told as a change. Nothing when no portal answers; without a
    // session bus it never touches D-Bus.
    std::optional<QVariant> start(int timeoutMs);

    // Called on the GUI thread with each new value of this setting, unwrapped.
    std::function<void(const QVariant&)> onChange;

  private slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

  private:
    QDBusMessage readCall() const;
    void readAgain();
    // Follows the changes of the portal that is the bus connection `owner`, and no other.
    void follow(const QString& owner);

    QString ns_, key_;
    // The portal followed now: its unique bus name; empty before one answered.
    QString owner_;
};

}  // namespace quorvant::app
