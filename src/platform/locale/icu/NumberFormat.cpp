// ICU number formatting behind the locale layer's small interface.
#include "platform/locale/NumberFormat.hpp"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/uchar.h>
#include <unicode/ucurr.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace quorvant::locale {

namespace {

// An explicit id is used as it stands; only an empty one leads to the environment.
icu::Locale displayLocale(std::string_view localeId) {
    if (!localeId.empty()) return icu::Locale(std::string(localeId).c_str());
    // Read from the environment on every call, as the date layer does: ICU's own default is
    // fixed once per process and can miss the user's setting.
    std::string id;
    // The usual POSIX order: LC_ALL overrides the specific LC_NUMERIC, and LANG is the default. A
    // variable that is set but empty is skipped.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            id = value;
            break;
        }
    }
    // Drops the encoding and modifier, which are not part of the language and region:
    // "de_DE.UTF-8" becomes "de_DE". Without either mark, the whole id is kept.
    id = id.substr(0, id.find_first_of(".@"));
    // The C and POSIX locales read as US English (ICU's en_US_POSIX has no grouping at all).
    if (id.empty() || id == "C" || id == "POSIX") return icu::Locale("en", "US");
    return icu::Locale(id.c_str());
}

// `x` with the precision given, halves rounded to even and digits grouped as the locale does.
std::optional<std::string> formatted(double x, const icu::number::Precision& precision,
                                     std::string_view localeId) {
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    // Half-even means that with no fraction digits 2.5 gives 2 and 3.5 gives 4.
    FormattedNumber formatted = NumberFormatter::withLocale(displayLocale(localeId))
                                    .precision(precision)
                                    .roundingMode(UNUM_ROUND_HALFEVEN)
                                    .grouping(UNUM_GROUPING_AUTO)
                                    .formatDouble(x, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    formatted.toString(status).toUTF8String(out);
    // Checked a second time because toString reports through the same status.
    if (U_FAILURE(status) || out.empty()) return std::nullopt;
    return out;
}

}  // namespace

// The digit count is an upper limit, so trailing zeros are dropped: 1.5 with two digits stays
// "1.5" in US English. Requests outside 0 to 15 are clamped.
std::optional<std::string> formatDecimal(double x, int maxFractionDigits,
                                         std::string_view localeId) {
    return formatted(
        x, icu::number::Precision::minMaxFraction(0, std::clamp(maxFractionDigits, 0, 15)),
        localeId);
}

// Always shows the clamped number of digits, so 1.5 with two digits becomes "1.50" in US English.
std::optional<std::string> formatFixed(double x, int fractionDigits, std::string_view localeId) {
    return formatted(x, icu::number::Precision::fixedFraction(std::clamp(fractionDigits, 0, 15)),
                     localeId);
}

// Rounds through ICU's decimal digits and parses them back to a double. Each failure returns x
// unrounded, so the caller always gets a number.
double roundCurrency(double x, std::string_view code, std::string_view localeId) {
    using namespace icu::number;
    // Infinity and NaN have no decimal digits to round, so they go straight back.
    if (!std::isfinite(x)) return x;
    UErrorCode status = U_ZERO_ERROR;
    // The starting formatter, with two decimals, is what remains when no usable currency code
    // turns up.
    LocalizedNumberFormatter formatter = NumberFormatter::withLocale(displayLocale(localeId))
                                             .precision(Precision::fixedFraction(2))
                                             .roundingMode(UNUM_ROUND_HALFUP);
    std::string iso = code.empty() ? currencyCode(localeId) : std::string(code);
    // Requires three ASCII letters. The c > 0 test comes first because isalpha is undefined for
    // negative values, which bytes of non-ASCII text can have.
    if (iso.size() == 3 &&
        std::all_of(iso.begin(), iso.end(), [](char c) { return c > 0 && std::isalpha(c); })) {
        icu::UnicodeString isoCode(iso.c_str(), 3, US_INV);
        icu::CurrencyUnit unit(isoCode.getTerminatedBuffer(), status);
        // No precision is set on the replacement, so the currency decides: 2.5 in JPY rounds half
        // up to 3, while USD keeps two decimals.
        if (U_SUCCESS(status))
            formatter = NumberFormatter::withLocale(displayLocale(localeId))
                            .unit(unit)
                            .roundingMode(UNUM_ROUND_HALFUP);
        // A failed status from the currency unit would make formatDouble do nothing, so it is
        // cleared and the two-decimal formatter is used.
        status = U_ZERO_ERROR;
    }
    FormattedNumber formatted = formatter.formatDouble(x, status);
    // Gives plain digits with a point, independent of locale. The display text, with its grouping
    // or decimal comma, could not be read by from_chars.
    const std::string digits = formatted.toDecimalNumber<std::string>(status);
    if (U_FAILURE(status) || digits.empty()) return x;
    double out = x;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // The parse counts only if it consumed all the digits.
    return ec == std::errc() && end == digits.data() + digits.size() ? out : x;
}

std::string currencyCode(std::string_view localeId) {
    UErrorCode status = U_ZERO_ERROR;
    // Room for the three letters and the terminating null.
    UChar code[4] = {};
    const int32_t length = ucurr_forLocale(displayLocale(localeId).getName(), code, 4, &status);
    if (U_FAILURE(status) || length != 3) return {};
    std::string out;
    // Currency codes are ASCII letters, so narrowing each UTF-16 unit to char loses nothing.
    for (int i = 0; i < 3; ++i) out += static_cast<char>(code[i]);
    return out;
}

