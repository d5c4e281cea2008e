#include "app/windows/WindowProcesses.hpp"

#include <signal.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cctype>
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
    // Which start of this set of processes it was.
    long long started = 0;
    std::unique_ptr<QProcess> process;
    QByteArray heard;
    long long opensSent = 0;
    // The opens sent that it has not said it handled, by number.
    std::map<long long, Open> unhandled;
    // The last "ping" sent and the last answered; since when the oldest unanswered one waits.
    long long pingsSent = 0;
    long long pingsAnswered = 0;
    QElapsedTimer unanswered;
    // Told to end for not answering: it has had its SIGTERM and is killed shortly.
    bool silenced = false;
    // Whether one of its windows holds unsaved work, as it last said.
    bool unsaved = false;
};

namespace {

// A process stopped (SIGSTOP, a debugger let go) reads nothing and acts on no signal but SIGKILL:
// continued, it reads what it was told, or ends as its SIGTERM asks.
void wakeUp(QProcess& process) {
    if (const qint64 pid = process.processId(); pid > 0) ::kill(static_cast<pid_t>(pid), SIGCONT);
}

// Tells `process` to end (SIGTERM), and kills it should it still run a moment later.
void endProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    wakeUp(process);
    QTimer::singleShot(WindowProcesses::kEndingMs, &process, [&process] { process.kill(); });
}

// What is written to `process` is on its pipe before this returns: a program about to end has no
// event loop left to write it later, and the process would never read it.
void writeNow(QProcess& process, const QByteArray& line) {
    process.write(line);
    while (process.bytesToWrite() > 0 && process.waitForBytesWritten(100)) {
    }
}

// "the calendar", "the calendar and the PDF editor", "the scanner, the calendar and the PDF
// editor".
std::string namesOf(const std::vector<std::string>& windows) {
    std::string names;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i > 0) names += i + 1 == windows.size() ? " and " : ", ";
        names += "the " + windows[i];
    }
    return names;
}

std::string capitalized(std::string sentence) {
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(sentence[0]));
    return sentence;
}

// What the notice adds for the windows of `lost` that held unsaved work, among `all` that ended:
// the person learns that it is gone, rather than finding out later.
std::string unsavedLost(const std::vector<std::string>& all, const std::vector<std::string>& lost) {
    const std::string couldnt = "couldn\u2019t be kept.";
    if (lost.empty()) return "";
    if (lost.size() == all.size())
        return std::string(all.size() == 1 ? " Its" : " Their") + " unsaved changes " + couldnt;
    if (lost.size() == 1)
        return " " + capitalized(namesOf(lost)) + "\u2019s unsaved changes " + couldnt;
    return " The unsaved changes of " + namesOf(lost) + " " + couldnt;
}

// The notice for processes ended for not answering, all found at once: "The calendar and the PDF
// editor aren’t answering. The PDF editor’s unsaved changes couldn’t be kept."
std::string notAnsweringSentence(const std::vector<std::string>& all,
                                 const std::vector<std::string>& lost) {
    return capitalized(namesOf(all)) +
           (all.size() == 1 ? " isn\u2019t answering." : " aren\u2019t answering.") +
           unsavedLost(all, lost);
}

}  // namespace

WindowProcesses::WindowProcesses(QString program, const quorvant_window_host_t& host,
                                 const std::map<std::string, std::string>& kept)
    : program_(std::move(program)),
      host_(host),
      kept_(kept),
      lastNotice_(std::make_unique<QElapsedTimer>()),
      watching_(std::make_unique<QTimer>()) {
    following = this;
    watching_->setInterval(kAskEveryMs);
    QObject::connect(watching_.get(), &QTimer::timeout, [this] { lookAtWaiting(); });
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
    running->started = ++started_;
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
        // Not from inside the process's own signal: it is deleted once that has returned. Told
        // by its number: by then it may have been freed, and a process afresh in its place.
        QTimer::singleShot(0, watching_.get(), [this, started = r->started] { ended(started); });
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
    watch(*running);
    return true;
}

