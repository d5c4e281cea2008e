// The "sysinfo" tool: an overview of this computer (model, processor, system, load, memory, disk,
// battery, thermal state, uptime) or its network addresses.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class SystemInfoTool : public Tool {
  public:
    static constexpr char kId[] = "sysinfo";
    SystemInfoTool();

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

    // The overview from (label, value) rows, labels padded to 11 characters; a row whose value is
    // empty is left out.
    static std::string overviewReport(const std::vector<std::pair<std::string, std::string>>& rows);
    // The network report from a list of (interface, address) and the host name.
    static std::string networkReport(const std::vector<std::pair<std::string, std::string>>& list,
                                     const std::string& hostname);
    // Memory sizes in binary units ("15.5 GB" for 15.5 × 2^30 bytes).
    static std::string memoryBytes(std::uint64_t bytes);
};

}  // namespace quorvant