std::optional<std::string> formatCurrency(double x, std::string_view code,
                                          std::string_view localeId) {
    using namespace icu::number;
    std::string iso = code.empty() ? currencyCode(localeId) : std::string(code);
    // Unlike roundCurrency, there is no fallback: without a three-letter code there is no text. An
    // empty result from currencyCode fails the same length test.
    if (iso.size() != 3 ||
        !std::all_of(iso.begin(), iso.end(), [](char c) { return c > 0 && std::isalpha(c); }))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString isoCode(iso.c_str(), 3, US_INV);
    icu::CurrencyUnit unit(isoCode.getTerminatedBuffer(), status);
    if (U_FAILURE(status)) return std::nullopt;
    FormattedNumber formatted =
        NumberFormatter::withLocale(displayLocale(localeId)).unit(unit).formatDouble(x, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    formatted.toString(status).toUTF8String(out);
    if (U_FAILURE(status) || out.empty()) return std::nullopt;
    return out;
}

// Units are powers of 1000, and only the number follows the locale; the unit words are English.
// For 1234567 the unit is MB, the value 1.234567, and one digit gives "1.2 MB".
std::string formatByteCount(std::int64_t bytes, std::string_view localeId) {
    if (bytes == 0) return "Zero KB";
    // The sign is removed after converting to double, so the smallest int64, whose positive form
    // does not fit the type, is handled too.
    double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude < 1000) {
        std::string n =
            formatDecimal(static_cast<double>(bytes), 0, localeId).value_or(std::to_string(bytes));
        // The singular applies to 1 and -1 alike.
        return n + (magnitude == 1 ? " byte" : " bytes");
    }
    struct Unit {
        double size;
        const char* name;
        int digits;
    };
    static const Unit units[] = {{1e3, "KB", 0},  {1e6, "MB", 1},  {1e9, "GB", 2},
                                 {1e12, "TB", 2}, {1e15, "PB", 2}, {1e18, "EB", 2}};
    const Unit* unit = &units[0];
    for (const Unit& u : units) {
        // The table ascends, so the last unit that fits wins. The choice precedes rounding: 999999
        // stays in KB and reads "1,000 KB" in US English.
        if (magnitude >= u.size) unit = &u;
    }
    double value = static_cast<double>(bytes) / unit->size;
    std::string n = formatDecimal(value, unit->digits, localeId).value_or(std::to_string(value));
    return n + " " + unit->name;
}

namespace {

// A locale id from a parameter names a language, nothing else; anything with other characters
// is treated as an unknown language.
std::string safeLocale(std::string_view locale) {
    for (char c : locale) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '@' || c == '=' || c == ';';
        // Nothing is cut off as in displayLocale: "en_US.UTF-8" contains a dot and so becomes
        // "und" as a whole.
        if (!ok) return "und";
    }
    return std::string(locale);
}

// Formatters from unum_open must be released with unum_close, not delete.
struct SpellCloser {
    void operator()(UNumberFormat* f) const { unum_close(f); }
};

// Calls `format` twice, first to measure and then to write, so it must produce the same text both
// times. Any failure gives an empty string.
template <typename Format>
std::string spell(std::string_view locale, Format format) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormat, SpellCloser> formatter(
        unum_open(UNUM_SPELLOUT, nullptr, 0, safeLocale(locale).c_str(), nullptr, &status));
    if (U_FAILURE(status) || !formatter) return {};
    status = U_ZERO_ERROR;
    int32_t length = format(formatter.get(), nullptr, 0, &status);
    // A buffer overflow is the expected result of measuring with no buffer; only other errors end
    // the work.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    // Sized without room for a terminator. ICU then reports only a warning, which U_FAILURE does
    // not count as an error.
    std::u16string buffer(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    format(formatter.get(), buffer.data(), length, &status);
    if (U_FAILURE(status)) return {};
    int32_t bytes = 0;
    status = U_ZERO_ERROR;
    // Measured again for UTF-8, because a UTF-16 unit can take up to three bytes.
    u_strToUTF8(nullptr, 0, &bytes, buffer.data(), length, &status);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, nullptr, buffer.data(), length, &status);
    return U_FAILURE(status) ? std::string() : out;
}

}  // namespace

std::string spellOut(double x, std::string_view localeId) {
    return spell(localeId, [x](UNumberFormat* f, UChar* out, int32_t capacity, UErrorCode* status) {
        return unum_formatDouble(f, x, out, capacity, nullptr, status);
    });
}

std::string spellOut(std::int64_t x, std::string_view localeId) {
    return spell(localeId, [x](UNumberFormat* f, UChar* out, int32_t capacity, UErrorCode* status) {
        return unum_formatInt64(f, x, out, capacity, nullptr, status);
    });
}

// Takes the number as decimal text, so it can exceed what an int64 or a double holds exactly.
std::optional<std::string> spellOutWhole(std::string_view digits, std::string_view localeId) {
    std::string number(digits);
    std::string words = spell(
        localeId, [&number](UNumberFormat* f, UChar* out, int32_t capacity, UErrorCode* status) {
            return unum_formatDecimal(f, number.c_str(), static_cast<int32_t>(number.size()), out,
                                      capacity, nullptr, status);
        });
    // Past the last rule the formatter writes the number in digits instead of words.
    for (std::size_t i = 0; i < words.size();) {
        UChar32 c = 0;
        const auto length = static_cast<int32_t>(words.size());
        auto at = static_cast<int32_t>(i);
        // Steps by whole code points, moving `at` past each one, so that u_isdigit also recognises
        // digits of other scripts.
        U8_NEXT(words.data(), at, length, c);
        if (u_isdigit(c)) return std::nullopt;
        i = static_cast<std::size_t>(at);
    }
    // Empty words, as after a failed spell, skip the loop and come back as an empty string, not as
    // nullopt.
    return words;
}

}  // namespace quorvant::locale
