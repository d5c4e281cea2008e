// What the extra tools' work shares: reading a whole regular file under a size bound, with the
// system's reason when it cannot be read.
#pragma once

#include <cstdint>
#include <string>

#include "base/Path.hpp"

namespace quorvant::extras {

// “name” in curly quotes, as messages show a file.
std::string quoted(const Path& file);

// The file's bytes. Throws ToolError.failed "Couldn’t read “name”: <reason>." when it cannot be
// read (a folder, a FIFO or a device counts as unreadable: it would block or never end), and
// ToolError.invalidInput when it is larger than `maxBytes`.
std::string readWhole(const Path& file, std::uintmax_t maxBytes, const std::string& limitText);

}  // namespace quorvant::extras
