/*
 * Lets a tool be described before it can do anything: the constructor supplies the title, modes
 * and input kind, while the inherited perform() refuses every run by throwing.
 */
#include "tools/computer/ExtraDeclarations.hpp"

namespace quorvant {

ToolResult DeclaredTool::perform(const ToolInput&, const std::string&, const Params&,
                                 const ToolContext&) const {
    throw ToolError::unavailable("\u201c" + title() + "\u201d isn\u2019t available yet.");
}

// Only metadata is given here. Without a perform() of its own, both "scan" and "remove" end in the
// refusal of DeclaredTool, which names the tool by the title below.
Uninstaller::Uninstaller()
    : DeclaredTool({.id = "uninstall",
                    .title = "App uninstaller",
                    .category = ToolCategory::mac,
                    .summary = "Find an app\u2019s leftovers \u2014 caches, preferences, "
                               "containers, support files, launch agents \u2014 and move them to "
                               "the Trash with it.",
                    .keywords = {"uninstall", "remove app", "leftovers", "delete app", "clean up"},
                    .modes = {{"scan", "Find leftovers"}, {"remove", "Move all to Trash"}},
                    .inputKind = InputKind::files({FileType::application()}, true),
                    .actsOnComputer = true}) {}

}  // namespace quorvant
