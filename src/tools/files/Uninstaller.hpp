// The "uninstall" tool: an application the user installed (its desktop entry in the home, with
// the program it starts when that lies in the home too) and what it leaves in the user's
// configuration, cache, data and state folders, reported with their size and, in the remove mode,
// moved to the Trash together.
#pragma once

#include <vector>

#include "core/tool/Tool.hpp"
#include "core/util/DestructiveModes.hpp"

namespace quorvant {

class Uninstaller : public Tool, public DestructiveModes {
  public:
    static constexpr char kId[] = "uninstall";
    Uninstaller();

    // The entries that belong to the application of the desktop entry `app`, one level deep in
    // the user's configuration, cache, data and state folders, ~/.var/app, autostart and the
    // home's hidden entries, in that order; empty when `app` is no desktop entry. Never fails.
    static std::vector<Path> leftovers(const Path& app, const Path& home);

    bool isDestructive(const std::string& mode) const override { return mode == "remove"; }

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
