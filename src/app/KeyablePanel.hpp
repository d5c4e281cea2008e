// A floating panel without a title bar that stays above other windows and never becomes a main
// window. The palette and the clipboard history take the keyboard in theirs; a panel made with
// takesFocus off (the shelf's) shows without taking it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QScreen;

namespace quorvant::app {

// A top-level window of ours with rounded corners where a compositor draws the desktop: made
// see-through while one runs, opaque (its content fills the square) while none does, and made
// again whenever the compositor comes or goes.
class CompositedWindow : public QWidget {
  public:
    CompositedWindow(QWidget* parent, Qt::WindowFlags flags);
    ~CompositedWindow() override;

    // Follows `runs`: a shown window is hidden, its native window made again with or without an
    // alpha channel, and shown again where it was.
    void followCompositor(bool runs);

  protected:
    // After the native window was made again, before it shows again when `shown`.
    virtual void nativeWindowRemade(bool shown) { (void)shown; }
};

class KeyablePanel : public CompositedWindow, private QAbstractNativeEventFilter {
  public:
    struct Options {
        QString title;
        // Off for panels that must leave the keyboard where it is.
        bool takesFocus = true;
        // Above other windows on every workspace, left out of the task bar (X11).
        bool allWorkspaces = true;
    };

    explicit KeyablePanel(Options options, QWidget* parent = nullptr);

    // Called when a shown panel loses the keyboard.
    std::function<void()> onDeactivated;

    // Shows and raises the panel; a panel that takes focus also gets the keyboard, handed on to
    // `focus` when given. The key press's time travels with the request, so the window manager
    // lets the activation through.
    void present(QWidget* focus = nullptr);
    // Hides a shown panel; harmless when hidden.
    void dismiss();
    // Gives the panel the frame where the window system lets programs place windows (X11 and
    // the offscreen test platform); elsewhere the compositor places it and only the size is ours.
    void place(const QRect& frame);

  protected:
    bool event(QEvent* event) override;
    void nativeWindowRemade(bool shown) override;

  private:
    // On X11 the server's own focus events tell when the panel gets and loses the keyboard.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Closes a shown panel that had the keyboard unless the keyboard went to a window of its own.
    void lostKeyboard();

    Options options_;
    bool workspacesSet_ = false;
    // Whether the panel has had the keyboard since it was last presented.
    bool hadKeyboard_ = false;
};

// Whether a compositor draws the desktop (on X11: some client owns the _NET_WM_CM_Sn selection of
// the screen; the offscreen test platform keeps what is drawn as it is). Only then can a window
// have see-through corners: without one, what is left unpainted shows black.
bool compositorRuns();
// For tests: the answer given instead of asking the display; nothing asks it again.
void overrideCompositor(std::optional<bool> runs);
// Whether a panel's content may round its corners: the window it sits in was made see-through
// (a panel made while a compositor ran). Otherwise the content fills its whole square.
bool roundedPanel(const QWidget* content);

// Whether this program may place its own windows.
bool placesWindows();
// The screen under the pointer, else the primary screen; null with no screen at all.
QScreen* screenUnderPointer();

}  // namespace quorvant::app
