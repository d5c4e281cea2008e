// The module side of the window table: the program's C host turned into the sinks the windows
// take, and the guard that keeps every exception on this side of the edge.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/WindowTable.h"
#include "base/Path.hpp"

namespace quorvant::app::windowkit {

// The program's notice, or nothing when the host lends none.
std::function<void(const QString&)> hostToast(const quorvant_window_host_t* host);
// The tray icon's frame; empty when the host does not tell.
std::function<QRect()> hostTrayGeometry(const quorvant_window_host_t* host);
// A picture of an area the person selects through the program's own overlay, read by `read`
// while its file exists; nothing when cancelled. Empty without a host, so the window's own
// default applies.
using PictureReader = std::function<std::optional<QImage>(const Path&)>;
std::function<std::optional<QImage>()> hostScreenGrab(const quorvant_window_host_t* host,
                                                      PictureReader read);

std::vector<Path> filesOf(const char* const* files, size_t count);

// Tells the program that a window closed and was freed (it gives the memory back to the system
// and may unload the module). Call it last: the module may be unloaded right after.
void released(const quorvant_window_host_t* host);

// Keeps `text` under `name` with the program, for the module's next load; nothing without a host.
void keep(const quorvant_window_host_t* host, const char* name, const std::string& text);
// The text kept under `name`; nothing when none was or there is no host.
std::optional<std::string> kept(const quorvant_window_host_t* host, const char* name);

// This module's copy of the palette follows the program's.
void setAppearance(int appearance);

// Runs `work`; whatever it throws ends here, as `fallback`.
template <typename Work, typename Result = decltype(std::declval<Work>()())>
Result guarded(Work&& work, Result fallback = Result()) noexcept {
    try {
        return work();
    } catch (...) {
        return fallback;
    }
}

}  // namespace quorvant::app::windowkit
