// A small reader of the dates people write in prose: "today", "tomorrow at 9", "next Friday at
// 3pm", "March 4", "4th of March 2026", "in 2 weeks", "3 days ago", "at noon". It finds the
// first such phrase anywhere in the text and reads it in the user's time zone.
#pragma once

#include <optional>
#include <string_view>

namespace quorvant {

// Seconds since 1970 of the first date phrase in `text`, relative to the moment `now`; a day
// without a time of its own is taken at noon. None when the text holds no such phrase.
std::optional<double> readNaturalDate(std::string_view text, double now);

}  // namespace quorvant
