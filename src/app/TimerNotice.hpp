// A finished timer's notice: the desktop's notification, or the program's own toast when no
// notification service answers, so that a timer never ends unseen.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace quorvant::app {

class TimerNotice {
  public:
    // From any thread. Asks the session bus's notification service to show the notice, with
    // the theme's "complete" sound where the server plays one; without a session bus, or when
    // the call fails (no service owns the name and none starts), shows the toast instead.
    static void show(const QString& title, const QString& body);
    // The same over the given bus; GUI thread only.
    static void show(const QDBusConnection& bus, const QString& title, const QString& body);
    // What the toast says: the timer's title and the notice's body.
    static QString toastText(const QString& title, const QString& body);
};

}  // namespace quorvant::app
