// The shared in-memory timers: countdowns that end with a notice, a Pomodoro cycle that chains
// its rounds, and one stopwatch. One worker thread sleeps until the next timer ends; nothing is
// kept once the process ends, so timers started by a command-line run end with it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvant {

class Timers {
  public:
    // Seconds since 1970; the real one reads the system clock, tests bring their own.
    using Clock = std::function<double()>;

    struct Item {
        std::uint64_t id = 0;
        std::string title;
        double end = 0;
        std::optional<int> pomodoroRound;
    };

    static constexpr double kFocus = 1500, kShortBreak = 300, kLongBreak = 900;
    static constexpr int kLastRound = 8;

    // The process's one instance, on the real clock.
    static Timers& shared();

    // `runWorker` false leaves firing to `fireDue` (tests in made-up time).
    explicit Timers(Clock clock = {}, bool runWorker = true);
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Running timers, the one that ends first first; equal ends keep their starting order.
    std::vector<Item> active() const;
    void start(double seconds, const std::string& title, std::optional<int> round = {});
    // Removes every timer silently; the stopwatch keeps running.
    void cancelAll();
    std::optional<double> stopwatchStart() const;
    void setStopwatchStart(std::optional<double> start);
    // Starts the stopwatch when stopped (nothing back), else stops it and gives the seconds it ran.
    std::optional<double> toggleStopwatch();
    double now() const { return clock_(); }

    // Told after every change, never with the lock held, on the thread that made the change.
    void setOnChange(std::function<void()> f);
    // Shows a finished timer's notice (title, body); none on the command line.
    void setNotifier(std::function<void(const std::string&, const std::string&)> f);

    // Ends every timer whose end has come, in order of ending; the worker calls it.
    void fireDue();

    // The time left as "m:ss", or "h:mm:ss" from an hour; "0:00" once past.
    static std::string remaining(double end, double now);
    // The notice text of a finished timer.
    static std::string body(const Item& item);

  private:
    void fire(const Item& item);
    void changed();
    void work(std::stop_token stop);

    Clock clock_;
    mutable std::mutex lock_;
    std::condition_variable_any wake_;
    std::vector<Item> items_;
    std::uint64_t nextId_ = 1;
    std::uint64_t generation_ = 0;  // bumped by every start and cancel, to wake the worker
    std::optional<double> stopwatchStart_;
    std::function<void()> onChange_;
    std::function<void(const std::string&, const std::string&)> notifier_;
    bool runWorker_;
    std::jthread worker_;
};

}  // namespace quorvant
