// The desktop program's own screen selection on X11: a full-screen overlay over a still of the
// screen where the person drags out an area (or clicks a pixel for its colour); Esc or a right
// click cancels. The screen capture tool reaches it through ScreenGrab's picker.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "tools/computer/ScreenGrab.hpp"

namespace quorvant::app {

class ScreenOverlay : public QWidget {
    Q_OBJECT
  public:
    enum class Purpose { area, colour };
    // `still` is the screen as it was, in device pixels; the overlay covers `geometry`.
    ScreenOverlay(QImage still, Purpose purpose, const QRect& geometry);

    // Ends the selection as cancelled (once; later calls do nothing).
    void cancel();

  signals:
    // Once: the selected area's pixels (null when cancelled), or the picked colour (invalid
    // when cancelled).
    void finished(const QImage& area, const QColor& colour);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QRect selection() const;
    QPoint stillPixel(QPoint widgetPoint) const;
    void finish(const QImage& area, const QColor& colour);

    QImage still_;
    Purpose purpose_;
    QPoint anchor_, pointer_;
    bool dragging_ = false;
    bool done_ = false;
};

// The picker the desktop program installs on X11: each call shows an overlay on the GUI thread
// over `still()` and blocks the calling worker until the person has chosen or the run is
// cancelled.
ScreenPicker makeScreenPicker(std::function<QImage()> still);

// Installs the overlay picker when the program runs on X11 (under Wayland only the portal may
// see the screen).
void installScreenPicker();

// What a window module's host lends for `grab_screen`: the person selects an area, and
// `withFile` reads the picture of it while its file exists; 0 when cancelled or impossible.
int grabScreenArea(void (*withFile)(void* argument, const char* path), void* argument);

}  // namespace quorvant::app
