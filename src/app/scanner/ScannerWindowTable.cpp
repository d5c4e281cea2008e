// The document scanner behind the window table: "scanner". Closing the window frees it with its
// model, the SANE thread and the backends, the program is told, and the window process ends: SANE
// and the backends it loaded go back whole with it. What the person chose and the last output are
// kept with the program meanwhile, for the next window's model.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/scanner/ScannerWindow.hpp"
#include "app/windows/WindowKit.hpp"

namespace quorvant::app {
namespace {

std::unique_ptr<ScannerWindow>& scanner() {
    static std::unique_ptr<ScannerWindow> shared;
    return shared;
}

// The host of the last open, which keeps what the window leaves behind.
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
    windowkit::afterwards(release);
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

struct Scanner {
    static bool names(std::string_view name) { return name == "scanner"; }

    static void* open(const quorvant_window_host_t* host, std::string_view, std::string_view,
                      const std::vector<Path>&) {
        lender() = host;
        if (!scanner()) {
            ScannerSinks sinks;
            // The PDF step runs with the program's catalogue.
            if (auto run = windowkit::hostToolRun(host)) {
                sinks.perform = [run](const headless::Request& request) {
                    const std::string command =
                        request.mode ? request.tool + "." + *request.mode : request.tool;
                    return headless::RunResult{ToolResult::makeFiles(run(command, request.files)),
                                               nullptr};
                };
            }
            scanner() = std::make_unique<ScannerWindow>(std::move(sinks));
            if (const auto kept = windowkit::kept(host, kKeepsake))
                scanner()->model().restore(*kept);
            scanner()->onClosed = releaseLater;
        }
        scanner()->show();
        return scanner().get();
    }

    static void* handle() { return scanner().get(); }
    static void closeAll() { freeScanner(); }
};

}  // namespace
}  // namespace quorvant::app

extern "C" const quorvant_window_table_t* quorvant_window_table_scanner(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::Scanner>();
}
