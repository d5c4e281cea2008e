// The tray's live readouts: the processor, memory and network meter every two seconds while the
// CPU meter module is on, and the countdown of the first timer (or the stopwatch) every second.
// A tray icon shows no text beside it, so both go into its tooltip and a disabled first row of
// its menu.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "app/Scheduler.hpp"
#include "tools/computer/Timers.hpp"

namespace quorvant::app {

class TrayMeter {
  public:
    // `show` receives the readout line whenever it changes (empty: nothing to show).
    TrayMeter(Timers& timers, Scheduler scheduler, std::function<void(const QString&)> show);

    void startMeter();
    void stopMeter();
    void updateMeter();
    // Called on every change of the timers (on the GUI thread).
    void timersChanged();
    void updateTimerTitle();
    QString line() const;

    // "CPU 12%  MEM 48%  ↓1 KB/s ↑0 B/s".
    static QString meterText(double cpu, std::uint64_t used, std::uint64_t physical,
                             double received, double sent);
    // The first timer's time left, else the stopwatch's "m:ss", else empty.
    static QString countdownText(const Timers& timers, double now);

  private:
    void scheduleMeter(std::uint64_t generation);
    void scheduleTick(std::uint64_t generation);
    void publish();

    Timers& timers_;
    Scheduler scheduler_;
    std::function<void(const QString&)> show_;
    bool meterOn_ = false;
    bool ticking_ = false;
    std::uint64_t meterGeneration_ = 0;
    std::uint64_t tickGeneration_ = 0;
    QString meter_;
    QString countdown_;
    QString shown_;
};

}  // namespace quorvant::app
