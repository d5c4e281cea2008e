// The ICU module's side of a run's stop request: the program's answer to whether the run on the
// calling thread has been asked to stop, told once as the module is loaded (watch_stop in
// platform/icu/IcuAbi.h). Long work in the module looks at it now and then and ends with
// ToolError.failed kStopped. A namespace of its own: the module's sources also name ICU's `icu`.
#pragma once

#include <atomic>

namespace quorvant::icustop {

inline std::atomic<int (*)()> asked{nullptr};

inline bool requested() {
    const auto ask = asked.load(std::memory_order_relaxed);
    return ask && ask() != 0;
}

inline void watch(int (*stopped)()) {
    asked.store(stopped, std::memory_order_relaxed);
}

inline constexpr const char* kStopped = "The work was stopped.";

}  // namespace quorvant::icustop
