/*
 * Builds the calendar window on the first show() and reuses it afterwards. Each show() measures
 * the view, asks calendarFrame() for a position beside the tray, then moves and raises the window.
 * The model is created in the constructor and passed to the view by reference, so it must exist
 * for as long as the window does.
 */
#include "app/calendar/CalendarWindow.hpp"
#include "app/Present.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/calendar/CalendarView.hpp"

namespace quorvant::app {

namespace {

// The window's frame: closing hides it and tells the owner.
class CalendarFrame : public QWidget {
  public:
    explicit CalendarFrame(std::function<void()> onClose)
        : QWidget(nullptr, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                               Qt::CustomizeWindowHint),
          onClose_(std::move(onClose)) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        // The widget is hidden only after this handler returns, so the callback must not destroy
        // the window directly; it has to defer that.
        QWidget::closeEvent(event);
        if (onClose_) onClose_();
    }

  private:
    std::function<void()> onClose_;
};

}  // namespace

// With a usable area of 1920x1040 at 0,0, a 24x24 tray icon at 1800,1040 and a 340x400 window, y
// starts at 1072, overflows and becomes 632, while x starts at 1640 and is clamped to 1580.
QRect calendarFrame(const QRect& available, const QRect& tray, const QSize& size) {
    if (tray.isEmpty()) {
        return {available.x() + (available.width() - size.width()) / 2,
                available.y() + (available.height() - size.height()) / 2, size.width(),
                size.height()};
    }
    int x = tray.x() - 160;
    int y = tray.y() + tray.height() + 8;
    // A tray at the bottom of the screen (common here) would put it off screen.
    if (y + size.height() > available.y() + available.height()) y = tray.y() - 8 - size.height();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a window wider than the area sits at its left edge.
    x = std::clamp(x, available.x(),
                   std::max(available.x(), available.x() + available.width() - size.width()));
    y = std::clamp(y, available.y(),
                   std::max(available.y(), available.y() + available.height() - size.height()));
    return {x, y, size.width(), size.height()};
}

// sinks_ is declared before model_, so it is already filled when model_ copies from it; the
// parameter has been moved from by then.
CalendarWindow::CalendarWindow(Defaults& defaults, CalendarWindowSinks sinks)
    : sinks_(std::move(sinks)), model_(std::make_unique<CalendarModel>(defaults, sinks_.model)) {}

CalendarWindow::~CalendarWindow() = default;

void CalendarWindow::show() {
    if (!window_) {
        // The model keeps the month and day shown for the next window.
        window_ = std::make_unique<CalendarFrame>([this] {
            // onClosed is read at the time of closing, so the owner may set it after show().
            if (onClosed) onClosed();
        });
        window_->setWindowTitle(QStringLiteral("Calendar and world clock"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // The window owns the view as its Qt child; view_ merely points at it.
        view_ = new CalendarView(*model_, sinks_.scheduler, window_.get());
        layout->addWidget(view_);
    }
    window_->adjustSize();
    const QSize size = view_->sizeHint().expandedTo(QSize(CalendarView::kWidth, 0));
    window_->resize(size);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect tray = sinks_.trayGeometry ? sinks_.trayGeometry() : QRect();
        window_->move(calendarFrame(screen->availableGeometry(), tray, size).topLeft());
    }
    bringToFront(*window_);
}

}  // namespace quorvant::app
