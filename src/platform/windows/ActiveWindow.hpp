// Follows which window is active on X11 (the window manager's _NET_ACTIVE_WINDOW) and remembers
// the process of the last one that belongs to another program: window snapping and pasting act
// on it. Under Wayland no program may watch this, and nothing is remembered.
#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace quorvant::windows {

class ActiveWindowWatch {
  public:
    // Starts watching on the GUI thread's X connection; nothing outside X11.
    static std::unique_ptr<ActiveWindowWatch> start();
    ~ActiveWindowWatch();
    ActiveWindowWatch(const ActiveWindowWatch&) = delete;
    ActiveWindowWatch& operator=(const ActiveWindowWatch&) = delete;

  private:
    ActiveWindowWatch() = default;
    struct Filter;
    std::unique_ptr<Filter> filter_;
};

// The process id of the last active window of another program; nothing before the first.
std::optional<int> lastOtherApp();
// Records `pid` when it is another process's.
void noteActive(int pid);
// Called on the GUI thread with each pid `noteActive` records, so a tool that cannot ask this
// layer (it links no Qt) can be handed the program to act on.
void onOtherApp(std::function<void(int pid)> observer);

}  // namespace quorvant::windows
