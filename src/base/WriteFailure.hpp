// The system's reason for a file that couldn't be made or written, added to the sentence that
// reports it, so that a full disk, a file-size limit or a folder the user may not write says so.
#pragma once

#include <string>
#include <string_view>

#include "base/Path.hpp"

namespace quorvant {

// `sentence` ("Couldn’t write x.png.") with the reason for `err` before its last full stop
// ("Couldn’t write x.png: No space left on device."); unchanged when `err` is 0.
std::string withReason(std::string_view sentence, int err);

// Why a write into `file` most likely failed when the writer (a library) didn't say: `seen`, the
// errno its failed call left, when it is one a write or a create gives; else what the file and
// its folder show: the file-size limit reached (EFBIG), a read-only file system (EROFS), no room
// left (ENOSPC), a folder the user may not write into (EACCES). 0 when none of these holds.
int writeFailure(const Path& file, int seen = 0);

}  // namespace quorvant
