/*
 * Opens PDF files in editor windows and follows each window until it is deleted. open() loads the
 * document, unlocks it if needed and builds a window that holds two callbacks into the manager.
 * Its close event asks the first callback whether it may close and, once accepted, tells the
 * second, which takes the window out of open_ and defers its deletion. The dialogs and toasts used
 * here go through functions in prompts_, whose gaps the manager's constructor fills, so the other
 * methods call them without a check.
 */
#include "app/pdfedit/PdfEditorWindows.hpp"
#include "app/Present.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/Toast.hpp"
#include "app/design/Typeface.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/pdfedit/EditDocument.hpp"
#include "app/pdfedit/EditingPdfView.hpp"
#include "app/pdfedit/PdfEditorView.hpp"
#include "app/pdfedit/SignaturePad.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::app::pdfedit {

namespace {

// In the program's own typeface, as every other text of the editor.
void useProgramFont(QMessageBox& box) {
    box.setFont(design::Typeface::font(design::Face::regular, 13));
}

// Returns nothing on cancel, but an empty string when "Unlock" is pressed with an empty field; the
// caller treats the two differently.
std::optional<QString> askPassword(QWidget* parent) {
    QMessageBox box(parent);
    useProgramFont(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(QStringLiteral("Password"));
    auto* field = new QLineEdit(&box);
    field->setEchoMode(QLineEdit::Password);
    field->setFixedSize(240, 24);
    QPushButton* unlock = box.addButton(QStringLiteral("Unlock"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(unlock);
    // The field takes the grid cell of the button box, which moves down one row. With the buttons
    // at row 2, the field ends up at row 2 and the buttons at row 3.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        auto* buttons = box.findChild<QDialogButtonBox*>();
        int row = 0, column = 0, rows = 0, columns = 0;
        if (buttons && grid->indexOf(buttons) >= 0) {
            grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
            grid->removeWidget(buttons);
            grid->addWidget(field, row, 1, 1, 1);
            grid->addWidget(buttons, row + 1, column, rows, columns);
        }
    }
    field->setFocus();
    box.exec();
    if (box.clickedButton() != unlock) return std::nullopt;
    return field->text();
}

// A plain int is enough, because widgets are created and destroyed on the GUI thread only.
int windowCount = 0;

}  // namespace

// The model's initialiser dereferences surface_, so surface_ must stay declared before model_. The
// surface starts without a parent and gets one when the content takes it into its layout; from
// then on Qt deletes it with the window's children, after the member model_ is gone.
PdfEditorWindow::PdfEditorWindow(const QString& url, std::shared_ptr<EditDocument> doc,
                                 EditorPrompts prompts,
                                 std::function<bool(PdfEditorWindow&)> shouldClose,
                                 std::function<void(PdfEditorWindow&)> willClose)
    : surface_(new EditingPdfView(doc)),
      model_(std::make_unique<PdfEditorModel>(url, doc, *surface_, std::move(prompts))),
      shouldClose_(std::move(shouldClose)),
      willClose_(std::move(willClose)) {
    // Closing must not delete the window by itself: the manager does that from the willClose
    // callback.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(windowkit::titleOfWork(QFileInfo(model_->url()).fileName(), kAppPdfeditModule));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new PdfEditorView(*model_, *surface_, this);
    layout->addWidget(content_);
    setMinimumSize(820, 520);
    resize(1100, 800);
    ++windowCount;
}

PdfEditorWindow::~PdfEditorWindow() {
    --windowCount;
}

int PdfEditorWindow::count() {
    return windowCount;
}

// An empty shouldClose_ lets the window close. On a refusal the event is ignored and willClose_
// does not run, so the window stays open and registered. willClose_ runs while this handler is
// still on the stack, so it must not delete the window directly.
void PdfEditorWindow::closeEvent(QCloseEvent* event) {
    if (shouldClose_ && !shouldClose_(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    if (willClose_) willClose_(*this);
}

PdfEditorWindows::PdfEditorWindows(Prompts prompts) : prompts_(std::move(prompts)) {
    // Every window's thumbnails are drawn on worker threads, where poppler looks up the fonts a
    // page names: the program's own fonts are in, and fontconfig settled, before the first starts.
    // (The first font asked for registers them.)
    (void)design::Typeface::font(design::Face::regular, 13);
    // Only missing functions get a default, so a caller can replace a single prompt. Calling an
    // empty std::function throws, hence no gap may remain after this constructor.
    if (!prompts_.openPath) {
        prompts_.openPath = []() -> std::optional<QString> {
            // In the home folder: the program's working folder means nothing to the person.
            const QString file = QFileDialog::getOpenFileName(
                nullptr, QString(), QDir::homePath(), QStringLiteral("PDF documents (*.pdf)"));
            if (file.isEmpty()) return std::nullopt;
            return file;
        };
    }
    if (!prompts_.password) prompts_.password = askPassword;
    if (!prompts_.closePrompt) {
        prompts_.closePrompt = [](QWidget* parent) {
            return windowkit::askSaveChanges(parent, true);
        };
    }
    // Taken by reference, so the defaults land in prompts_.editor, which open() copies into each
    // new window.
    EditorPrompts& editor = prompts_.editor;
    if (!editor.savePath) {
        editor.savePath = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
            const QString file = QFileDialog::getSaveFileName(
                parent, QString(), suggested, QStringLiteral("PDF documents (*.pdf)"));
            if (file.isEmpty()) return std::nullopt;
            return file;
        };
    }
    if (!editor.signature)
        editor.signature = [](QWidget* parent) { return runSignatureAlert(parent); };
    if (!editor.toast) editor.toast = [](const QString& message) { Toast::show(message); };
    if (!editor.reveal)
        editor.reveal = [](const QString& file) { revealInFiles({Path(file.toStdString())}); };
}

// The map is emptied before the deletes, so a call to windowWillClose() during them would find no
// entry and return without a second deletion or onLastClosed. The windows go at once, without a
// question about unsaved changes.
PdfEditorWindows::~PdfEditorWindows() {
    const auto windows = open_;
    open_.clear();
    for (const auto& [window, _] : windows) delete window;
}

void PdfEditorWindows::choose() {
    if (const auto file = prompts_.openPath()) open(*file);
}

// There is no search of open_ for a file already open: each call that succeeds makes another
// window.
PdfEditorWindow* PdfEditorWindows::open(const QString& file) {
    QString refusal;
    std::shared_ptr<EditDocument> doc = EditDocument::load(file, &refusal);
    if (!doc) {
        prompts_.editor.toast(refusal.isEmpty() ? QStringLiteral("Couldn\u2019t open ") +
                                                      QFileInfo(file).fileName()
                                                : refusal);
        return nullptr;
    }
    // The password is asked for once; a wrong one ends the opening, with a toast only if the
    // document gives a reason. The parent is null because the window does not exist yet.
    if (doc->isLocked()) {
        const auto password = prompts_.password(nullptr);
        if (!password) return nullptr;
        if (!doc->unlock(*password)) {
            if (!doc->refusal().isEmpty()) prompts_.editor.toast(doc->refusal());
            return nullptr;
        }
    }
    auto* window = new PdfEditorWindow(
        QFileInfo(file).absoluteFilePath(), doc, prompts_.editor,
        [this](PdfEditorWindow& w) { return windowShouldClose(w); },
        [this](PdfEditorWindow& w) { windowWillClose(w); });
    PdfEditorModel* modelPtr = &window->model();
    // Centres the window in the part of the screen that panels leave free. For a free area of 1920
    // by 1040 at the origin, a window of 1100 by 800 gets its top left corner at (410, 120).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    // Registered before it is shown: a window missing from open_ would close without a question
    // and never be deleted by windowWillClose().
    open_[window] = modelPtr;
    bringToFront(*window);
    window->surface()->setFocus();
    return window;
}

bool PdfEditorWindows::windowShouldClose(PdfEditorWindow& window) {
    const auto it = open_.find(&window);
    if (it == open_.end()) return true;
    PdfEditorModel& model = *it->second;
    // Text still being edited is committed before dirty() is read, so that it counts as a change.
    window.surface()->commitText();
    // Whether the save worked is read from dirty() afterwards: a document still dirty gives false.
    return windowkit::mayClose(model.dirty(), &window, prompts_.closePrompt, [&model] {
        model.save();
        return !model.dirty();
    });
}

bool PdfEditorWindows::closeAsking() {
    // A copy of the keys, since each window that closes erases its own entry from open_.
    std::vector<QWidget*> windows;
    for (const auto& [window, model] : open_) windows.push_back(window);
    return windowkit::closeEachAsking(
        windows, [this](QWidget* w) { return open_.count(static_cast<PdfEditorWindow*>(w)) > 0; },
        [this](QWidget* w) {
            // open_.at() throws for a window that has left the map, so this needs the membership
            // test above to hold.
            auto* window = static_cast<PdfEditorWindow*>(w);
            window->surface()->commitText();
            return open_.at(window)->dirty();
        });
}

void PdfEditorWindows::windowWillClose(PdfEditorWindow& window) {
    // The erase doubles as a guard: a repeated call for the same window finds nothing, so deletion
    // and onLastClosed are not triggered twice.
    if (open_.erase(&window) == 0) return;
    // Released after the close has finished, with its model.
    window.deleteLater();
    if (open_.empty() && onLastClosed) onLastClosed();
}

}  // namespace quorvant::app::pdfedit
