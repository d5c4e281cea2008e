/*
 * Turns image files, screen selections and ready images into editor windows and keeps the list of
 * the open ones. Decoding and grabbing run on a worker; the result comes back through onMain,
 * where a QPointer shows whether the EditorWindows object still exists. Both routes end in the
 * image overload of open, which builds the window, lists it and gives it an onClose that takes it
 * off the list. Starting background work raises pending_ and settled lowers it, so the two calls
 * must stay paired.
 */
#include "app/annotate/EditorWindows.hpp"
#include "app/Present.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

#include "app/OnMain.hpp"
#include "app/Toast.hpp"
#include "app/annotate/Work.hpp"
#include "base/ModuleNames.hpp"
#include "platform/img/ImageFormats.hpp"
#include "tools/computer/ScreenGrab.hpp"

namespace quorvant::app::annotate {

namespace {

// Has no lock: widgets are created and destroyed on the GUI thread, and count() belongs there too.
int windowCount = 0;

}  // namespace

EditorWindow::EditorWindow(QImage image, std::optional<Path> source, const EditorViewSinks& sinks)
    : model_(std::move(image), std::move(source)) {
    ++windowCount;
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_ = new AnnotationEditorView(model_, sinks, this);
    column->addWidget(view_);
    setWindowTitle(windowkit::titleOfWork(
        model_.sourceURL() ? QString::fromStdString(model_.sourceURL()->filename().string())
                           : QStringLiteral("Screenshot"),
        kAppAnnotateModule));
    QObject::connect(&model_, &EditorModel::changed, this,
                     [this] { setWindowModified(model_.unsaved()); });
}

EditorWindow::~EditorWindow() {
    --windowCount;
}

int EditorWindow::count() {
    return windowCount;
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    // Unsaved marks ask first; kept, the window stays as it was.
    if (!view_->mayClose()) {
        event->ignore();
        return;
    }
    // Runs only once the view has agreed, and before the base handler, so the callback still gets
    // a complete window. Deletion follows from WA_DeleteOnClose.
    if (onClose) onClose();
    QWidget::closeEvent(event);
}

EditorWindows::EditorWindows(EditorWindowSinks sinks) : sinks_(std::move(sinks)) {
    // An empty std::function throws when called, so these two defaults are filled in once here and
    // later code calls them untested. askOpenPath and grab may stay empty; they are tested where
    // they are used.
    if (!sinks_.visibleFrame) {
        sinks_.visibleFrame = [] {
            QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->availableGeometry() : QRect();
        };
    }
    if (!sinks_.view.toast)
        sinks_.view.toast = [](const QString& message) { Toast::show(message); };
}

EditorWindows::~EditorWindows() {
    // Deleting a window does not run its closeEvent, so nobody is asked about unsaved marks here;
    // closeAsking has to come first for that. Windows already closed have left the list and are
    // not deleted twice.
    for (EditorWindow* w : std::vector<EditorWindow*>(windows_)) {
        w->onClose = nullptr;
        delete w;
    }
}

QSize EditorWindows::contentSize(QSizeF image, QSizeF visible) {
    const double w = std::max(image.width(), 1.0), h = std::max(image.height(), 1.0);
    // A 3000 × 2000 image on a 1500 × 1000 frame gives min(0.4, 752 / 2000, 1) = 0.376, hence a
    // window of 1176 × 848. An empty frame makes the fit zero or less, and the minimum size wins.
    const double fit =
        std::min({0.8 * visible.width() / w, (0.8 * visible.height() - 48) / h, 1.0});
    return QSize(static_cast<int>(std::lround(std::max(w * fit + 48, 920.0))),
                 static_cast<int>(std::lround(std::max(h * fit + 96, 460.0))));
}

void EditorWindows::settled() {
    // Lowered before the callback, so busy() is already false when onSettled hears of the last
    // one.
    --pending_;
    if (onSettled) onSettled();
}

void EditorWindows::open(const Path& file) {
    QPointer<EditorWindows> self(this);
    ++pending_;
    workers().run([self, file](std::stop_token) {
        std::optional<QImage> image = EditorModel::load(file);
        onMain([self, file, image = std::move(image)] {
            if (!self) return;
            if (image) {
                self->open(*image, file);
            } else {
                self->sinks_.view.toast(QStringLiteral("Couldn\u2019t open ") +
                                        QString::fromStdString(file.filename().string()));
            }
            self->settled();
        });
    });
}

void EditorWindows::choose() {
    std::optional<Path> chosen;
    if (sinks_.askOpenPath) {
        chosen = sinks_.askOpenPath();
    } else {
        // Every suffix of the formats the image layer reads.
        QStringList patterns;
        for (const ImageFormat& f : imgformats::all())
            for (const std::string& suffix : f.suffixes)
                patterns << QStringLiteral("*.") + QString::fromStdString(suffix);
        const QString path = QFileDialog::getOpenFileName(
            nullptr, QStringLiteral("Open"), QString(),
            QStringLiteral("Images (") + patterns.join(' ') + QStringLiteral(")"));
        if (!path.isEmpty()) chosen = Path(path.toStdString());
    }
    if (chosen) open(*chosen);
}

EditorWindow* EditorWindows::open(QImage image, std::optional<Path> source) {
    // Read now because the next line moves the image away.
    const QSizeF pixels = image.size();
    auto* window = new EditorWindow(std::move(image), std::move(source), sinks_.view);
    const QRect visible = sinks_.visibleFrame();
    window->resize(contentSize(pixels, visible.size()));
    window->move(visible.center() - window->rect().center());
    windows_.push_back(window);
    QPointer<EditorWindows> self(this);
    // The raw pointer is valid here because the handler runs inside the window's own closeEvent.
    // The window is unlisted before onLastClosed is called, which therefore sees an empty list.
    window->onClose = [self, window] {
        if (!self) return;
        auto& list = self->windows_;
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
        if (list.empty() && self->onLastClosed) self->onLastClosed();
    };
    bringToFront(*window);
    return window;
}

bool EditorWindows::closeAsking() {
    // A copy, because each window that closes removes itself from windows_ through onClose.
    const std::vector<QWidget*> windows(windows_.begin(), windows_.end());
    return windowkit::closeEachAsking(
        windows,
        [this](QWidget* w) {
            return std::find(windows_.begin(), windows_.end(), w) != windows_.end();
        },
        [](QWidget* w) { return static_cast<EditorWindow*>(w)->model().unsaved(); });
}

void EditorWindows::capture() {
    // One selection at a time: a second overlay over the first would only confuse.
    if (capturing_) return;
    capturing_ = true;
    QPointer<EditorWindows> self(this);
    ++pending_;
    workers().run([self, grab = sinks_.grab](std::stop_token stop) {
        std::optional<QImage> image;
        ToolContext context;
        context.stop = stop;
        try {
            if (grab) {
                image = grab();
            } else if (std::optional<ScreenCapture> shot = ScreenGrab::grab(context)) {
                // The capture removes its temporary file when it goes, read or not.
                image = EditorModel::load(shot->file());
            }
        } catch (const std::exception&) {
            // Cancelled, or no way to capture: nothing opens, as after Escape.
        }
        // Reached after an exception too, so that capturing_ and pending_ are reset and another
        // capture can start.
        onMain([self, image = std::move(image)] {
            if (!self) return;
            self->capturing_ = false;
            if (image) self->open(*image, std::nullopt);
            self->settled();
        });
    });
}

}  // namespace quorvant::app::annotate
