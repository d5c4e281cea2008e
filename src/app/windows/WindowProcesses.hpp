// The heavier windows (PDF editor, annotation editor, calendar, recorder, scanner), whose
// libraries stay mapped for good once a process has loaded them (poppler and qpdf hold symbols the
// loader never unloads; Evolution Data Server, libvips and GLib's types stay registered; SANE,
// FFmpeg and the sound server's client are large): each of their modules runs in a window process
// of its own, started from the program's executable when its first window opens. It ends once its
// last window has closed, and the memory of everything it loaded goes back with it. The program
// still owns what the windows ask of it (its notice, the file manager, what they keep between
// openings); the two speak over the process's standard input and output (WindowWire.hpp).
//
// While the program waits on a process (an open not yet handled, a quit not yet answered), it asks
// every second whether the process still answers; one that hasn't within a few seconds is named in
// a notice ("The scanner isn’t answering.") and ended, so that neither a window nor Quit waits on
// it for good; the notice says too when unsaved work went with it, which each process tells the
// program as it comes and goes. A quit asks every process at its start, so that all that don't
// answer are found together. A question waiting on the person is no hang: the process answers
// meanwhile. A quit that met one is told its answer only once that process has gone, and not
// before its notice had a moment on screen: the program that ends then leaves nothing to wait for.
// However the program ends, every window process ends with it: its pipe closes, and the process
// closes its windows as the person would, one with unsaved work asking first.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/windows/WindowTable.h"
#include "base/Path.hpp"

class QElapsedTimer;
class QProcess;
class QTimer;

namespace quorvant::app {

class WindowProcesses {
  public:
    // `program` runs a module's windows when started with "--window-process <module>". The
    // windows' requests go to `host` and their keepsakes start from `kept`; both outlive this.
    WindowProcesses(QString program, const quorvant_window_host_t& host,
                    const std::map<std::string, std::string>& kept);
    // Closes every window process (closeAll).
    ~WindowProcesses();
    WindowProcesses(const WindowProcesses&) = delete;
    WindowProcesses& operator=(const WindowProcesses&) = delete;

    // Opens the window `name` of `module` in the module's process, starting the process first
    // when none runs; false, said in a notice, when it couldn't be started.
    bool open(const std::string& module, const char* name, const QString& mode,
              const std::vector<Path>& files);
    // The process id of `module`'s process; 0 when none runs.
    long long processId(const std::string& module) const;
    // Asks every window process to close its windows and end, all at once (one stopped is
    // continued), and waits a few seconds for them together.
    void closeAll();
    // Asks each window process in turn to close its windows as the person would ("quit"), the
    // next once the one before said all of its closed; `done` is told whether all did, false as
    // soon as one kept a window open. A process that ends meanwhile counts as closed, and one
    // that doesn't answer is named, ended and waited for until it has gone.
    void closeAsking(std::function<void(bool allClosed)> done);
    // Stops waiting at once, for a second Quit while the first still waits: every process is
    // asked to close its windows as the person would, on its own, and left to do so (it ends once
    // they have gone: nothing unsaved is dropped unasked), its end of the pipe closed so that it
    // knows the program went. One stopped is continued; one held up for good ends itself
    // (WindowProcess.hpp). The quit under way is never told its answer.
    void letGo();

    // How long a process may take to answer, and how often it is asked while one waits on it. A
    // process just started has longer for its first answer: on a busy machine, loading its
    // libraries and showing its first window can take more than a few seconds.
    static constexpr int kPatienceMs = 5000;
    static constexpr int kStartingMs = 30000;
    static constexpr int kAskEveryMs = 1000;
    // How long a process told to end (SIGTERM) has before it is killed.
    static constexpr int kEndingMs = 1500;

  private:
    struct Running;
    // An open sent and not yet handled; `again` once it was sent to a second process.
    struct Open {
        std::string name;
        QString mode;
        std::vector<Path> files;
        bool again = false;
    };
    bool send(const std::string& module, Open open);
    // A process that ended without being told to: says so, and sends what it had not opened to a
    // process afresh.
    void endedUnasked(Running& process);
    // The program's appearance, told to every window process as it changes.
    static void appearanceChanged(int appearance);
    Running* start(const std::string& module);
    void heard(Running& process);
    // Whether the program waits on the process: an open it has not handled, a quit it was asked.
    bool waitingOn(const Running& process) const;
    // Asks the process whether it still answers, and keeps asking while the program waits on it.
    void watch(Running& process);
    void ping(Running& process);
    // Every second while the program waits on any process.
    void lookAtWaiting();
    // The processes that didn't answer in time, found together: said in one notice (with the
    // unsaved work that goes with them), and ended.
    void notAnswering(const std::vector<Running*>& silent);
    void ended(long long started);
    // Asks the next process of `asking_`, or tells `whenAsked_`.
    void askNext();
    void answered(bool allClosed);
    // Tells `whenAsked_` that all closed once every process ended for not answering has gone and
    // the last notice of one had its moment; until then looks again as each ends.
    void finishQuit();
    // Whether a process ended for not answering still runs.
    bool silentStillRunning() const;

    QString program_;
    const quorvant_window_host_t& host_;
    const std::map<std::string, std::string>& kept_;
    // The process of each module that takes its next window.
    std::map<std::string, std::unique_ptr<Running>> running_;
    // Those told to end, once all their windows had closed, until they have.
    std::vector<std::unique_ptr<Running>> ending_;
    // A quit under way: the modules still to ask, the one asked and the number of its question.
    std::vector<std::string> asking_;
    const Running* asked_ = nullptr;
    long long question_ = 0;
    std::function<void(bool)> whenAsked_;
    // All asked have closed, and the quit waits for those ended for not answering.
    bool finishing_ = false;
    // Since the last notice of a process that didn't answer.
    std::unique_ptr<QElapsedTimer> lastNotice_;
    std::unique_ptr<QTimer> watching_;
    // Numbers the processes started, so that the news of one's end is never taken for another's.
    long long started_ = 0;
};

}  // namespace quorvant::app
