// Text spoken by espeak-ng as 16-bit mono samples, and the voices espeak has installed. The
// library loads with its module on the first synthesis; listing voices reads espeak's data
// folder and loads nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Path.hpp"

namespace quorvant::voice {

// One installed voice: its identifier (its file under the data folder's "lang", such as
// "gmw/en-US"), its name and its language code (such as "en-us").
struct Installed {
    std::string identifier;
    std::string name;
    std::string language;
};

// espeak-ng's data folder: $ESPEAK_DATA_PATH's, else Debian's; empty when none is found.
Path dataFolder();

// The voices of the data folder's "lang" tree, in no particular order; none without the folder.
std::vector<Installed> installed();

// Takes samples as they are made: `count` 16-bit mono samples at `rate` per second. Returns false
// to stop the synthesis.
using Sink = std::function<bool(const std::int16_t* samples, std::size_t count, int rate)>;

// Speaks UTF-8 `text` with the voice `identifier` (empty: espeak's default) at `wordsPerMinute`
// (espeak keeps it within 80…450). Calls are serialised: espeak is not re-entrant. Returns false
// when the sink stopped it. Throws ToolError.buildFault when its module cannot be loaded,
// ToolError.unavailable when its voices are not installed, ToolError.failed when it cannot speak.
bool speak(const std::string& text, const std::string& identifier, int wordsPerMinute,
           const Sink& sink);

}  // namespace quorvant::voice
