// The PDF editor behind the window table: "editor" opens the file given, or lets the person pick
// one. Each window is freed with its document when it closes. The module stays loaded: poppler
// keeps global state (its font and character tables) that it never gives back.
#include <QCoreApplication>
#include <QMetaObject>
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

void* open(const quorvant_window_host_t* host, const char* name, const char*,
           const char* const* files, size_t count, void*) {
    return windowkit::guarded([&]() -> void* {
        if (std::string_view(name ? name : "") != "editor") return nullptr;
        if (!editors()) {
            editors() = std::make_unique<PdfEditorWindows>();
            // After the window was deleted.
            editors()->onLastClosed = [host] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [host] { windowkit::released(host); },
                    Qt::QueuedConnection);
            };
        }
        PdfEditorWindows& e = *editors();
        const std::vector<Path> paths = windowkit::filesOf(files, count);
        if (paths.empty()) {
            e.choose();
        } else {
            e.open(QString::fromStdString(paths.front().string()));
        }
        return &e;
    });
}

void* find(const char* name) {
    return std::string_view(name ? name : "") == "editor" ? editors().get() : nullptr;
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
}  // namespace quorvant::app::pdfedit

extern "C" const quorvant_window_table_t* quorvant_window_table_pdfedit(void) {
    return &quorvant::app::pdfedit::kTable;
}
