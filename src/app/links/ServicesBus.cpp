/*
 * Answers calls from other programs on the session bus. The opening calls and RunFiles turn their
 * arguments into values for Links and return at once. RunText owes its caller the text, so it asks
 * the rule in Links first and then runs the tool itself on a worker, replying when that is done.
 * The publish call must succeed before any of this can be reached by name.
 */
#include "app/links/ServicesBus.hpp"

#include <QDBusMessage>
#include <QUrl>
#include <optional>
#include <vector>

#include "app/RunThread.hpp"
#include "app/links/Links.hpp"
#include "app/links/RequestRunner.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/Runner.hpp"

namespace quorvant::app {

namespace {

// Files as another program names them: absolute paths or file: URLs. A relative path would be
// read against our working folder, not the caller's, so it is left out.
std::vector<Path> filesOf(const QStringList& paths) {
    std::vector<Path> files;
    for (const QString& p : paths) {
        const QString local = p.startsWith(QStringLiteral("file:")) ? QUrl(p).toLocalFile() : p;
        if (local.startsWith(u'/')) files.emplace_back(local.toStdString());
    }
    return files;
}

}  // namespace

ServicesBus::ServicesBus(Links& links, const RequestRunner& runner, QObject* parent)
    : QObject(parent), links_(links), runner_(runner) {}

bool ServicesBus::publish(QDBusConnection connection) {
    if (!connection.isConnected()) return false;
    // The object is exported before the name is taken, so a program that sees the name already
    // finds the object. If the name can't be had, the export is undone.
    if (!connection.registerObject(QString::fromLatin1(kPath), this,
                                   QDBusConnection::ExportAllSlots)) {
        return false;
    }
    if (!connection.registerService(QString::fromLatin1(kService))) {
        connection.unregisterObject(QString::fromLatin1(kPath));
        return false;
    }
    return true;
}

void ServicesBus::OpenText(const QString& text) {
    links_.openInToolbox(text.toStdString(), std::nullopt);
}

void ServicesBus::OpenFiles(const QStringList& paths) {
    // If no path is usable the list is empty, and openInToolbox just shows the toolbox.
    links_.openInToolbox(std::nullopt, filesOf(paths));
}

QString ServicesBus::RunText(const QString& command, const QString& text) {
    // The same rule as for every way in: what the person must run opens for them, and the caller
    // learns that nothing ran.
    headless::Request asked = headless::Request::fromCommand(command.toStdString());
    asked.text = text.toStdString();
    // Checked before any work starts. runFromOutside applies the same rule to the same request, so
    // it opens the toolbox and runs nothing.
    if (Links::needsTheUser(asked, Links::WayIn::bus)) {
        links_.runFromOutside(std::move(asked), Links::WayIn::bus);
        sendErrorReply(QStringLiteral("org.quorvant.Quorvant.Error.NeedsTheUser"),
                       QStringLiteral("Opened in Quorvant, where it runs once you run it."));
        return {};
    }
    // Tells Qt not to send the return value as the reply. From here on the caller gets only what
    // the worker sends, so each way out of it needs a message of its own.
    setDelayedReply(true);
    // The call and its connection are known to QDBusContext only while the slot runs, so copies
    // are taken for the worker.
    QDBusMessage call = message();
    QDBusConnection bus = connection();
    RunThread::background([call, bus, command, text](std::stop_token stop) mutable {
        headless::Request request = headless::Request::fromCommand(command.toStdString());
        const Tool* tool = ToolRegistry::tool(request.tool);
        // An unknown command gets this same answer. The null check has to stay for the id lookup,
        // which finds nothing then.
        if (!tool || !dynamic_cast<const TextTool*>(tool)) {
            bus.send(
                call.createErrorReply(QStringLiteral("org.quorvant.Quorvant.Error.Unavailable"),
                                      QStringLiteral("Not a text tool.")));
            return;
        }
        request.text = text.toStdString();
        try {
            headless::RunOptions options;
            options.stop = std::move(stop);
            auto run = headless::run(request, options);
            // Being a TextTool doesn't settle the kind of the result, and takeText is meant for
            // text alone.
            if (run.result.kind() != ToolResult::Kind::text) {
                bus.send(
                    call.createErrorReply(QStringLiteral("org.quorvant.Quorvant.Error.Unavailable"),
                                          QStringLiteral("Not a text tool.")));
                return;
            }
            bus.send(call.createReply(QString::fromStdString(std::move(run.result).takeText())));
        } catch (const std::exception& e) {
            // The exception ends here as an error reply; let through, it would leave the caller
            // waiting.
            bus.send(call.createErrorReply(QStringLiteral("org.quorvant.Quorvant.Error.Failed"),
                                           QString::fromStdString(headless::failureMessage(e))));
        }
    });
    return {};
}

void ServicesBus::RunFiles(const QString& command, const QStringList& paths) {
    if (command.isEmpty()) return;
    headless::Request request = headless::Request::fromCommand(command.toStdString());
    request.files = filesOf(paths);
    // No outcome goes back to the caller: a failure of the run shows up as a toast, not as a D-Bus
    // error.
    links_.runFromOutside(std::move(request), Links::WayIn::bus);
}

}  // namespace quorvant::app
