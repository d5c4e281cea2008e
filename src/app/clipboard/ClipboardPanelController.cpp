/*
 * Connects the clipboard store, its monitor and the list model to one panel, and turns keys and
 * row clicks into store edits or picks. show() notes the window in front, clears the search, then
 * places and presents the panel. Keys act on the model's selection, and both keys and the model's
 * onPick end in pick(), which writes the clipboard, closes the panel and may schedule a paste. The
 * store is held by raw pointer, so it must outlive the controller.
 */
#include "app/clipboard/ClipboardPanelController.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include "app/clipboard/ClipboardView.hpp"

namespace quorvant::app {

QRect clipboardFrame(const QRect& available) {
    return searchPanelFrame(available, {ClipboardView::kWidth, ClipboardView::kHeight});
}

// ---- ClipboardPanelController

ClipboardPanelController::ClipboardPanelController(ClipboardPanelSinks sinks)
    : sinks_(std::move(sinks)) {
    // Filled in before the monitor copies it below, so the poll and the delayed paste run on the
    // same scheduler.
    sinks_.scheduler = orTimer(std::move(sinks_.scheduler));
    // The store must not be null: it is dereferenced here without a check.
    model_ = std::make_unique<ClipboardModel>(*sinks_.store);
    ClipboardStore* store = sinks_.store;
    monitor_ = std::make_unique<ClipboardMonitor>(MonitorSinks{
        .board = sinks_.board,
        .frontApp = sinks_.frontApp,
        .record = [store](const std::string& text,
                          std::optional<std::string> app) { store->add(text, std::move(app)); },
        .scheduler = sinks_.scheduler});
    model_->onPick = [this](const ClipboardStore::Entry& entry, bool paste) { pick(entry, paste); };
}

ClipboardPanelController::~ClipboardPanelController() {
    // The view refers to model_, and members are destroyed before the base class, so the panel
    // goes while the model still exists.
    dropPanel();
}

void ClipboardPanelController::show() {
    // Read before the panel takes the keyboard: the program to paste into.
    if (!isShown()) previousApp_ = sinks_.frontWindow ? sinks_.frontWindow() : std::nullopt;
    if (!panel())
        makePanel(QStringLiteral("Clipboard history"),
                  [this](QWidget* panel) { return view_ = new ClipboardView(*model_, panel); });
    // A panel shown again still holds the last search and row; both are reset before the list is
    // refreshed.
    model_->setQuery(QString());
    model_->setSelection(0);
    model_->refresh();
    position();
    panel()->present(view_->searchField());
}

void ClipboardPanelController::position() {
    QScreen* screen = screenUnderPointer();
    panel()->place(clipboardFrame(screen ? screen->availableGeometry() : QRect()));
}

bool ClipboardPanelController::handleKey(QKeyEvent* key) {
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Plain Return pastes and Ctrl+Return just copies. The key counts as handled even when
            // no row is selected.
            if (auto entry = model_->selected()) pick(*entry, !ctrl);
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_Down:
            model_->move(1);
            return true;
        case Qt::Key_Up:
            model_->move(-1);
            return true;
        case Qt::Key_Backspace:
            // Reported as not handled, so plain Backspace can still edit the search text.
            if (!ctrl) return false;
            if (auto entry = model_->selected()) {
                sinks_.store->remove(entry->id);
                model_->refresh();
            }
            return true;
        case Qt::Key_P:
            if (!ctrl) return false;
            if (auto entry = model_->selected()) {
                sinks_.store->togglePin(entry->id);
                model_->refresh();
                return true;
            }
            return false;
        default:
            break;
    }
    // Ctrl+3 gives n = 3: with at least three rows it selects row 2 and pastes items()[2]. With
    // fewer rows the key is left unhandled.
    if (ctrl && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9) {
        const auto n = static_cast<std::size_t>(key->key() - Qt::Key_0);
        if (n <= model_->items().size()) {
            model_->setSelection(static_cast<int>(n) - 1);
            pick(model_->items()[n - 1], true);
            return true;
        }
    }
    return false;
}

void ClipboardPanelController::pick(const ClipboardStore::Entry& entry, bool paste) {
    // The entry is copied: the store may drop or reorder its own while this runs.
    const ClipboardStore::Entry picked = entry;
    sinks_.board->setText(QString::fromStdString(picked.text));
    sinks_.store->add(picked.text, picked.app);
    // The write above changes the clipboard just as a copy elsewhere would. add() has already
    // recorded the pick, so the monitor is told to pass over it.
    monitor_->ignoreNext = true;
    close();
    if (!paste) return;
    // No way to type into another program (Wayland, no XTEST): the pick stays a copy.
    if (!sinks_.canPaste || !sinks_.canPaste()) return;
    if (previousApp_ && sinks_.activate) sinks_.activate(*previousApp_);
    // The window brought back needs a moment to take the keyboard before the keystroke is sent.
    // The callback is captured by value, so it doesn't depend on this controller still existing.
    sinks_.scheduler(120, [post = sinks_.postPaste] {
        if (post) post();
    });
}

}  // namespace quorvant::app
