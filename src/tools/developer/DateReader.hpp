// The date reader the timestamp tool and the date and time-zone tools share for free date text.
// It lives beside the timestamp tool, which reads its dates with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvant {

// Seconds since 1970 of a date written as ISO 8601, one of eight fixed forms ("2026/03/04",
// "04/03/2026", "Mar 4, 2026" …) or in prose ("next Friday at 3pm"); none when nothing in the
// text reads as a date. Never fails; the text is not trimmed.
// Texts longer than `kMaxDateText` bytes are no date: nothing that reads as one is that long.
std::optional<double> readDate(std::string_view text);
inline constexpr std::size_t kMaxDateText = 1024;

// The calendar day of an ISO 8601 full date ("2026-12-31"), which `readDate` reads as midnight
// UTC; none for any other text.
struct CivilDay {
    int year, month, day;
};
std::optional<CivilDay> readIsoFullDate(std::string_view text);

}  // namespace quorvant
