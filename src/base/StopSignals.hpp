// SIGINT, SIGTERM and SIGHUP as a stop request: the run then ends the way the desktop's Stop ends
// it, its own cleanup removing what it began, instead of dying with hidden files left behind.
#pragma once

#include <stop_token>

namespace quorvant {

// While one lives, the first of those signals asks its stop token to stop; a second one removes
// this process's temporary items (base/Temporary.hpp) and exits at once with 128 + its number.
// The handler only writes the number into a pipe; a watcher thread does the rest. One at a time.
// The watcher is made by the first one in a process and stays, blocked on the pipe, until the
// process ends: a short run pays for one thread start and never waits for it to finish.
class StopSignals {
  public:
    StopSignals();
    // Puts the default handling back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    std::stop_token token() const { return source_.get_token(); }
    // The first signal received, 0 while none.
    int received() const;
    // What a shell expects of a program a signal ended: 128 + the signal; 0 while none.
    int exitCode() const;

  private:
    std::stop_source source_;
};

}  // namespace quorvant
