// Where the desktop program's shipped files (fonts, icons, brand images) are found.
#pragma once

#include <filesystem>
#include <vector>

namespace quorvant::app {

// Candidate folders holding `sub` (e.g. "fonts"), in order: the installed share/quorvant beside
// the executable, then the source tree's data folder of a development build.
std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& sub);

// The first existing file `sub`/`name` among dataFolders(sub), or empty.
std::filesystem::path dataFile(const std::filesystem::path& sub, const std::filesystem::path& name);

}  // namespace quorvant::app
