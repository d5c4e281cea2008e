#include "app/windows/WindowProcesses.hpp"

#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/WindowTitles.hpp"
#include "app/design/Palette.hpp"
#include "app/windows/WindowWire.hpp"

namespace quorvant::app {

namespace {

// The one set of window processes that follows the appearance.
WindowProcesses* following = nullptr;

// How the notice names the window of a module, as the window declares it (quorvant_add_window's
// TITLE): "The PDF editor closed unexpectedly."
std::string windowName(const std::string& module) {
    for (const WindowTitle& w : kWindowTitles)
        if (w.module == module) return std::string(w.title);
    return "window";
}

QByteArray appearanceLine(int appearance) {
    return wire::line({"appearance", appearance ? "1" : "0"});
}

}  // namespace

// A window process is told to end only once it said that all its windows have closed after the
// last open it was sent ("idle <number of that open>"): an open on its way meanwhile is never
// lost to a process that is going.
struct WindowProcesses::Running {
    std::string module;
    std::unique_ptr<QProcess> process;
    QByteArray heard;
    long long opensSent = 0;
    // The opens sent that it has not said it handled, by number.
    std::map<long long, Open> unhandled;
};

WindowProcesses::WindowProcesses(QString program, const quorvant_window_host_t& host,
                                 const std::map<std::string, std::string>& kept)
    : program_(std::move(program)), host_(host), kept_(kept) {
    following = this;
    // Once for the process: the palette's list of followers may go before this does.
    static const bool follows = (design::Palette::follow(appearanceChanged), true);
    (void)follows;
}

WindowProcesses::~WindowProcesses() {
    if (following == this) following = nullptr;
    closeAll();
}

void WindowProcesses::appearanceChanged(int appearance) {
    if (!following) return;
    for (auto& [module, running] : following->running_)
        running->process->write(appearanceLine(appearance));
}

WindowProcesses::Running* WindowProcesses::start(const std::string& module) {
    auto running = std::make_unique<Running>();
    running->module = module;
    running->process = std::make_unique<QProcess>();
    QProcess* process = running->process.get();
    process->setProgram(program_);
    process->setArguments({QStringLiteral("--window-process"), QString::fromStdString(module)});
    // What the window process says to the person goes where the program's own words go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start();
    // Starting is a fork and an exec: the window itself comes up in the other process.
    if (!process->waitForStarted(5000)) return nullptr;
    Running* r = running.get();
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [this, r] { heard(*r); });
    QObject::connect(process, &QProcess::finished, process, [this, r] {
        heard(*r);
        // Not from inside the process's own signal: it is deleted once that has returned.
        QTimer::singleShot(0, [r] {
            if (following) following->ended(r);
        });
    });
    process->write(appearanceLine(design::Palette::current() == design::Appearance::dark ? 1 : 0));
    for (const auto& [name, text] : kept_)
        process->write(
            wire::line({"kept", QByteArray::fromStdString(name), QByteArray::fromStdString(text)}));
    running_[module] = std::move(running);
    return r;
}

bool WindowProcesses::open(const std::string& module, const char* name, const QString& mode,
                           const std::vector<Path>& files) {
    return send(module, {name ? name : "", mode, files});
}

bool WindowProcesses::send(const std::string& module, Open open) {
    // One that has ended and whose end the event loop hasn't told yet: told now, before a
    // process afresh takes its place.
    if (const auto gone = running_.find(module);
        gone != running_.end() && gone->second->process->state() == QProcess::NotRunning)
        endedUnasked(*gone->second);
    const auto it = running_.find(module);
    Running* running = it != running_.end() && it->second->process->state() != QProcess::NotRunning
                           ? it->second.get()
                           : start(module);
    if (!running) {
        if (host_.toast) {
            const std::string sentence = "The " + windowName(module) + " couldn\u2019t be opened.";
            host_.toast(host_.context, sentence.c_str());
        }
        return false;
    }
    QProcess& process = *running->process;
    // Where the tray icon is now, for a window that opens beside it.
    int frame[4] = {0, 0, 0, 0};
    if (host_.tray_geometry && host_.tray_geometry(host_.context, frame)) {
        process.write(
            wire::line({"tray", QByteArray::number(frame[0]), QByteArray::number(frame[1]),
                        QByteArray::number(frame[2]), QByteArray::number(frame[3])}));
    } else {
        process.write(wire::line({"tray"}));
    }
    QList<QByteArray> fields{"open", QByteArray::number(++running->opensSent),
                             QByteArray::fromStdString(open.name), open.mode.toUtf8()};
    for (const Path& file : open.files) fields.append(QByteArray::fromStdString(file.string()));
    process.write(wire::line(fields));
    running->unhandled[running->opensSent] = std::move(open);
    return true;
}

