#include "app/windows/WindowProcess.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QRect>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/ScreenOverlay.hpp"
#include "app/Toast.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/windows/WindowKit.hpp"
#include "app/windows/WindowModules.hpp"
#include "app/windows/WindowWire.hpp"
#include "base/SigpipeGuard.hpp"
#include "base/StopSignals.hpp"
#include "base/Temporary.hpp"

namespace quorvant::app {

namespace {

// How long a stopped window process's close may take, in seconds, before the process ends itself.
constexpr int kCloseGrace = 5;
// How long the GUI thread has to take note that the program went before it is taken for one held
// up for good, and the process ends.
constexpr auto kNoteProgramGone = std::chrono::seconds(10);

struct Process {
    std::string module;
    // The program's end of the pipe; -1 once it has gone.
    int wire = -1;
    QByteArray heard;
    // Where the tray icon was at the last open; empty when the tray doesn't say.
    QRect tray;
    // The windows asked for, and the number of the last open.
    std::set<std::string> windows;
    QByteArray lastOpen = "0";
    bool programGone = false;
    // A quit is asking the windows to close (the program's, or this process's own once the
    // program went).
    bool asking = false;
    // Whether a window holds unsaved work, as last said to the program.
    bool unsaved = false;
};

// Set once the GUI thread has read that the program went, or was told to end: the watch on the
// pipe (watchTheProgram) then has nothing more to do.
std::atomic<bool> endNoted{false};

Process& process() {
    static Process p;
    return p;
}

// Says one line to the program; false when it has gone.
bool say(const QList<QByteArray>& fields) {
    Process& p = process();
    if (p.wire < 0) return false;
    const QByteArray line = wire::line(fields);
    const SigpipeGuard sigpipe;
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(p.wire, line.constData() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(p.wire);
            p.wire = -1;
            return false;
        }
        done += n;
    }
    return true;
}

bool nothingOpen() {
    const Process& p = process();
    for (const std::string& name : p.windows) {
        if (WindowModules::shared().find(p.module, name.c_str())) return false;
    }
    return true;
}

// Once every window closed: the program decides whether this process ends (an open may be on its
// way). Without the program, nothing can open any more.
void checkIdle() {
    QTimer::singleShot(0, [] {
        if (!nothingOpen()) return;
        if (process().programGone || !say({"idle", process().lastOpen})) QApplication::quit();
    });
}

// Every loop ends, a dialog's too, before the windows close: what waited on the dialog returns
// to windows that are still there.
void ending() {
    QApplication::exit(0);
}

// Closes every window as the person would, one with unsaved work asking first, then tells
// `answer` whether all closed. Without the program nothing else ends the process: once every
// window agreed, those that never ask (the recorder's, the scanner's) close too, and it ends.
void quitAsking(std::function<void(bool allClosed)> answer) {
    process().asking = true;
    WindowModules::shared().closeAsking([answer = std::move(answer)](bool allClosed) {
        Process& p = process();
        p.asking = false;
        if (answer) answer(allClosed);
        if (p.programGone && allClosed) ending();
    });
}

// The program went, however it ended (a second Quit, a second stop signal, a crash): the process
// ends with it, but no window with unsaved work goes unasked. From the event loop, not from
// inside the read: the questions run loops of their own.
void programWent() {
    Process& p = process();
    endNoted = true;
    if (p.programGone) return;
    p.programGone = true;
    QTimer::singleShot(0, [] {
        // A quit under way ends the process once it has its answer.
        if (!process().asking) quitAsking({});
    });
}

// Whether a window on view holds unsaved work: the editors mark their title while they do.
bool holdsUnsavedWork() {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isWindowModified() && w->isVisible()) return true;
    }
    return false;
}

// Tells the program whether a window holds unsaved work, each time that changes, so that it can
// say so should this process stop answering and have to be ended.
class UnsavedWatch : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::ModifiedChange || type == QEvent::Show || type == QEvent::Hide) &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && !pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                Process& p = process();
                const bool unsaved = holdsUnsavedWork();
                if (unsaved != p.unsaved && say({"unsaved", unsaved ? "1" : "0"}))
                    p.unsaved = unsaved;
            });
        }
        return false;
    }

  private:
    bool pending_ = false;
};

// A GUI thread held up for good (a library that never returns) would never read that the program
// went, and the process would stay for good, its windows frozen: a thread of its own waits for
// the pipe to close, and ends the process should the GUI thread not have taken note a while
// later. As the kernel's death signal of the parent would, but the pipe closes however the
// program ended, and a GUI thread that answers still asks about unsaved work first.
void watchTheProgram() {
    std::thread([] {
        pollfd pipe{STDIN_FILENO, 0, 0};
        while (::poll(&pipe, 1, -1) < 0 && errno == EINTR) {
        }
        if (!(pipe.revents & (POLLHUP | POLLERR))) return;
        const auto until = std::chrono::steady_clock::now() + kNoteProgramGone;
        while (!endNoted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!endNoted) StopSignals::endAtOnce(1);
    }).detach();
}

