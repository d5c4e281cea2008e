// The calendar behind the window table: "calendar", over Evolution Data Server's events and the
// user's settings. Closing the window frees it with its model; once the event reads it started
// have come back, the program is told, and the window process ends. The month and day shown are
// kept with the program meanwhile, for the next window; the world clocks are in the user's
// settings already.
//
// Evolution Data Server's libraries, and the GLib and GIO under them, register GObject types
// that GLib keeps for the life of the process, and GIO keeps its D-Bus threads: so that the tray
// gives them back, the program runs this module in a window process of its own.
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/calendar/CalendarWindow.hpp"
#include "app/calendar/EdsEventStore.hpp"
#include "app/windows/ModuleWorkers.hpp"
#include "app/windows/WindowKit.hpp"
#include "core/store/Defaults.hpp"

namespace quorvant::app {
namespace {

// The event reads and the clock's ticks, which outlive a window and its model.
windowkit::ModuleWorkers& workers() {
    static windowkit::ModuleWorkers shared;
    return shared;
}

struct Calendar {
    Defaults defaults;
    // Before the window, so that it goes after it.
    windowkit::ModuleTimers timers;
    CalendarWindow window;
    explicit Calendar(const quorvant_window_host_t* host)
        : window(defaults, CalendarWindowSinks{.model = {.store = evolutionEventStore(),
                                                         .background = workers().runner(),
                                                         .toast = windowkit::hostToast(host),
                                                         .now = {}},
                                               .trayGeometry = windowkit::hostTrayGeometry(host),
                                               .scheduler = timers.scheduler()}) {}
};

std::unique_ptr<Calendar>& calendar() {
    static std::unique_ptr<Calendar> shared;
    return shared;
}

// The host of the last open, which keeps what the window leaves behind.
const quorvant_window_host_t*& lender() {
    static const quorvant_window_host_t* host = nullptr;
    return host;
}

constexpr const char* kKeepsake = "calendar";

// The month and the selected day, as seconds since 1970.
std::string keepsake(const CalendarModel& model) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << model.month() << ' ' << model.selected();
    return out.str();
}

void restore(CalendarModel& model, const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double month = 0, selected = 0;
    if (!(in >> month >> selected)) return;
    model.setMonth(month);
    model.setSelected(selected);
}

void freeCalendar() {
    if (Calendar* c = calendar().get())
        windowkit::keep(lender(), kKeepsake, keepsake(c->window.model()));
    calendar().reset();
}

// Once the last event read came back after the window went: the program is told.
void settled() {
    if (!calendar()) windowkit::released(lender());
}

// After the close has finished, unless the window showed again meanwhile. Reads under way answer
// a model that is gone; the program is told once their threads have ended.
void release() {
    Calendar* c = calendar().get();
    if (!c || !c->window.window() || c->window.window()->isVisible()) return;
    freeCalendar();
    if (workers().running() == 0) windowkit::released(lender());
}

struct Calendars {
    static bool names(std::string_view name) { return name == "calendar"; }

    static void* open(const quorvant_window_host_t* host, std::string_view, std::string_view,
                      const std::vector<Path>&) {
        lender() = host;
        workers().onSettled = settled;
        if (!calendar()) {
            calendar() = std::make_unique<Calendar>(host);
            if (const auto kept = windowkit::kept(host, kKeepsake))
                restore(calendar()->window.model(), *kept);
            calendar()->window.onClosed = [] { windowkit::afterwards(release); };
        }
        calendar()->window.show();
        return &calendar()->window;
    }

    static void* handle() { return calendar() ? &calendar()->window : nullptr; }
    static void closeAll() { freeCalendar(); }
};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_calendar(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::Calendars>();
}
