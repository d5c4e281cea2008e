// Fontconfig for a process whose threads look fonts up side by side: poppler finding a font a page
// names but doesn't carry, pango laying out a line, Qt's font database on the GUI thread.
// Fontconfig 2.14 sorts and matches from several threads safely only while its configuration stays
// as it is, and it changes it behind their backs: the first lookup builds it, and a later one
// reloads it whole once the rescan interval has passed and a font folder changed, freeing the font
// sets another thread is sorting. Settled before any worker starts, it is built once and never
// reloaded.
#pragma once

namespace quorvant::fontconfig {

// Builds fontconfig's configuration and its fonts now, once for the process, and turns its rescan
// off. Cheap after the first call; call it on the thread that starts the workers, before them.
void settle();

// Whether settle() has run in this process (its rescan is off): for tests.
bool settled();

}  // namespace quorvant::fontconfig
