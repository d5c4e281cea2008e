/*
 * Shows a still of the screen under a dimmed window, lets the person drag out an area or click a
 * pixel, and hands the answer to the code that asked. A picker call goes through choose(), which
 * has show() build the overlay on the GUI thread and then waits on a shared Pending that the
 * finished signal fills in. Escape, a right click and a cancelled run come through cancel() to
 * finish(), which answers once. A null image or an invalid colour means cancelled, and the pickers
 * turn it into false or nothing.
 */
#include "app/ScreenOverlay.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "app/OnMain.hpp"

namespace quorvant::app {

ScreenOverlay::ScreenOverlay(QImage still, Purpose purpose, const QRect& geometry)
    : still_(std::move(still)), purpose_(purpose) {
    // Past the window manager the overlay is neither placed nor framed, but it isn't given the
    // keyboard either, which is why show() grabs it.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                   Qt::X11BypassWindowManagerHint);
    // The overlay owns itself: close() in finish() has it deleted, so others may keep it only
    // through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    // Without tracking, moves arrive only while a button is held, and the colour swatch wouldn't
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(geometry);
}

// Scales a point of the overlay to the still: with 1920 points over 3840 pixels, x 100 gives 200.
// A drag may leave the window, so the result is clamped: x 1920 gives 3840, held to 3839. The
// still must not be null; show() turns such a picture away.
QPoint ScreenOverlay::stillPixel(QPoint p) const {
    if (width() <= 0 || height() <= 0) return {};
    return {std::clamp(p.x() * still_.width() / width(), 0, still_.width() - 1),
            std::clamp(p.y() * still_.height() / height(), 0, still_.height() - 1)};
}

// From the press to the pointer, the pointer's own pixel row and column excluded: a drag of
// 100 pixels selects 100.
QRect ScreenOverlay::selection() const {
    // Works for a drag in any direction: from (300, 200) to (100, 250) gives the corner (100, 200)
    // and the size 200 by 50.
    return QRect(QPoint(std::min(anchor_.x(), pointer_.x()), std::min(anchor_.y(), pointer_.y())),
                 QSize(std::abs(pointer_.x() - anchor_.x()), std::abs(pointer_.y() - anchor_.y())));
}

void ScreenOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(rect(), still_);
    // The screen dimmed, the chosen area (or the whole screen while picking a colour) clear.
    const QRect chosen = dragging_ ? selection() : QRect();
    // The chosen area is cut out of the clip, so the still drawn above shows there undimmed
    // without being painted twice.
    QRegion dim(rect());
    if (!chosen.isEmpty()) dim -= QRegion(chosen);
    p.setClipRegion(dim);
    p.fillRect(rect(), QColor(0, 0, 0, purpose_ == Purpose::area ? 110 : 40));
    p.setClipping(false);
    if (!chosen.isEmpty()) {
        p.setPen(QPen(QColor(255, 255, 255), 1));
        // A one-pixel pen draws a rectangle one pixel wider and taller than its size; shrinking it
        // keeps the outline inside the selection.
        p.drawRect(chosen.adjusted(0, 0, -1, -1));
        const QString size =
            QStringLiteral("%1 \u00d7 %2").arg(chosen.width()).arg(chosen.height());
        const QRect label = p.fontMetrics().boundingRect(size).adjusted(-6, -3, 6, 3);
        // Text bounds are measured from the baseline and don't start at zero, so their own left
        // and bottom are subtracted. The label ends 4 points above the selection, or goes inside
        // its top edge when there is no room above.
        QRect at =
            label.translated(chosen.left() - label.left(), chosen.top() - label.bottom() - 4);
        if (at.top() < 0) at.moveTop(chosen.top() + 4);
        p.fillRect(at, QColor(0, 0, 0, 180));
        p.drawText(at, Qt::AlignCenter, size);
    }
    if (purpose_ == Purpose::colour && rect().contains(pointer_)) {
        // The pixel under the pointer and its value, beside the pointer.
        const QColor c = still_.pixelColor(stillPixel(pointer_));
        const QString hex = c.name(QColor::HexRgb).toUpper();
        const QRect swatch(pointer_ + QPoint(14, 14), QSize(28, 28));
        p.fillRect(swatch, c);
        p.setPen(QPen(QColor(255, 255, 255), 1));
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
        const QRect label = p.fontMetrics().boundingRect(hex).adjusted(-6, -3, 6, 3);
        const QRect at = label.translated(swatch.right() + 6 - label.left(),
                                          swatch.center().y() - label.center().y());
        p.fillRect(at, QColor(0, 0, 0, 180));
        p.drawText(at, Qt::AlignCenter, hex);
    }
}

void ScreenOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return cancel();
    if (event->button() != Qt::LeftButton) return;
    // Both ends start at the press, so the selection is empty until the pointer moves.
    anchor_ = pointer_ = event->position().toPoint();
    dragging_ = purpose_ == Purpose::area;
    update();
}

void ScreenOverlay::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    update();
}

void ScreenOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pointer_ = event->position().toPoint();
    // The colour is taken at the release, so the person can press and still slide to the right
    // pixel.
    if (purpose_ == Purpose::colour) {
        finish({}, still_.pixelColor(stillPixel(pointer_)));
        return;
    }
    // A release whose press went elsewhere, such as a button already held when the overlay
    // appeared, ends nothing.
    if (!dragging_) return;
    dragging_ = false;
    const QRect chosen = selection();
    // A click without a drag selects nothing; the person may drag again.
    if (chosen.width() < 2 || chosen.height() < 2) {
        update();
        return;
    }
    // In the still's own pixels, which are more than the overlay's on a scaled display.
    const QRect pixels(
        chosen.x() * still_.width() / width(), chosen.y() * still_.height() / height(),
        chosen.width() * still_.width() / width(), chosen.height() * still_.height() / height());
    // On 1920 points over 3840 pixels, x 100 and width 50 become 200 and 100. copy() fills
    // whatever lies beyond the picture with blank pixels, so the rectangle is cut to the still
    // first.
    finish(still_.copy(pixels.intersected(still_.rect())), {});
}

void ScreenOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return cancel();
    QWidget::keyPressEvent(event);
}

void ScreenOverlay::cancel() {
    finish({}, {});
}

void ScreenOverlay::finish(const QImage& area, const QColor& colour) {
    // A cancel() posted by the worker can still arrive after the person has chosen; the first
    // answer stands.
    if (done_) return;
    done_ = true;
    releaseKeyboard();
    emit finished(area, colour);
    close();
}

