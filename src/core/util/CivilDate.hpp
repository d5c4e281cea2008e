// Proleptic Gregorian calendar arithmetic in whole days, free of time zones and of ICU.
#pragma once

#include <cstdint>

namespace quorvant::civil {

// Days since 1970-01-01 of a date (month 1–12), and back.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day);

}  // namespace quorvant::civil
