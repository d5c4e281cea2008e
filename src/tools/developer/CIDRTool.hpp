// The subnet calculator: an IPv4 network from CIDR text, or its split into smaller subnets.
#pragma once

#include <cstdint>
#include <optional>

#include "core/tool/Tool.hpp"

namespace quorvant {

class CIDRTool : public TextTool {
  public:
    static constexpr char kId[] = "cidr";
    CIDRTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // Dotted text to an address, the first number in the highest byte; empty pieces and pieces
    // that are not numbers are skipped, so exactly four numbers up to 255 must remain.
    static std::optional<std::uint32_t> parseIP(std::string_view text);
    static std::string ip(std::uint32_t address);
};

}  // namespace quorvant
