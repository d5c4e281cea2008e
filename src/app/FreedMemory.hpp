// The tray program stays resident all day: what a closed window freed goes back to the system
// instead of staying in glibc's arenas.
#pragma once

namespace quorvant::app {

// Once the event loop has deleted what a closed window let go (deferred deletes included), trims
// the heap. Several calls before that trim once.
void returnFreedMemory();

}  // namespace quorvant::app
