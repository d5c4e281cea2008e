// The calendar behind the window table: "calendar", over Evolution Data Server's events and the
// user's settings.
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

void* open(const quorvant_window_host_t* host, const char* name, const char*, const char* const*,
           size_t, void*) {
    return windowkit::guarded([&]() -> void* {
        if (std::string_view(name ? name : "") != "calendar") return nullptr;
        if (!calendar()) calendar() = std::make_unique<Calendar>(host);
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

constexpr quorvant_window_table_t kTable{QUORVANT_WINDOW_ABI, open, find, windowkit::setAppearance,
                                         closeAll};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_calendar(void) {
    return &quorvant::app::kTable;
}