void WindowProcesses::heard(Running& running) {
    running.heard += running.process->readAllStandardOutput();
    for (const QByteArray& line : wire::takeLines(running.heard)) {
        const QList<QByteArray> f = wire::fields(line);
        if (f[0] == "toast" && f.size() >= 2 && host_.toast) {
            host_.toast(host_.context, f[1].constData());
        } else if (f[0] == "reveal" && f.size() >= 2 && host_.reveal) {
            host_.reveal(host_.context, f[1].constData());
        } else if (f[0] == "keep" && f.size() >= 3 && host_.keep) {
            host_.keep(host_.context, f[1].constData(), f[2].constData());
        } else if (f[0] == "opened" && f.size() >= 2) {
            running.unhandled.erase(f[1].toLongLong());
        } else if (f[0] == "quit" && f.size() >= 3 && &running == asked_ &&
                   f[1].toLongLong() == question_) {
            answered(f[2] == "1");
        } else if (f[0] == "idle" && f.size() >= 2 && f[1].toLongLong() == running.opensSent) {
            // All its windows closed, and no open is on its way to it: it ends, and the next
            // window starts a process afresh.
            const auto it = running_.find(running.module);
            if (it == running_.end() || it->second.get() != &running) continue;
            running.process->write(wire::line({"close"}));
            running.process->closeWriteChannel();
            ending_.push_back(std::move(it->second));
            running_.erase(it);
        }
        // Anything else is from a later program: left alone.
    }
}

void WindowProcesses::ended(const Running* running) {
    // Compared, never read: closeAll() may have freed it meanwhile. Gone before it answered, it
    // holds nothing more.
    if (running == asked_) answered(true);
    for (auto& [module, r] : running_) {
        if (r.get() == running) {
            endedUnasked(*r);
            break;
        }
    }
    std::erase_if(running_, [running](const auto& entry) { return entry.second.get() == running; });
    std::erase_if(ending_, [running](const auto& r) { return r.get() == running; });
}

void WindowProcesses::endedUnasked(Running& running) {
    // Taken out first: the opens sent again start a process of their own.
    const auto it = running_.find(running.module);
    if (it == running_.end() || it->second.get() != &running) return;
    std::unique_ptr<Running> gone = std::move(it->second);
    running_.erase(it);
    if (host_.toast) {
        const std::string sentence = "The " + windowName(gone->module) + " closed unexpectedly.";
        host_.toast(host_.context, sentence.c_str());
    }
    // Sent once more only: an open that ends the process each time isn't tried for ever.
    for (auto& [number, open] : gone->unhandled) {
        if (open.again) continue;
        open.again = true;
        send(gone->module, std::move(open));
    }
    // Kept with those ending until the event loop tells its end (ended()): freed before, its
    // address could be a new process's that the late news would take for this one.
    ending_.push_back(std::move(gone));
}

long long WindowProcesses::processId(const std::string& module) const {
    const auto it = running_.find(module);
    return it == running_.end() ? 0 : it->second->process->processId();
}

void WindowProcesses::closeAsking(std::function<void(bool allClosed)> done) {
    // One quit at a time: the windows are asked already.
    if (whenAsked_) {
        done(false);
        return;
    }
    whenAsked_ = std::move(done);
    asking_.clear();
    for (const auto& [module, running] : running_) asking_.push_back(module);
    askNext();
}

void WindowProcesses::askNext() {
    while (!asking_.empty()) {
        const std::string module = asking_.front();
        asking_.erase(asking_.begin());
        const auto it = running_.find(module);
        if (it == running_.end() || it->second->process->state() == QProcess::NotRunning) continue;
        asked_ = it->second.get();
        it->second->process->write(wire::line({"quit", QByteArray::number(++question_)}));
        return;
    }
    answered(true);
}

void WindowProcesses::answered(bool allClosed) {
    asked_ = nullptr;
    if (allClosed && !asking_.empty()) {
        askNext();
        return;
    }
    asking_.clear();
    // Told last: what it does may start another quit.
    const std::function<void(bool)> done = std::move(whenAsked_);
    whenAsked_ = nullptr;
    if (done) done(allClosed);
}

void WindowProcesses::closeAll() {
    // A quit still waiting for an answer has none to come.
    asking_.clear();
    asked_ = nullptr;
    whenAsked_ = nullptr;
    for (auto& [module, running] : running_) {
        running->process->write(wire::line({"close"}));
        running->process->closeWriteChannel();
        ending_.push_back(std::move(running));
    }
    running_.clear();
    for (auto& running : ending_) {
        // What it kept on the way out arrives before it ends.
        if (!running->process->waitForFinished(5000)) running->process->kill();
        running->process->waitForFinished(1000);
        heard(*running);
    }
    ending_.clear();
}

}  // namespace quorvant::app
