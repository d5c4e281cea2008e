// The window process's side (see WindowProcesses.hpp): runs the windows of one module for the
// program that started it, and ends when told to, once they have all closed.
#pragma once

#include <string>

namespace quorvant::app {

// Runs the windows of `module` as the program on the other end of standard input and output asks
// (WindowWire.hpp), until it says "close"; the exit code. Needs the application made. Without a
// program any more (its pipe closed), the windows stay until the person closes them.
int runWindowProcess(const std::string& module);

}  // namespace quorvant::app
