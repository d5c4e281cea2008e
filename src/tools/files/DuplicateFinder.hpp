// The "duplicates" tool: files with identical content (same size, then same SHA-256) among the
// given files and folders; the oldest of each set is kept, the others reported or moved to the
// Trash. `enumerate` is the file lister other file tools share.
#pragma once

#include <stop_token>
#include <vector>

#include "core/tool/Tool.hpp"
#include "core/util/DestructiveModes.hpp"

namespace quorvant {

class DuplicateFinder : public Tool, public DestructiveModes {
  public:
    static constexpr char kId[] = "duplicates";
    DuplicateFinder();

    // The given items in order, each folder replaced by the regular files below it at every
    // depth (hidden items skipped, links neither followed nor listed, unreadable folders passed
    // over). Repeats are kept. Throws Cancelled when `stop` fires.
    static std::vector<Path> enumerate(const std::vector<Path>& items, std::stop_token stop = {});

    bool isDestructive(const std::string& mode) const override { return mode == "trash"; }

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
