// Timers in made-up time: durations, remaining times, the stopwatch, listing and the Pomodoro
// chain.
#include <gtest/gtest.h>

#include <cmath>

#include "CaseTable.hpp"
#include "tools/computer/TimerTool.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;

namespace {

// Runs timers, and the tool that turns them into text, on a clock the tests move by hand, so hours
// pass at once and remaining times come out exact. The clock function keeps a pointer to this
// object, which therefore must outlive the Timers that use it. Moving the time is not enough to
// end a timer: the Pomodoro test calls fireDue after each step. The last test is the exception, as
// it waits for a real timer to call the notifier.
struct FakeTime {
    double now = 1'700'000'000;
    Timers::Clock clock() {
        return [this] { return now; };
    }
};

TEST(TimerTool, ParseDuration) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // A bare number is minutes, so "90" is 5400 seconds and "1.5" is 90. Once a unit has been
    // read, a number without one is ignored: "1h30" is just the hour. In "1.5.5h" the part that
    // counts is "5.5h".
    const Case cases[] = {
        {"5:00", 300},
        {"1:30", 90},
        {"1:02:03", 3723},
        {"90", 5400},
        {"1.5", 90},
        {"90s", 90},
        {"1h 30m", 5400},
        {"1.5h", 5400},
        {"2 Hours", 7200},
        {"  45 sec\t", 45},
        {"10m30s", 630},
        {"1h30", 3600},
        {"1hr30min", 5400},
        {"+2", 120},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"5:xx", std::nullopt},
        {"1.h", std::nullopt},
        {"1.5.5h", 5.5 * 3600},
    };
    forEachCase(cases, &Case::text,
                [](const Case& c) { EXPECT_EQ(TimerTool::parseDuration(c.text), c.seconds); });
    // Infinity gets through the parser, so starting a timer has to refuse it separately, as the
    // start test checks.
    EXPECT_TRUE(std::isinf(*TimerTool::parseDuration("inf")));
}

TEST(Timers, Remaining) {
    struct Case {
        double left;
        const char* text;
    };
    // Rounded to whole seconds before being split: 3599.5 becomes 3600 and so 1:00:00, not 59:60.
    // Hours run on past a day, and a time already past shows as zero.
    const Case cases[] = {{299.6, "5:00"},     {59.4, "0:59"}, {3599.5, "1:00:00"},
                          {90000, "25:00:00"}, {-30, "0:00"},  {5400, "1:30:00"}};
    forEachCase(cases, &Case::left,
                [](const Case& c) { EXPECT_EQ(Timers::remaining(1000 + c.left, 1000), c.text); });
}

TEST(TimerTool, StartListsAndRefusesBadDurations) {
    FakeTime t;
    Timers timers(t.clock(), false);
    TimerTool tool(&timers);
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "start",
                           {{"duration", "1h30m"}, {"label", "Tea"}}, ToolContext{})
                  .text(),
              "Tea  1:30:00 left");
    // The answer lists all timers with the soonest end first, not just the new one. An empty label
    // turns into "Timer".
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "start", {{"duration", "3:00"}, {"label", ""}},
                           ToolContext{})
                  .text(),
              "Timer  3:00 left\nTea  1:30:00 left");
    // Text that can't be read and numbers that make no usable timer get the same sentence.
    for (const char* bad : {"0", "0:00", "-5", "inf", "nan", "1e300", "soon"}) {
        try {
            tool.perform(ToolInput::makeNone(), "start", {{"duration", bad}}, ToolContext{});
            ADD_FAILURE() << bad << " was accepted";
        } catch (const ToolError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Couldn\u2019t read that duration. Try 5:00, 90s or 1h 30m.")
                << bad;
        }
    }
    // Still the two from above, so no refused start left a timer behind.
    EXPECT_EQ(timers.active().size(), 2u);
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "cancel", {}, ToolContext{}).text(),
              "All timers cancelled.");
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "list", {}, ToolContext{}).text(),
              "No timers running.");
    // An unknown mode answers like "list" and doesn't fail.
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "whatever", {}, ToolContext{}).text(),
              "No timers running.");
}

