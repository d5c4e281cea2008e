// The user's folders on a freedesktop system: Downloads, application support, settings, temporary.
#pragma once

#include <filesystem>

namespace quorvant::dirs {

// $HOME, else the passwd entry's home folder.
std::filesystem::path home();

// The XDG user folder DOWNLOAD (user-dirs.dirs), else ~/Downloads. Not created.
std::filesystem::path downloads();

// Creates the folder (and its parents) when missing; false when that fails.
bool ensureFolder(const std::filesystem::path& folder, std::filesystem::perms perms);

// $XDG_DATA_HOME/Quorvant (default ~/.local/share/Quorvant), created with mode 0700.
std::filesystem::path applicationSupport();

// $XDG_CONFIG_HOME/Quorvant (default ~/.config/Quorvant), created with mode 0700.
std::filesystem::path configuration();

// A per-user temporary folder: $XDG_RUNTIME_DIR/quorvant, else $TMPDIR/quorvant-<uid>, mode 0700.
std::filesystem::path temporary();

}  // namespace quorvant::dirs