void heard(const QList<QByteArray>& f) {
    Process& p = process();
    const QByteArray& what = f[0];
    if (what == "appearance" && f.size() >= 2) {
        design::ColorScheme::apply(f[1] == "1" ? design::Appearance::dark
                                               : design::Appearance::light);
    } else if (what == "tray") {
        p.tray =
            f.size() >= 5 ? QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()) : QRect();
    } else if (what == "kept" && f.size() >= 3) {
        WindowModules::shared().keep(f[1].toStdString(), f[2].toStdString());
    } else if (what == "open" && f.size() >= 4) {
        // From the event loop, not from inside the read, as a quit: an open dialog or a password
        // runs a loop of its own, in which the program's next lines are read and answered.
        QTimer::singleShot(0, [f, tray = p.tray] {
            Process& p = process();
            p.tray = tray;
            p.lastOpen = f[1];
            const std::string name = f[2].toStdString();
            std::vector<Path> files;
            for (qsizetype i = 4; i < f.size(); ++i) files.emplace_back(f[i].toStdString());
            p.windows.insert(name);
            // Nothing opened (a cancelled choice, a file that can't be read): the module may not
            // say it released anything.
            const bool opened = WindowModules::shared().open(p.module, name.c_str(),
                                                             QString::fromUtf8(f[3]), files);
            // Handled: the program no longer needs to send it again should this process end.
            say({"opened", f[1]});
            if (!opened) checkIdle();
        });
    } else if (what == "quit" && f.size() >= 2) {
        // From the event loop, not from inside the read: the questions run loops of their own.
        // Once the program went, nobody waits for the answer, and its own quit asks already.
        QTimer::singleShot(0, [number = f[1]] {
            if (process().programGone || process().asking) return;
            quitAsking([number](bool allClosed) { say({"quit", number, allClosed ? "1" : "0"}); });
        });
    } else if (what == "ping" && f.size() >= 2) {
        // Still here, whatever the windows are doing or waiting on.
        say({"pong", f[1]});
    } else if (what == "close") {
        endNoted = true;
        ending();
    }
}

void readProgram(QSocketNotifier& notifier) {
    Process& p = process();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            p.heard.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            notifier.setEnabled(false);
            programWent();
        }
        break;
    }
    for (const QByteArray& line : wire::takeLines(p.heard)) heard(wire::fields(line));
}

}  // namespace

int runWindowProcess(const std::string& module) {
    Process& p = process();
    p.module = module;
    // The lines to the program go through a descriptor of their own, so that nothing a library
    // prints can fall among them; what is printed goes with the rest to standard error.
    p.wire = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);

    // The area is chosen on this process's own overlay on X11.
    installScreenPicker();
    quorvant_window_host_t host{};
    host.toast = [](void*, const char* message) {
        // The program's notice, which outlives this process; this one's own without it.
        if (!say({"toast", message})) Toast::show(QString::fromUtf8(message));
    };
    host.tray_geometry = [](void*, int frame[4]) {
        return windowkit::trayFrame(process().tray, frame);
    };
    host.grab_screen = [](void*, void (*withFile)(void*, const char*), void* argument) {
        return grabScreenArea(withFile, argument);
    };
    host.reveal = [](void*, const char* path) {
        // The program asks the file manager, whose answer may come after this process ended.
        if (!say({"reveal", path})) revealInFiles({Path(path)});
    };
    WindowModules& modules = WindowModules::shared();
    modules.setHost(host);
    modules.onKeep = [](const std::string& name, const std::string& text) {
        say({"keep", QByteArray::fromStdString(name), QByteArray::fromStdString(text)});
    };
    modules.onReleased = checkIdle;

    // Stopped by a signal, the process ends as "close" ends it, its windows closed and what they
    // kept said to the program; a second signal ends it at once, and so does a close that hasn't
    // ended it within a few seconds (a window's work held inside a library, which the close waits
    // for, or the process's own end held there).
    StopSignals stopSignals(StopSignals::Ending{std::chrono::seconds(kCloseGrace), nullptr});
    std::stop_callback closeOnSignal(stopSignals.token(), [] {
        QMetaObject::invokeMethod(qApp, &ending, Qt::QueuedConnection);
    });

    UnsavedWatch unsavedWatch;
    qApp->installEventFilter(&unsavedWatch);
    watchTheProgram();

    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated,
                     [&notifier] { readProgram(notifier); });
    const int code = QApplication::exec();
    // What the windows were writing is finished and their threads joined as the modules go.
    modules.closeAll();
    temporary::removeOwn();
    return stopSignals.received() != 0 ? stopSignals.exitCode() : code;
}

}  // namespace quorvant::app
