/* The ICU module's table (base/LayerAbi.h): the ICU work of the unicode, locale, regex and
 * language layers, one part for each. Entries that share a shape share an entry and take a code
 * saying which work is meant. Texts cross as spans into the caller's memory (read during the call
 * only) and come back in buffers, or, for a replacement, in room the caller hands out; lists of
 * texts come back as a record (base/LayerRecord.hpp): the count (uint64_t), then each text.
 * Objects the module makes (collators, calendars, patterns) cross as opaque pointers the caller
 * gives back to the part's close entry. A callback returns 1 to go on and 0 to stop; the module
 * then calls it no more and returns QUORVANT_STATUS_OK. */
#ifndef QUORVANT_PLATFORM_ICU_ABI_H
#define QUORVANT_PLATFORM_ICU_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_ICU_ABI 5

/* Statuses beyond the shared ones (base/SeamAbi.h): the layer's own refusals, each with its
 * sentence in the message buffer, told apart so the caller can throw the same kind of error
 * again. */
#define QUORVANT_ICU_INVALID_INPUT (QUORVANT_STATUS_OWN + 0)
#define QUORVANT_ICU_UNKNOWN_MODE (QUORVANT_STATUS_OWN + 1)
#define QUORVANT_ICU_UNAVAILABLE (QUORVANT_STATUS_OWN + 2)
#define QUORVANT_ICU_BUILD_FAULT (QUORVANT_STATUS_OWN + 3)

/* One text of a list the caller hands in; collator_sort reorders such an array in place. */
typedef QuorvantBytes QuorvantIcuText;

/* An answer that may be missing: has is 0 when there is none. */
typedef struct QuorvantIcuAnswer {
    int has;
    double moment;
    int64_t whole[3];
} QuorvantIcuAnswer;

/* A calendar day and clock time: month 1–12, weekday 1 = Sunday … 7 = Saturday. */
typedef struct QuorvantIcuDay {
    int year, month, day, weekday, hour, minute, second;
} QuorvantIcuDay;

/* Segments: each piece as its byte offset and length in the text. */
typedef int (*QuorvantIcuSegmentSink)(void* state, size_t begin, size_t size);

/* --- unicode ---------------------------------------------------------------------------------- */

/* property(): one answer about one scalar, 0 or 1 except for DIGIT_VALUE (0–9, −1). */
enum {
    QUORVANT_ICU_ALPHABETIC,
    QUORVANT_ICU_NUMERIC_TYPE,
    QUORVANT_ICU_UPPERCASE,
    QUORVANT_ICU_LOWERCASE,
    QUORVANT_ICU_WHITE_SPACE,
    QUORVANT_ICU_CONTROL,
    QUORVANT_ICU_FORMAT,
    QUORVANT_ICU_PRIVATE_USE,
    QUORVANT_ICU_LETTER,
    QUORVANT_ICU_ALPHANUMERIC,
    QUORVANT_ICU_DECIMAL_DIGIT,
    QUORVANT_ICU_DIGIT_VALUE,
    QUORVANT_ICU_EXTENDS_CHARACTER,
    QUORVANT_ICU_PREPEND
};

/* transform(): text in, text out. LATIN refuses with QUORVANT_ICU_UNAVAILABLE when the system
 * lacks the transform. */
enum {
    QUORVANT_ICU_TO_LOWER,
    QUORVANT_ICU_TO_UPPER,
    QUORVANT_ICU_CAPITALIZE,
    QUORVANT_ICU_UPPER_FIRST,
    QUORVANT_ICU_CAPITALIZE_WORDS,
    QUORVANT_ICU_NFC,
    QUORVANT_ICU_NFD,
    QUORVANT_ICU_NFKC,
    QUORVANT_ICU_CASE_FOLDED_KEY,
    QUORVANT_ICU_FOLD,
    QUORVANT_ICU_LATIN
};

/* segments() and count(): what a text is cut into. count() takes GRAPHEMES and WORDS. */
enum { QUORVANT_ICU_GRAPHEMES, QUORVANT_ICU_WORDS, QUORVANT_ICU_SENTENCES };

/* position(): a question about the scalar at a byte offset. */
enum { QUORVANT_ICU_STANDS_ALONE, QUORVANT_ICU_EXTENDS_AT, QUORVANT_ICU_PREPENDS_AT };

