// The keep-awake controller over a fake power service and a fixed clock.
#include <gtest/gtest.h>

#include "tools/computer/KeepAwakeTool.hpp"

using namespace quorvant;

namespace {

// Puts a keep-awake controller, and the tool in front of it, over a power service that only keeps
// a record. The fake hands out ids counting up from 1, logs the creates it grants and the releases
// it gets, and keeps in held how many assertions are open. The controller owns the fake, so the
// log stays with the test and is reached by pointer; it must outlive the controller. The tests
// compare three views of one state: the log, the controller's answers and the tool's sentences.
struct FakePower : Caffeine::Power {
    struct Log {
        std::vector<std::string> calls;
        int held = 0;
        bool refuse = false;
    };
    explicit FakePower(Log* log) : log(log) {}
    std::optional<std::uint64_t> create(bool allowDisplaySleep) override {
        // A refusal returns before anything is logged or counted, so neither the log nor held
        // moves.
        if (log->refuse) return std::nullopt;
        log->calls.push_back(allowDisplaySleep ? "create system" : "create display");
        ++log->held;
        return ++next;
    }
    void release(std::uint64_t id) override {
        log->calls.push_back("release " + std::to_string(id));
        --log->held;
    }
    Log* log;
    std::uint64_t next = 0;
};

// 2026-12-14 15:15:00 UTC: thirty minutes later is 3:45 PM.
constexpr double kNow = 1797261300;

TEST(KeepAwake, ModesAndStatus) {
    FakePower::Log log;
    Caffeine caffeine(std::make_unique<FakePower>(&log), [] { return kNow; });
    std::vector<bool> changes;
    caffeine.setOnChange([&](bool on) { changes.push_back(on); });
    KeepAwakeTool tool(&caffeine);

    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "status", {}, ToolContext{}).text(),
              "Off \u2014 your computer sleeps normally.");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "on", {}, ToolContext{}).text(),
              "On \u2014 awake until you turn it off.");
    std::string timed = tool.perform(ToolInput::makeNone(), "30", {}, ToolContext{}).text();
    EXPECT_EQ(timed.rfind("On \u2014 awake until 3:45", 0), 0u) << timed;
    // Start and end are compared apart, which leaves the character between the minutes and PM
    // open.
    EXPECT_EQ(timed.substr(timed.size() - 3), "PM.") << timed;
    // The untimed assertion went before the timed one came; one is held.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"create display", "release 1", "create display"}));
    EXPECT_EQ(log.held, 1);
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "off", {}, ToolContext{}).text(),
              "Off \u2014 your computer sleeps normally.");
    EXPECT_EQ(log.held, 0);
    // Off when nothing runs still tells.
    tool.perform(ToolInput::makeNone(), "off", {}, ToolContext{});
    // One entry for each of on, 30, off and off. Going from untimed to timed reports true again,
    // with no false in between, although the first assertion was released on the way.
    EXPECT_EQ(changes, (std::vector<bool>{true, true, false, false}));

    for (const char* yes : {"1", "TRUE", "yes"}) {
        tool.perform(ToolInput::makeNone(), "forever", {{"display", yes}}, ToolContext{});
        // From the second turn on, the previous assertion is still held when the command comes. A
        // create as the last call shows that the old one was released first.
        EXPECT_EQ(log.calls.back(), "create system") << yes;
        EXPECT_FALSE(caffeine.until()) << "a mode that is no number keeps it on until stopped";
    }
    tool.perform(ToolInput::makeNone(), "off", {}, ToolContext{});
}

// Refused, it stays off and says why instead of reporting a state nobody asked for; the command
// fails with that sentence.
TEST(KeepAwake, RefusedAssertionStaysOffAndSaysWhy) {
    FakePower::Log log;
    log.refuse = true;
    Caffeine caffeine(std::make_unique<FakePower>(&log));
    KeepAwakeTool tool(&caffeine);
    for (const char* mode : {"on", "30", "forever"}) {
        try {
            tool.perform(ToolInput::makeNone(), mode, {}, ToolContext{});
            ADD_FAILURE() << mode << ": no error";
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable) << mode;
            EXPECT_EQ(std::string(e.what()), Caffeine::kRefused) << mode;
        }
        EXPECT_FALSE(caffeine.isOn()) << mode;
    }
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "status", {}, ToolContext{}).text(),
              "Off \u2014 your computer sleeps normally.");
}

TEST(KeepAwake, ZeroMinutesStopsAtOnce) {
    FakePower::Log log;
    Caffeine caffeine(std::make_unique<FakePower>(&log));
    std::mutex m;
    std::condition_variable cv;
    bool off = false;
    caffeine.setOnChange([&](bool on) {
        std::lock_guard lock(m);
        // A start may report true first, which leaves off false; only a report of false ends the
        // wait below.
        off = !on;
        cv.notify_all();
    });
    caffeine.start(0, false);
    // Taken only after start has returned: the callback locks m too, and would block if it ran
    // inside start while the test held it.
    std::unique_lock lock(m);
    // The predicate is tested before sleeping, so a stop that came earlier isn't missed. The
    // twenty seconds are only an upper limit.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return off; }));
    lock.unlock();
    EXPECT_FALSE(caffeine.isOn());
    EXPECT_EQ(log.held, 0);
}

TEST(KeepAwake, StopBeforeTheTimeKeepsALaterAssertion) {
    FakePower::Log log;
    Caffeine caffeine(std::make_unique<FakePower>(&log));
    caffeine.start(30, false);
    caffeine.stop();
    caffeine.start(std::nullopt, false);
    EXPECT_TRUE(caffeine.isOn());
    // Create, release, create leaves 1: the first assertion is gone and the second untouched. No
    // time is waited for here.
    EXPECT_EQ(log.held, 1);
    caffeine.stop();
}

}  // namespace
