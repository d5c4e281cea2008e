// The one name every layer uses for a file system path.
#pragma once

#include <filesystem>

namespace quorvant {

using Path = std::filesystem::path;

}  // namespace quorvant
