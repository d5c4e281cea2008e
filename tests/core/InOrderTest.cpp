// Items spread over threads come back in the list's order; the first failing item in order is
// the one reported; a cancellation stops the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/util/InOrder.hpp"

using quorvant::inOrder;

TEST(InOrder, ResultsAndFailuresFollowTheListsOrder) {
    for (std::size_t threads : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(threads);
        const auto squares = inOrder<int>(
            50, threads, [](std::size_t i) { return static_cast<int>(i * i); }, [] {});
        ASSERT_EQ(squares.size(), 50u);
        for (std::size_t i = 0; i < squares.size(); ++i)
            EXPECT_EQ(squares[i], static_cast<int>(i * i));

        // Items 7 and 31 fail; whichever thread meets which first, item 7's failure is told.
        std::atomic<int> done{0};
        try {
            inOrder<int>(
                40, threads,
                [&](std::size_t i) {
                    if (i == 7 || i == 31) throw std::runtime_error("item " + std::to_string(i));
                    ++done;
                    return 0;
                },
                [] {});
            ADD_FAILURE() << "no failure told";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 7");
        }
        EXPECT_EQ(done.load(), 38) << "a failing item stops no other";
        EXPECT_TRUE(inOrder<int>(
                        0, threads, [](std::size_t) { return 1; }, [] {})
                        .empty());
    }
}

TEST(InOrder, ACancellationOnTheCallingThreadStopsTheRest) {
    struct Cancelled {};
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> cancelled{false};
    std::atomic<int> started{0};
    int checks = 0;
    EXPECT_THROW(inOrder<int>(
                     1000, 4,
                     [&](std::size_t) {
                         ++started;
                         if (std::this_thread::get_id() == caller) return 0;
                         // The other threads hold their item until the cancellation comes, then
                         // take a millisecond over it, as real work would.
                         while (!cancelled.load()) std::this_thread::yield();
                         const auto until =
                             std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
                         while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
                         return 0;
                     },
                     [&] {
                         if (++checks == 3) {
                             cancelled.store(true);
                             throw Cancelled{};
                         }
                     }),
                 Cancelled);
    // Two items on the calling thread and one in hand on each other thread, and the few the others
    // take while the cancellation is being thrown; nowhere near the thousand.
    EXPECT_LT(started.load(), 50);
}
