// Time zones by identifier or by a common abbreviation, and their offsets from UTC.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvant::timezones {

// The zone id for a tz-database identifier ("Europe/Berlin") or, failing that, one of the common
// abbreviations ("PST", "CET"); nothing for any other name (never a silent fallback to GMT).
std::optional<std::string> find(std::string_view name);

// The zone's offset from UTC at a moment (seconds since 1970), in seconds, daylight saving
// included.
int offsetSeconds(const std::string& zoneId, double seconds);

}  // namespace quorvant::timezones
