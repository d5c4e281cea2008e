// The stop request of the text run on this thread. A text tool's `run` takes no context, so the
// runner lays the run's stop token here for the loops of long conversions to look at; the layers
// below see the same request (base/RunStop.hpp).
#pragma once

#include <cstdint>
#include <stop_token>
#include <utility>

#include "base/RunStop.hpp"

namespace quorvant::textrun {

// While one lives, `stopped` on this thread answers for `token`.
class Scope {
  public:
    explicit Scope(std::stop_token token) : scope_(std::move(token)) {}

  private:
    runstop::Scope scope_;
};

// Whether the text run on this thread has been asked to stop; false outside a run.
inline bool stopped() noexcept {
    return runstop::requested();
}
// Throws Cancelled when it has.
void checkStopped();

// For a loop whose every turn is short: looks at the stop request once every `every` turns, so
// that a loop of millions of turns ends within a moment of a stop and pays almost nothing.
class Pace {
  public:
    explicit Pace(std::uint32_t every = 4096) : every_(every), left_(every) {}
    void check() {
        if (--left_ == 0) {
            left_ = every_;
            checkStopped();
        }
    }

  private:
    std::uint32_t every_;
    std::uint32_t left_;
};

}  // namespace quorvant::textrun
