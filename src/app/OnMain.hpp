// Moves user-interface work onto the GUI thread from wherever a callback or a worker's result
// arrives: the one way back to it (work leaves it in the ways RunThread.hpp lists).
#pragma once

#include <functional>

namespace quorvant::app {

// On the GUI thread: runs `work` at once, before returning. On any other thread: queues it to
// the GUI thread, behind what is already there, and returns at once. Without an application there
// is no event loop to hop to: on the program's main thread the work runs at once; from any other
// thread it is dropped, as the windows it would touch are gone with the application.
void onMain(std::function<void()> work);

}  // namespace quorvant::app
