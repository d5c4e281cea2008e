// Large buffers about to be filled, asked for in huge pages.
#pragma once

#include <cstddef>

namespace quorvant::memory {

// Asks for the buffer to be mapped in huge pages where the system has them. Writing tens of
// megabytes into fresh memory otherwise costs a page fault every four kilobytes, which can take
// as long as the work that fills them. Pages are still mapped only as they are first written, so
// room never used costs nothing. Buffers under a few megabytes are left as they are.
void adviseHugePages(void* data, std::size_t size);

}  // namespace quorvant::memory
