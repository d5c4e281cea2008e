// The world clock: one moment (now, a typed time or a full date) shown in several zones.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class TimeZoneTool : public TextTool {
  public:
    static constexpr char kId[] = "timezones";
    TimeZoneTool();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
