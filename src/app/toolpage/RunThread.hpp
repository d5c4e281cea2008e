// One run of a tool page's runner on a std::jthread of its own. A run that is replaced or
// dropped is asked to stop through its stop token and joined once it has ended: by a later call
// here, or at exit, never by the GUI thread waiting on a tool. So a run stopped by closing the
// page still removes what it began, and no run outlives the program unjoined.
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
