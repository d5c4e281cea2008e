// Key and pointer events of every program on X11, and keys typed on the user's behalf. X11
// events carry no tag of their sender, so the keys posted here are remembered and every tap lets
// them pass unseen; keys typed by other XTEST clients (xdotool) count as typed by the user.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvant::input {

struct Event {
    enum class Type { keyDown, leftMouseDown, rightMouseDown, leftMouseDragged };
    Type type = Type::keyDown;
    std::uint32_t keysym = 0;  // an XKB keysym, for key-downs
    std::string characters;    // what the key types with the modifiers held now (UTF-8)
    bool command = false;      // Control or Super held
    int x = 0, y = 0;          // the pointer on the root window, for drags
};

// A listener on key-downs and left and right button presses of all programs. The handler runs
// on the listener's own thread and must hand its work on quickly.
class EventTap {
  public:
    // Nothing when there is no X display or it lacks RECORD or XKB.
    static std::unique_ptr<EventTap> make(std::function<void(const Event&)> handler);
    // The same, also reporting every pointer move while the left button is held.
    static std::unique_ptr<EventTap> make(std::function<void(const Event&)> handler,
                                          bool withDrags);
    // Stops listening; harmless when repeated. The destructor calls it.
    void invalidate();
    ~EventTap();
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;

    struct State;

  private:
    EventTap() = default;
    std::unique_ptr<State> state_;
};

// Whether keys can be typed into other programs (an X display with XTEST).
bool canPost();

// Presses and releases the key of `keysym` with exactly Control held when `control` is set.
// Tagged keys are remembered so that taps of this process pass them unseen. Nothing when the
// key has no key code or XTEST is missing.
void post(std::uint32_t keysym, bool control, bool tagged = true);

// Whether a key event of `keycode` seen by a tap is one this process posted tagged; consumes
// the memory of it.
bool takePosted(std::uint8_t keycode, bool press);

}  // namespace quorvant::input
