// The drag in progress on X11: the XdndSelection that a program owns while it drags, a count of
// its changes of owner (each new drag), and the types it offers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvant::input {

class DragSelection {
  public:
    // Nothing without an X display or the XFIXES extension.
    static std::unique_ptr<DragSelection> open();
    ~DragSelection();
    DragSelection(const DragSelection&) = delete;
    DragSelection& operator=(const DragSelection&) = delete;

    // How many times the selection changed owner since it was opened.
    long changeCount();
    // The window that owns it now; 0 when none does.
    std::uint32_t owner();
    // The drag's types: its owner's XdndTypeList, else the selection's TARGETS (asked once per
    // drag, waiting at most a fifth of a second).
    std::vector<std::string> types();

    struct State;

  private:
    DragSelection() = default;
    std::unique_ptr<State> state_;
};

}  // namespace quorvant::input
