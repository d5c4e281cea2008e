// The annotation editor behind the window table: "editor" opens the files given (or lets the
// person pick one), "capture" lets them select an area of the screen first. Each window is freed
// when it closes. Once the last one has gone and no picture is being read, captured or filled,
// the marks' caches go too, the program is told, and the window process ends. Nothing of the
// editor outlives its windows, so nothing is kept with the program.
//
// libvips stays mapped for the life of a process, as it asks of the loader itself: its GObject
// types stay registered once made, and it can't be started again after a shut-down. So the image
// layer starts it once per process and shuts it down at exit only. So that the tray gives it back,
// the program runs this module in a window process of its own.
#include <QTimer>
#include <functional>
#include <memory>
#include <string_view>

#include "app/Toast.hpp"
#include "app/annotate/EditorModel.hpp"
#include "app/annotate/EditorWindows.hpp"
#include "app/annotate/Mark.hpp"
#include "app/annotate/Work.hpp"
#include "app/windows/WindowKit.hpp"

namespace quorvant::app::annotate {
namespace {

std::unique_ptr<EditorWindows>& editors() {
    static std::unique_ptr<EditorWindows> shared;
    return shared;
}

// The host of the last open, told when the windows have gone.
const quorvant_window_host_t*& lender() {
    static const quorvant_window_host_t* host = nullptr;
    return host;
}

// Calls into the module still on the stack (the open dialog).
int callsUnderWay = 0;

// The program's notice; the module's own only without a host that lends one.
std::function<void(const QString&)> notice(const quorvant_window_host_t* host) {
    return windowkit::lentOrOwn(windowkit::hostToast(host),
                                [](const QString& message) { Toast::show(message); });
}

// Something of the editors that stays until the person closes it or it settles.
bool held() {
    const EditorWindows* e = editors().get();
    return callsUnderWay > 0 || (e && (!e->windows().empty() || e->busy()));
}

// After the last window closed, or an open or a capture settled without one: the closed window
// is deleted after its close, and a fill still at work for it ends first.
void release() {
    EditorWindows* e = editors().get();
    if (!e || held()) return;
    if (EditorWindow::count() > 0 || workers().running() > 0) {
        QTimer::singleShot(20, e, release);
        return;
    }
    editors().reset();
    windowkit::guarded([] { return dropMarkCaches(), 0; });
    windowkit::released(lender());
}

struct Editors {
    static bool names(std::string_view name) { return name == "editor" || name == "capture"; }

    static void* open(const quorvant_window_host_t* host, std::string_view name, std::string_view,
                      const std::vector<Path>& files) {
        const windowkit::CallUnderWay call(callsUnderWay);
        lender() = host;
        if (!editors()) {
            EditorWindowSinks sinks;
            sinks.grab = windowkit::hostScreenGrab(
                host,
                [](const Path& file) -> std::optional<QImage> { return EditorModel::load(file); });
            sinks.view.toast = notice(host);
            editors() = std::make_unique<EditorWindows>(std::move(sinks));
            // Once the close has finished.
            editors()->onLastClosed = [] { windowkit::afterwards(release); };
            editors()->onSettled = [] { windowkit::afterwards(release); };
        }
        EditorWindows& e = *editors();
        if (name == "capture") {
            e.capture();
        } else if (!files.empty()) {
            e.open(files.front());
        } else {
            e.choose();
        }
        // Nothing opened nor on its way (the dialog was cancelled): the editors go as after a
        // close.
        if (e.windows().empty() && !e.busy()) {
            windowkit::afterwards(release);
            return nullptr;
        }
        return &e;
    }

    static void* handle() { return editors().get(); }
    static void closeAll() {
        editors().reset();
        workers().stopAll();
    }
    static bool closeAsking() {
        return windowkit::closeAskingThenRelease<EditorWindows>(
            callsUnderWay, [] { return editors().get(); }, release);
    }
};

}  // namespace
}  // namespace quorvant::app::annotate

extern "C" const quorvant_window_table_t* quorvant_window_table_annotate(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::annotate::Editors>();
}
