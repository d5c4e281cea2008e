/*
 * Runs work on the thread the application object lives in; work queued from another thread waits
 * for that thread's event loop, so whatever it captures must outlive the call.
 */
#include "app/OnMain.hpp"

#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace quorvant::app {

void onMain(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // The main thread's id is the process's.
        if (::gettid() == ::getpid()) work();
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace quorvant::app
