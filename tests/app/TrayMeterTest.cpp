// The tray's live readout: meter text, countdown, and the schedule that refreshes them.
#include <gtest/gtest.h>

#include "ManualClock.hpp"
#include "TestSupport.hpp"
#include "app/StatusMenu.hpp"
#include "app/TrayMeter.hpp"
#include "tools/computer/SystemStats.hpp"

using namespace quorvant;
using namespace quorvant::app;

namespace {

// Checks the readout at two levels: static formatting functions called with fixed numbers, and a
// TrayMeter whose output callback is captured by the test. Time comes from two hand-driven
// sources: FakeTime says what time it is, while ManualClock holds the scheduled callbacks until
// fire(). A test therefore changes the time or the stat files first and fires afterwards. The last
// test covers how the resulting text is placed in the menu.
struct FakeTime {
    double now = 1'800'000'000;
    // The returned function reads now through this, so the FakeTime must outlive the Timers that
    // uses it and stay where it is.
    Timers::Clock clock() {
        return [this] { return now; };
    }
};

TEST(TrayMeter, MeterText) {
    EXPECT_EQ(TrayMeter::meterText(0.123, 8, 16, 0, 0),
              QStringLiteral("CPU 12%  MEM 50%  \u21930 B/s \u21910 B/s"));
    // A one-digit percentage is padded to two places, and a memory total of 0 gives 0%.
    EXPECT_EQ(TrayMeter::meterText(0.05, 0, 0, 2048, 1048576),
              QStringLiteral("CPU  5%  MEM  0%  \u21932 KB/s \u21911.0 MB/s"));
}

TEST(TrayMeter, CountdownFollowsTheFirstTimerThenTheStopwatch) {
    FakeTime t;
    Timers timers(t.clock(), false);
    EXPECT_EQ(TrayMeter::countdownText(timers, t.now), QString());
    timers.start(5400, "Long");
    EXPECT_EQ(TrayMeter::countdownText(timers, t.now), QStringLiteral("1:30:00"));
    // Started second but ending first (90 s against 5400 s), so this timer takes over the readout.
    timers.start(90, "Short");
    EXPECT_EQ(TrayMeter::countdownText(timers, t.now), QStringLiteral("1:30"));
    timers.cancelAll();
    // 3665 seconds ago: the stopwatch counts minutes past 60, giving 61:05 and not 1:01:05.
    timers.setStopwatchStart(t.now - (61 * 60 + 5));
    EXPECT_EQ(TrayMeter::countdownText(timers, t.now), QStringLiteral("61:05"));
}

TEST(TrayMeter, TicksOnlyWhileSomethingRuns) {
    FakeTime t;
    Timers timers(t.clock(), false);
    quorvant::testing::ManualClock clock;
    std::vector<QString> shown;
    TrayMeter meter(timers, clock.scheduler(), [&](const QString& s) { shown.push_back(s); });
    timers.start(90, "Tea");
    meter.timersChanged();
    EXPECT_EQ(shown.back(), QStringLiteral("1:30"));
    ASSERT_EQ(clock.pending.size(), 1u);
    EXPECT_EQ(clock.pending[0].first, 1000);
    t.now += 1;
    clock.fire();
    EXPECT_EQ(shown.back(), QStringLiteral("1:29"));
    // Nothing left running: the readout empties at once and the tick stops.
    timers.cancelAll();
    meter.timersChanged();
    EXPECT_EQ(shown.back(), QString());
    // Running what is still queued must not schedule another tick.
    clock.fire();
    EXPECT_TRUE(clock.pending.empty());
}

TEST(TrayMeter, MeterEveryTwoSecondsWhileOn) {
    quorvant::testing::ScratchDir dir;
    // Busy 100 of 400 ticks gives 25%; 250 of 1000 kB in use gives 25%.
    dir.write("proc/stat", "cpu  100 0 0 300 0 0 0 0 0 0\n");
    dir.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 750 kB\n");
    SystemStats::setRoots({dir / "proc", dir / "sys", dir / "none", dir.path()});
    FakeTime t;
    Timers timers(t.clock(), false);
    quorvant::testing::ManualClock clock;
    QString line;
    TrayMeter meter(timers, clock.scheduler(), [&](const QString& s) { line = s; });
    meter.startMeter();
    // No earlier network reading: 0 B/s both ways.
    EXPECT_EQ(line, QStringLiteral("CPU 25%  MEM 25%  \u21930 B/s \u21910 B/s"));
    ASSERT_EQ(clock.pending.size(), 1u);
    EXPECT_EQ(clock.pending[0].first, 2000);
    // Since the last reading, busy and idle each grew by 100, hence 50%; the totals alone would
    // give 200/600, or 33%.
    dir.write("proc/stat", "cpu  200 0 0 400 0 0 0 0 0 0\n");
    clock.fire();
    EXPECT_EQ(line, QStringLiteral("CPU 50%  MEM 25%  \u21930 B/s \u21910 B/s"));
    meter.stopMeter();
    EXPECT_EQ(line, QString());
    clock.fire();
    EXPECT_TRUE(clock.pending.empty());
    // The roots are set on the class, not on an object, so they would otherwise carry over into
    // later tests.
    SystemStats::setRoots({});
}

TEST(TrayMeter, LiveRowIsTheMenusFirstDisabledRow) {
    StatusMenuState state;
    state.actions = {"openPalette"};
    state.liveRow = QStringLiteral("4:59");
    auto rows = buildStatusMenu(state);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, MenuEntry::Kind::info);
    EXPECT_EQ(rows[0].title, QStringLiteral("4:59"));
    EXPECT_EQ(rows[1].kind, MenuEntry::Kind::separator);
    // Without live text its separator goes too, leaving the action first.
    state.liveRow.clear();
    EXPECT_EQ(buildStatusMenu(state)[0].action, "openPalette");
}

}  // namespace
