// The annotation editor behind the window table: "editor" opens the files given (or lets the
// person pick one), "capture" lets them select an area of the screen first. Each window is freed
// when it closes; after the last one, the marks' caches go too. The module stays loaded: the image
// layer's libvips can't be shut down and started again, and a capture's thread may still end.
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

struct Editors {
    static bool names(std::string_view name) { return name == "editor" || name == "capture"; }

    static void* open(const quorvant_window_host_t* host, std::string_view name, std::string_view,
                      const std::vector<Path>& files) {
        if (!editors()) {
            EditorWindowSinks sinks;
            sinks.grab = windowkit::hostScreenGrab(
                host,
                [](const Path& file) -> std::optional<QImage> { return EditorModel::load(file); });
            editors() = std::make_unique<EditorWindows>(std::move(sinks));
            // After the window was deleted.
            editors()->onLastClosed = [host] {
                windowkit::afterwards([host] {
                    windowkit::guarded([] { return dropMarkCaches(), 0; });
                    windowkit::released(host);
                });
            };
        }
        EditorWindows& e = *editors();
        if (name == "capture") {
            e.capture();
        } else if (!files.empty()) {
            e.open(files.front());
        } else {
            e.choose();
        }
        return &e;
    }

    static void* handle() { return editors().get(); }
    static void closeAll() { editors().reset(); }
    static bool idle() { return false; }
};

}  // namespace
}  // namespace quorvant::app::annotate

extern "C" const quorvant_window_table_t* quorvant_window_table_annotate(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::annotate::Editors>();
}
