/*
 * Hands work to a Qt single-shot timer, dropped unrun if the application object goes first.
 */
#include "app/Scheduler.hpp"

#include <QCoreApplication>
#include <QTimer>

namespace quorvant::app {

Scheduler timerScheduler() {
    return [](int ms, std::function<void()> work) {
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(work));
    };
}

}  // namespace quorvant::app