bool WindowProcesses::waitingOn(const Running& running) const {
    // Those a quit will ask are waited on from its start: every one that doesn't answer is found
    // at once, not one after the other.
    return !running.unhandled.empty() || &running == asked_ ||
           std::find(asking_.begin(), asking_.end(), running.module) != asking_.end();
}

void WindowProcesses::watch(Running& running) {
    if (running.pingsAnswered == running.pingsSent) ping(running);
    if (!watching_->isActive()) watching_->start();
}

void WindowProcesses::ping(Running& running) {
    if (running.pingsAnswered == running.pingsSent) running.unanswered.start();
    running.process->write(wire::line({"ping", QByteArray::number(++running.pingsSent)}));
}

void WindowProcesses::lookAtWaiting() {
    std::vector<Running*> silent;
    bool waiting = false;
    for (auto& [module, running] : running_) {
        if (!waitingOn(*running)) continue;
        waiting = true;
        const int patience = running->pingsAnswered == 0 ? kStartingMs : kPatienceMs;
        if (running->pingsAnswered < running->pingsSent &&
            running->unanswered.hasExpired(patience)) {
            silent.push_back(running.get());
        } else if (running->pingsAnswered == running->pingsSent) {
            ping(*running);
        }
    }
    if (!waiting) watching_->stop();
    if (!silent.empty()) notAnswering(silent);
}

