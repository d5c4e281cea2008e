#include "tools/computer/Caffeine.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/dbus/Dbus.hpp"
#include "platform/locale/DateFormat.hpp"

namespace quorvant {

namespace {

double systemNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr const char* kWho = "Quorvant";
constexpr const char* kWhy = "Quorvant keep awake";

// logind's "sleep" lock keeps the system up; the display stays on through the screen saver's
// inhibit, or logind's "idle" lock where no screen saver answers.
class SystemPower : public Caffeine::Power {
  public:
    std::optional<std::uint64_t> create(bool allowDisplaySleep) override {
        std::optional<std::uint32_t> cookie;
        std::string what = "sleep";
        if (!allowDisplaySleep) {
            auto saver = dbus::screenSaverInhibit(kWho, kWhy);
            if (saver.ok && saver.number)
                cookie = saver.number;
            else
                what = "sleep:idle";
        }
        auto reply =
            dbus::call(dbus::Bus::system, "org.freedesktop.login1", "/org/freedesktop/login1",
                       "org.freedesktop.login1.Manager", "Inhibit",
                       {what, std::string(kWho), std::string(kWhy), std::string("block")});
        if (!reply.ok || reply.fd < 0) {
            if (reply.fd >= 0) ::close(reply.fd);
            if (cookie) dbus::screenSaverUninhibit(*cookie);
            refusal_ =
                "Couldn\u2019t keep your computer awake: the system\u2019s power manager "
                "(logind) didn\u2019t answer.";
            if (!reply.error.empty()) refusal_ += " " + reply.error;
            return std::nullopt;
        }
        std::uint64_t id = next_++;
        held_[id] = {reply.fd, cookie};
        return id;
    }

    void release(std::uint64_t id) override {
        auto it = held_.find(id);
        if (it == held_.end()) return;
        // Closing the descriptor is what ends a logind inhibitor lock.
        ::close(it->second.fd);
        if (it->second.cookie) dbus::screenSaverUninhibit(*it->second.cookie);
        held_.erase(it);
    }

    std::string refusal() const override { return refusal_; }

  private:
    std::string refusal_ = Caffeine::kRefused;
    struct Held {
        int fd;
        std::optional<std::uint32_t> cookie;
    };
    std::map<std::uint64_t, Held> held_;
    std::uint64_t next_ = 1;
};

}  // namespace

std::unique_ptr<Caffeine::Power> Caffeine::systemPower() {
    return std::make_unique<SystemPower>();
}

Caffeine& Caffeine::shared() {
    // Never destroyed: at exit the module loader may already be gone, and the process's end
    // releases the locks by itself.
    static Caffeine* caffeine = new Caffeine;
    return *caffeine;
}

Caffeine::Caffeine(std::unique_ptr<Power> power, Clock clock)
    : power_(power ? std::move(power) : systemPower()),
      clock_(clock ? std::move(clock) : Clock(systemNow)) {}

Caffeine::~Caffeine() {
    std::jthread timer;
    {
        std::lock_guard lock(lock_);
        timer = std::move(timer_);
        if (isOn_) power_->release(assertion_);
        isOn_ = false;
    }
    // The timer thread is joined outside the lock it may be waiting for.
}

void Caffeine::releaseLocked() {
    if (timer_.joinable()) {
        timer_.request_stop();
        // Joining here would wait for a timer thread that waits for this lock.
        timer_.detach();
    }
    if (isOn_) power_->release(assertion_);
    isOn_ = false;
    until_.reset();
}

std::optional<std::string> Caffeine::start(std::optional<long long> minutes,
                                           bool allowDisplaySleep) {
    std::lock_guard lock(lock_);
    const bool wasOn = isOn_;
    releaseLocked();
    auto id = power_->create(allowDisplaySleep);
    if (!id) {
        // What was held went: the menu's row and the status follow.
        if (wasOn && onChange_) onChange_(false);
        return power_->refusal();
    }
    assertion_ = *id;
    isOn_ = true;
    if (minutes) {
        // Past a century the wait would overflow the clock; nobody waits that long.
        const double seconds = static_cast<double>(std::clamp(*minutes, 0LL, 52560000LL)) * 60;
        until_ = clock_() + seconds;
        timer_ = std::jthread([this, seconds](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any cv;
            {
                std::unique_lock wait(m);
                cv.wait_for(wait, stop, std::chrono::duration<double>(seconds),
                            [] { return false; });
            }
            if (stop.stop_requested()) return;
            std::lock_guard held(lock_);
            // A newer start or a stop has replaced this timer meanwhile.
            if (stop.stop_requested()) return;
            timer_.detach();
            releaseLocked();
            if (onChange_) onChange_(false);
        });
    }
    if (onChange_) onChange_(true);
    return std::nullopt;
}

void Caffeine::stop() {
    std::lock_guard lock(lock_);
    releaseLocked();
    if (onChange_) onChange_(false);
}

bool Caffeine::isOn() const {
    std::lock_guard lock(lock_);
    return isOn_;
}

std::optional<double> Caffeine::until() const {
    std::lock_guard lock(lock_);
    return until_;
}

std::string Caffeine::statusText() const {
    std::lock_guard lock(lock_);
    if (!isOn_) return "Off \u2014 your computer sleeps normally.";
    if (!until_) return "On \u2014 awake until you turn it off.";
    return "On \u2014 awake until " +
           DateFormat::formatStyled(*until_, DateFormat::Style::none,
                                    DateFormat::Style::shortStyle) +
           ".";
}

void Caffeine::setOnChange(std::function<void(bool)> f) {
    std::lock_guard lock(lock_);
    onChange_ = std::move(f);
}

}  // namespace quorvant
