#include "app/OnMain.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace quorvant::app {

void onMain(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no event loop to hop to; the work runs where it is.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace quorvant::app
