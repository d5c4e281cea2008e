/*
 * Wraps ICU calls so that callers pass and receive UTF-8 and standard types. Splitting routines
 * walk the caller's bytes in place and hand back views, so that text must outlive their results.
 * Case mapping, composition and repair go through ICU's UTF-16 string and return new strings. ICU
 * trouble is never thrown from the checks here: each checked failure ends in a plainer result,
 * such as the uncut text or an empty date.
 */
#include "platform/intl/Intl.hpp"

#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/normalizer2.h>
#include <unicode/reldatefmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace quorvant::intl {

namespace {

// Ill-formed UTF-8 becomes U+FFFD in this conversion, so everything that starts here works on
// repaired text.
icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

// Walks ICU's character boundaries and cuts a view between each neighbouring pair. An "e" followed
// by a combining acute accent (U+0301) is one view of three bytes.
std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Closing a null UText is harmless, so one path serves a failed open and a failed iterator
    // alike.
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        // Without ICU's rules, fall back to one scalar per character.
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t start = i;
            UChar32 c;
            int32_t pos = static_cast<int32_t>(i);
            // Moves pos past at least one byte even on an ill-formed sequence, so the loop ends.
            // The decoded value is not used, and bad bytes stay in the views unchanged.
            U8_NEXT(text.data(), pos, static_cast<int32_t>(text.size()), c);
            i = static_cast<std::size_t>(pos);
            out.push_back(text.substr(start, i - start));
        }
        return out;
    }
    // Over a UTF-8 UText the boundaries are byte offsets, not UTF-16 indexes, which is why they
    // can go straight into substr.
    it->setText(ut, status);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        out.push_back(
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    utext_close(ut);
    return out;
}

std::string_view firstCharacters(std::string_view text, std::size_t n) {
    // With n at 0 the loop below would not run and end would still cover the whole text.
    if (n == 0) return text.substr(0, 0);
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        return text;
    }
    it->setText(ut, status);
    it->first();
    std::size_t end = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t next = it->next();
        // Running out of characters leaves end at the last boundary found, which is the end of the
        // text. For "abc", n = 2 stops at offset 2, while n = 5 returns all three bytes.
        if (next == icu::BreakIterator::DONE) break;
        end = static_cast<std::size_t>(next);
        if (i + 1 == n) break;
    }
    utext_close(ut);
    return text.substr(0, end);
}

std::u32string scalars(std::string_view text) {
    std::u32string out;
    int32_t i = 0;
    const auto n = static_cast<int32_t>(text.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(text.data(), i, n, c);
        // U8_NEXT reports an ill-formed sequence as a negative value, which must be tested before
        // the cast to an unsigned type.
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

// Empty input leaves every flag false, ascii included. For "e" plus U+0301 the first scalar sets
// lowercase and letter, but the accent makes ascii false.
CharacterClass classify(std::string_view character) {
    CharacterClass cls;
    auto cps = scalars(character);
    if (cps.empty()) return cls;
    const UChar32 first = static_cast<UChar32>(cps.front());
    cls.lowercase = u_hasBinaryProperty(first, UCHAR_LOWERCASE);
    cls.uppercase = u_hasBinaryProperty(first, UCHAR_UPPERCASE);
    cls.letter = u_isalpha(first);
    // Wider than decimal digits: a fraction such as "½" has a numeric type too.
    cls.numeric = u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    cls.alphabetic = u_hasBinaryProperty(first, UCHAR_ALPHABETIC);
    cls.whiteSpace = u_hasBinaryProperty(first, UCHAR_WHITE_SPACE);
    cls.ascii = true;
    for (char32_t c : cps) cls.ascii = cls.ascii && c < 0x80;
    return cls;
}

std::string lowercase(std::string_view text) {
    icu::UnicodeString s = toUnicode(text);
    // The root locale keeps "I" mapping to "i" even for a Turkish user. The result can be longer
    // than the input: "İ" becomes "i" plus a combining dot.
    s.toLower(icu::Locale::getRoot());
    return toUtf8(s);
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* norm = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString s = toUnicode(text);
    if (U_FAILURE(status)) return toUtf8(s);
    icu::UnicodeString out = norm->normalize(s, status);
    return U_FAILURE(status) ? toUtf8(s) : toUtf8(out);
}

std::string validUtf8(std::string_view bytes) {
    return toUtf8(toUnicode(bytes));
}

bool isValidUtf8(std::string_view bytes) {
    int32_t i = 0;
    const auto n = static_cast<int32_t>(bytes.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(bytes.data(), i, n, c);
        // Overlong forms and encoded surrogates count as invalid too. Empty input never enters the
        // loop and is valid.
        if (c < 0) return false;
    }
    return true;
}

namespace {

icu::DateFormat::EStyle icuStyle(DateStyle s) {
    switch (s) {
        case DateStyle::none:
            // A style of none leaves that half out, so a caller can ask for a date or a time
            // alone.
            return icu::DateFormat::kNone;
        case DateStyle::shortStyle:
            return icu::DateFormat::kShort;
        case DateStyle::medium:
            return icu::DateFormat::kMedium;
    }
    return icu::DateFormat::kNone;
}

// UDate counts milliseconds since the Unix epoch as a double; finer fractions are cut off here.
UDate toUDate(std::chrono::system_clock::time_point t) {
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

}  // namespace

std::string formatDate(std::chrono::system_clock::time_point moment, DateStyle date,
                       DateStyle time) {
    std::unique_ptr<icu::DateFormat> fmt(icu::DateFormat::createDateTimeInstance(
        icuStyle(date), icuStyle(time), icu::Locale::getDefault()));
    if (!fmt) return {};
    icu::UnicodeString out;
    fmt->format(toUDate(moment), out);
    return toUtf8(out);
}

std::string relativeShort(std::chrono::system_clock::time_point moment,
                          std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // Negative means the past. A moment 90 seconds ago gives -90, picks minutes by its magnitude
    // and becomes -1.5.
    const double secs = duration_cast<duration<double>>(moment - now).count();
    const double mag = secs < 0 ? -secs : secs;
    double value = secs;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // The largest unit that the distance fills at least once, as a platform formatter picks it.
    if (mag >= 365.25 * 86400)
        value = secs / (365.25 * 86400), unit = UDAT_REL_UNIT_YEAR;
    else if (mag >= 30.44 * 86400)
        value = secs / (30.44 * 86400), unit = UDAT_REL_UNIT_MONTH;
    else if (mag >= 7 * 86400)
        value = secs / (7 * 86400), unit = UDAT_REL_UNIT_WEEK;
    else if (mag >= 86400)
        value = secs / 86400, unit = UDAT_REL_UNIT_DAY;
    else if (mag >= 3600)
        value = secs / 3600, unit = UDAT_REL_UNIT_HOUR;
    else if (mag >= 60)
        value = secs / 60, unit = UDAT_REL_UNIT_MINUTE;
    // Rounds toward zero on both sides, so only whole units count: -1.5 minutes becomes -1, where
    // a plain floor would give -2. Ten days ahead is 1.43 weeks and shows as 1.
    value = value < 0 ? -std::floor(-value) : std::floor(value);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter fmt(icu::Locale::getDefault(), nullptr, UDAT_STYLE_SHORT,
                                       UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    // The numeric form keeps the count, as in "1 day ago", where ICU's other form may say
    // "yesterday".
    fmt.formatNumeric(value, unit, out, status);
    return U_FAILURE(status) ? std::string() : toUtf8(out);
}

}  // namespace quorvant::intl
