// Moves user-interface work onto the GUI thread from wherever a callback arrives.
#pragma once

#include <functional>

namespace quorvant::app {

// On the GUI thread: runs `work` at once, before returning. On any other thread: queues it to
// the GUI thread and returns at once.
void onMain(std::function<void()> work);

}  // namespace quorvant::app
