// The system's reason for a file that couldn't be made, written or read, added to the sentence that
// reports it, so that a full disk, a file-size limit, a folder the user may not write or a file
// the user may not read says so.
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

// Why `file` can't be read as an input file, as the end of a sentence: empty when it opens for
// reading and is a regular file; else the system's reason ("Permission denied", "No such file or
// directory"), "It’s a folder", or "It isn’t a regular file" for a FIFO, a socket or a device,
// which a reader would wait on or never finish. A FIFO's writer is not waited for.
std::string readFailure(const Path& file);

}  // namespace quorvant
