// Key combinations that act while any application has the keyboard. On X11 each one is a key
// grab on the root window; under Wayland there is no such grab and registration fails.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quorvant::hotkeys {

// Modifier bits of a combination.
enum Modifier : unsigned { shift = 1, control = 2, alt = 4, super = 8 };

struct KeyCombo {
    std::uint32_t keysym = 0;  // an X keysym, e.g. 0x20 for space
    unsigned modifiers = 0;
    bool operator==(const KeyCombo&) const = default;
};

// A combination given as a virtual key code and modifier bits of the other platform's hot-key
// manager: the command key becomes Control. Nothing for a key code without a counterpart.
std::optional<KeyCombo> fromCarbon(std::uint32_t keyCode, std::uint32_t modifiers);

// Whether hot keys can be registered in this session (Qt on X11, not under Wayland).
bool available();
// Why they cannot, in one sentence for the user.
QString unavailableReason();

class HotKey {
  public:
    // Grabs the combination (also with NumLock and CapsLock on); nothing when the session has no
    // grabs or another client holds any variant of it. `action` runs on the GUI thread.
    static std::unique_ptr<HotKey> make(KeyCombo combo, std::function<void()> action);
    // Releases the grab at once.
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    std::uint32_t id() const { return id_; }
    // The X server time of the last press of any hot key, for activating a window with it.
    static std::uint32_t lastPressTime();

  private:
    HotKey() = default;
    std::uint32_t id_ = 0;
    std::uint8_t keycode_ = 0;
    std::uint16_t mask_ = 0;
    std::uint16_t lockMask_ = 0;
    std::function<void()> action_;
    friend class Registry;
};

}  // namespace quorvant::hotkeys
