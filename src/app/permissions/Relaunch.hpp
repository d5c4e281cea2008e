// Starts the program again from its own executable, as a new process with no arguments.
#pragma once

namespace quorvant::app {

// The executable is the one this process runs (/proc/self/exe), spawned directly, never through
// a shell. False when it could not be started.
bool relaunchProgram();

}  // namespace quorvant::app
