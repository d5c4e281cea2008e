// What a zip file's central directory says about its entries, read by us rather than through
// libarchive, which never tells where an entry's data lies: the sum of the sizes the entries
// state, and whether any two entries share bytes, the mark of the zip bombs that expand to
// terabytes by pointing many entries at one stretch of compressed data.
#pragma once

#include <cstdint>

namespace quorvant::zipdirectory {

struct Summary {
    bool found = false;     // an end-of-central-directory record was found
    bool damaged = false;   // found, but the directory points outside the file or doesn't parse
    bool overlaps = false;  // two entries' local headers and data share bytes
    bool tooMany = false;   // more entries than `maxEntries`
    std::uint64_t entries = 0;
    std::uint64_t declaredBytes = 0;  // the entries' uncompressed sizes, added up (saturating)
};

// Reads the directory of the file open at `fd` with positioned reads only, so the descriptor's
// offset stays as its other reader left it. A file that isn't a zip gives `found` false.
Summary read(int fd, std::uint64_t maxEntries);

}  // namespace quorvant::zipdirectory
