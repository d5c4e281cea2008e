/*
 * Declares the probe tool to its base class, so its modes, its one parameter and its text input
 * are known before the module holding its work is loaded.
 */
#include "ProbeTools.hpp"

namespace quorvant::probe {

// "rowless" is declared here but has no row in the module's work list.
ProbeTool::ProbeTool()
    : ModuleTool("probe", {.id = "probe",
                           .title = "Probe",
                           .category = ToolCategory::developer,
                           .summary = "Answers from a module loaded on first use.",
                           .keywords = {"module"},
                           .modes = {{"echo", "Echo"},
                                     {"fail", "Fail"},
                                     {"stray", "Stray"},
                                     {"rowless", "Rowless"}},
                           .parameters = {ToolParameter::text("prefix", "Prefix", "", "",
                                                              std::set<std::string>{"echo"})},
                           .inputKind = InputKind::text()}) {}

}  // namespace quorvant::probe
