/*
 * Keeps two texts, the system meter and the countdown, each refreshed by its own chain of
 * scheduled callbacks, and joins them into one line. Each update ends in publish(), which calls
 * show_ only when the joined line differs from the last. Starting or stopping a chain raises its
 * generation number, so a callback still waiting from an earlier run finds an old number and ends
 * without scheduling the next.
 */
#include "app/TrayMeter.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "tools/computer/SystemStats.hpp"

namespace quorvant::app {

TrayMeter::TrayMeter(Timers& timers, Scheduler scheduler, std::function<void(const QString&)> show)
    : timers_(timers), scheduler_(orTimer(std::move(scheduler))), show_(std::move(show)) {}

QString TrayMeter::meterText(double cpu, std::uint64_t used, std::uint64_t physical,
                             double received, double sent) {
    // A total of 0 is replaced by 1, so the division never gives infinity or NaN.
    const double memory =
        static_cast<double>(used) / static_cast<double>(physical == 0 ? 1 : physical) * 100;
    auto percent = [](double x) {
        // llround has no defined result for NaN or infinity. A load of 0.07 arrives as 7 and
        // becomes " 7", padded to two places.
        if (!std::isfinite(x)) x = 0;
        return QString::number(static_cast<long long>(std::llround(x))).rightJustified(2, u' ');
    };
    return QStringLiteral("CPU %1%  MEM %2%  \u2193%3 \u2191%4")
        .arg(percent(cpu * 100), percent(memory),
             QString::fromStdString(SystemStats::rate(received)),
             QString::fromStdString(SystemStats::rate(sent)));
}

QString TrayMeter::countdownText(const Timers& timers, double now) {
    auto active = timers.active();
    if (!active.empty()) return QString::fromStdString(Timers::remaining(active.front().end, now));
    if (auto start = timers.stopwatchStart()) {
        // A start later than `now` counts as 0, and the upper bound keeps the value within
        // int64_t. For 125.8 seconds s is 125, shown as "2:05".
        const auto s = static_cast<std::int64_t>(std::max(0.0, std::min(now - *start, 9.2e15)));
        char text[48];
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, s / 60, s % 60);
        return QString::fromLatin1(text);
    }
    return {};
}

void TrayMeter::startMeter() {
    if (meterOn_) return;
    meterOn_ = true;
    // The first reading only sets the baseline of the next.
    SystemStats::cpu();
    updateMeter();
    scheduleMeter(++meterGeneration_);
}

void TrayMeter::stopMeter() {
    meterOn_ = false;
    ++meterGeneration_;
    meter_.clear();
    publish();
}

void TrayMeter::scheduleMeter(std::uint64_t generation) {
    scheduler_(2000, [this, generation] {
        // stopMeter() and startMeter() within two seconds leave the old callback waiting; without
        // the generation check both chains would go on and the meter would update twice as often.
        if (!meterOn_ || generation != meterGeneration_) return;
        updateMeter();
        scheduleMeter(generation);
    });
}

void TrayMeter::updateMeter() {
    const double cpu = SystemStats::cpu();
    const auto [used, physical] = SystemStats::memory();
    const auto [received, sent] = SystemStats::networkRate();
    meter_ = meterText(cpu, used, physical, received, sent);
    publish();
}

void TrayMeter::timersChanged() {
    const bool running = !timers_.active().empty() || timers_.stopwatchStart().has_value();
    if (!running) {
        ticking_ = false;
        ++tickGeneration_;
    } else if (!ticking_) {
        // A chain already running is left alone, so frequent changes can't start a second one or
        // keep putting off the next tick.
        ticking_ = true;
        scheduleTick(++tickGeneration_);
    }
    updateTimerTitle();
}

void TrayMeter::scheduleTick(std::uint64_t generation) {
    scheduler_(1000, [this, generation] {
        if (!ticking_ || generation != tickGeneration_) return;
        updateTimerTitle();
        scheduleTick(generation);
    });
}

void TrayMeter::updateTimerTitle() {
    countdown_ = countdownText(timers_, timers_.now());
    publish();
}

QString TrayMeter::line() const {
    if (countdown_.isEmpty()) return meter_;
    if (meter_.isEmpty()) return countdown_;
    return countdown_ + QStringLiteral("  \u00B7  ") + meter_;
}

void TrayMeter::publish() {
    const QString now = line();
    if (now == shown_) return;
    shown_ = now;
    if (show_) show_(now);
}

}  // namespace quorvant::app
