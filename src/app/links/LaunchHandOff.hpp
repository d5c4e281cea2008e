// The part of a launch that runs before the desktop module loads: launch arguments made
// independent of the starting process's working folder, and handed to the program when it already
// runs, so that a click on a link never starts Qt a second time. Plain POSIX, no Qt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvant::links {

// $XDG_RUNTIME_DIR/quorvant, else a quorvant-<uid> folder under the temporary folder, made 0700;
// nothing when it cannot be made or is not ours alone.
std::optional<std::filesystem::path> instanceFolder();

// The launch arguments with every file path among them made absolute against `workingFolder`:
// the operands of "--drop", the operand of the window flags, and the opened items that are not
// links ("file:" and other URLs stay as they are). Flag names, tool ids and input text are
// kept unchanged.
std::vector<std::string> resolveLaunchArguments(const std::vector<std::string>& arguments,
                                                const std::filesystem::path& workingFolder);

// A 4-byte big-endian length, then the arguments joined by NUL.
std::string encodeFrame(const std::vector<std::string>& arguments);

// True when a program already running in `folder` took `arguments`; false when none runs or it
// did not answer (the caller then starts the desktop program, which tries again).
bool handOffToRunning(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments);

}  // namespace quorvant::links
