// The items a command-line run has published so far, kept where a forced end of the process finds
// them: a run whose work never comes back from a stop still leaves its folders as they were.
#pragma once

#include "base/Path.hpp"

namespace quorvant::published {

// From now on this process notes what its runs publish. Only a process that may end itself
// while its work is stuck does: elsewhere the runs take their outputs back themselves.
void arm() noexcept;

// Notes `placed`, just published under that name by a run of this process: the item there now.
// Nothing unless armed.
void note(const Path& placed) noexcept;

// Removes every noted item still under its name, a folder with everything in it. For a forced end
// while other threads are held still: allocates nothing and takes no lock.
void removePlainly() noexcept;

}  // namespace quorvant::published
