// The document scanner behind the window table: "scanner". Closing the window frees it with its
// model, the SANE thread and the backends; nothing of the module is left, so the program may
// unload it until the next open. What the person chose and the last output are kept with the
// program meanwhile, for the next window's model.
#include <QCoreApplication>
#include <QMetaObject>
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

const quorvant_window_host_t*& lender() {
    static const quorvant_window_host_t* host = nullptr;
    return host;
}

constexpr const char* kKeepsake = "scanner";

// The window and its model go: what should outlive them is handed to the program first.
void freeScanner() {
    if (ScannerWindow* window = scanner().get())
        windowkit::keep(lender(), kKeepsake, window->model().keepsake());
    scanner().reset();
}

void release();

void releaseLater() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { windowkit::guarded([] { return release(), 0; }); },
        Qt::QueuedConnection);
}

// After the close has finished. A look for scanners under way is waited for (freeing the model
// joins the SANE thread, which would hold up the program until the backends answered); a scan or
// PDF under way keeps the window and its model until a later close.
void release() {
    ScannerWindow* window = scanner().get();
    if (!window || window->model().busy() || (window->window() && window->window()->isVisible()))
        return;
    if (window->model().looking()) {
        window->model().onSettled = releaseLater;
        return;
    }
    freeScanner();
    windowkit::released(lender());
}

void* open(const quorvant_window_host_t* host, const char* name, const char*, const char* const*,
           size_t, void*) {
    return windowkit::guarded([&]() -> void* {
        if (std::string_view(name ? name : "") != "scanner") return nullptr;
        lender() = host;
        if (!scanner()) {
            scanner() = std::make_unique<ScannerWindow>();
            if (const auto kept = windowkit::kept(host, kKeepsake))
                scanner()->model().restore(*kept);
            scanner()->onClosed = releaseLater;
        }
        scanner()->show();
        return scanner().get();
    });
}

void* find(const char* name) {
    return std::string_view(name ? name : "") == "scanner" ? scanner().get() : nullptr;
}

void closeAll() {
    windowkit::guarded([] {
        freeScanner();
        return 0;
    });
}

int idle() {
    return scanner() ? 0 : 1;
}

constexpr quorvant_window_table_t kTable{QUORVANT_WINDOW_ABI,      open,     find,
                                         windowkit::setAppearance, closeAll, idle};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_scanner(void) {
    return &quorvant::app::kTable;
}