typedef struct QuorvantIcuUnicode {
    uint32_t size;
    int (*property)(int which, uint32_t scalar, int32_t* value, QuorvantBuffer* message);
    int (*transform)(int which, QuorvantBytes text, QuorvantBuffer* out, QuorvantBuffer* message);
    int (*character_name)(uint32_t scalar, QuorvantBuffer* name, QuorvantBuffer* message);
    /* locale NULL: the user's. */
    int (*format_grouped)(int64_t value, const char* locale, QuorvantBuffer* out,
                          QuorvantBuffer* message);
    int (*segments)(int which, QuorvantBytes text, QuorvantIcuSegmentSink each, void* state,
                    QuorvantBuffer* message);
    int (*count)(int which, QuorvantBytes text, uint64_t* count, QuorvantBuffer* message);
    /* The byte length of the first `count` user-perceived characters. */
    int (*first_graphemes)(QuorvantBytes text, uint64_t count, uint64_t* length,
                           QuorvantBuffer* message);
    int (*position)(int which, QuorvantBytes text, uint64_t at, int* answer,
                    QuorvantBuffer* message);
    /* locale NULL: the user's; ties_equal 1 for canonically equivalent texts to tie. */
    int (*collator_open)(const char* locale, int ties_equal, void** collator,
                         QuorvantBuffer* message);
    void (*collator_close)(void* collator);
    int (*collator_compare)(const void* collator, QuorvantBytes a, QuorvantBytes b, int* order,
                            QuorvantBuffer* message);
    int (*collator_sort)(const void* collator, QuorvantIcuText* texts, size_t count,
                         QuorvantBuffer* message);
} QuorvantIcuUnicode;

/* --- locale ----------------------------------------------------------------------------------- */

/* days_calc(): `moment` a day or moment in seconds, `other` a second one, `count` a number of
 * units (TODAY_AT: `count` the hour and `other` the minute). The answer in `moment`, or in
 * whole[0] (BETWEEN, YEAR, WEEKDAY) or whole[0..2] (SPAN: years, months, days). */
enum {
    QUORVANT_ICU_DAYS_START_OF_DAY,
    QUORVANT_ICU_DAYS_ADD_DAYS,
    QUORVANT_ICU_DAYS_ADD_MONTHS,
    QUORVANT_ICU_DAYS_ADD_YEARS,
    QUORVANT_ICU_DAYS_BETWEEN,
    QUORVANT_ICU_DAYS_SPAN,
    QUORVANT_ICU_DAYS_YEAR,
    QUORVANT_ICU_DAYS_WITH_YEAR,
    QUORVANT_ICU_DAYS_WEEKDAY,
    QUORVANT_ICU_DAYS_TODAY_AT
};

/* month_calc(): as days_calc; numbers in whole[0], moments in `moment`, SAME_DAY's answer 0 or 1
 * in whole[0]. */
enum {
    QUORVANT_ICU_MONTH_FIRST_WEEKDAY,
    QUORVANT_ICU_MONTH_WEEKDAY,
    QUORVANT_ICU_MONTH_DAY_OF_MONTH,
    QUORVANT_ICU_MONTH_DAYS_IN_MONTH,
    QUORVANT_ICU_MONTH_WEEK_OF_YEAR,
    QUORVANT_ICU_MONTH_START_OF_DAY,
    QUORVANT_ICU_MONTH_START_OF_MONTH,
    QUORVANT_ICU_MONTH_ADD_DAYS,
    QUORVANT_ICU_MONTH_ADD_MONTHS,
    QUORVANT_ICU_MONTH_SAME_DAY
};

/* month_text(): a title or time of a moment; WEEKDAYS the list of one-letter names (a record). */
enum {
    QUORVANT_ICU_MONTH_TITLE,
    QUORVANT_ICU_MONTH_DAY_TITLE,
    QUORVANT_ICU_MONTH_SHORT_TIME,
    QUORVANT_ICU_MONTH_WEEKDAYS
};

/* user_id(): the user's settings as ICU reads them. */
enum { QUORVANT_ICU_USER_LOCALE, QUORVANT_ICU_USER_TIME_ZONE, QUORVANT_ICU_USER_LANGUAGE };

/* date_format(): a moment with a pattern or with the fields of a skeleton. */
enum { QUORVANT_ICU_DATE_PATTERN, QUORVANT_ICU_DATE_SKELETON };

/* date_text(): a moment in the user's locale and zone; RELATIVE* against `reference`, STYLED in
 * the date and time styles (0 none, 1 short, 2 medium, 3 long). */
