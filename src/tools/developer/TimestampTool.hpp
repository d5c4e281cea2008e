// The timestamp tool: Unix time in any unit, a written date or nothing, shown as one moment in
// eight forms; with the shared date reader other tools use for free date text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/tool/Tool.hpp"

namespace quorvant {

class TimestampTool : public TextTool {
  public:
    TimestampTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // Seconds since 1970 of a date written as ISO 8601, one of eight fixed forms ("2026/03/04",
    // "04/03/2026", "Mar 4, 2026" …) or in prose ("next Friday at 3pm", "12/25/2026 10:00");
    // none when nothing in the text reads as a date. Never fails; the text is not trimmed.
    // Texts longer than `maxDateText` bytes are no date: nothing that reads as one is that long.
    static std::optional<double> parse(std::string_view text);
    static constexpr std::size_t maxDateText = 1024;

    // The calendar day of an ISO 8601 full date ("2026-12-31"), which `parse` reads as midnight
    // UTC; none for any other text.
    struct CivilDay {
        int year, month, day;
    };
    static std::optional<CivilDay> isoFullDate(std::string_view text);
    // The eight-line report of a moment, with `now` as the reference of the relative line.
    static std::string report(double seconds, double now);
};

}  // namespace quorvant
