/*
 * Keeps the running timers in one list under a mutex and ends them from a worker thread. start
 * adds an item and wakes the worker, which sleeps until the earliest end; fireDue then takes out
 * what is due and fire sends the notice and, for a Pomodoro, starts the next round. The mutex is
 * not recursive, so callbacks and the methods that lock for themselves are called only after it is
 * released.
 */
#include "tools/computer/Timers.hpp"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace quorvant {

namespace {

double systemNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Timers& Timers::shared() {
    static Timers timers;
    return timers;
}

Timers::Timers(Clock clock, bool runWorker)
    : clock_(clock ? std::move(clock) : Clock(systemNow)), runWorker_(runWorker) {}

// The join waits for a notice in progress, so the object must not be destroyed from a callback
// running on the worker itself.
Timers::~Timers() {
    if (worker_.joinable()) {
        worker_.request_stop();
        wake_.notify_all();
        worker_.join();
    }
}

std::vector<Timers::Item> Timers::active() const {
    std::vector<Item> items;
    {
        std::lock_guard lock(lock_);
        items = items_;
    }
    // Only the copy is sorted, after the lock is released; items_ itself stays in starting order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.end < b.end; });
    return items;
}

void Timers::start(double seconds, const std::string& title, std::optional<int> round) {
    {
        std::lock_guard lock(lock_);
        Item item;
        item.id = nextId_++;
        item.title = title;
        // The end is a point on the clock, not a countdown; a negative length ends at once.
        item.end = clock_() + std::max(seconds, 0.0);
        item.pomodoroRound = round;
        items_.push_back(std::move(item));
        // Breaks the worker's timed wait: asleep for a timer 300 seconds away, it must look again
        // when one of 60 seconds is added.
        ++generation_;
        // The worker starts with the first timer, so a run that starts none has no thread.
        if (runWorker_ && !worker_.joinable())
            worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
    }
    wake_.notify_all();
    changed();
}

void Timers::cancelAll() {
    {
        std::lock_guard lock(lock_);
        items_.clear();
        ++generation_;
    }
    wake_.notify_all();
    changed();
}

std::optional<double> Timers::stopwatchStart() const {
    std::lock_guard lock(lock_);
    return stopwatchStart_;
}

void Timers::setStopwatchStart(std::optional<double> start) {
    {
        std::lock_guard lock(lock_);
        stopwatchStart_ = start;
    }
    changed();
}

std::optional<double> Timers::toggleStopwatch() {
    std::optional<double> elapsed;
    {
        // The test and the change share one lock, so two simultaneous calls cannot both start the
        // stopwatch.
        std::lock_guard lock(lock_);
        double now = clock_();
        if (stopwatchStart_) {
            elapsed = now - *stopwatchStart_;
            stopwatchStart_.reset();
        } else {
            stopwatchStart_ = now;
        }
    }
    changed();
    return elapsed;
}

void Timers::setOnChange(std::function<void()> f) {
    std::lock_guard lock(lock_);
    onChange_ = std::move(f);
}

void Timers::setNotifier(std::function<void(const std::string&, const std::string&)> f) {
    std::lock_guard lock(lock_);
    notifier_ = std::move(f);
}

void Timers::changed() {
    std::function<void()> f;
    {
        std::lock_guard lock(lock_);
        // Copied out so that the callback runs unlocked and may itself call active() or start().
        f = onChange_;
    }
    if (f) f();
}

std::string Timers::body(const Item& item) {
    if (!item.pomodoroRound) return "Timer finished.";
    // Odd rounds are focus and even ones breaks, so the notice names what follows the round that
    // ended.
    return *item.pomodoroRound > 0 && *item.pomodoroRound % 2 != 0 ? "Time for a break."
                                                                   : "Back to focus.";
}

void Timers::fire(const Item& item) {
    std::function<void(const std::string&, const std::string&)> notify;
    {
        std::lock_guard lock(lock_);
        notify = notifier_;
    }
    if (notify) notify(item.title, body(item));
    // Rounds 1, 3 and 5 lead to a break of 300 seconds and round 7 to one of 900; round 8 starts
    // nothing, which ends the cycle. The next round counts from the moment of firing, not from the
    // old end.
    if (item.pomodoroRound && *item.pomodoroRound < kLastRound) {
        int r = *item.pomodoroRound;
        if (r % 2 != 0)
            start(r % 8 == 7 ? kLongBreak : kShortBreak, "Break", r + 1);
        else
            start(kFocus, "Focus", r + 1);
    }
    changed();
}

void Timers::fireDue() {
    for (;;) {
        std::optional<Item> due;
        {
            std::lock_guard lock(lock_);
            double now = clock_();
            // An index equal to the size means nothing is due yet. The strict comparison below
            // lets the timer started first win among equal ends.
            std::size_t best = items_.size();
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (items_[i].end <= now &&
                    (best == items_.size() || items_[i].end < items_[best].end))
                    best = i;
            if (best == items_.size()) return;
            due = items_[best];
            // Removed before firing and under the same lock as the search, so a timer fires once
            // even if two threads call fireDue.
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(best));
        }
        fire(*due);
    }
}

void Timers::work(std::stop_token stop) {
    while (!stop.stop_requested()) {
        fireDue();
        std::unique_lock lock(lock_);
        if (items_.empty()) {
            wake_.wait(lock, stop, [&] { return !items_.empty(); });
            continue;
        }
        double next = items_.front().end;
        for (const auto& i : items_) next = std::min(next, i.end);
        // Sleeps at most an hour at a time, so a system clock that was changed meanwhile is read
        // again. The lower bound covers an end that came after fireDue returned.
        double wait = std::clamp(next - clock_(), 0.0, 3600.0);
        // Read under the lock held since items_ was examined, so a start or cancel after that
        // point changes the number and ends the wait.
        auto seen = generation_;
        wake_.wait_for(lock, stop, std::chrono::duration<double>(wait),
                       [&] { return generation_ != seen; });
    }
}

std::string Timers::remaining(double end, double now) {
    double d = std::round(end - now);
    // An infinite or NaN difference cannot be converted to an integer: positive infinity becomes
    // the largest value shown, the others zero.
    if (!std::isfinite(d)) d = d > 0 ? 9.2e18 : 0;
    auto s = static_cast<std::int64_t>(std::clamp(d, -9.2e18, 9.2e18));
    char text[64];
    // The choice is made on the rounded seconds, so 3599.6 shows as "1:00:00" and never as
    // "60:00".
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64, s / 3600,
                      (s / 60) % 60, s % 60);
    else {
        std::int64_t a = std::max<std::int64_t>(s, 0);
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, a / 60, a % 60);
    }
    return text;
}

}  // namespace quorvant
