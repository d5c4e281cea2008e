// The recorder behind the window table: "recorder", in the mode given ("" for the last one). A
// closed window is freed; the model stays for the next one. The module stays loaded: Qt
// Multimedia keeps the plugins it loaded and the types it registered, and the sound server's
// client its threads.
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

// After the close has finished, unless the window showed again meanwhile.
void release(const quorvant_window_host_t* host) {
    RecorderWindow* r = recorder().get();
    if (!r || !r->window() || r->window()->isVisible()) return;
    r->releaseWindow();
    windowkit::released(host);
}

struct Recorder {
    static bool names(std::string_view name) { return name == "recorder"; }

    static void* open(const quorvant_window_host_t* host, std::string_view, std::string_view mode,
                      const std::vector<Path>&) {
        if (!recorder()) {
            recorder() = std::make_unique<RecorderWindow>();
            recorder()->onClosed = [host] { windowkit::afterwards([host] { release(host); }); };
        }
        recorder()->show(QString::fromUtf8(mode.data(), static_cast<qsizetype>(mode.size())));
        return recorder().get();
    }

    static void* handle() { return recorder().get(); }
    static void closeAll() { recorder().reset(); }
    static bool idle() { return false; }
};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_recorder(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::Recorder>();
}