void WindowProcesses::notAnswering(const std::vector<Running*>& silent) {
    std::vector<std::unique_ptr<Running>> gone;
    for (Running* running : silent) {
        const auto it = running_.find(running->module);
        if (it == running_.end() || it->second.get() != running) continue;
        gone.push_back(std::move(it->second));
        running_.erase(it);
    }
    if (gone.empty()) return;
    // One notice for all found together, saying whose unsaved work is lost with them.
    std::vector<std::string> all, lost;
    for (const auto& g : gone) {
        all.push_back(windowName(g->module));
        if (g->unsaved) lost.push_back(all.back());
    }
    if (host_.toast) host_.toast(host_.context, notAnsweringSentence(all, lost).c_str());
    lastNotice_->start();
    bool wasAsked = false;
    for (auto& g : gone) {
        // What it had not opened isn't sent again: it may be what it hangs on. Its end is told as
        // of one told to end.
        g->silenced = true;
        endProcess(*g->process);
        wasAsked |= g.get() == asked_;
        ending_.push_back(std::move(g));
    }
    // Whatever it held can't be saved any more: the quit goes on with the next.
    if (wasAsked) answered(true);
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
        } else if (f[0] == "unsaved" && f.size() >= 2) {
            running.unsaved = f[1] == "1";
        } else if (f[0] == "pong" && f.size() >= 2) {
            running.pingsAnswered = std::max(running.pingsAnswered, f[1].toLongLong());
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

void WindowProcesses::ended(long long started) {
    const auto isIt = [started](const std::unique_ptr<Running>& r) {
        return r->started == started;
    };
    // Gone before it answered, it holds nothing more.
    if (asked_ && asked_->started == started) answered(true);
    for (auto& [module, r] : running_) {
        if (isIt(r)) {
            endedUnasked(*r);
            break;
        }
    }
    std::erase_if(running_, [&](const auto& entry) { return isIt(entry.second); });
    std::erase_if(ending_, isIt);
    finishQuit();
}

void WindowProcesses::endedUnasked(Running& running) {
    // Taken out first: the opens sent again start a process of their own.
    const auto it = running_.find(running.module);
    if (it == running_.end() || it->second.get() != &running) return;
    std::unique_ptr<Running> gone = std::move(it->second);
    running_.erase(it);
    if (host_.toast) {
        const std::string name = windowName(gone->module);
        const std::string sentence = "The " + name + " closed unexpectedly." +
                                     (gone->unsaved ? unsavedLost({name}, {name}) : "");
        host_.toast(host_.context, sentence.c_str());
    }
    // Sent once more only: an open that ends the process each time isn't tried for ever.
    for (auto& [number, open] : gone->unhandled) {
        if (open.again) continue;
        open.again = true;
        send(gone->module, std::move(open));
    }
    // Kept with those ending until the event loop tells its end (ended()).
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
    // Each is asked whether it still answers now, while it waits for its turn.
    for (const auto& [module, running] : running_) watch(*running);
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
        watch(*it->second);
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
    if (allClosed && whenAsked_) {
        finishing_ = true;
        finishQuit();
        return;
    }
    // Told last: what it does may start another quit.
    const std::function<void(bool)> done = std::move(whenAsked_);
    whenAsked_ = nullptr;
    if (done) done(allClosed);
}

bool WindowProcesses::silentStillRunning() const {
    return std::any_of(ending_.begin(), ending_.end(), [](const std::unique_ptr<Running>& r) {
        return r->silenced && r->process->state() != QProcess::NotRunning;
    });
}

void WindowProcesses::finishQuit() {
    if (!finishing_ || !whenAsked_) return;
    // Its end comes within moments (it is killed should SIGTERM not do), and looks again.
    if (silentStillRunning()) return;
    // The program that ends takes its notice with it: it stays a moment, time to read which window
    // it was.
    if (lastNotice_->isValid() && !lastNotice_->hasExpired(kEndingMs)) {
        QTimer::singleShot(static_cast<int>(kEndingMs - lastNotice_->elapsed()), watching_.get(),
                           [this] { finishQuit(); });
        return;
    }
    finishing_ = false;
    // Told last: what it does may start another quit.
    const std::function<void(bool)> done = std::move(whenAsked_);
    whenAsked_ = nullptr;
    if (done) done(true);
}

void WindowProcesses::letGo() {
    watching_->stop();
    asking_.clear();
    const Running* asked = asked_;
    asked_ = nullptr;
    whenAsked_ = nullptr;
    finishing_ = false;
    // Kept for the life of the program: a QProcess that goes ends its process.
    static auto* leftAlone = new std::vector<QProcess*>();
    for (auto& [module, running] : running_) {
        QProcess* process = running->process.release();
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        // Asked to close its windows as the person would, with nothing of the program left to
        // wait for the answer, and its end of the pipe closed: it ends once its windows have gone,
        // a question about unsaved work answered first. One that answers late (stopped, or held
        // up for a while) does the same once it reads again, and one held up for good ends itself
        // when it doesn't (WindowProcess.cpp): none is killed here with work it could still ask
        // about.
        wakeUp(*process);
        if (running.get() != asked)
            writeNow(*process, wire::line({"quit", QByteArray::number(++question_)}));
        process->closeWriteChannel();
        leftAlone->push_back(process);
    }
    running_.clear();
}

void WindowProcesses::closeAll() {
    // A quit still waiting for an answer has none to come.
    watching_->stop();
    asking_.clear();
    asked_ = nullptr;
    whenAsked_ = nullptr;
    finishing_ = false;
    for (auto& [module, running] : running_) {
        // All are told at once, before any is waited for: should the program end meanwhile (a
        // second stop signal), each has read it.
        wakeUp(*running->process);
        writeNow(*running->process, wire::line({"close"}));
        running->process->closeWriteChannel();
        ending_.push_back(std::move(running));
    }
    running_.clear();
    // A few seconds for all of them together; then each still running is told to end, and
    // killed should it not.
    const QDeadlineTimer closing(5000);
    for (auto& running : ending_) {
        QProcess& process = *running->process;
        // One that didn't answer has had its SIGTERM: nothing is waited for from it.
        if (running->silenced) process.kill();
        // What it kept on the way out arrives before it ends.
        if (!process.waitForFinished(static_cast<int>(closing.remainingTime()))) {
            process.terminate();
            if (!process.waitForFinished(kEndingMs)) process.kill();
        }
        process.waitForFinished(1000);
        heard(*running);
    }
    ending_.clear();
}

}  // namespace quorvant::app
