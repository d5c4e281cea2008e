// A short message in a small capsule at the top centre of the screen, shown for 1.6 s and then
// faded out; it never takes focus and lets clicks through.
#pragma once

#include <QString>

class QWidget;

namespace quorvant::app {

class Toast {
  public:
    // GUI thread only; from elsewhere wrap the call in onMain.
    static void show(const QString& message);

    // The one panel every toast reuses (made on first show), and the message it shows.
    static QWidget* panel();
    static QString message();
};

}  // namespace quorvant::app
