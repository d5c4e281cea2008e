// The annotation editor's work off the GUI thread (reading a picture, a capture, filling an erased
// area), each run on a thread of its own that the module owns: the editor can tell when none is
// left, with what each handed to the GUI thread, and none outlives the module's code.
#pragma once

#include "app/windows/ModuleWorkers.hpp"

namespace quorvant::app::annotate {

windowkit::ModuleWorkers& workers();

}  // namespace quorvant::app::annotate
