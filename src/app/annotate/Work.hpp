// The annotation editor's work off the GUI thread (reading a picture, a capture, filling an erased
// area), each run on a thread of its own that the editor owns: the editor can tell when none is
// left, and none outlives the editor's code. Everything here is called on the GUI thread.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

namespace quorvant::app::annotate::work {

struct Run {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};

// The runs not joined yet. At exit whatever is left is asked to stop and joined.
inline std::list<Run>& runs() {
    static std::list<Run> list;
    return list;
}

// Joins the runs that have returned from their work.
inline void reap() {
    auto& list = runs();
    for (auto it = list.begin(); it != list.end();) {
        if (it->ended->load()) {
            it->thread.join();
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

// Starts `work`, which must not throw, on a thread of its own.
inline void start(std::function<void(std::stop_token)> work) {
    reap();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([work = std::move(work), ended](std::stop_token stop) {
        work(std::move(stop));
        ended->store(true);
    });
    runs().push_back({std::move(thread), std::move(ended)});
}

// Whether a run is still at work; those that ended are joined first.
inline bool running() {
    reap();
    return !runs().empty();
}

// Asks every run to stop; they are joined once they have ended.
inline void stopAll() {
    for (Run& run : runs()) run.thread.request_stop();
}

}  // namespace quorvant::app::annotate::work
