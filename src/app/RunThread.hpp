// Work off the GUI thread in the desktop program goes one of these ways, by what it is:
// - A tool run, or any other piece that may be stopped and must have ended before the program
//   does: a RunThread (below). This is the way unless one of the others fits better.
// - Many small pieces of one kind that queue in order, a few at a time, and are dropped together
//   with their owner: a QThreadPool of the owner's (file rows' pictures, two at a time; the PDF
//   editor's page pictures and its search, one at a time; the camera preview's newest frame).
// - A loop that owns a device for its whole life (the scanner's session, a sound capture): a
//   std::thread its owner starts and joins.
// - Inside a window module, which must know when none of its code can run any more:
//   windowkit::ModuleWorkers (windows/ModuleWorkers.hpp).
// Qt's global pool takes a short computation whose result is dropped when its receiver has gone
// (the regular-expression view's matches), and the blocking work of a recorder made outside its
// window module (in tests). Whichever the way, results come back to the GUI thread through
// onMain() (OnMain.hpp).
//
// A RunThread runs each piece of work on a std::jthread of its own. A run that is replaced or
// dropped is asked to stop through its stop token and joined once it has ended: by a later call
// here, or when the application object goes (and at the latest at exit), never by the GUI thread
// waiting on a tool. So a run stopped by closing a window still removes what it began, and
// quitting never races a worker: every run has ended before the application and the windows it
// reported to are gone.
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

}  // namespace quorvant::app