enum {
    QUORVANT_ICU_DATE_FULL_LONG,
    QUORVANT_ICU_DATE_MEDIUM_MEDIUM,
    QUORVANT_ICU_DATE_RELATIVE,
    QUORVANT_ICU_DATE_RELATIVE_NAMED,
    QUORVANT_ICU_DATE_RELATIVE_SHORT,
    QUORVANT_ICU_DATE_STYLED
};

/* local_moment(): a wall-clock time of the user's zone read strictly (DATE) or as people mean it
 * (MOMENT); the day's weekday is not read. */
enum { QUORVANT_ICU_LOCAL_DATE, QUORVANT_ICU_LOCAL_MOMENT };

/* zone_lookup(): *found 0 or 1, and for ABBREVIATION and FIND the zone's id in `out`. */
enum { QUORVANT_ICU_ZONE_ABBREVIATION, QUORVANT_ICU_ZONE_KNOWN, QUORVANT_ICU_ZONE_FIND };

/* number_text(): `x` the number (BYTE_COUNT and SPELL_WHOLE: `whole`), `digits` the fraction
 * digits, `text` the currency code (CURRENCY) or the digits (SPELL_DIGITS); *has 0 when the
 * formatter gave nothing. */
enum {
    QUORVANT_ICU_NUMBER_DECIMAL,
    QUORVANT_ICU_NUMBER_FIXED,
    QUORVANT_ICU_NUMBER_CURRENCY,
    QUORVANT_ICU_NUMBER_CURRENCY_CODE,
    QUORVANT_ICU_NUMBER_BYTE_COUNT,
    QUORVANT_ICU_NUMBER_SPELL,
    QUORVANT_ICU_NUMBER_SPELL_WHOLE,
    QUORVANT_ICU_NUMBER_SPELL_DIGITS
};

typedef struct QuorvantIcuLocale {
    uint32_t size;
    /* The user's calendar in the user's zone; weekend[1..7] (Sunday first) 1 for weekend days. */
    int (*days_open)(void** days, unsigned char weekend[8], QuorvantBuffer* message);
    void (*days_close)(void* days);
    int (*days_calc)(const void* days, int which, double moment, double other, int64_t count,
                     QuorvantIcuAnswer* answer, QuorvantBuffer* message);
    int (*days_full_date)(const void* days, double day, QuorvantBuffer* out,
                          QuorvantBuffer* message);
    int (*month_open)(void** month, QuorvantBuffer* message);
    void (*month_close)(void* month);
    int (*month_calc)(const void* month, int which, double moment, double other, int64_t count,
                      QuorvantIcuAnswer* answer, QuorvantBuffer* message);
    /* zone: SHORT_TIME's zone id, empty for the user's. */
    int (*month_text)(const void* month, int which, double moment, QuorvantBytes zone,
                      QuorvantBuffer* out, QuorvantBuffer* message);
    int (*user_id)(int which, QuorvantBuffer* out, QuorvantBuffer* message);
    int (*date_parse)(QuorvantBytes text, QuorvantBytes pattern, QuorvantBytes locale,
                      QuorvantBytes zone, QuorvantIcuAnswer* answer, QuorvantBuffer* message);
    int (*date_format)(int which, double seconds, QuorvantBytes pattern, QuorvantBytes locale,
                       QuorvantBytes zone, QuorvantBuffer* out, QuorvantBuffer* message);
    int (*date_text)(int which, double seconds, double reference, int date_style, int time_style,
                     QuorvantBuffer* out, QuorvantBuffer* message);
    /* The ordinal day of the year (iso_week 0) or the ISO week (iso_week 1). */
    int (*date_number)(double seconds, int iso_week, int32_t* value, QuorvantBuffer* message);
    int (*local_moment)(int which, const QuorvantIcuDay* day, QuorvantIcuAnswer* answer,
                        QuorvantBuffer* message);
    int (*local_day)(double seconds, QuorvantIcuDay* day, QuorvantBuffer* message);
    /* The regional zone ids and "GMT", a record. */
    int (*zone_ids)(QuorvantBuffer* out, QuorvantBuffer* message);
    int (*zone_lookup)(int which, QuorvantBytes name, int* found, QuorvantBuffer* out,
                       QuorvantBuffer* message);
    int (*zone_offset)(QuorvantBytes zone, double seconds, int32_t* offset,
                       QuorvantBuffer* message);
    /* locale: empty for the user's. */
    int (*number_text)(int which, double x, int64_t whole, int digits, QuorvantBytes text,
                       QuorvantBytes locale, int* has, QuorvantBuffer* out,
                       QuorvantBuffer* message);
    int (*round_currency)(double x, QuorvantBytes currency, QuorvantBytes locale, double* rounded,
                          QuorvantBuffer* message);
} QuorvantIcuLocale;

