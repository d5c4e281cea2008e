// The window process's side (see WindowProcesses.hpp): runs the windows of one module for the
// program that started it, and ends when told to, once they have all closed.
#pragma once

#include <string>

namespace quorvant::app {

// Runs the windows of `module` as the program on the other end of standard input and output asks
// (WindowWire.hpp), until it says "close"; the exit code. Needs the application made. Once the
// program has gone (its pipe closed, however it ended), the windows close as the person would
// close them, one with unsaved work asking first, and the process ends with them; a window the
// person keeps open keeps it until that window closes.
int runWindowProcess(const std::string& module);

}  // namespace quorvant::app