TEST(Timers, EqualEndsKeepTheirStartingOrder) {
    FakeTime t;
    Timers timers(t.clock(), false);
    timers.start(60, "A");
    timers.start(60, "B");
    // Started last but due first, so it leads the list. A and B end at the same instant because
    // the clock stands still between their starts.
    timers.start(30, "C");
    std::vector<std::string> titles;
    for (const auto& i : timers.active()) titles.push_back(i.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"C", "A", "B"}));
}

TEST(TimerTool, Stopwatch) {
    struct Case {
        double span;
        const char* text;
    };
    // Minutes don't turn into hours: 3725.5 is 62 × 60 + 5.5. Quarters and halves are exact in
    // binary, so adding them to the large clock value can't disturb the hundredths.
    const Case cases[] = {{65.25, "Stopwatch: 1:05.25"}, {3725.5, "Stopwatch: 62:05.50"}};
    forEachCase(cases, &Case::span, [](const Case& c) {
        FakeTime t;
        Timers timers(t.clock(), false);
        TimerTool tool(&timers);
        int changes = 0;
        timers.setOnChange([&] { ++changes; });
        EXPECT_EQ(tool.perform(ToolInput::makeNone(), "stopwatch", {}, ToolContext{}).text(),
                  "Stopwatch started. Run again to stop.");
        // Cancelling timers leaves the stopwatch running, and it is never listed.
        tool.perform(ToolInput::makeNone(), "cancel", {}, ToolContext{});
        EXPECT_EQ(tool.perform(ToolInput::makeNone(), "list", {}, ToolContext{}).text(),
                  "No timers running.");
        t.now += c.span;
        EXPECT_EQ(tool.perform(ToolInput::makeNone(), "stopwatch", {}, ToolContext{}).text(),
                  c.text);
        // Four commands, three reports: the listing changes nothing, while cancelling reports even
        // with no timer to cancel.
        EXPECT_EQ(changes, 3);
    });
}

TEST(Timers, PomodoroCycleInFakeTime) {
    FakeTime t;
    Timers timers(t.clock(), false);
    std::vector<std::pair<std::string, std::string>> notices;
    timers.setNotifier([&](const std::string& title, const std::string& body) {
        notices.emplace_back(title, body);
    });
    TimerTool tool(&timers);
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "pomodoro", {}, ToolContext{}).text(),
              "Focus  25:00 left");
    // Four focus spans of 25 minutes, each followed by a break: three of 5 minutes and a last one
    // of 15. Rounds count both kinds, so odd ones are focus and even ones breaks.
    const double lengths[] = {1500, 300, 1500, 300, 1500, 300, 1500, 900};
    for (int round = 1; round <= 8; ++round) {
        auto active = timers.active();
        ASSERT_EQ(active.size(), 1u) << "round " << round;
        EXPECT_EQ(active[0].pomodoroRound, round);
        EXPECT_EQ(active[0].title, round % 2 ? "Focus" : "Break");
        EXPECT_DOUBLE_EQ(active[0].end - t.now, lengths[round - 1]);
        // Stops one second short to show that nothing fires early. The last second then makes the
        // round due, and the same fireDue call starts the next, which the following turn finds at
        // its full length.
        t.now += lengths[round - 1] - 1;
        timers.fireDue();
        EXPECT_EQ(timers.active().size(), 1u) << "fired early in round " << round;
        t.now += 1;
        timers.fireDue();
    }
    // The chain ends after the long break and doesn't begin again by itself.
    EXPECT_TRUE(timers.active().empty());
    ASSERT_EQ(notices.size(), 8u);
    // The title names the span that has just ended and the body what comes next.
    EXPECT_EQ(notices[0], std::make_pair(std::string("Focus"), std::string("Time for a break.")));
    EXPECT_EQ(notices[7], std::make_pair(std::string("Break"), std::string("Back to focus.")));
}

TEST(Timers, TheWorkerFiresOnTheRealClock) {
    Timers timers;
    std::mutex m;
    std::condition_variable cv;
    bool fired = false;
    timers.setNotifier([&](const std::string& title, const std::string& body) {
        EXPECT_EQ(title, "Tea");
        EXPECT_EQ(body, "Timer finished.");
        std::lock_guard lock(m);
        fired = true;
        cv.notify_all();
    });
    timers.start(0.05, "Tea");
    // Locked after the start. If the timer has fired by then, the predicate sees it at once and
    // the wait returns without sleeping.
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return fired; }));
}

}  // namespace
