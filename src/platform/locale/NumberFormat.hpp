// Numbers shown to people, in the user's locale through ICU (never for stored values).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant::locale {

// The decimal style of the locale with grouping separators, at least 0 and at most
// `maxFractionDigits` fraction digits, rounded half to even. An empty `localeId` means the
// user's locale (LC_ALL/LANG); the plain C/POSIX locale reads as US English. Nothing when the
// formatter fails.
std::optional<std::string> formatDecimal(double x, int maxFractionDigits,
                                         std::string_view localeId = {});

// The decimal style of the locale with grouping separators and exactly `fractionDigits` fraction
// digits, rounded half to even. Same locale rules as formatDecimal; nothing when it fails.
std::optional<std::string> formatFixed(double x, int fractionDigits,
                                       std::string_view localeId = {});

// Money in the currency style of the locale for a three-letter ISO 4217 code: the locale decides
// the symbol and its place, grouping, separators and the currency's fraction digits. An empty
// code means the locale's own currency. Nothing when the code is not three letters or formatting
// fails.
std::optional<std::string> formatCurrency(double x, std::string_view currencyCode,
                                          std::string_view localeId = {});

// `x` rounded to the minor unit of the currency (two digits for USD, none for JPY, three for
// KWD), ties away from zero, on the shortest decimal that reads back as `x` (so 166.665 gives
// 166.67 although its double lies just below). The code is read as by formatCurrency; one that
// names no currency rounds to two digits, as money falls back to then.
double roundCurrency(double x, std::string_view currencyCode, std::string_view localeId = {});

// The three-letter code of the locale's currency ("EUR" for de_DE); empty when the locale names
// no region with a currency. Same locale rules as formatDecimal.
std::string currencyCode(std::string_view localeId = {});

// A byte count the way file managers show file sizes: decimal units, "Zero KB", "512 bytes",
// "102 KB" (no fraction), "21 MB" / "1.5 MB" (one fraction digit), "1.25 GB" and above (two).
std::string formatByteCount(std::int64_t bytes, std::string_view localeId = {});

// The number in words in the language of `localeId` ("forty-two"); a locale id with other
// characters than letters, digits and _ - @ = ; reads as an unknown language. Empty when the
// language has no spell-out rules or formatting fails.
std::string spellOut(double x, std::string_view localeId);
std::string spellOut(std::int64_t x, std::string_view localeId);
// A whole number given as decimal digits ("-100000000000000000"), spelled exactly, beyond what a
// double holds. Empty as above; none when the language's rules stop short of the number and the
// formatter would fall back to digits.
std::optional<std::string> spellOutWhole(std::string_view digits, std::string_view localeId);

}  // namespace quorvant::locale
