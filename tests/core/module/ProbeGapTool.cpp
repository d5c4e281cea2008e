/*
 * Declares the tool probegap with a single text mode and no work of its own, leaving that to the
 * module named probegap.
 */
#include "ProbeTools.hpp"

namespace quorvant::probe {

ProbeGapTool::ProbeGapTool()
    : ModuleTool("probegap", {.id = "probegap",
                              .title = "Probe gap",
                              .category = ToolCategory::developer,
                              .summary = "Needs a library that is missing.",
                              .modes = {{"echo", "Echo"}},
                              .inputKind = InputKind::text()}) {}

}  // namespace quorvant::probe
