// The calendar behind the window table: "calendar", over Evolution Data Server's events and the
// user's settings. A closed window is freed; its model stays for the next one. The module stays
// loaded: Evolution Data Server's libraries register GLib types and keep D-Bus threads, and the
// model's event reads run on threads of their own, none of which can be taken back.
#include <memory>
#include <string_view>

#include "app/calendar/CalendarWindow.hpp"
#include "app/calendar/EdsEventStore.hpp"
#include "app/windows/WindowKit.hpp"
#include "core/store/Defaults.hpp"

namespace quorvant::app {
namespace {

struct Calendar {
    Defaults defaults;
    CalendarWindow window;
    explicit Calendar(const quorvant_window_host_t* host)
        : window(defaults, CalendarWindowSinks{.model = {.store = evolutionEventStore(),
                                                         .background = {},
                                                         .toast = windowkit::hostToast(host),
                                                         .now = {}},
                                               .trayGeometry = windowkit::hostTrayGeometry(host),
                                               .scheduler = {}}) {}
};

std::unique_ptr<Calendar>& calendar() {
    static std::unique_ptr<Calendar> shared;
    return shared;
}

// After the close has finished, unless the window showed again meanwhile.
void release(const quorvant_window_host_t* host) {
    Calendar* c = calendar().get();
    if (!c || !c->window.window() || c->window.window()->isVisible()) return;
    c->window.releaseWindow();
    windowkit::released(host);
}

struct Calendars {
    static bool names(std::string_view name) { return name == "calendar"; }

    static void* open(const quorvant_window_host_t* host, std::string_view, std::string_view,
                      const std::vector<Path>&) {
        if (!calendar()) {
            calendar() = std::make_unique<Calendar>(host);
            calendar()->window.onClosed = [host] {
                windowkit::afterwards([host] { release(host); });
            };
        }
        calendar()->window.show();
        return &calendar()->window;
    }

    static void* handle() { return calendar() ? &calendar()->window : nullptr; }
    static void closeAll() { calendar().reset(); }
    static bool idle() { return false; }
};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_calendar(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::Calendars>();
}
