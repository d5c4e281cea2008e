// Keeps the computer awake for a while or until stopped, by holding one inhibitor lock of the
// session's power manager (logind), and, while the display must stay on, the screen saver's.
// One shared instance per process: what it holds ends with the process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorvant {

class Caffeine {
  public:
    // What holds the computer awake; the real one asks logind and the screen saver over D-Bus.
    struct Power {
        virtual ~Power() = default;
        // A held assertion's identifier, or nothing when the service refused.
        virtual std::optional<std::uint64_t> create(bool allowDisplaySleep) = 0;
        virtual void release(std::uint64_t id) = 0;
        // Why the last create() held nothing, as a sentence for the person.
        virtual std::string refusal() const { return kRefused; }
    };
    static constexpr const char* kRefused =
        "Couldn\u2019t keep your computer awake: its power manager refused.";
    // Seconds since 1970.
    using Clock = std::function<double()>;

    static Caffeine& shared();
    explicit Caffeine(std::unique_ptr<Power> power = {}, Clock clock = {});
    ~Caffeine();
    Caffeine(const Caffeine&) = delete;
    Caffeine& operator=(const Caffeine&) = delete;

    // Replaces whatever is held; with minutes, stops by itself when they have passed. When
    // nothing could be held it stays off, and says why.
    std::optional<std::string> start(std::optional<long long> minutes, bool allowDisplaySleep);
    void stop();
    bool isOn() const;
    std::optional<double> until() const;
    std::string statusText() const;
    // Told of every change, with the lock held: it must not call back.
    void setOnChange(std::function<void(bool)> f);

    static std::unique_ptr<Power> systemPower();

  private:
    void releaseLocked();

    mutable std::mutex lock_;
    std::unique_ptr<Power> power_;
    Clock clock_;
    std::uint64_t assertion_ = 0;
    std::jthread timer_;
    std::optional<double> until_;
    bool isOn_ = false;
    std::function<void(bool)> onChange_;
};

}  // namespace quorvant
