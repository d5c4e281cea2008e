/*
 * Shows short messages in one borderless panel that is made on first use and then kept. Each
 * show() stops a running fade, sizes and places the panel for the new text, makes it opaque again
 * and starts a 1.6-second wait, after which a 200 ms fade ends in hiding it. The panel's
 * generation number ties each wait and fade to its message, so those of an earlier message do
 * nothing.
 */
#include "app/Toast.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/KeyablePanel.hpp"
#include "app/OnMain.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app {

namespace {

using design::Face;
using design::Palette;
using design::Token;
using design::Typeface;

class ToastPanel : public CompositedWindow {
  public:
    ToastPanel()
        : CompositedWindow(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                                        Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                                        Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    QString message;
    quint64 generation = 0;  // which show() the pending fade belongs to
    QPointer<QPropertyAnimation> fading;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        // Rounded where a compositor shows the corners through; square and whole otherwise.
        const qreal radius = roundedPanel(this) ? 8 : 0;
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::resolve(Token::background100, this));
        p.drawRoundedRect(box, radius, radius);
        p.setPen(QPen(Palette::resolve(Token::border, this), 1));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width so that the 1-pixel border falls wholly inside the window;
        // the corner radius shrinks with it, 8 to 7.5, and square corners stay at 0.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(radius - 0.5, 0),
                          std::max<qreal>(radius - 0.5, 0));
        p.setPen(Palette::resolve(Token::gray1000, this));
        p.setFont(Typeface::font(Face::medium, 13));
        p.drawText(box.adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextSingleLine, message);
    }
};

// Hands out the pointer itself, so that show() can fill it in; until then panel() returns null and
// message() an empty string.
ToastPanel*& sharedPanel() {
    static ToastPanel* panel = nullptr;
    return panel;
}

QScreen* mainScreen() {
    // The toast follows the program's active window, else goes to the primary screen, else to the
    // first one listed. With no screen the result is null, and show() keeps its 800 by 600 area.
    if (QWidget* active = QApplication::activeWindow()) {
        if (QScreen* s = active->screen()) return s;
    }
    if (QScreen* s = QGuiApplication::primaryScreen()) return s;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

}  // namespace

void Toast::show(const QString& message) {
    ToastPanel*& panel = sharedPanel();
    if (!panel) panel = new ToastPanel();  // lives for the whole process
    panel->message = message;
    if (panel->fading) panel->fading->stop();  // stopping deletes it
    QFontMetricsF fm(Typeface::font(Face::medium, 13));
    // The 32 covers the 16-pixel margins paintEvent leaves on each side: a text 100.2 pixels wide
    // gives 101 + 32 = 133.
    const int width = static_cast<int>(std::ceil(fm.horizontalAdvance(message))) + 32;
    const int height = 36;
    QRect area(0, 0, 800, 600);
    if (QScreen* screen = mainScreen()) area = screen->availableGeometry();
    panel->setGeometry(area.center().x() - width / 2, area.top() + 24, width, height);
    // An earlier fade, finished or stopped, leaves the opacity lowered.
    panel->setWindowOpacity(1.0);
    panel->show();
    panel->raise();
    panel->repaint();
    // A newer message gets its own full time on screen: the fade of an earlier one is dropped.
    const quint64 generation = ++panel->generation;
    QTimer::singleShot(1600, panel, [panel, generation] {
        if (generation != panel->generation) return;
        auto* fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(200);
        fade->setStartValue(panel->windowOpacity());
        fade->setEndValue(0.0);
        QObject::connect(fade, &QPropertyAnimation::finished, panel, [panel, generation] {
            onMain([panel, generation] {
                // Checked again, as a newer show() may have come before this runs.
                if (generation == panel->generation) panel->hide();
            });
        });
        panel->fading = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QWidget* Toast::panel() {
    return sharedPanel();
}

QString Toast::message() {
    return sharedPanel() ? sharedPanel()->message : QString();
}

}  // namespace quorvant::app
