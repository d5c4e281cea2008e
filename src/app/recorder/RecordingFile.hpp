// Names of recordings in Downloads: the kind, a space and the start time, then " 2", " 3" … when
// the name is taken; and such a file made without ever replacing another.
#pragma once

#include <ctime>
#include <string>

#include "base/Path.hpp"

namespace quorvant::app {

// "<base> yyyy-MM-dd at HH.mm.ss.<ext>" in the local time zone, with " 2", " 3" … before the
// extension while a file of that name exists in `folder`.
Path recordingName(const Path& folder, const std::string& base, const std::string& ext,
                   std::time_t when);

// Creates the first free one of those names, empty and exclusively (O_EXCL), so a file that
// appears meanwhile is never replaced. Throws std::runtime_error with a sentence.
Path createRecordingFile(const Path& folder, const std::string& base, const std::string& ext,
                         std::time_t when);

}  // namespace quorvant::app
