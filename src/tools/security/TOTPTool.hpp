// The "totp" tool: the current and next time-based one-time codes for a Base32 secret or an
// otpauth:// key URI.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class TOTPTool : public TextTool {
  public:
    static constexpr char kId[] = "totp";
    using Clock = std::chrono::system_clock;

    TOTPTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
    // The report at a given moment, for a reproducible run.
    std::string report(const std::string& text, const Params& params,
                       std::chrono::sys_seconds now) const;

    // Decoded bytes, or nothing when a character is not allowed.
    static std::optional<std::vector<std::uint8_t>> base32(std::string_view text);
    static std::string code(const std::vector<std::uint8_t>& secret, std::chrono::sys_seconds time,
                            int digits, std::int64_t period, const std::string& algorithm);

    // The working range; values outside it are refused with a clear message.
    static constexpr int kMinDigits = 1;
    static constexpr int kMaxDigits = 10;
    static constexpr std::int64_t kMinPeriod = 1;
    static constexpr std::int64_t kMaxPeriod = 86400;
};

}  // namespace quorvant
