// The recorder behind the window table: "recorder", in the mode given ("" for the last one).
#include <memory>
#include <string_view>

#include "app/recorder/RecorderWindow.hpp"
#include "app/windows/WindowKit.hpp"

namespace quorvant::app {
namespace {

std::unique_ptr<RecorderWindow>& recorder() {
    static std::unique_ptr<RecorderWindow> shared;
    return shared;
}

void* open(const quorvant_window_host_t*, const char* name, const char* mode, const char* const*,
           size_t, void*) {
    return windowkit::guarded([&]() -> void* {
        if (std::string_view(name ? name : "") != "recorder") return nullptr;
        if (!recorder()) recorder() = std::make_unique<RecorderWindow>();
        recorder()->show(QString::fromUtf8(mode ? mode : ""));
        return recorder().get();
    });
}

void* find(const char* name) {
    return std::string_view(name ? name : "") == "recorder" ? recorder().get() : nullptr;
}

void closeAll() {
    windowkit::guarded([] {
        recorder().reset();
        return 0;
    });
}

constexpr quorvant_window_table_t kTable{QUORVANT_WINDOW_ABI, open, find, windowkit::setAppearance,
                                         closeAll};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_recorder(void) {
    return &quorvant::app::kTable;
}
