// A clock the test advances by hand, for anything that takes an app::Scheduler.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/Scheduler.hpp"

namespace quorvant::testing {

// A clock the test advances by hand: scheduled work runs only when the test says so.
class ManualClock {
  public:
    app::Scheduler scheduler() {
        return [this](int ms, std::function<void()> work) {
            pending.push_back({ms, std::move(work)});
        };
    }
    // Runs everything scheduled so far.
    void fire() {
        auto now = std::move(pending);
        pending.clear();
        for (auto& p : now) p.second();
    }
    std::vector<std::pair<int, std::function<void()>>> pending;
};

}  // namespace quorvant::testing
