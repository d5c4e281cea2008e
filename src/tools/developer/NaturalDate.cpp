/*
 * Finds the first date or time phrase in free text and returns it as a moment in seconds, relative
 * to a given "now". The text is cut into tokens, and Reader tries to read a phrase at each token
 * in turn. Dates in digits are read from the raw text instead, because the tokens lose the
 * separators; the byte offset kept in a token links the two views. A day without a time means
 * noon, and a time without a day means today. Local times go through DateFormat, while a written
 * offset is worked out directly.
 */
#include "tools/developer/NaturalDate.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/util/CivilDate.hpp"
#include "platform/locale/DateFormat.hpp"

namespace quorvant {

namespace {

// `text` keeps the digits as typed, because their count matters later: a year needs four and
// minutes need two. `value` is set only for numbers.
struct Token {
    enum Kind { word, number, colon } kind;
    std::string text;
    long value = 0;
    std::size_t at = 0;  // byte offset in the text
};

// Letters and digits split from each other, so "4th" gives 4 and "th". Words are lower-cased, and
// other characters except the colon only separate. Text such as "March 4, 2026" therefore reads
// the same with or without its comma.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const std::size_t at = i;
        if (lower >= 'a' && lower <= 'z') {
            std::string word;
            while (i < text.size()) {
                char w = text[i];
                if (w >= 'A' && w <= 'Z') w = static_cast<char>(w - 'A' + 'a');
                if (w < 'a' || w > 'z') break;
                word += w;
                ++i;
            }
            tokens.push_back({Token::word, word, 0, at});
        } else if (c >= '0' && c <= '9') {
            std::string digits;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
            // Longer numbers are no part of a date phrase; keep them as words that match nothing.
            if (digits.size() > 6) {
                tokens.push_back({Token::word, digits, 0, at});
            } else {
                // At most six digits get here, so std::stol cannot overflow.
                tokens.push_back({Token::number, digits, std::stol(digits), at});
            }
        } else {
            if (c == ':') tokens.push_back({Token::colon, ":", 0, at});
            ++i;
        }
    }
    return tokens;
}

constexpr std::array<std::string_view, 12> kMonths = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};
constexpr std::array<std::string_view, 7> kWeekdays = {"sunday",   "monday", "tuesday", "wednesday",
                                                       "thursday", "friday", "saturday"};

// Full names and their first three letters ("sept" and "tues"/"thur"/"thurs" too).
int monthOf(const std::string& w) {
    for (std::size_t k = 0; k < kMonths.size(); ++k) {
        // Index 8 is September, the one month with a four-letter short form.
        if (w == kMonths[k] || w == kMonths[k].substr(0, 3) || (k == 8 && w == "sept"))
            return static_cast<int>(k) + 1;
    }
    return 0;
}

// Numbers the days from Sunday as 1 to Saturday as 7, with 0 for no weekday. dayAt() subtracts
// today_.weekday from this, so both must count alike.
int weekdayOf(const std::string& w) {
    for (std::size_t k = 0; k < kWeekdays.size(); ++k) {
        if (w == kWeekdays[k] || w == kWeekdays[k].substr(0, 3)) return static_cast<int>(k) + 1;
    }
    if (w == "tues") return 3;
    if (w == "thur" || w == "thurs") return 5;
    return 0;
}

struct Day {
    int year, month, day;
};

// Goes through a running day number, so month and year ends carry over: 31 December plus 1 is 1
// January of the next year. `days` may be negative.
Day addDays(Day day, long days) {
    Day out{};
    std::int64_t year = 0;
    civil::civilFromDays(civil::daysFromCivil(day.year, day.month, day.day) + days, year, out.month,
                         out.day);
    out.year = static_cast<int>(year);
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Lower-case ASCII `word` at `at`, not followed by another letter.
bool wordAt(std::string_view s, std::size_t at, std::string_view word) {
    if (at + word.size() > s.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        char c = s[at + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k]) return false;
    }
    // The letter check keeps "am" from matching the start of "amount".
    return at + word.size() == s.size() || !isLetter(s[at + word.size()]);
}

// The run of digits at `at`: its value (when short enough to be a date part) and its end.
std::size_t digitRun(std::string_view s, std::size_t at, int& value) {
    std::size_t end = at;
    value = 0;
    while (end < s.size() && isDigit(s[end])) {
        // Digits past the sixth are left out of the value, which keeps it inside an int, but still
        // count towards the end. Callers judge the length from the returned end, which equals `at`
        // when there is no digit.
        if (end - at < 6) value = value * 10 + (s[end] - '0');
        ++end;
    }
    return end;
}

