// The recording half of the clipboard history: twice a second it reads the clipboard's change
// count and hands a newly copied text, with the program that was in front, to the history.
// Texts that password managers, clipboard tools and generators mark are never recorded.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Scheduler.hpp"
#include "app/clipboard/Pasteboard.hpp"

namespace quorvant::app {

struct MonitorSinks {
    std::shared_ptr<Pasteboard> board;
    // The name of the program in front now, if any.
    std::function<std::optional<std::string>()> frontApp;
    // Adds a text to the history.
    std::function<void(const std::string& text, std::optional<std::string> app)> record;
    // The 0.5 s poll; the real clock when empty.
    Scheduler scheduler;
};

class ClipboardMonitor {
  public:
    explicit ClipboardMonitor(MonitorSinks sinks);
    ~ClipboardMonitor();

    // The marker types (selection targets) whose presence keeps a copy out of the history.
    static const QStringList& skip();

    // Starts polling, forgetting changes made while stopped; does nothing while polling.
    void start();
    // Stops polling; a later start() polls anew.
    void stop();
    bool running() const { return running_; }
    // One poll; the timer calls it.
    void tick();

    // Set by the panel right after it wrote a picked text: the next observed change (however
    // many changes it covers) is consumed without recording.
    bool ignoreNext = false;

  private:
    void schedule();

    MonitorSinks sinks_;
    std::int64_t lastCount_ = 0;
    bool running_ = false;
    // Bumped by every start and stop, so a poll scheduled before them does nothing.
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace quorvant::app
