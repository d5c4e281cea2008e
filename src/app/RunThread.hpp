// The one way the desktop program works off the GUI thread: each piece of work runs on a
// std::jthread of its own. A run that is replaced or dropped is asked to stop through its stop
// token and joined once it has ended: by a later call here, or when the application object goes
// (and at the latest at exit), never by the GUI thread waiting on a tool. So a run stopped by
// closing a window still removes what it began, and quitting never races a worker: every run has
// ended before the application and the windows it reported to are gone. Results reach the GUI
// thread through toGui().
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace quorvant::app {

class RunThread {
  public:
    using Work = std::function<void(std::stop_token)>;

    RunThread() = default;
    // Starts `work` at once; it must not throw.
    explicit RunThread(Work work);
    RunThread(RunThread&& other) noexcept = default;
    // The run held so far is dropped first.
    RunThread& operator=(RunThread&& other) noexcept;
    // Asks the run to stop and waits briefly for it to end; one that goes on is joined later.
    ~RunThread();

    // Asks the run to stop; the tool notices when it next looks at its stop token.
    void requestStop();

    // Waits for the run to end without asking it to stop: for work that must finish before its
    // owner goes.
    void join();

    // Starts `work` as a run nobody waits for now (reading, warming a cache, freeing something
    // large): it is owned like a dropped run, asked to stop and joined when the application ends.
    static void background(Work work);

    // Waits until every dropped run has ended, each asked to stop. At exit, and for tests.
    static void joinDropped();

    // How a run tells that it has returned from its work.
    struct Ending;

  private:
    void drop(bool wait);

    std::shared_ptr<Ending> ending_;
    std::jthread thread_;
};

// Hands `work` from a run to the GUI thread, queued behind what is already there. Dropped when
// the application is already gone: a window the work would touch is gone with it.
void toGui(std::function<void()> work);

}  // namespace quorvant::app
