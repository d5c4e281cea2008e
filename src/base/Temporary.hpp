// Names for the hidden items a run writes before giving them their real names, and the removal
// of those a run left behind: stopped part-way by SIGKILL or power loss, or by a second signal.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Path.hpp"

namespace quorvant::temporary {

// A template for mkostemp, mkostemps or mkdtemp: "<folder>/.quorvant-<pid>-<start>-XXXXXX" and
// `suffix`, the process id and start time telling a later run whose item it is. The first use of
// a folder in this process removes the stale items of dead processes there. After removeOwn it
// throws std::system_error (ECANCELED): a process that is ending makes no new items.
std::string pattern(const Path& folder, std::string_view suffix = {});

// A name of the same form with the letters already chosen, not yet created, for callers that
// create it exclusively themselves or rename onto it. Throws as `pattern` does.
Path name(const Path& folder, std::string_view suffix = {});

// Notes `folder` as one where this process may make temporary items, without giving out a name:
// removeOwn and removeOwnPlainly look there too. For items named by code that keeps its own note
// of the folders it used: a tool module has its own copy of this file, whose notes the program's
// copy never sees, while the items of both carry the same process's names. Throws as `pattern`.
void watch(const Path& folder);

// A hidden name that holds one of the user's own items while it is being renamed. It may be the
// only copy of that item, so no run ever removes it.
Path holdingName(const Path& folder);

// Removes what this process still has under its temporary names in the folders it used, and
// gives out no more names from then on. For the end of the process, after the work itself had no
// chance to clean up.
void removeOwn() noexcept;

// Removes what this process has under its temporary names in the folders it used, for a forced
// end while other threads are held still (after removeOwn, what was made meanwhile under names
// given out before). Allocates nothing and takes no lock, so a thread stopped while holding one
// (inside a library's allocation, say) can't hold this up.
void removeOwnPlainly() noexcept;

// Removes `path`, a folder with everything in it, never through a link; as removeOwnPlainly,
// without allocating or locking.
void removePlainly(const char* path) noexcept;

// Removes the stale items in `folder`: ours by name and owner, made by a process that has since
// ended (its id is free, or taken by a process that started at another time). Folders go with
// everything in them; links are never followed. Returns how many items were removed.
std::size_t removeStale(const Path& folder) noexcept;

// When process `pid` started, in clock ticks since boot (/proc/<pid>/stat), as the names carry
// it; 0 when that can't be read.
unsigned long long startTime(pid_t pid);

}  // namespace quorvant::temporary
