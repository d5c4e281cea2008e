// Restarting the running desktop's panel or its file manager, chosen from XDG_CURRENT_DESKTOP;
// the programs are found on PATH and started on their own, never through a shell.
#pragma once

#include <string>

namespace quorvant::desktop {

// Each returns the sentence of what was done, or throws ToolError.unavailable with one sentence
// naming the desktop (or the program that isn't installed) when it can't be done here.
std::string restartPanel();
std::string restartFiles();

}  // namespace quorvant::desktop
