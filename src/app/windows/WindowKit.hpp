// The module side of the window table: the program's C host turned into the sinks the windows
// take, the guard that keeps every exception on this side of the edge, and the table every window
// module hands out, made from what its windows do (Windows below).
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/WindowTable.h"
#include "base/Path.hpp"

namespace quorvant::app::windowkit {

// The program's notice, or nothing when the host lends none.
std::function<void(const QString&)> hostToast(const quorvant_window_host_t* host);
// The tray icon's frame; empty when the host does not tell.
std::function<QRect()> hostTrayGeometry(const quorvant_window_host_t* host);
// What a host's `tray_geometry` answers for the tray icon at `rect`: its frame as x, y, width,
// height and 1, or 0 when the rectangle is empty (the tray does not tell).
int trayFrame(const QRect& rect, int frame[4]);
// A picture of an area the person selects through the program's own overlay, read by `read`
// while its file exists; nothing when cancelled. Empty without a host, so the window's own
// default applies.
using PictureReader = std::function<std::optional<QImage>(const Path&)>;
std::function<std::optional<QImage>()> hostScreenGrab(const quorvant_window_host_t* host,
                                                      PictureReader read);

// The program's way to show a file in the file manager; empty when the host lends none.
std::function<void(const QString& file)> hostReveal(const quorvant_window_host_t* host);

std::vector<Path> filesOf(const char* const* files, size_t count);

// The program's run of the tool `command` ("img2pdf.fit") over `files`, for a window's worker
// thread: the files the run wrote. Throws std::runtime_error with the program's sentence when it
// failed. Empty without a host that runs tools.
using ToolRun =
    std::function<std::vector<Path>(const std::string& command, const std::vector<Path>& files)>;
ToolRun hostToolRun(const quorvant_window_host_t* host);

// Tells the program that a window closed and was freed, and nothing the module started is still
// at work: a window process without windows may end.
void released(const quorvant_window_host_t* host);

// Keeps `text` under `name` with the program, for the module's next window process; nothing
// without a host.
void keep(const quorvant_window_host_t* host, const char* name, const std::string& text);
// The text kept under `name`; nothing when none was or there is no host.
std::optional<std::string> kept(const quorvant_window_host_t* host, const char* name);

// This module's copy of the palette follows the program's.
void setAppearance(int appearance);

// Runs `work` from the event loop once what runs now has finished (a closed window has been
// deleted by then); whatever it throws ends there.
void afterwards(std::function<void()> work);

// What the host lends (a notice, a way to show a file), or else the module's own way.
inline std::function<void(const QString&)> lentOrOwn(std::function<void(const QString&)> lent,
                                                     std::function<void(const QString&)> own) {
    return lent ? lent : own;
}

// Counts a call into the module while it is on the stack: a dialog it shows runs the event loop,
// in which a release must not free the windows the call still works with.
class CallUnderWay {
  public:
    explicit CallUnderWay(int& calls) : calls_(calls) { ++calls_; }
    ~CallUnderWay() { --calls_; }
    CallUnderWay(const CallUnderWay&) = delete;
    CallUnderWay& operator=(const CallUnderWay&) = delete;

  private:
    int& calls_;
};

// A module's close_asking over its `editors` (a set of windows with `closeAsking()` and
// `windows()`): asked while the call counts among `calls` under way, so that no release frees them
// while a question waits; once none is left open, `release` runs from the event loop.
template <typename Editors>
bool closeAskingThenRelease(int& calls, Editors* (*editors)(), void (*release)()) {
    bool closed = true;
    {
        const CallUnderWay call(calls);
        Editors* e = editors();
        closed = !e || e->closeAsking();
    }
    // A release tried while a question waited found this call under way.
    if (Editors* e = editors(); e && e->windows().empty()) afterwards(release);
    return closed;
}

// Runs `work`; whatever it throws ends here, as `fallback`.
template <typename Work, typename Result = decltype(std::declval<Work>()())>
Result guarded(Work&& work, Result fallback = Result()) noexcept {
    try {
        return work();
    } catch (...) {
        return fallback;
    }
}

// The table of a window module whose windows `Windows` holds, with these static members:
//   bool names(std::string_view name): the window names it opens;
//   void* open(const quorvant_window_host_t* host, std::string_view name, std::string_view mode,
//              const std::vector<Path>& files): opens (or brings forward) and returns the handle;
//   void* handle(): the handle of its window when it made one, else nullptr;
//   void closeAll(): closes every window and frees what they hold;
// and, for a module whose windows can hold unsaved work:
//   bool closeAsking(): closes each window as the person would, false once one was kept open.
// Names and modes arrive as C strings that may be NULL; nothing thrown leaves an entry.
template <typename Windows>
struct Table {
    static void* open(const quorvant_window_host_t* host, const char* name, const char* mode,
                      const char* const* files, size_t count, void*) noexcept {
        return guarded([&]() -> void* {
            const std::string_view window(name ? name : "");
            if (!Windows::names(window)) return nullptr;
            return Windows::open(host, window, mode ? mode : "", filesOf(files, count));
        });
    }
    static void* find(const char* name) noexcept {
        return guarded([&]() -> void* {
            return Windows::names(name ? name : "") ? Windows::handle() : nullptr;
        });
    }
    static void closeAll() noexcept {
        guarded([] { return Windows::closeAll(), 0; });
    }
    static int closeAsking() noexcept {
        if constexpr (requires { Windows::closeAsking(); }) {
            // A window that failed to ask is not taken for one the person let go.
            return guarded([] { return Windows::closeAsking() ? 1 : 0; }, 0);
        } else {
            // Nothing of such a module is lost when it closes.
            return 1;
        }
    }
    static constexpr quorvant_window_table_t table{
        {QUORVANT_WINDOW_ABI, sizeof(quorvant_window_table_t), nullptr},
        open,
        find,
        setAppearance,
        closeAll,
        closeAsking};
};

template <typename Windows>
const quorvant_window_table_t* tableOf() {
    return &Table<Windows>::table;
}

}  // namespace quorvant::app::windowkit
