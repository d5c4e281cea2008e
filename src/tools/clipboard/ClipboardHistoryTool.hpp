// The "clipboard" tool: recent clipboard entries, optionally filtered, or clearing the history
// while keeping pinned entries.
#pragma once

#include <functional>

#include "core/store/ClipboardStore.hpp"
#include "core/tool/Tool.hpp"
#include "core/util/DestructiveModes.hpp"

namespace quorvant {

class ClipboardHistoryTool : public Tool, public DestructiveModes {
  public:
    static constexpr char kId[] = "clipboard";
    // Works on the shared history unless given another store.
    explicit ClipboardHistoryTool(std::function<ClipboardStore&()> store = {});

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
    // "clear" wipes the history: never run it by itself.
    bool isDestructive(const std::string& mode) const override { return mode == "clear"; }

    // The listing at a given moment.
    static std::string list(const ClipboardStore& store, const std::string& filter,
                            ClipboardStore::Clock::time_point now);

  private:
    std::function<ClipboardStore&()> store_;
};

}  // namespace quorvant
