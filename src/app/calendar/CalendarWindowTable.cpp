// The calendar behind the window table: "calendar", over Evolution Data Server's events and the
// user's settings. Closing the window frees it with its model; once the event reads it started
// have come back, nothing of the module is left, so the program may unload it until the next
// open. The month and day shown are kept with the program meanwhile, for the next window; the
// world clocks are in the user's settings already.
//
// Evolution Data Server's libraries, and the GLib and GIO under them, register GObject types
// that GLib keeps for the life of the process, and GIO keeps its D-Bus threads: unloaded and
// loaded again they would register their types twice over freed memory. They stay mapped from the
// first open on; only the module's own code goes. So that the tray gives them back, the program
// runs this module in a window process of its own, which ends when the window closes.
#include <dlfcn.h>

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

void pinLibraries() {
    static const bool pinned = [] {
        for (const char* library : {"libecal-2.0.so.2", "libedataserver-1.2.so.27",
                                    "libical-glib.so.3", "libgio-2.0.so.0", "libgobject-2.0.so.0"})
            ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
        return true;
    }();
    (void)pinned;
}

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

// Once the last event read came back: the program may look again.
void settled() {
    if (!calendar()) windowkit::released(lender());
}

// After the close has finished, unless the window showed again meanwhile. Reads under way answer
// a model that is gone; their threads are waited for (idle() says no until then).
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
        pinLibraries();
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
    static bool idle() { return !calendar() && workers().running() == 0; }
};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_calendar(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::Calendars>();
}
