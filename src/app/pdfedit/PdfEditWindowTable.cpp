// The PDF editor behind the window table: "editor" opens the file given, or lets the person pick
// one. Each window is freed with its document when it closes. The module stays loaded: poppler
// keeps global state (its font and character tables) that it never gives back.
#include <memory>
#include <string_view>

#include "app/pdfedit/PdfEditorWindows.hpp"
#include "app/windows/WindowKit.hpp"

namespace quorvant::app::pdfedit {
namespace {

std::unique_ptr<PdfEditorWindows>& editors() {
    static std::unique_ptr<PdfEditorWindows> shared;
    return shared;
}

struct Editors {
    static bool names(std::string_view name) { return name == "editor"; }

    static void* open(const quorvant_window_host_t* host, std::string_view, std::string_view,
                      const std::vector<Path>& files) {
        if (!editors()) {
            editors() = std::make_unique<PdfEditorWindows>();
            // After the window was deleted.
            editors()->onLastClosed = [host] {
                windowkit::afterwards([host] { windowkit::released(host); });
            };
        }
        PdfEditorWindows& e = *editors();
        if (files.empty()) {
            e.choose();
        } else {
            e.open(QString::fromStdString(files.front().string()));
        }
        return &e;
    }

    static void* handle() { return editors().get(); }
    static void closeAll() { editors().reset(); }
    static bool idle() { return false; }
};

}  // namespace
}  // namespace quorvant::app::pdfedit

extern "C" const quorvant_window_table_t* quorvant_window_table_pdfedit(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::pdfedit::Editors>();
}
