// What other programs reach without opening a window: a session D-Bus object that opens text or
// files in the toolbox and runs a command on text or files. The command is a command id
// ("tool.mode", or a bare tool id for the tool's first mode).
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quorvant::app {

class Links;
class RequestRunner;

class ServicesBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quorvant.Quorvant.Services")

  public:
    static constexpr const char* kService = "org.quorvant.Quorvant";
    static constexpr const char* kPath = "/org/quorvant/Quorvant";
    static constexpr const char* kInterface = "org.quorvant.Quorvant.Services";

    // Both live on the GUI thread and outlast this object.
    ServicesBus(Links& links, const RequestRunner& runner, QObject* parent = nullptr);

    // Exports the object and takes the service name; false when either fails (another program
    // holds the name, or the bus is gone).
    bool publish(QDBusConnection connection);

  public slots:
    void OpenText(const QString& text);
    void OpenFiles(const QStringList& paths);
    // The result as the reply, or an error reply carrying the message ("Not a text tool." or the
    // tool's own). Runs on a worker; the reply follows when it is done. What the person must run
    // (Links::needsTheUser) opens in the toolbox instead, and the reply is an error.
    QString RunText(const QString& command, const QString& text);
    // The written files are announced and shown, as a link's are; the reply is immediate. What
    // deletes, moves or hands out what the person keeps opens in the toolbox instead, for the
    // person to run (Links::needsTheUser, the rule a link follows too).
    void RunFiles(const QString& command, const QStringList& paths);

  private:
    Links& links_;
    const RequestRunner& runner_;
};

}  // namespace quorvant::app
