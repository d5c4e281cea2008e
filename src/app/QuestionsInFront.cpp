#include "app/QuestionsInFront.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWindow>

namespace quorvant::app {

namespace {

// Sees each dialog as it shows: the show event comes before the window is mapped, so the window
// manager takes the dialog above others from its first moment on screen.
class QuestionsInFront : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() ||
            dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return false;
        // Not setWindowFlags, which would make the window anew while it is being shown.
        dialog->overrideWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint);
        if (QWindow* window = dialog->windowHandle()) {
            window->setFlags(dialog->windowFlags());
            // Tied to one window, a window manager may keep it in that window's place, under
            // another process's window kept on top (openbox does): tied to the whole program
            // instead, it is raised as a window of its own.
            window->setTransientParent(nullptr);
        }
        return false;
    }
};

}  // namespace

void keepQuestionsInFront() {
    static QuestionsInFront* filter = nullptr;
    if (filter || !qApp) return;
    filter = new QuestionsInFront(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace quorvant::app
