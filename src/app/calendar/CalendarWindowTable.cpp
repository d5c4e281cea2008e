// The calendar behind the window table: "calendar", over Evolution Data Server's events and the
// user's settings. A closed window is freed; its model stays for the next one. The module stays
// loaded: Evolution Data Server's libraries register GLib types and keep D-Bus threads, and the
// model's event reads run on threads of their own, none of which can be taken back.
#include <QCoreApplication>
#include <QMetaObject>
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

const quorvant_window_host_t*& lender() {
    static const quorvant_window_host_t* host = nullptr;
    return host;
}

// After the close has finished, unless the window showed again meanwhile.
void release() {
    Calendar* c = calendar().get();
    if (!c || !c->window.window() || c->window.window()->isVisible()) return;
    c->window.releaseWindow();
    windowkit::released(lender());
}

void* open(const quorvant_window_host_t* host, const char* name, const char*, const char* const*,
           size_t, void*) {
    return windowkit::guarded([&]() -> void* {
        if (std::string_view(name ? name : "") != "calendar") return nullptr;
        lender() = host;
        if (!calendar()) {
            calendar() = std::make_unique<Calendar>(host);
            calendar()->window.onClosed = [] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [] { windowkit::guarded([] { return release(), 0; }); }, Qt::QueuedConnection);
            };
        }
        calendar()->window.show();
        return &calendar()->window;
    });
}

void* find(const char* name) {
    return std::string_view(name ? name : "") == "calendar" && calendar() ? &calendar()->window
                                                                          : nullptr;
}

void closeAll() {
    windowkit::guarded([] {
        calendar().reset();
        return 0;
    });
}

int idle() {
    return 0;
}

constexpr quorvant_window_table_t kTable{QUORVANT_WINDOW_ABI,      open,     find,
                                         windowkit::setAppearance, closeAll, idle};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_calendar(void) {
    return &quorvant::app::kTable;
}
