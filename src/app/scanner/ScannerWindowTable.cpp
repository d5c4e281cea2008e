// The document scanner behind the window table: "scanner".
#include <memory>
#include <string_view>

#include "app/scanner/ScannerWindow.hpp"
#include "app/windows/WindowKit.hpp"

namespace quorvant::app {
namespace {

std::unique_ptr<ScannerWindow>& scanner() {
    static std::unique_ptr<ScannerWindow> shared;
    return shared;
}

void* open(const quorvant_window_host_t*, const char* name, const char*, const char* const*, size_t,
           void*) {
    return windowkit::guarded([&]() -> void* {
        if (std::string_view(name ? name : "") != "scanner") return nullptr;
        if (!scanner()) scanner() = std::make_unique<ScannerWindow>();
        scanner()->show();
        return scanner().get();
    });
}

void* find(const char* name) {
    return std::string_view(name ? name : "") == "scanner" ? scanner().get() : nullptr;
}

void closeAll() {
    windowkit::guarded([] {
        scanner().reset();
        return 0;
    });
}

constexpr quorvant_window_table_t kTable{QUORVANT_WINDOW_ABI, open, find, windowkit::setAppearance,
                                         closeAll};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_scanner(void) {
    return &quorvant::app::kTable;
}