namespace {

// One overlay's answer, handed from the GUI thread to the worker that waits for it.
struct Pending {
    // Held while the answer is written. Once `done` is set nothing writes again, so the pickers
    // read the answer without it. `overlay` needs no lock, as only the GUI thread touches it.
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool noStill = false;
    QImage area;
    QColor colour;
    QPointer<ScreenOverlay> overlay;
};

void show(const std::shared_ptr<Pending>& pending, const std::function<QImage()>& still,
          ScreenOverlay::Purpose purpose) {
    QImage picture = still();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (picture.isNull() || !screen) {
        // The waiter must be woken here too: with no overlay, no finished signal would ever come.
        std::lock_guard hold(pending->lock);
        pending->noStill = pending->done = true;
        pending->changed.notify_all();
        return;
    }
    auto* overlay = new ScreenOverlay(std::move(picture), purpose, screen->virtualGeometry());
    // The slot shares ownership of `pending`, so an answer that comes after the worker has left
    // with Cancelled still has somewhere to go.
    QObject::connect(overlay, &ScreenOverlay::finished,
                     [pending](const QImage& area, const QColor& colour) {
                         std::lock_guard hold(pending->lock);
                         pending->area = area;
                         pending->colour = colour;
                         pending->done = true;
                         pending->changed.notify_all();
                     });
    pending->overlay = overlay;
    overlay->show();
    overlay->raise();
    overlay->activateWindow();
    overlay->grabKeyboard();
}

// Shows an overlay and waits for its answer: on a worker, blocking until the GUI thread has it
// (or the run is cancelled, which closes the overlay); on the GUI thread, in a local event loop.
std::shared_ptr<Pending> choose(const std::function<QImage()>& still,
                                ScreenOverlay::Purpose purpose, const ToolContext& context) {
    auto pending = std::make_shared<Pending>();
    // Blocking the GUI thread would also stop the overlay's own mouse and key events, so here a
    // nested event loop does the waiting.
    if (QThread::currentThread() == qApp->thread()) {
        QEventLoop loop;
        show(pending, still, purpose);
        if (pending->overlay) {
            QObject::connect(pending->overlay.data(), &ScreenOverlay::finished, &loop,
                             &QEventLoop::quit);
            // An answer given during show() came before quit was connected; the loop would then
            // never end.
            if (!pending->done) loop.exec();
        }
    } else {
        // `still` is captured as a copy, because the worker may be gone before the GUI thread gets
        // to this.
        onMain([pending, still, purpose] { show(pending, still, purpose); });
        std::unique_lock hold(pending->lock);
        while (!pending->done) {
            // A stop request doesn't signal `changed`, so the wait wakes every 100 ms to look for
            // one.
            pending->changed.wait_for(hold, std::chrono::milliseconds(100));
            if (!pending->done && context.stop.stop_requested()) {
                // The finished slot takes this same lock on the GUI thread, so it is let go before
                // the cancel is sent.
                hold.unlock();
                onMain([pending] {
                    if (pending->overlay) pending->overlay->cancel();
                });
                throw Cancelled();
            }
        }
    }
    // Thrown here rather than in show(), so that the failure reaches the caller on its own thread.
    if (pending->noStill) throw ToolError::failed("The screen couldn\u2019t be captured.");
    return pending;
}

}  // namespace

ScreenPicker makeScreenPicker(std::function<QImage()> still) {
    ScreenPicker picker;
    picker.area = [still](const Path& file, const ToolContext& context) {
        std::shared_ptr<Pending> pending = choose(still, ScreenOverlay::Purpose::area, context);
        if (pending->area.isNull()) return false;
        if (!pending->area.save(QString::fromStdString(file.string()), "PNG"))
            throw ToolError::failed("Couldn\u2019t save the selected area.");
        return true;
    };
    picker.colour = [still](const ToolContext& context) -> std::optional<RGB> {
        std::shared_ptr<Pending> pending = choose(still, ScreenOverlay::Purpose::colour, context);
        if (!pending->colour.isValid()) return std::nullopt;
        const QColor c = pending->colour.toRgb();
        return RGB{c.redF(), c.greenF(), c.blueF(), 1};
    };
    return picker;
}

void installScreenPicker() {
    // "xcb" is Qt's platform name for X11; on another platform the picker is left as it was.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
    ScreenGrab::setPicker(makeScreenPicker([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return QImage();
        const QRect all = screen->virtualGeometry();
        return screen->grabWindow(0, all.x(), all.y(), all.width(), all.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }));
}

int grabScreenArea(void (*withFile)(void* argument, const char* path), void* argument) {
    // Every exception ends here as 0, one from `withFile` included, so none crosses the plain
    // function-pointer interface.
    try {
        // The capture removes its temporary file when it goes, after the module read it.
        const std::optional<ScreenCapture> shot = ScreenGrab::grab(ToolContext{});
        if (!shot) return 0;
        withFile(argument, shot->file().c_str());
        return 1;
    } catch (...) {
        // Cancelled, or no way to capture: nothing opens, as after Escape.
        return 0;
    }
}

}  // namespace quorvant::app
