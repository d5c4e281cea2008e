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

namespace quorvant::app::pdfedit {

namespace {

// In the program's own typeface, as every other text of the editor.
void useProgramFont(QMessageBox& box) {
    box.setFont(design::Typeface::font(design::Face::regular, 13));
}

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

int windowCount = 0;

PdfEditorWindows::CloseChoice askClose(QWidget* parent) {
    QMessageBox box(parent);
    useProgramFont(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(QStringLiteral("Save changes to a copy?"));
    box.setInformativeText(QStringLiteral("The original file is never changed."));
    QPushButton* save = box.addButton(QStringLiteral("Save as\u2026"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save) return PdfEditorWindows::CloseChoice::saveAs;
    if (box.clickedButton() == discard) return PdfEditorWindows::CloseChoice::discard;
    return PdfEditorWindows::CloseChoice::cancel;
}

}  // namespace

PdfEditorWindow::PdfEditorWindow(const QString& url, std::shared_ptr<EditDocument> doc,
                                 EditorPrompts prompts,
                                 std::function<bool(PdfEditorWindow&)> shouldClose,
                                 std::function<void(PdfEditorWindow&)> willClose)
    : surface_(new EditingPdfView(doc)),
      model_(std::make_unique<PdfEditorModel>(url, doc, *surface_, std::move(prompts))),
      shouldClose_(std::move(shouldClose)),
      willClose_(std::move(willClose)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // "[*]" is where the window manager's title shows the unsaved-changes mark.
    setWindowTitle(QFileInfo(model_->url()).fileName() + QStringLiteral("[*]"));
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
    if (!prompts_.closePrompt) prompts_.closePrompt = askClose;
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

PdfEditorWindows::~PdfEditorWindows() {
    const auto windows = open_;
    open_.clear();
    for (const auto& [window, _] : windows) delete window;
}

void PdfEditorWindows::choose() {
    if (const auto file = prompts_.openPath()) open(*file);
}

PdfEditorWindow* PdfEditorWindows::open(const QString& file) {
    std::shared_ptr<EditDocument> doc = EditDocument::load(file);
    if (!doc) {
        prompts_.editor.toast(QStringLiteral("Couldn\u2019t open ") + QFileInfo(file).fileName());
        return nullptr;
    }
    if (doc->isLocked()) {
        const auto password = prompts_.password(nullptr);
        if (!password || !doc->unlock(*password)) return nullptr;
    }
    auto* window = new PdfEditorWindow(
        QFileInfo(file).absoluteFilePath(), doc, prompts_.editor,
        [this](PdfEditorWindow& w) { return windowShouldClose(w); },
        [this](PdfEditorWindow& w) { windowWillClose(w); });
    PdfEditorModel* modelPtr = &window->model();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    open_[window] = modelPtr;
    bringToFront(*window);
    window->surface()->setFocus();
    return window;
}

bool PdfEditorWindows::windowShouldClose(PdfEditorWindow& window) {
    const auto it = open_.find(&window);
    if (it == open_.end()) return true;
    PdfEditorModel& model = *it->second;
    window.surface()->commitText();
    if (!model.dirty()) return true;
    switch (prompts_.closePrompt(&window)) {
        case CloseChoice::saveAs:
            model.save();
            return !model.dirty();
        case CloseChoice::discard:
            return true;
        case CloseChoice::cancel:
            return false;
    }
    return false;
}

bool PdfEditorWindows::closeAsking() {
    // A copy: each close takes its window out; a window opened while a question waits is asked
    // about on the next quit.
    std::vector<PdfEditorWindow*> windows;
    for (const auto& [window, model] : open_) windows.push_back(window);
    for (PdfEditorWindow* window : windows) {
        if (!open_.count(window)) continue;
        window->surface()->commitText();
        // Its question shows over it, where the person sees which document it is about.
        if (open_.at(window)->dirty()) bringToFront(*window);
        if (!window->close()) return false;
    }
    return true;
}

void PdfEditorWindows::windowWillClose(PdfEditorWindow& window) {
    if (open_.erase(&window) == 0) return;
    // Released after the close has finished, with its model.
    window.deleteLater();
    if (open_.empty() && onLastClosed) onLastClosed();
}

}  // namespace quorvant::app::pdfedit
