// The desktop program's entry, called by the executable when it was started without a
// command-line verb.
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>
#include <thread>
#include <type_traits>

#include "app/AppDelegate.hpp"
#include "app/AppTable.h"
#include "app/DBusSession.hpp"
#include "app/QuestionsInFront.hpp"
#include "app/SingleInstance.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/windows/WindowModules.hpp"
#include "app/windows/WindowProcess.hpp"
#include "base/StopSignals.hpp"
#include "base/Temporary.hpp"

namespace {

void say(const char* sentence) {
    std::fprintf(stderr, "%s\n", sentence);
}

bool haveDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

// Qt's X11 platform aborts the process when the display can't be reached; asked first, the
// program can say so and exit. Only for the X11 platform: Wayland and others Qt reports itself.
bool x11DisplayUnreachable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = platform && *platform ? std::string_view(platform).substr(0, 3) == "xcb"
                                           : !(wayland && *wayland);
    if (!x11 || !display || !*display) return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return failed;
}

// The X server's connection Qt draws on, once it has one (X11 only).
std::atomic<xcb_connection_t*> display{nullptr};

void noteDisplay() {
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        display = x11->connection();
}

// Qt answers a lost X server by calling exit() (after a warning), and the destructors of statics
// then run under the threads still at work: a scanner's backend listing devices, a tool's library
// in the middle of a run, each using what those destructors free. With the display gone nothing
// can be shown or asked any more, so the process ends at once instead, as a second stop signal
// ends it, its temporary items removed.
void endIfTheDisplayWent() {
    xcb_connection_t* connection = display.load();
    if (connection && xcb_connection_has_error(connection)) quorvant::StopSignals::endAtOnce(1);
}

// Qt reports on its own otherwise; the program stays quiet except when Qt cannot go on (no
// usable display or platform plugin), where the user needs to know why nothing appeared, and for a
// fault of the installation met where no page shows it (the category "quorvant.faults").
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    endIfTheDisplayWent();
    if (type == QtWarningMsg && context.category &&
        std::string_view(context.category) == "quorvant.faults") {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    if (type != QtFatalMsg) return;
    std::fprintf(stderr, "Quorvant\u2019s desktop program couldn\u2019t start: %s\n",
                 message.simplified().toLocal8Bit().constData());
    // Returning would abort the process; what went wrong has been said.
    std::fflush(stderr);
    std::_Exit(1);
}

int runDesktopProgram(int argc, char** argv) {
    using namespace quorvant;
    if (!haveDisplay()) {
        say("Quorvant\u2019s desktop program needs a graphical session (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set). The command line works anywhere: run \u201cquorvant "
            "help\u201d.");
        return 1;
    }
    if (x11DisplayUnreachable()) {
        std::fprintf(
            stderr,
            "Quorvant\u2019s desktop program couldn\u2019t start: the display \u201c%s\u201d "
            "can\u2019t be reached.\n",
            std::getenv("DISPLAY"));
        return 1;
    }
    qInstallMessageHandler(quietMessages);
    // Before Qt, whose tray icon and menus look for a session bus too.
    app::preventBusAutolaunch();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvant"));
    QApplication::setDesktopFileName(QStringLiteral("quorvant"));
    QApplication::setQuitOnLastWindowClosed(false);
    noteDisplay();
    // In the program and in every window process alike.
    app::keepQuestionsInFront();

    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    // The program started this process for the windows of one module.
    if (arguments.size() == 2 && arguments.front() == QLatin1String("--window-process"))
        return app::runWindowProcess(arguments.back().toStdString());

    app::SingleInstance instance;
    const auto socket = app::SingleInstance::socketPath();
    if (socket) {
        // The lock decides the one instance even when several start at the same moment; the
        // others hand over as soon as the owner listens.
        using Claim = app::SingleInstance::Claim;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const Claim claim = instance.claim(app::SingleInstance::lockPath(*socket));
            if (claim == Claim::owner) break;
            if (app::SingleInstance::handOff(*socket, arguments)) return 0;
            if (claim == Claim::unavailable) break;
            if (std::chrono::steady_clock::now() > deadline) {
                say("Quorvant is already running, but it didn\u2019t answer.");
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Listening before the rest of the start-up lets later starts queue up meanwhile.
        instance.listen(*socket);
    }

    // A signal quits the way the menu does, after which every run still going is asked to stop
    // (the tool pages' runners stop theirs as they go). Declared before them, the sweep below
    // runs last: whatever hidden item a run of ours still had open goes with it.
    StopSignals stopSignals;
    std::stop_callback quitOnSignal(stopSignals.token(), [] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    struct RemoveOwnTemporaries {
        ~RemoveOwnTemporaries() { temporary::removeOwn(); }
    } removeOwnTemporaries;

    design::ColorScheme scheme;
    scheme.start();

    // Every heavier window runs in a process of its own that ends when it closes, so that the
    // tray gives back the memory of what it loaded (app/windows/WindowModules.hpp).
    app::WindowModules::shared().runApart(QCoreApplication::applicationFilePath());

    app::AppDelegate delegate;
    delegate.launch();
    scheme.onChange = [&delegate] { delegate.refreshIcon(); };
    if (socket) {
        instance.onArguments = [&delegate](const QStringList& args) {
            delegate.handleArguments(args);
        };
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        say("Quorvant is running, but this desktop shows no tray icons, so its menu can\u2019t be "
            "reached yet.");
    }
    delegate.beforeRelaunch = [&instance] { instance.stopListening(); };
    delegate.finishLaunching(arguments);
    const int code = QApplication::exec();
    return stopSignals.received() != 0 ? stopSignals.exitCode() : code;
}

// Nothing thrown crosses back to the executable: what was not handled inside is said, and the
// program ends as having failed.
int run(int argc, char** argv) noexcept {
    try {
        return runDesktopProgram(argc, argv);
    } catch (const std::bad_alloc&) {
        say("Quorvant\u2019s desktop program ran out of memory.");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quorvant\u2019s desktop program stopped: %s\n", e.what());
    } catch (...) {
        say("Quorvant\u2019s desktop program stopped on an unknown error.");
    }
    return 1;
}

constexpr QuorvantAppTable kTable{{QUORVANT_APP_ABI, sizeof(QuorvantAppTable), nullptr}, run};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QuorvantAppTable* quorvant_app_table(void) {
    return &kTable;
}

static_assert(std::is_same_v<decltype(&quorvant_app_table), QuorvantAppTableFunction>);
