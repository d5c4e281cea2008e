// The stop request of the run on this thread, for the layers below the tools: a long search or
// conversion there looks at it between steps. The tool runner lays it (core/tool/TextRunStop.hpp).
// Each binary has its own: a module reaches the program's through its table.
#pragma once

#include <stop_token>

namespace quorvant::runstop {

// While one lives, `requested` on this thread answers for `token`.
class Scope {
  public:
    explicit Scope(std::stop_token token);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    std::stop_token previous_;
};

// Whether the run on this thread has been asked to stop; false outside a run.
bool requested() noexcept;

}  // namespace quorvant::runstop
