// The "--run" launch argument asks for one run of the file tool that the launch (or a hand-off
// from another process) opens, not of every file tool opened later: it is armed once and taken
// by the first file-tool page shown.
#pragma once

#include <QStringList>

namespace quorvant::app {

class LaunchRun {
  public:
    // Arms the request when `arguments` hold "--run" exactly. The process's own arguments are
    // looked at once, on the first `take`; a hand-off carrying "--run" arms it again.
    static void arm(const QStringList& arguments);
    // True once after arming, then false until armed again.
    static bool take();
    // Forgets any request and the look at the process's arguments (tests).
    static void reset();
};

}  // namespace quorvant::app
