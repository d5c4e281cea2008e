// The "system" tool: one-shot actions on this computer (screen off, lock, screen saver, empty the
// Trash, eject disks, sleep …), each answering with one sentence of what happened.
#pragma once

#include "core/tool/Tool.hpp"
#include "core/util/DestructiveModes.hpp"
#include "platform/dbus/Dbus.hpp"

namespace quorvant {

class SystemActions : public Tool, public DestructiveModes {
  public:
    static constexpr char kId[] = "system";
    SystemActions();

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
    // Emptying the Trash and sleeping cannot be taken back: never run by themselves.
    bool isDestructive(const std::string& mode) const override {
        return mode == "trash" || mode == "sleep";
    }

    // The eject sentence from what was ejected and what was busy.
    static std::string ejectSentence(const std::vector<std::string>& ejected,
                                     const std::vector<std::string>& failed);
};

}  // namespace quorvant