// A date written in digits and the time that follows it, as programs and people write them:
// "2026-03-04", "2026/03/04", "12/25/2026", "04.03.2026", then optionally "T14:05:09.250",
// " 10:00", " at 3:30 pm", and an offset ("Z", "+0100", "-05:00", " UTC", " GMT+2").
struct NumericDate {
    Day day{};
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool hasOffset = false;
    int offsetSeconds = 0;
    std::size_t end = 0;  // byte offset after what was read
};

bool dayExists(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) return false;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 does not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && leap ? 29 : lengths[month - 1]);
}

// "+01:00", "+0100", "-05", and after "UTC" or "GMT" also "+2"; `end` moves past it.
bool offsetAt(std::string_view s, std::size_t at, bool shortHours, int& seconds, std::size_t& end) {
    // `seconds` and `end` are written only on success, so a refused offset leaves the caller's
    // values alone.
    if (at >= s.size() || (s[at] != '+' && s[at] != '-')) return false;
    int hours = 0, minutes = 0;
    std::size_t k = digitRun(s, at + 1, hours);
    const std::size_t length = k - at - 1;
    if (length == 4) {
        // Four digits were read as one number: "0530" arrives as 530 and splits into 5 hours and
        // 30 minutes.
        minutes = hours % 100;
        hours /= 100;
    } else if (length == 2 || (length == 1 && shortHours)) {
        if (k + 1 < s.size() && s[k] == ':' && isDigit(s[k + 1])) {
            const std::size_t m = digitRun(s, k + 1, minutes);
            if (m - k - 1 != 2) return false;
            k = m;
        }
    } else {
        return false;
    }
    if (hours > 18 || minutes > 59) return false;
    // East of Greenwich is positive: "-05:00" gives -18000.
    seconds = (s[at] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    end = k;
    return true;
}

// "14:05", "14:05:09", "14:05:09.250", "3:30 pm", then an offset; `end` moves past it.
bool clockAt(std::string_view s, std::size_t at, NumericDate& date) {
    // Works on locals and fills `date` only once the whole clock has passed its checks. After a
    // refusal the date stays one without a time, which numericDateAt() relies on when it ignores
    // the result.
    int hour = 0, minute = 0, second = 0;
    std::size_t k = digitRun(s, at, hour);
    if (k - at < 1 || k - at > 2 || k >= s.size() || s[k] != ':') return false;
    std::size_t m = digitRun(s, k + 1, minute);
    if (m - k - 1 != 2) return false;
    k = m;
    double fraction = 0;
    if (k + 1 < s.size() && s[k] == ':' && isDigit(s[k + 1])) {
        m = digitRun(s, k + 1, second);
        if (m - k - 1 != 2) return false;
        k = m;
        if (k + 1 < s.size() && (s[k] == '.' || s[k] == ',') && isDigit(s[k + 1])) {
            // Each digit weighs a tenth of the one before: ".250" adds 0.2, 0.05 and 0.
            double scale = 0.1;
            for (++k; k < s.size() && isDigit(s[k]); ++k, scale /= 10)
                fraction += (s[k] - '0') * scale;
        }
    }
    // "3:30 pm", "3:30pm"
    std::size_t p = k;
    while (p < s.size() && s[p] == ' ') ++p;
    if (wordAt(s, p, "am") || wordAt(s, p, "pm")) {
        if (hour < 1 || hour > 12) return false;
        // The remainder turns 12 into 0 first, so 12 am is hour 0 and 12 pm is hour 12, while 3 pm
        // is 15.
        hour = hour % 12 + ((s[p] == 'p' || s[p] == 'P') ? 12 : 0);
        k = p + 2;
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    date.hasTime = true;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    date.fraction = fraction;
    date.end = k;

    // Looks past spaces for an offset. `date.end` already stands right after the clock and moves
    // on only if one is found.
    p = k;
    while (p < s.size() && s[p] == ' ') ++p;
    int offset = 0;
    std::size_t end = p;
    if (wordAt(s, p, "z")) {
        date.hasOffset = true;
        date.end = p + 1;
    } else if (wordAt(s, p, "utc") || wordAt(s, p, "gmt")) {
        date.hasOffset = true;
        date.end = p + 3;
        // "UTC" or "GMT" alone leaves the offset at 0; digits directly after it, as in "GMT+2",
        // refine it.
        if (offsetAt(s, p + 3, true, offset, end)) date.offsetSeconds = offset, date.end = end;
    } else if (offsetAt(s, p, false, offset, end)) {
        date.hasOffset = true;
        date.offsetSeconds = offset;
        date.end = end;
    }
    return true;
}

std::optional<NumericDate> numericDateAt(std::string_view s, std::size_t at) {
    int a = 0, b = 0, c = 0;
    const std::size_t aEnd = digitRun(s, at, a);
    if (aEnd >= s.size()) return std::nullopt;
    const char separator = s[aEnd];
    if (separator != '-' && separator != '/' && separator != '.') return std::nullopt;
    const std::size_t bEnd = digitRun(s, aEnd + 1, b);
    // Both separators must be the same, so "2026-03/04" is no date.
    if (bEnd >= s.size() || s[bEnd] != separator) return std::nullopt;
    const std::size_t cEnd = digitRun(s, bEnd + 1, c);
    // The digit counts decide the form: four digits first means year, month, day; four digits last
    // means that the year closes the date.
    const std::size_t la = aEnd - at, lb = bEnd - aEnd - 1, lc = cEnd - bEnd - 1;
    NumericDate date;
    if (la == 4 && lb >= 1 && lb <= 2 && lc >= 1 && lc <= 2) {
        date.day = {a, b, c};
    } else if (la >= 1 && la <= 2 && lb >= 1 && lb <= 2 && lc == 4) {
        // Day first when that is a date, as the fixed forms read "04/03/2026"; else month first.
        date.day = dayExists(c, b, a) ? Day{c, b, a} : Day{c, a, b};
    } else {
        return std::nullopt;
    }
    if (!dayExists(date.day.year, date.day.month, date.day.day)) return std::nullopt;
    date.end = cEnd;

    std::size_t k = cEnd;
    // After a "T" the clock must follow at once; otherwise spaces, commas and the word "at" may
    // come between.
    if (k < s.size() && (s[k] == 'T' || s[k] == 't')) {
        ++k;
    } else {
        while (k < s.size() && (s[k] == ' ' || s[k] == ',')) ++k;
        if (wordAt(s, k, "at")) {
            k += 2;
            while (k < s.size() && s[k] == ' ') ++k;
        }
    }
    clockAt(s, k, date);
    return date;
}

// Holds the state for one reading. Methods take token indexes and return nothing when no phrase
// starts there, so the next pattern can be tried. `s_` is a view, so the text must outlive the
// Reader.
class Reader {
  public:
    Reader(std::string_view text, double now)
        : s_(text), t_(tokenize(text)), now_(now), today_(DateFormat::localDay(now)) {}

    std::optional<double> read() {
        // The leftmost phrase wins. Words that begin no phrase are stepped over, which is how "on
        // March 4" is read: nothing fits at "on", and the date is found at "March".
        for (std::size_t i = 0; i < t_.size(); ++i) {
            if (auto moment = phraseAt(i)) return moment;
        }
        return std::nullopt;
    }

  private:
    bool isWord(std::size_t i, std::string_view w) const {
        return i < t_.size() && t_[i].kind == Token::word && t_[i].text == w;
    }
    bool isNumber(std::size_t i) const { return i < t_.size() && t_[i].kind == Token::number; }
    // Gives an empty string for a number, a colon or an index past the end, so callers can look
    // ahead without checking bounds. Inside this class it hides the free function of the same
    // name, which works on raw text.
    std::string wordAt(std::size_t i) const {
        return i < t_.size() && t_[i].kind == Token::word ? t_[i].text : "";
    }

    // Skips an ordinal ending directly after a day number ("4th").
    std::size_t afterOrdinal(std::size_t i) const {
        std::string w = wordAt(i);
        return (w == "st" || w == "nd" || w == "rd" || w == "th") ? i + 1 : i;
    }

    std::optional<double> phraseAt(std::size_t i) {
        // Digit dates must come first. As tokens, "2026-03-04 14:05" is a row of numbers in which
        // only 14:05 would be recognised, as a time today.
        if (isNumber(i)) {
            if (auto date = numericDateAt(s_, t_[i].at)) return numericMoment(*date);
        }
        std::size_t next = i;
        if (auto day = dayAt(i, next)) return at(*day, next);
        if (auto moment = relativeAt(i)) return moment;
        // A time alone means today.
        std::size_t end = i;
        if (auto time = timeAt(i, end, true)) return moment(today(), time->first, time->second);
        return std::nullopt;
    }

    Day today() const { return {today_.year, today_.month, today_.day}; }

    // `next` receives the index of the first token after the day, where at() looks for a time. It
    // is changed only when a day is found; the returns below set it through the comma operator.
    std::optional<Day> dayAt(std::size_t i, std::size_t& next) const {
        const std::string w = wordAt(i);
        if (w == "today" || w == "tonight") return next = i + 1, today();
        if (w == "tomorrow") return next = i + 1, addDays(today(), 1);
        if (w == "yesterday") return next = i + 1, addDays(today(), -1);

        std::string qualifier;
        std::size_t k = i;
        if (w == "next" || w == "this" || w == "last" || w == "on") qualifier = w, ++k;
        int weekday = weekdayOf(wordAt(k));
        // Short names are ordinary words too ("the sun", "she sat"): they need "on", "next" …
        // before them or a time after them.
        if (weekday && wordAt(k) != kWeekdays[weekday - 1] && qualifier.empty() &&
            !isWord(k + 1, "at"))
            weekday = 0;
        if (weekday) {
            const int current = today_.weekday;
            // Days until the weekday comes round, 0 to 6. From a Wednesday (4) to Monday (2) it is
            // (2 - 4 + 7) % 7 = 5.
            int ahead = (weekday - current + 7) % 7;
            long offset = ahead;
            // On the weekday itself "next" means a week ahead; on other days it means the nearest
            // one to come, like a plain weekday.
            if (qualifier == "next" && ahead == 0) offset = 7;
            // Counts backwards in the same way: on a Wednesday "last monday" is -2, and "last
            // wednesday" is -7 rather than today.
            if (qualifier == "last")
                offset = -((current - weekday + 7) % 7 == 0 ? 7 : (current - weekday + 7) % 7);
            next = k + 1;
            return addDays(today(), offset);
        }

        // "March 4", "March 4th, 2026", "4 March", "4th of March 2026".
        int month = 0, day = 0;
        std::size_t j = i;
        // A month counts only with a number beside it, which keeps the ordinary word "may" from
        // being taken as a date.
        if ((month = monthOf(w)) && isNumber(i + 1)) {
            day = static_cast<int>(t_[i + 1].value);
            j = afterOrdinal(i + 2);
        } else if (isNumber(i)) {
            std::size_t m = afterOrdinal(i + 1);
            if (isWord(m, "of")) ++m;
            if ((month = monthOf(wordAt(m)))) {
                day = static_cast<int>(t_[i].value);
                j = m + 1;
            }
        }
        // Also rejects "March 2026", where the number after the month is a year and not a day.
        if (month == 0 || day < 1 || day > 31) return std::nullopt;
        int year = today_.year;
        // Only a four-digit number is a year, and not one before a colon, which would belong to a
        // clock. Without a year the current one is used, even if that day has passed.
        if (isNumber(j) && t_[j].text.size() == 4 &&
            !(j + 1 < t_.size() && t_[j + 1].kind == Token::colon)) {
            year = static_cast<int>(t_[j].value);
            ++j;
        }
        // Turns away days the month does not have, such as 30 February, for which localDate gives
        // nothing.
        if (!DateFormat::localDate(year, month, day, 12, 0)) return std::nullopt;
        next = j;
        return Day{year, month, day};
    }

    // "in 3 days", "in an hour", "2 weeks ago".
    std::optional<double> relativeAt(std::size_t i) const {
        long count = 0;
        std::size_t unitAt = 0;
        bool ago = false;
        // "in" looks forward and "ago" backward; one of them is required, so a bare "3 days" is no
        // date. "a" and "an" count as 1.
        if (isWord(i, "in") && (isNumber(i + 1) || isWord(i + 1, "a") || isWord(i + 1, "an"))) {
            count = isNumber(i + 1) ? t_[i + 1].value : 1;
            unitAt = i + 2;
        } else if (isNumber(i) || isWord(i, "a") || isWord(i, "an")) {
            count = isNumber(i) ? t_[i].value : 1;
            unitAt = i + 1;
            ago = true;
            if (!isWord(unitAt + 1, "ago")) return std::nullopt;
        } else {
            return std::nullopt;
        }
        std::string unit = wordAt(unitAt);
        // Drops the plural "s", so "days" and "day" compare alike.
        if (unit.size() > 1 && unit.back() == 's') unit.pop_back();
        const long sign = ago ? -1 : 1;
        // Seconds, minutes and hours are exact spans added to the instant. Days and longer units
        // move the calendar date and keep the local time of day, which can differ from multiples
        // of 24 hours when the clocks change.
        if (unit == "second" || unit == "sec") return now_ + sign * count;
        if (unit == "minute" || unit == "min") return now_ + sign * count * 60.0;
        if (unit == "hour") return now_ + sign * count * 3600.0;
        if (unit == "day" || unit == "week") {
            Day day = addDays(today(), sign * count * (unit == "week" ? 7 : 1));
            return DateFormat::localDate(day.year, day.month, day.day, today_.hour, today_.minute,
                                         today_.second);
        }
        if (unit == "month" || unit == "year") {
            long months = sign * count * (unit == "year" ? 12 : 1);
            // Counts months from year 0 so that the year carries: November 2026 plus 3 is 24312 +
            // 10 + 3 = 24325, which divides back into year 2027 and remainder 1, February.
            long total = static_cast<long>(today_.year) * 12 + (today_.month - 1) + months;
            int year = static_cast<int>(total / 12), month = static_cast<int>(total % 12) + 1;
            int day = today_.day;
            // The 31st of a shorter month becomes its last day.
            while (day > 28 && !DateFormat::localDate(year, month, day, 12, 0)) --day;
            return DateFormat::localDate(year, month, day, today_.hour, today_.minute,
                                         today_.second);
        }
        return std::nullopt;
    }

    // "at 3pm", "3:30 pm", "15:00", "at 9", "noon", "midnight". A bare number needs "at".
    std::optional<std::pair<int, int>> timeAt(std::size_t i, std::size_t& end, bool alone) const {
        std::size_t k = i;
        const bool hasAt = isWord(k, "at");
        if (hasAt) ++k;
        if (isWord(k, "noon")) return end = k + 1, std::pair{12, 0};
        if (isWord(k, "midnight")) return end = k + 1, std::pair{0, 0};
        if (!isNumber(k)) return std::nullopt;
        int hour = static_cast<int>(t_[k].value), minute = 0;
        bool clock = false;
        std::size_t j = k + 1;
        // Minutes must have exactly two digits. If they do not, the colon is left unread and the
        // number stands as a bare hour.
        if (j + 1 < t_.size() && t_[j].kind == Token::colon && isNumber(j + 1) &&
            t_[j + 1].text.size() == 2) {
            minute = static_cast<int>(t_[j + 1].value);
            clock = true;
            j += 2;
        }
        const std::string suffix = wordAt(j);
        // The single letters cover "3 p.m.", which the tokenizer delivers as 3, "p" and "m".
        if (suffix == "am" || suffix == "pm" || suffix == "a" || suffix == "p") {
            if (hour < 1 || hour > 12) return std::nullopt;
            hour = hour % 12 + ((suffix == "pm" || suffix == "p") ? 12 : 0);
            ++j;
        } else if (!clock && !(hasAt && !alone)) {
            return std::nullopt;
        }
        if (hour > 23 || minute > 59) return std::nullopt;
        end = j;
        return std::pair{hour, minute};
    }

    // Joins a day with the time that may follow it at token `next`. Noon stands in when there is
    // none.
    std::optional<double> at(const Day& day, std::size_t next) const {
        std::size_t end = next;
        if (auto time = timeAt(next, end, false)) return moment(day, time->first, time->second);
        return moment(day, 12, 0);
    }

    std::optional<double> moment(const Day& day, int hour, int minute) const {
        return DateFormat::localMoment(day.year, day.month, day.day, hour, minute);
    }

    std::optional<double> numericMoment(const NumericDate& date) const {
        const Day& d = date.day;
        if (!date.hasTime) {
            // A time in words may follow ("2026-03-04 at 3pm"); else the day's noon.
            std::size_t next = 0;
            while (next < t_.size() && t_[next].at < date.end) ++next;
            return at(d, next);
        }
        if (date.hasOffset) {
            // A written offset fixes the instant without the local time zone. Subtracting it gives
            // UTC: 14:05 at +0100 is 13:05.
            return static_cast<double>(civil::daysFromCivil(d.year, d.month, d.day)) * 86400 +
                   date.hour * 3600.0 + date.minute * 60.0 + date.second + date.fraction -
                   date.offsetSeconds;
        }
        auto local =
            DateFormat::localMoment(d.year, d.month, d.day, date.hour, date.minute, date.second);
        if (!local) return std::nullopt;
        // localMoment is given whole seconds, so the fraction is added afterwards.
        return *local + date.fraction;
    }

    std::string_view s_;
    std::vector<Token> t_;
    // The members are initialised in this order.
    double now_;
    DateFormat::LocalDay today_;
};

}  // namespace

// Returns nothing when no phrase is found. The Reader lives only for this call, so its view of
// `text` stays valid.
std::optional<double> readNaturalDate(std::string_view text, double now) {
    return Reader(text, now).read();
}

}  // namespace quorvant
