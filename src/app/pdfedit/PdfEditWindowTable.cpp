// The PDF editor behind the window table: "editor" opens the file given, or lets the person pick
// one. Each window is freed with its document when it closes. Once the last one has gone and no
// thumbnail or text reader of it is at work, the program is told, and the window process ends.
// Nothing of the editor outlives its windows, so nothing is kept with the program.
//
// poppler and qpdf hold symbols the compiler makes unique across the process (statics of inline
// and template code), which the dynamic loader never unloads, and poppler's GLib face registers
// GObject types for good: the module runs in a window process of its own, whose end gives all of
// it back.
#include <QTimer>
#include <functional>
#include <memory>
#include <string_view>

#include "app/Toast.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/pdfedit/DocumentText.hpp"
#include "app/pdfedit/PdfEditorModel.hpp"
#include "app/pdfedit/PdfEditorWindows.hpp"
#include "app/windows/WindowKit.hpp"

namespace quorvant::app::pdfedit {
namespace {

std::unique_ptr<PdfEditorWindows>& editors() {
    static std::unique_ptr<PdfEditorWindows> shared;
    return shared;
}

// The host of the last open, told when the windows have gone.
const quorvant_window_host_t*& lender() {
    static const quorvant_window_host_t* host = nullptr;
    return host;
}

// Calls into the module still on the stack (an open dialog, a password prompt).
int callsUnderWay = 0;

// The program's notice; the module's own only without a host that lends one.
std::function<void(const QString&)> notice(const quorvant_window_host_t* host) {
    return windowkit::lentOrOwn(windowkit::hostToast(host),
                                [](const QString& message) { Toast::show(message); });
}

// The program shows a saved copy in the file manager, whose answer may come after the window
// process ended; the module's own way only without a host that lends one.
std::function<void(const QString&)> reveal(const quorvant_window_host_t* host) {
    return windowkit::lentOrOwn(windowkit::hostReveal(host), [](const QString& file) {
        revealInFiles({Path(file.toStdString())});
    });
}

bool nothingLeft() {
    return PdfEditorWindow::count() == 0 && callsUnderWay == 0 &&
           !PdfEditorModel::thumbnailsAtWork() && !readersAtWork();
}

// After the last window closed: it is deleted after its close, its thumbnails and text readers
// stop at their next page, and the editors go once all that has happened.
void release() {
    PdfEditorWindows* e = editors().get();
    if (!e || !e->windows().empty() || callsUnderWay > 0) return;
    if (!nothingLeft()) {
        QTimer::singleShot(20, e, release);
        return;
    }
    editors().reset();
    windowkit::released(lender());
}

struct Editors {
    static bool names(std::string_view name) { return name == "editor"; }

    static void* open(const quorvant_window_host_t* host, std::string_view, std::string_view,
                      const std::vector<Path>& files) {
        const windowkit::CallUnderWay call(callsUnderWay);
        lender() = host;
        if (!editors()) {
            PdfEditorWindows::Prompts prompts;
            prompts.editor.toast = notice(host);
            prompts.editor.reveal = reveal(host);
            editors() = std::make_unique<PdfEditorWindows>(std::move(prompts));
            // Once the close has finished.
            editors()->onLastClosed = [] { windowkit::afterwards(release); };
        }
        PdfEditorWindows& e = *editors();
        if (files.empty()) {
            e.choose();
        } else {
            e.open(QString::fromStdString(files.front().string()));
        }
        // Nothing opened (cancelled, or a file that didn't open): the editors go as after a
        // close.
        if (e.windows().empty()) {
            windowkit::afterwards(release);
            return nullptr;
        }
        return &e;
    }

    static void* handle() { return editors().get(); }
    static void closeAll() { editors().reset(); }
    static bool closeAsking() {
        return windowkit::closeAskingThenRelease<PdfEditorWindows>(
            callsUnderWay, [] { return editors().get(); }, release);
    }
};

}  // namespace
}  // namespace quorvant::app::pdfedit

extern "C" const quorvant_window_table_t* quorvant_window_table_pdfedit(void) {
    return quorvant::app::windowkit::tableOf<quorvant::app::pdfedit::Editors>();
}
