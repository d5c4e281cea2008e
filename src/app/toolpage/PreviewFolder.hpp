// The folder that live previews write into. The temporary folder is shared between the
// accounts of the machine, so previews go into a folder only this user can enter:
// $XDG_RUNTIME_DIR/quorvant, else a folder of ours under $TMPDIR (or /tmp). Each step checks
// owner and mode with lstat and never follows a symbolic link.
#pragma once

#include <optional>
#include <string>

#include "core/tool/ToolValues.hpp"

namespace quorvant::app {

class PreviewFolder {
  public:
    static constexpr const char* rootName = "quorvant-preview";

    // The private folder that holds "quorvant-preview": made when missing; a folder that is not
    // ours, is open to others or is a link is never used (a fresh one of ours is made instead).
    // Empty when none can be had.
    static Path privateBase();

    // Empties `base`/quorvant-preview (earlier previews), makes it again and a fresh subfolder
    // named `name` in it, each mode 0700; links inside are removed, never followed. What can't be
    // removed stays, and the folder is used when it is still a private one of ours. The
    // subfolder, or none when `base` is no longer a private folder of ours or a step failed.
    static std::optional<Path> fresh(const Path& base, const std::string& name);

    // True for a real folder (not a link) owned by this user with no access for others.
    static bool isPrivateFolder(const Path& folder);
};

}  // namespace quorvant::app
