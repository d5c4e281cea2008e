// The timestamp tool: Unix time in any unit, a written date or nothing, shown as one moment in
// eight forms.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/tool/Tool.hpp"
#include "tools/developer/DateReader.hpp"

namespace quorvant {

class TimestampTool : public TextTool {
  public:
    static constexpr char kId[] = "timestamp";
    TimestampTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // The shared date reader (tools/developer/DateReader.hpp), under the tool's name.
    static std::optional<double> parse(std::string_view text);
    static constexpr std::size_t maxDateText = kMaxDateText;
    // The eight-line report of a moment, with `now` as the reference of the relative line.
    static std::string report(double seconds, double now);
};

}  // namespace quorvant
