/*
 * Opens the floating shelf on request, or when dragged files are shaken from side to side.
 * enableAutoShow() installs a watch that passes pointer moves to dragged(), which gathers the
 * times of direction changes and calls show() once there are enough. The panel and its view are
 * built at the first show() and reused afterwards.
 */
#include "app/shelf/ShelfController.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/KeyablePanel.hpp"
#include "app/shelf/ShelfView.hpp"

namespace quorvant::app {

namespace {

constexpr int kMargin = 16;
constexpr int kGap = 24;
constexpr double kMinStep = 6;
constexpr double kWindow = 0.6;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

QRect shelfFrame(const QRect& visible, std::optional<QPoint> near) {
    const int w = ShelfView::kWidth;
    const int h = ShelfView::kHeight;
    // Added up by hand because QRect::right() and bottom() give one pixel less.
    const int right = visible.x() + visible.width();
    const int bottom = visible.y() + visible.height();
    if (!near) return {right - w - kMargin, visible.y() + visible.height() / 2 - h / 2, w, h};
    // On a 1920 × 1080 area at the origin, a pointer at (1000, 500) gives (1024, 350); at (1900,
    // 1000) both limits apply and give (1684, 764).
    const int x = std::min(near->x() + kGap, right - w - kMargin);
    const int y = std::min(near->y() - h / 2, bottom - kMargin - h);
    return {x, y, w, h};
}

ShelfController::ShelfController(ShelfSinks sinks) : sinks_(std::move(sinks)) {
    if (!sinks_.now) sinks_.now = steadySeconds;
    // A drag counted before the controller existed is not taken for a new one.
    if (sinks_.board) lastDragCount_ = sinks_.board->changeCount();
}

ShelfController::~ShelfController() {
    // The watch stops first, so no move arrives while the panel goes. The panel is deleted here,
    // before the members, because its view refers to model_.
    dragMonitor_.reset();
    delete panel_;
}

bool ShelfController::isShown() const {
    return panel_ && panel_->isVisible();
}

void ShelfController::makePanel() {
    panel_ = new KeyablePanel({.title = QStringLiteral("Shelf"), .takesFocus = false});
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<KeyablePanel> panel(panel_);
    view_ = new ShelfView(
        model_,
        [panel] {
            if (panel) panel->dismiss();
        },
        panel_);
    layout->addWidget(view_);
}

void ShelfController::show(std::optional<QPoint> near) {
    if (!panel_) makePanel();
    if (panel_->isVisible()) return;
    // With no screen at all there is nowhere to put it.
    QScreen* screen = near ? QGuiApplication::screenAt(*near) : nullptr;
    // The point may lie on no screen; the primary one then serves.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    panel_->place(shelfFrame(screen->availableGeometry(), near));
    panel_->present();
}

void ShelfController::close() {
    if (panel_) panel_->dismiss();
}

void ShelfController::enableAutoShow(bool on) {
    if (!on) {
        dragMonitor_.reset();
        shake_.reset();
        return;
    }
    if (dragMonitor_ || !sinks_.watchDrags) return;
    // Fresh shake state with every installation; the count of the last opening stays.
    shake_ = std::make_shared<Shake>();
    QPointer<ShelfController> self(this);
    dragMonitor_ = sinks_.watchDrags([self](double x, double y) {
        if (self) self->dragged(x, y);
    });
    // Without a watch no shake state is kept, and dragged() returns at once.
    if (!dragMonitor_) shake_.reset();
}

void ShelfController::dragged(double x, double y) {
    if (!shake_ || !sinks_.board) return;
    Shake& shake = *shake_;
    DragBoard& board = *sinks_.board;
    // An unchanged count means this drag has already had its chance, unless a shake is half
    // counted.
    if (board.changeCount() == lastDragCount_ && shake.reversals.empty()) return;
    if (!board.holdsFiles()) return;
    // Measured from the previous report, so a slow drift in steps of 6 px or less does not count.
    const double dx = x - shake.lastX;
    shake.lastX = x;
    if (std::abs(dx) <= kMinStep) return;
    const int direction = dx > 0 ? 1 : -1;
    const double now = sinks_.now();
    // lastDirection starts at 0, so the first large step is counted as well as the later turns.
    if (direction != shake.lastDirection) {
        shake.reversals.push_back(now);
        shake.lastDirection = direction;
    }
    // With entries at 0, 0.1, 0.2 and 0.3 s the fourth opens the shelf; were the fourth at 0.6 s,
    // the first would have expired, leaving three.
    std::erase_if(shake.reversals, [now](double t) { return now - t >= kWindow; });
    if (shake.reversals.size() > 3) {
        // Recorded before showing, so the rest of the same drag does not open the shelf again.
        shake.reversals.clear();
        lastDragCount_ = board.changeCount();
        show(QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
    }
}

}  // namespace quorvant::app
