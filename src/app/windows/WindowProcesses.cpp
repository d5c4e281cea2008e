#include "app/windows/WindowProcesses.hpp"

#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/design/Palette.hpp"
#include "app/windows/WindowWire.hpp"

namespace quorvant::app {

namespace {

// The one set of window processes that follows the appearance.
WindowProcesses* following = nullptr;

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
    const auto it = running_.find(module);
    Running* running = it != running_.end() && it->second->process->state() != QProcess::NotRunning
                           ? it->second.get()
                           : start(module);
    if (!running) return false;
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
                             QByteArray(name ? name : ""), mode.toUtf8()};
    for (const Path& file : files) fields.append(QByteArray::fromStdString(file.string()));
    process.write(wire::line(fields));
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
    // Compared, never read: closeAll() may have freed it meanwhile.
    std::erase_if(running_, [running](const auto& entry) { return entry.second.get() == running; });
    std::erase_if(ending_, [running](const auto& r) { return r.get() == running; });
}

long long WindowProcesses::processId(const std::string& module) const {
    const auto it = running_.find(module);
    return it == running_.end() ? 0 : it->second->process->processId();
}

void WindowProcesses::closeAll() {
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
