// The annotation editor behind the window table: "editor" opens the files given (or lets the
// person pick one), "capture" lets them select an area of the screen first. Each window is freed
// when it closes; after the last one, the marks' caches go too. The module stays loaded: the image
// layer's libvips can't be shut down and started again, and a capture's thread may still end.
#include <QCoreApplication>
#include <QMetaObject>
#include <memory>
#include <string_view>

#include "app/annotate/EditorModel.hpp"
#include "app/annotate/EditorWindows.hpp"
#include "app/annotate/Mark.hpp"
#include "app/windows/WindowKit.hpp"

namespace quorvant::app::annotate {
namespace {

std::unique_ptr<EditorWindows>& editors() {
    static std::unique_ptr<EditorWindows> shared;
    return shared;
}

void* open(const quorvant_window_host_t* host, const char* name, const char*,
           const char* const* files, size_t count, void*) {
    return windowkit::guarded([&]() -> void* {
        const std::string_view window(name ? name : "");
        if (window != "editor" && window != "capture") return nullptr;
        if (!editors()) {
            EditorWindowSinks sinks;
            sinks.grab = windowkit::hostScreenGrab(
                host,
                [](const Path& file) -> std::optional<QImage> { return EditorModel::load(file); });
            editors() = std::make_unique<EditorWindows>(std::move(sinks));
            // After the window was deleted.
            editors()->onLastClosed = [host] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [host] {
                        windowkit::guarded([] { return dropMarkCaches(), 0; });
                        windowkit::released(host);
                    },
                    Qt::QueuedConnection);
            };
        }
        EditorWindows& e = *editors();
        const std::vector<Path> paths = windowkit::filesOf(files, count);
        if (window == "capture") {
            e.capture();
        } else if (!paths.empty()) {
            e.open(paths.front());
        } else {
            e.choose();
        }
        return &e;
    });
}

void* find(const char* name) {
    const std::string_view window(name ? name : "");
    return window == "editor" || window == "capture" ? editors().get() : nullptr;
}

void closeAll() {
    windowkit::guarded([] {
        editors().reset();
        return 0;
    });
}

int idle() {
    return 0;
}

constexpr quorvant_window_table_t kTable{QUORVANT_WINDOW_ABI,      open,     find,
                                         windowkit::setAppearance, closeAll, idle};

}  // namespace
}  // namespace quorvant::app::annotate

extern "C" const quorvant_window_table_t* quorvant_window_table_annotate(void) {
    return &quorvant::app::annotate::kTable;
}
