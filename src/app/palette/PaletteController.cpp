/*
 * Runs the search panel: it creates the panel when first shown, places it on the screen under the
 * pointer and turns keys into calls on the model. Each show prepares the model, sizes the panel to
 * its results and then presents it with the search field. While it is shown, new results change
 * its height. The reduced-motion setting is kept here too, so it can arrive before there is a
 * view.
 */
#include "app/palette/PaletteController.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include "app/palette/PaletteView.hpp"

namespace quorvant::app {

QRect paletteFrame(const QRect& available, int count) {
    return searchPanelFrame(available, {PaletteView::kWidth, paletteHeight(count)});
}

// ---- PaletteController

PaletteController::PaletteController(std::shared_ptr<PaletteClipboard> clipboard,
                                     PaletteScheduler scheduler, PaletteCatalog catalog)
    : model_(std::make_unique<PaletteModel>(std::move(clipboard), std::move(scheduler),
                                            std::move(catalog))) {}

// The view was built on model_, so the panel is dropped here, while the model still exists;
// members are destroyed after this body.
PaletteController::~PaletteController() {
    dropPanel();
}

void PaletteController::show() {
    if (!panel()) {
        makePanel(QStringLiteral("Search tools"), [this](QWidget* panel) {
            view_ = new PaletteView(*model_, panel);
            view_->setReduceMotion(reduceMotion_);
            return view_;
        });
        model_->onClose = [this] { close(); };
        // The panel is the receiver, so the connection goes when it does. A hidden panel is not
        // resized, as the next show() sizes it anyway.
        QObject::connect(model_.get(), &PaletteModel::resultsChanged, panel(), [this] {
            if (isShown()) resize(static_cast<int>(model_->results().size()));
        });
    }
    // position() reads the number of results, so the model is prepared first.
    model_->prepare();
    position();
    panel()->present(view_->searchField());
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
    // No value counts as motion allowed. onChange is set before the start, so later changes still
    // arrive.
    setReduceMotion(value && reduces(*value));
}

void PaletteController::position() {
    const int count = static_cast<int>(model_->results().size());
    QScreen* screen = screenUnderPointer();
    // Without a screen the panel keeps its last place and is still presented.
    if (!screen) return;
    panel()->place(paletteFrame(screen->availableGeometry(), count));
}

void PaletteController::resize(int count) {
    const int h = paletteHeight(count);
    if (panel()->height() == h) return;
    // The top edge stays; the panel grows and shrinks downwards.
    panel()->setFixedSize(PaletteView::kWidth, h);
}

bool PaletteController::handleKey(QKeyEvent* key) {
    const auto mods = key->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With a command selected, Return runs it and Control+Return opens it in the toolbox;
            // with none, the model is asked instead.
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
            // False leaves the key to others, so a plain n or p can still be typed into the
            // search.
            return false;
        default:
            return false;
    }
}

}  // namespace quorvant::app
