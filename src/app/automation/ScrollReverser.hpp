// The scroll reverser: turns the wheel of every mouse around, and of mice plugged in while it
// runs, by flipping the driver's own setting; touchpads stay as they are. Stopping (and quitting)
// puts every changed setting back.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "platform/pointers/Pointers.hpp"

class QSocketNotifier;

namespace quorvant::app {

struct ReverserSinks {
    // The X server's devices; null when there is none to ask (not X11).
    std::function<std::unique_ptr<pointers::Session>()> open;
    std::function<void(const QString&)> toast;
    // Whether this is an X11 session.
    std::function<bool()> x11;
};

class ScrollReverser {
  public:
    explicit ScrollReverser(ReverserSinks sinks);
    ~ScrollReverser();

    // Turns every mouse around; says why when it can't and stays stopped, so the next start
    // tries again.
    void start();
    void stop();
    bool running() const { return session_ != nullptr; }
    // Turns around the mice that came since (the device watch calls it).
    void devicesChanged();
    // The devices turned around now, by id.
    std::size_t reversed() const { return flipped_.size(); }

  private:
    void flipNew();

    ReverserSinks sinks_;
    std::unique_ptr<pointers::Session> session_;
    std::map<int, pointers::Flip> flipped_;
    std::unique_ptr<QSocketNotifier> watch_;
};

}  // namespace quorvant::app
