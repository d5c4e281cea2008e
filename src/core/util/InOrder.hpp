// Work on a list of items spread over a few threads, with the results and failures in the list's
// order, as a loop over the items would give them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace quorvant {

// The threads worth using for `count` items: the cores, at most `most`, at least one.
inline std::size_t threadsFor(std::size_t count, std::size_t most) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({count, cores, most}));
}

// Runs `work(i)` for every i in [0, count) on `threads` threads, the calling thread among them,
// and returns the results by index. `before()` runs on the calling thread before each item it
// takes (a cancellation check): when it throws, the other threads stop after their current item
// and the exception goes on. A failing item doesn't stop the others; once all are done, the
// failure of the first failing item in order is rethrown, the one a plain loop would have met.
template <class Result, class Work, class Before>
std::vector<Result> inOrder(std::size_t count, std::size_t threads, Work work, Before before) {
    std::vector<std::optional<Result>> results(count);
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    auto run = [&](bool caller) {
        for (std::size_t i; !stopped.load() && (i = next.fetch_add(1)) < count;) {
            if (caller) {
                try {
                    before();
                } catch (...) {
                    stopped.store(true);
                    throw;
                }
            }
            try {
                results[i].emplace(work(i));
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back([&] { run(false); });
        run(true);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    std::vector<Result> out;
    out.reserve(count);
    for (auto& r : results) out.push_back(std::move(*r));
    return out;
}

}  // namespace quorvant
