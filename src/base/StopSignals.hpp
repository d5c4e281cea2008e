// SIGINT, SIGTERM and SIGHUP as a stop request: the run then ends the way the desktop's Stop ends
// it, its own cleanup removing what it began, instead of dying with hidden files left behind.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>

namespace quorvant {

// While one lives, the first of those signals asks its stop token to stop; a second one ends the
// process at once with 128 + its number (ending it as below), and so does the end of the grace
// given, when the work has not come back by then: a library the work is held in never looks at
// the token. Ending the process removes this process's temporary items (base/Temporary.hpp) and,
// while the work has not come back, what its runs published (base/PublishedItems.hpp), and says
// the farewell given on standard error.
// The handler only writes the number into a pipe; a watcher thread does the rest, and an ender
// thread keeps the time. One at a time. Both are made by the first one in a process and stay,
// blocked, until the process ends: a short run pays for two thread starts and never waits for
// them to finish. The grace outlives the object: a process whose own end is held up (a library's
// clean-up at exit) still ends in time.
class StopSignals {
  public:
    struct Ending {
        // How long the work has, from the first signal on, before the process ends itself; none:
        // only a second signal ends it.
        std::optional<std::chrono::milliseconds> grace;
        // A line said on standard error when the process ends itself; none when null.
        const char* farewell = nullptr;
    };

    StopSignals() : StopSignals(Ending{}) {}
    explicit StopSignals(Ending ending);
    // Puts the default handling back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    std::stop_token token() const { return source_.get_token(); }
    // The first signal received, 0 while none.
    int received() const;
    // What a shell expects of a program a signal ended: 128 + the signal; 0 while none.
    int exitCode() const;
    // The work has come back: what it published is its own to keep or to have taken back, and an
    // end of the process from now on leaves it.
    void workReturned();
    // Whether the caller may say the last line on standard error: false once the process has begun
    // ending itself with its farewell (which it then says instead).
    bool claimLastWord();

    // Ends the process at once with `code`, as a second signal ends it: the other threads held
    // still, this process's temporary items and what its runs published removed, nothing run at
    // exit. For an end that can neither wait for the work nor let the destructors of statics run
    // under it (a library still at work on another thread uses what they free). Any thread; the
    // same as a second signal should one come meanwhile.
    [[noreturn]] static void endAtOnce(int code);

  private:
    std::stop_source source_;
};

}  // namespace quorvant
