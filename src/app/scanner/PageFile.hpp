// A scanned page written as a PNG file under a name of its own that never replaces anything.
#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "base/Path.hpp"
#include "platform/scanner/Scanner.hpp"

namespace quorvant::app {

// Publishes a finished temporary file, made in `folder` (OutputNaming::publish: flushed, named,
// the folder flushed), under the first free name "<base>.<extension>", then "<base>
// 2.<extension>", " 3" … without ever replacing anything. Throws ToolError.failed when the disk
// refuses it or it cannot be renamed; the temporary file then stays for the caller to remove.
Path placeNamed(const Path& temp, const Path& folder, const std::string& base,
                const std::string& extension);

// Scans the next page of the session into `folder` as "<base>.png", else "<base> 2.png", " 3" …
// and returns the path; nothing when the feeder is empty. Worker thread. Throws scanner::Error,
// ToolError or std::runtime_error with a sentence; nothing is left behind then.
std::optional<Path> scanPage(scanner::Session& session, const Path& folder, const std::string& base,
                             std::stop_token stop = {});

}  // namespace quorvant::app
