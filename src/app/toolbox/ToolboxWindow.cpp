#include "app/toolbox/ToolboxWindow.hpp"

#include "app/FreedMemory.hpp"
#include "app/Present.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvant::app {

ToolboxWindow::ToolboxWindow(ToolboxModel& model, ToolPageOptions pageOptions)
    : QWidget(nullptr, Qt::Window) {
    setWindowTitle(QStringLiteral("Quorvant"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ToolboxView(model, std::move(pageOptions), this);
    layout->addWidget(view_);
    resize(960, 640);
}

void ToolboxWindow::present() {
    if (!placed_) {
        placed_ = true;
        const Json* frame = nullptr;
        auto stored = view_->model().defaults().value(frameKey);
        if (stored && stored->object()) frame = &*stored;
        auto number = [&](const char* key) -> std::optional<int> {
            if (!frame) return std::nullopt;
            const Json* value = frame->find(key);
            if (!value || !value->number()) return std::nullopt;
            return int(*value->number());
        };
        const auto w = number("width"), h = number("height"), x = number("x"), y = number("y");
        if (w && h && *w > 0 && *h > 0) resize(std::max(*w, 620), std::max(*h, 500));
        // Wayland does not let a window place itself: there only the size comes back.
        const bool canPlace = QGuiApplication::platformName() != QLatin1String("wayland");
        if (canPlace && x && y) {
            move(*x, *y);
        } else if (canPlace) {
            if (QScreen* screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
        }
    }
    bringToFront(*this);
}

void ToolboxWindow::saveFrame() {
    if (!placed_) return;
    Json frame = Json::emptyObject();
    frame.set("x", pos().x());
    frame.set("y", pos().y());
    frame.set("width", width());
    frame.set("height", height());
    view_->model().defaults().set(frameKey, std::move(frame));
}

ToolboxWindow::~ToolboxWindow() {
    saveFrame();
}

// Kept when the window goes away (closed, or the program quits with it open) rather than on
// every step of a drag, which would rewrite the defaults file many times a second.
void ToolboxWindow::hideEvent(QHideEvent* event) {
    saveFrame();
    QWidget::hideEvent(event);
    // Tool pages and their previews were let go while it showed.
    returnFreedMemory();
}

}  // namespace quorvant::app
