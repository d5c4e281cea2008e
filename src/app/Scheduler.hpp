// Delayed work on the GUI thread behind one seam, so every delay (debounces, closing panels, copy
// feedback) can be driven by a test's own clock instead of real time.
#pragma once

#include <functional>

namespace quorvant::app {

// Runs `work` once after `milliseconds` on the GUI thread. Tests hand in their own clock.
using Scheduler = std::function<void(int milliseconds, std::function<void()> work)>;

// The real clock: a single-shot timer on the GUI thread.
Scheduler timerScheduler();

// `scheduler` when one was given, else the real clock.
inline Scheduler orTimer(Scheduler scheduler) {
    return scheduler ? std::move(scheduler) : timerScheduler();
}

}  // namespace quorvant::app
