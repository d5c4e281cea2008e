// The stop request of the text run on this thread. A text tool's `run` takes no context, so the
// runner lays the run's stop token here for the loops of long conversions to look at.
#pragma once

#include <stop_token>

namespace quorvant::textrun {

// While one lives, `stopped` on this thread answers for `token`.
class Scope {
  public:
    explicit Scope(std::stop_token token);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    std::stop_token previous_;
};

// Whether the text run on this thread has been asked to stop; false outside a run.
bool stopped() noexcept;
// Throws Cancelled when it has.
void checkStopped();

}  // namespace quorvant::textrun
