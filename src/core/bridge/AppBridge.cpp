#include "core/bridge/AppBridge.hpp"

#include <array>

namespace quorvant {

namespace {

constexpr std::array<std::string_view, 6> kWindowNames = {"annotate", "capture", "pdfEditor",
                                                          "recorder", "shelf",   "calendar"};

AppBridge::Hook& hook() {
    static AppBridge::Hook h;
    return h;
}

}  // namespace

std::string_view AppBridge::rawValue(Window w) {
    return kWindowNames[static_cast<std::size_t>(w)];
}

std::optional<AppBridge::Window> AppBridge::window(std::string_view raw) {
    for (std::size_t i = 0; i < kWindowNames.size(); ++i) {
        if (kWindowNames[i] == raw) return static_cast<Window>(i);
    }
    return std::nullopt;
}

void AppBridge::setOpen(Hook h) {
    hook() = std::move(h);
}
const AppBridge::Hook& AppBridge::open() {
    return hook();
}

}  // namespace quorvant
