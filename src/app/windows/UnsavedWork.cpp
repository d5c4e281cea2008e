#include "app/windows/UnsavedWork.hpp"

#include <QMessageBox>
#include <QPushButton>

#include "app/Present.hpp"
#include "app/WindowTitles.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app::windowkit {

QString titleOfWork(const QString& work, std::string_view module) {
    QString title = work + QStringLiteral("[*]");
    for (const WindowTitle& w : kWindowTitles) {
        if (w.module == module)
            return title + QStringLiteral(" \u2014 ") +
                   QString::fromUtf8(w.title.data(), static_cast<qsizetype>(w.title.size()));
    }
    return title;
}

CloseChoice askSaveChanges(QWidget* parent, bool fromAFile) {
    QMessageBox box(parent);
    // In the program's own typeface, as every other text of the windows.
    box.setFont(design::Typeface::font(design::Face::regular, 13));
    box.setWindowModality(Qt::ApplicationModal);
    if (parent) box.setWindowTitle(parent->window()->windowTitle().remove(QStringLiteral("[*]")));
    box.setText(QStringLiteral("Save changes to a copy?"));
    if (fromAFile) box.setInformativeText(QStringLiteral("The original file is never changed."));
    QPushButton* save = box.addButton(QStringLiteral("Save as\u2026"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save) return CloseChoice::saveAs;
    if (box.clickedButton() == discard) return CloseChoice::discard;
    return CloseChoice::cancel;
}

bool mayClose(bool unsaved, QWidget* window, const std::function<CloseChoice(QWidget*)>& ask,
              const std::function<bool()>& save) {
    if (!unsaved) return true;
    switch (ask(window)) {
        case CloseChoice::saveAs:
            return save();
        case CloseChoice::discard:
            return true;
        case CloseChoice::cancel:
            return false;
    }
    return false;
}

bool closeEachAsking(const std::vector<QWidget*>& windows,
                     const std::function<bool(QWidget*)>& open,
                     const std::function<bool(QWidget*)>& unsaved) {
    for (QWidget* window : windows) {
        // A close before may have taken it; one opened while a question waits is asked about on
        // the next quit.
        if (!open(window)) continue;
        // Its question shows over it, where the person sees which work it is about.
        if (unsaved(window)) bringToFront(*window);
        if (!window->close()) return false;
    }
    return true;
}

}  // namespace quorvant::app::windowkit
