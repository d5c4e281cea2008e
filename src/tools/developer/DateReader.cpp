/*
 * Turns free date text into seconds since 1970 by trying a chain of readers, from the strict ISO
 * 8601 forms through fixed patterns to prose, and taking the first answer. A reader that doesn't
 * recognise the text returns nothing, which passes it on to the next. The ISO readers share
 * `digits` and `isoDay` and check ranges themselves, so an impossible day such as 30 February is
 * not rolled over into March by them.
 */
#include "tools/developer/DateReader.hpp"

#include <chrono>
#include <cstdint>

#include "core/util/CivilDate.hpp"
#include "platform/locale/DateFormat.hpp"
#include "tools/developer/NaturalDate.hpp"

namespace quorvant {

namespace {

// Tried in this order, and the first match wins: where day and month could be swapped, dd/MM/yyyy
// comes before MM/dd/yyyy.
constexpr const char* kPatterns[] = {
    "yyyy-MM-dd HH:mm:ss",         "yyyy-MM-dd HH:mm", "yyyy/MM/dd",  "dd/MM/yyyy", "MM/dd/yyyy",
    "EEE, dd MMM yyyy HH:mm:ss Z", "dd MMM yyyy",      "MMM d, yyyy",
};

// `m` must be 1 to 12, as it indexes the table. By the Gregorian rule 2024 and 2000 are leap years
// and 1900 is not.
int daysInMonth(std::int64_t y, int m) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : lengths[m - 1];
}

// A fixed run of ASCII digits at `at`.
bool digits(std::string_view s, std::size_t at, std::size_t count, int& value) {
    // On failure `value` may hold a partial number, so callers use it only after a true result.
    if (at + count > s.size()) return false;
    value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        char c = s[at + k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "yyyy-MM-dd" at the start of the text; midnight UTC of that day in seconds.
std::optional<double> isoDay(std::string_view s) {
    int y, m, d;
    // The size test comes before the direct look at s[4] and s[7]. Text after the tenth byte is
    // not examined; callers that care check it themselves.
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, m) || s[7] != '-' ||
        !digits(s, 8, 2, d)) {
        return std::nullopt;
    }
    // The month is tested first because `daysInMonth` relies on it.
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
    return static_cast<double>(civil::daysFromCivil(y, m, d)) * 86400;
}

// Internet date-time: full date, "T", time with colons, optional fraction, "Z" or ±hh:mm.
std::optional<double> isoDateTime(std::string_view s, bool fraction) {
    auto day = isoDay(s);
    if (!day || s.size() < 19 || s[10] != 'T') return std::nullopt;
    int h, mi, sec;
    if (!digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
        !digits(s, 17, 2, sec)) {
        return std::nullopt;
    }
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    std::size_t i = 19;
    double part = 0;
    // With `fraction` set the point and at least one digit are required; without it a point fails
    // at the zone below. `readDate` tries both forms.
    if (fraction) {
        if (i >= s.size() || s[i] != '.') return std::nullopt;
        ++i;
        double scale = 0.1;
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // ".25" adds 2 × 0.1 and then 5 × 0.01.
            part += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return std::nullopt;
    }
    double offset = 0;
    if (i < s.size() && s[i] == 'Z') {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh, om;
        if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' ||
            !digits(s, i + 4, 2, om)) {
            return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offset = (s[i] == '-' ? -1 : 1) * (oh * 3600.0 + om * 60.0);
        // Sign, two digits, colon and two digits make six bytes.
        i += 6;
    } else {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // The offset is subtracted to reach UTC: 12:00+02:00 is 43200 - 7200 = 36000 seconds into the
    // day, or 10:00.
    return *day + h * 3600.0 + mi * 60.0 + sec + part - offset;
}

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::optional<CivilDay> readIsoFullDate(std::string_view text) {
    // `isoDay` accepts a longer text that begins with a date, so the length is checked here. Once
    // it has succeeded, the three reads below can't fail.
    if (text.size() != 10 || !isoDay(text)) return std::nullopt;
    int y = 0, m = 0, d = 0;
    digits(text, 0, 4, y);
    digits(text, 5, 2, m);
    digits(text, 8, 2, d);
    return CivilDay{y, m, d};
}

std::optional<double> readDate(std::string_view text) {
    // Every reader below would only look through a long text to give up; the date formats and
    // the phrase reader would also copy it several times over.
    if (text.size() > kMaxDateText) return std::nullopt;
    if (auto moment = isoDateTime(text, true)) return moment;
    if (auto moment = isoDateTime(text, false)) return moment;
    // Without the length test, "2026-03-04 10:00:00" would be read as midnight and lose its time.
    if (text.size() == 10) {
        if (auto moment = isoDay(text)) return moment;
    }
    for (const char* pattern : kPatterns) {
        if (auto moment = DateFormat::parse(text, pattern, "en_US_POSIX", "")) return moment;
    }
    // Phrases such as "next Friday" are counted from the current moment.
    return readNaturalDate(text, nowSeconds());
}

}  // namespace quorvant