/* --- regex ------------------------------------------------------------------------------------ */

typedef struct QuorvantIcuRegexOptions {
    int case_insensitive, multiline, dot_matches_all, allow_comments, literal,
        unicode_word_boundaries;
    int32_t time_limit;
    /* Kept by the pattern: a text that lives as long as the program, or NULL. */
    const char* time_out_message;
} QuorvantIcuRegexOptions;

/* One group of a match: byte offsets into the searched text, UTF-16 offsets (−1 when not
 * matched) and the group's text, valid during the callback only. */
typedef struct QuorvantIcuGroup {
    int matched;
    size_t begin, end;
    int32_t begin16, end16;
    QuorvantBytes text;
} QuorvantIcuGroup;

/* A match: its groups, the whole match first. */
typedef int (*QuorvantIcuMatchSink)(void* state, const QuorvantIcuGroup* groups, size_t count);
/* The first byte offset at or after `from` where a match may begin; (size_t)-1 for none. */
typedef size_t (*QuorvantIcuNextStart)(void* state, size_t from);

/* Room in the caller's memory for a result of `size` bytes, asked for once its size is known and
 * filled before the call returns; NULL when the caller has no room (the call then ends in
 * QUORVANT_STATUS_NO_MEMORY). A long result is so written once, where the caller keeps it. */
typedef char* (*QuorvantIcuRoom)(void* state, size_t size);

/* regex_test(): whether the pattern occurs in the text, or matches all of it. */
enum { QUORVANT_ICU_REGEX_CONTAINS, QUORVANT_ICU_REGEX_WHOLE };

typedef struct QuorvantIcuRegex {
    uint32_t size;
    int (*compile)(QuorvantBytes pattern, const QuorvantIcuRegexOptions* options, void** regex,
                   QuorvantBuffer* message);
    void (*close)(void* regex);
    int (*group_count)(const void* regex, uint64_t* count, QuorvantBuffer* message);
    /* Each match from left to right. With `subject` (from subject_open) only the offsets that
     * next_start gives are tried and `text` is not read. offsets_only: groups without text. */
    int (*each_match)(const void* regex, QuorvantBytes text, const void* subject,
                      QuorvantIcuNextStart next_start, int offsets_only, QuorvantIcuMatchSink each,
                      void* state, QuorvantBuffer* message);
    int (*test)(const void* regex, int which, QuorvantBytes text, int* yes,
                QuorvantBuffer* message);
    /* The result goes into room(state, size). */
    int (*replace)(const void* regex, QuorvantBytes text, QuorvantBytes replacement, int all,
                   QuorvantIcuRoom room, void* state, QuorvantBuffer* message);
    /* The pieces between matches, a record. */
    int (*split)(const void* regex, QuorvantBytes text, QuorvantBuffer* out,
                 QuorvantBuffer* message);
    /* A text made ready for searches; the text must outlive it. */
    int (*subject_open)(QuorvantBytes text, void** subject, QuorvantBuffer* message);
    void (*subject_close)(void* subject);
    int (*searcher_open)(const void* regex, void** searcher, QuorvantBuffer* message);
    void (*searcher_close)(void* searcher);
    /* *found 0 or 1; with `each` the match is handed to it. */
    int (*searcher_find)(void* searcher, QuorvantBytes text, int* found, QuorvantIcuMatchSink each,
                         void* state, QuorvantBuffer* message);
} QuorvantIcuRegex;

/* --- language --------------------------------------------------------------------------------- */

typedef struct QuorvantIcuLanguage {
    uint32_t size;
    int (*display_name)(QuorvantBytes code, QuorvantBuffer* name, QuorvantBuffer* message);
    /* The text's sentences, a record. */
    int (*sentences)(QuorvantBytes text, QuorvantBuffer* out, QuorvantBuffer* message);
} QuorvantIcuLanguage;

typedef struct QuorvantIcuTable {
    QuorvantTableHeader header;
    const QuorvantIcuUnicode* unicode;
    const QuorvantIcuLocale* locale;
    const QuorvantIcuRegex* regex;
    const QuorvantIcuLanguage* language;
    /* How the module asks whether the run on the calling thread has been asked to stop (1) or
     * not (0): a long search or sort then ends early, with QUORVANT_STATUS_FAILED. Told once, as
     * the module is loaded. */
    void (*watch_stop)(int (*stopped)(void));
} QuorvantIcuTable;

#ifdef __cplusplus
}
#endif

#endif
