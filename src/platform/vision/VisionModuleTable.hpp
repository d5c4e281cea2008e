// The vision module's table as the light halves of the vision layer reach it: loaded and checked
// once. Throws ToolError.buildFault when the module cannot be had.
#pragma once

#include "platform/vision/VisionAbi.h"

namespace quorvant::vision {

const QuorvantVisionTable& moduleTable();

}  // namespace quorvant::vision
