// The recorder behind the window table: "recorder", in the mode given ("" for the last one).
// Closing the window stops what it records; once that recording has ended and its file is
// complete, the window goes with its model, the camera and the sound server's connection, the
// program is told, and the window process ends, with the recording module (FFmpeg) and the speech
// module (pocketsphinx) the first recording or dictation loaded. What the window showed (the mode
// last used, the sound switches, the transcript, the last file) is kept with the program
// meanwhile, for the next window.
#include <memory>
#include <string>
#include <string_view>

#include "app/recorder/RecorderWindow.hpp"
#include "app/windows/ModuleWorkers.hpp"
#include "app/windows/WindowKit.hpp"

namespace quorvant::app {
namespace {

// The starts and stops of recordings, which outlive a window and its model.
windowkit::ModuleWorkers& workers() {
    static windowkit::ModuleWorkers shared;
    return shared;
}

struct Recorder {
    // Before the window, so that it goes after it.
    windowkit::ModuleTimers timers;
    RecorderWindow window;
    Recorder()
        : window(RecorderSinks{.scheduler = timers.scheduler(),
                               .downloads = {},
                               .now = {},
                               .monitor = {},
                               .openMeetingFile = {},
                               .openInput = {},
                               .background = workers().runner()}) {}
};

std::unique_ptr<Recorder>& recorder() {
    static std::unique_ptr<Recorder> shared;
    return shared;
}

// The host of the last open, which keeps what the window leaves behind.
const quorvant_window_host_t*& lender() {
    static const quorvant_window_host_t* host = nullptr;
    return host;
}

constexpr const char* kKeepsake = "recorder";

void freeRecorder() {
    if (Recorder* r = recorder().get())
        windowkit::keep(lender(), kKeepsake, r->window.model().keepsake());
    recorder().reset();
}

// Once the last start or stop came back after the window went: the program is told.
void settled() {
    if (!recorder()) windowkit::released(lender());
}

void release();

void releaseLater() {
    windowkit::afterwards(release);
}

// After the close has finished, unless the window showed again meanwhile. A recording that is
// starting, running or ending keeps the window and its model until it has ended.
void release() {
    Recorder* r = recorder().get();
    if (!r || !r->window.window() || r->window.window()->isVisible()) return;
    if (r->window.model().busy()) {
        r->window.model().onSettled = releaseLater;
        return;
    }
    freeRecorder();
    if (workers().running() == 0) windowkit::released(lender());
}

struct Recorders {
    static bool names(std::string_view name) { return name == "recorder"; }

    static void* open(const quorvant_window_host_t* host, std::string_view, std::string_view mode,
                      const std::vector<Path>&) {
        lender() = host;
        workers().onSettled = settled;
        if (!recorder()) {
            recorder() = std::make_unique<Recorder>();
            recorder()->window.onClosed = releaseLater;
            if (const auto kept = windowkit::kept(host, kKeepsake))
                recorder()->window.model().restore(*kept);
        }
        recorder()->window.show(QString::fromStdString(std::string(mode)));
        return &recorder()->window;
    }

    static void* handle() { return recorder() ? &recorder()->window : nullptr; }
    static void closeAll() { freeRecorder(); }
};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_recorder(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::Recorders>();
}
