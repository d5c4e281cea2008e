// The recorder behind the window table: "recorder", in the mode given ("" for the last one). A
// closed window is freed; the model stays for the next one. The module stays loaded: Qt
// Multimedia keeps the plugins it loaded and the types it registered, and the sound server's
// client its threads.
#include <QCoreApplication>
#include <QMetaObject>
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

const quorvant_window_host_t*& lender() {
    static const quorvant_window_host_t* host = nullptr;
    return host;
}

// After the close has finished, unless the window showed again meanwhile.
void release() {
    RecorderWindow* r = recorder().get();
    if (!r || !r->window() || r->window()->isVisible()) return;
    r->releaseWindow();
    windowkit::released(lender());
}

void* open(const quorvant_window_host_t* host, const char* name, const char* mode,
           const char* const*, size_t, void*) {
    return windowkit::guarded([&]() -> void* {
        if (std::string_view(name ? name : "") != "recorder") return nullptr;
        lender() = host;
        if (!recorder()) {
            recorder() = std::make_unique<RecorderWindow>();
            recorder()->onClosed = [] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [] { windowkit::guarded([] { return release(), 0; }); }, Qt::QueuedConnection);
            };
        }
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

int idle() {
    return 0;
}

constexpr quorvant_window_table_t kTable{QUORVANT_WINDOW_ABI,      open,     find,
                                         windowkit::setAppearance, closeAll, idle};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_recorder(void) {
    return &quorvant::app::kTable;
}
