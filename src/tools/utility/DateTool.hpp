// The date calculator: days between dates, adding days or business days, working days in a
// range, age and countdowns, all on whole days of the user's calendar.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class CalendarDays;

class DateTool : public TextTool {
  public:
    static constexpr char kId[] = "dates";
    DateTool();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;

    // The start of the day a text names: "today"/"now"/empty, "tomorrow", "yesterday" or any
    // date the timestamp reader knows. Throws ToolError::invalidInput otherwise.
    static double date(const std::string& text);
    static double date(const std::string& text, const CalendarDays& calendar);
};

}  // namespace quorvant
