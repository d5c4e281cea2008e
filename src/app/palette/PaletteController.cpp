#include "app/palette/PaletteController.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/palette/PaletteView.hpp"

namespace quorvant::app {

QRect paletteFrame(const QRect& available, int count) {
    const int h = paletteHeight(count);
    const int top = available.top() + static_cast<int>(available.height() / 4.5);
    const int x = available.left() + available.width() / 2 - 320;
    return {x, top, 640, h};
}

// ---- PaletteController

PaletteController::PaletteController(std::shared_ptr<PaletteClipboard> clipboard,
                                     PaletteScheduler scheduler, PaletteCatalog catalog)
    : model_(std::make_unique<PaletteModel>(std::move(clipboard), std::move(scheduler),
                                            std::move(catalog))) {}

PaletteController::~PaletteController() {
    delete panel_;
}

bool PaletteController::isShown() const {
    return panel_ && panel_->isVisible();
}

void PaletteController::makePanel() {
    panel_ = new KeyablePanel({.title = QStringLiteral("Search tools")});
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new PaletteView(*model_, panel_);
    view_->setReduceMotion(reduceMotion_);
    layout->addWidget(view_);
    panel_->onDeactivated = [this] { close(); };
    model_->onClose = [this] { close(); };
    panel_->installEventFilter(this);
    view_->searchField()->installEventFilter(this);
    QObject::connect(model_.get(), &PaletteModel::resultsChanged, panel_, [this] {
        if (isShown()) resize(static_cast<int>(model_->results().size()));
    });
}

void PaletteController::show() {
    if (!panel_) makePanel();
    model_->prepare();
    position();
    panel_->present(view_->searchField());
}

void PaletteController::close() {
    if (panel_) panel_->dismiss();
}

void PaletteController::toggle() {
    if (isShown()) {
        close();
    } else {
        show();
    }
}

void PaletteController::setReduceMotion(bool reduce) {
    reduceMotion_ = reduce;
    if (view_) view_->setReduceMotion(reduce);
    if (onReduceMotionChanged) onReduceMotionChanged(reduce);
}

void PaletteController::followDesktopMotion() {
    animations_ = std::make_unique<PortalSetting>(QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("enable-animations"));
    // Only a plain false turns animations off; anything else leaves them on.
    auto reduces = [](const QVariant& v) { return v.typeId() == QMetaType::Bool && !v.toBool(); };
    animations_->onChange = [this, reduces](const QVariant& v) { setReduceMotion(reduces(v)); };
    // A short wait: a missing portal must not hold up the program's start.
    const std::optional<QVariant> value = animations_->start(300);
    setReduceMotion(value && reduces(*value));
}

void PaletteController::position() {
    const int count = static_cast<int>(model_->results().size());
    QScreen* screen = screenUnderPointer();
    if (!screen) return;
    panel_->place(paletteFrame(screen->availableGeometry(), count));
}

void PaletteController::resize(int count) {
    const int h = paletteHeight(count);
    if (panel_->height() == h) return;
    // The top edge stays; the panel grows and shrinks downwards.
    panel_->setFixedSize(640, h);
}

bool PaletteController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !panel_) return false;
    if (watched != panel_ && watched != view_->searchField()) return false;
    return handleKey(static_cast<QKeyEvent*>(event));
}

bool PaletteController::handleKey(QKeyEvent* key) {
    const auto mods = key->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto command = model_->selected()) {
                if (ctrl) {
                    model_->onOpenInToolbox(*command);
                } else {
                    model_->run(*command);
                }
            } else {
                model_->ask(ctrl);
            }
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
        case Qt::Key_N:
        case Qt::Key_P:
            // Control with the lower-case letter only; with Shift the field gets the key.
            if (ctrl && !mods.testFlag(Qt::ShiftModifier)) {
                model_->move(key->key() == Qt::Key_N ? 1 : -1);
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace quorvant::app
