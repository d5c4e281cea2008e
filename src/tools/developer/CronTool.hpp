// The cron tool: explains a five-field cron expression (or an @-preset) in one English sentence
// and lists its next five runs in the Gregorian calendar and the user's time zone.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class CronTool : public TextTool {
  public:
    static constexpr char kId[] = "cron";
    struct Field {
        std::set<int> allowed;
        bool wildcard = false;
    };

    CronTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // One field's text (already lower-cased) with its range and its names (empty for numbers).
    static Field parse(std::string_view text, int lo, int hi,
                       const std::vector<std::string>& names);

    // The five fields of an expression or preset; throws ToolError::invalidInput.
    static std::vector<Field> parseExpression(std::string_view text);

    // Civil minute in the Gregorian calendar.
    struct Minute {
        int year, month, day, hour, minute;
        bool operator==(const Minute&) const = default;
    };
    // Up to `count` matching minutes after `after` (never `after` itself), within the pass cap;
    // a minute `exists` refuses (a time a clock change skips) is passed over, not counted.
    static std::vector<Minute> nextRuns(const std::vector<Field>& fields, Minute after, int count,
                                        const std::function<bool(const Minute&)>& exists = {});
    // Whether the wall-clock minute happens in the user's time zone.
    static bool existsLocally(const Minute& minute);
};

}  // namespace quorvant
