/*
 * Keeps the run request in two process-wide flags, so arming it twice before a `take` still yields
 * one run.
 */
#include "app/toolpage/LaunchRun.hpp"

#include <QCoreApplication>

namespace quorvant::app {

namespace {

bool armed = false;
bool processArgumentsSeen = false;

}  // namespace

void LaunchRun::arm(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--run"))) armed = true;
}

bool LaunchRun::take() {
    if (!processArgumentsSeen) {
        processArgumentsSeen = true;
        arm(QCoreApplication::arguments());
    }
    const bool was = armed;
    armed = false;
    return was;
}

void LaunchRun::reset() {
    armed = false;
    // Set, not cleared, so the next `take` skips the process's real arguments.
    processArgumentsSeen = true;
}

}  // namespace quorvant::app
