/*
 * Folds repeated heap-trim requests into one zero-delay timer on the application object.
 */
#include "app/FreedMemory.hpp"

#include <malloc.h>

#include <QCoreApplication>
#include <QTimer>

namespace quorvant::app {

void returnFreedMemory() {
    static bool pending = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (pending || !app) return;
    pending = true;
    QTimer::singleShot(0, app, [] {
        // Cleared once the timer fires, so later calls can schedule another trim.
        pending = false;
        ::malloc_trim(0);
    });
}

}  // namespace quorvant::app
