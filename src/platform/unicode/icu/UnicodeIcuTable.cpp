// The ICU module's part of the unicode layer (platform/icu/IcuAbi.h): the layer's functions behind
// C entries.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/icu/IcuModule.hpp"
#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Transform.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant::unicode {

namespace {

using layer::view;

// Offers the layer to C callers as a table of function pointers, which icuPart hands out. Each
// entry but collatorClose works in a lambda under icu::guard, which takes the message buffer and
// supplies the int returned; results go out through pointers. Where there is a `which`, it picks
// the operation. The collator is the one object that callers hold between calls: collatorOpen
// makes it, collatorCompare and collatorSort use it, and collatorClose ends it.
int property(int which, std::uint32_t scalar, std::int32_t* value, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        const auto c = static_cast<char32_t>(scalar);
        // The returns leave the lambda, not the entry, so a matched case skips the throw below,
        // which is reached only by a `which` that no case knows.
        switch (which) {
            case QUORVANT_ICU_ALPHABETIC:
                *value = isAlphabetic(c);
                return;
            case QUORVANT_ICU_NUMERIC_TYPE:
                *value = hasNumericType(c);
                return;
            case QUORVANT_ICU_UPPERCASE:
                *value = isUppercase(c);
                return;
            case QUORVANT_ICU_LOWERCASE:
                *value = isLowercase(c);
                return;
            case QUORVANT_ICU_WHITE_SPACE:
                *value = isWhiteSpace(c);
                return;
            case QUORVANT_ICU_CONTROL:
                *value = isControl(c);
                return;
            case QUORVANT_ICU_FORMAT:
                *value = isFormat(c);
                return;
            case QUORVANT_ICU_PRIVATE_USE:
                *value = isPrivateUse(c);
                return;
            case QUORVANT_ICU_LETTER:
                *value = isLetter(c);
                return;
            case QUORVANT_ICU_ALPHANUMERIC:
                *value = isAlphanumeric(c);
                return;
            case QUORVANT_ICU_DECIMAL_DIGIT:
                *value = isDecimalDigit(c);
                return;
            // Here the value can be negative: a character that is no decimal digit gives -1.
            case QUORVANT_ICU_DIGIT_VALUE:
                *value = digitValue(c);
                return;
            case QUORVANT_ICU_EXTENDS_CHARACTER:
                *value = extendsCharacter(c);
                return;
            case QUORVANT_ICU_PREPEND:
                *value = isPrepend(c);
                return;
        }
        throw ToolError::failed("The text couldn\u2019t be processed.");
    });
}

std::string transformed(int which, std::string_view s) {
    switch (which) {
        case QUORVANT_ICU_TO_LOWER:
            return toLower(s);
        case QUORVANT_ICU_TO_UPPER:
            return toUpper(s);
        case QUORVANT_ICU_CAPITALIZE:
            return capitalize(s);
        case QUORVANT_ICU_UPPER_FIRST:
            return upperFirst(s);
        case QUORVANT_ICU_CAPITALIZE_WORDS:
            return capitalizeWords(s);
        case QUORVANT_ICU_NFC:
            return nfc(s);
        case QUORVANT_ICU_NFD:
            return nfd(s);
        case QUORVANT_ICU_NFKC:
            return nfkc(s);
        case QUORVANT_ICU_CASE_FOLDED_KEY:
            return caseFoldedKey(s);
        case QUORVANT_ICU_FOLD:
            return fold(s);
        // An empty result from toLatin is reported as unavailable, apart from the failure for an
        // unknown `which`. The string is moved out because returning *latin alone would copy it.
        case QUORVANT_ICU_LATIN:
            if (auto latin = toLatin(s)) return std::move(*latin);
            throw ToolError::unavailable("The transform to Latin script isn\u2019t available.");
    }
    throw ToolError::failed("The text couldn\u2019t be processed.");
}

int transform(int which, QuorvantBytes text, QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(message, [&] { layer::put(out, transformed(which, view(text))); });
}

// A character without a name is no error: the empty string is put like any other.
int characterNameEntry(std::uint32_t scalar, QuorvantBuffer* name, QuorvantBuffer* message) {
    return icu::guard(message,
                      [&] { layer::put(name, characterName(static_cast<char32_t>(scalar))); });
}

int formatGroupedEntry(std::int64_t value, const char* locale, QuorvantBuffer* out,
                       QuorvantBuffer* message) {
    return icu::guard(message, [&] { layer::put(out, formatGrouped(value, locale)); });
}

// Hands the pieces to the caller's sink with `state`, which is passed on untouched. The sink
// returns 0 to stop.
int segments(int which, QuorvantBytes span, QuorvantIcuSegmentSink each, void* state,
             QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        const std::string_view text = view(span);
        // The layer's walks have no way to stop early; after a stop the rest is skipped.
        bool going = true;
        // The offset comes from pointer subtraction, so the pieces must be views into `text`
        // itself: in "ab cd" the word cd arrives as offset 3, size 2.
        const SegmentFn f = [&](std::string_view piece) {
            if (going)
                going = each(state, static_cast<std::size_t>(piece.data() - text.data()),
                             piece.size()) != 0;
        };
        switch (which) {
            case QUORVANT_ICU_GRAPHEMES:
                return forEachGrapheme(text, f);
            case QUORVANT_ICU_WORDS:
                return forEachWord(text, f);
            case QUORVANT_ICU_SENTENCES:
                return forEachSentence(text, f);
        }
        throw ToolError::failed("The text couldn\u2019t be processed.");
    });
}

// Any `which` other than words counts graphemes, so an unknown value doesn't throw here as it does
// in the switches of other entries.
int count(int which, QuorvantBytes text, std::uint64_t* n, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        *n = which == QUORVANT_ICU_WORDS ? wordCount(view(text)) : graphemeCount(view(text));
    });
}

// Gives a length in bytes, not a count: for "éa" with a composed é and n = 1 it is 2.
int firstGraphemesEntry(QuorvantBytes text, std::uint64_t n, std::uint64_t* length,
                        QuorvantBuffer* message) {
    return icu::guard(
        message, [&] { *length = firstGraphemes(view(text), static_cast<std::size_t>(n)).size(); });
}

int position(int which, QuorvantBytes span, std::uint64_t at, int* answer,
             QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        const std::string_view text = view(span);
        const auto i = static_cast<std::size_t>(at);
        switch (which) {
            case QUORVANT_ICU_STANDS_ALONE:
                *answer = standsAlone(text, i);
                return;
            case QUORVANT_ICU_EXTENDS_AT:
                *answer = extendsAt(text, i);
                return;
            case QUORVANT_ICU_PREPENDS_AT:
                *answer = prependsAt(text, i);
                return;
        }
        throw ToolError::failed("The text couldn\u2019t be processed.");
    });
}

// The caller owns the collator and must give it to collatorClose. The pointer is cleared first, so
// it stays null if the constructor throws. A nonzero `tiesEqual` picks Ties::equal, 0 picks
// Ties::byBytes.
int collatorOpen(const char* locale, int tiesEqual, void** collator, QuorvantBuffer* message) {
    *collator = nullptr;
    return icu::guard(message, [&] {
        *collator = new StandardCollator(
            locale, tiesEqual ? StandardCollator::Ties::equal : StandardCollator::Ties::byBytes);
    });
}

// Takes a pointer from collatorOpen, once; null does nothing. Deleting needs the cast, since a
// void pointer has no destructor to run.
void collatorClose(void* collator) {
    delete static_cast<StandardCollator*>(collator);
}

// The cast is unchecked, so `collator` must come from collatorOpen and not yet be closed.
int collatorCompare(const void* collator, QuorvantBytes a, QuorvantBytes b, int* order,
                    QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        *order = static_cast<const StandardCollator*>(collator)->compare(view(a), view(b));
    });
}

// Reorders the array, not the strings: for b, a the two pointer and length pairs change places
// while the bytes stay put. The array is written only after the sort has returned, so an exception
// before that leaves the old order.
int collatorSort(const void* collator, QuorvantIcuText* texts, std::size_t n,
                 QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        std::vector<std::string_view> views;
        views.reserve(n);
        for (std::size_t i = 0; i < n; ++i) views.push_back(view(texts[i]));
        static_cast<const StandardCollator*>(collator)->sort(views);
        // The views point into the caller's texts: handing them back reorders the caller's list.
        for (std::size_t i = 0; i < n; ++i) texts[i] = {views[i].data(), views[i].size()};
    });
}

}  // namespace

// The table is static, so the pointer stays valid and is the same on each call. Its entries are
// matched by position and must follow the field order of QuorvantIcuUnicode, starting with the
// struct's own size.
const QuorvantIcuUnicode* icuPart() {
    static const QuorvantIcuUnicode part = {
        sizeof(QuorvantIcuUnicode),
        property,
        transform,
        characterNameEntry,
        formatGroupedEntry,
        segments,
        count,
        firstGraphemesEntry,
        position,
        collatorOpen,
        collatorClose,
        collatorCompare,
        collatorSort,
    };
    return &part;
}

}  // namespace quorvant::unicode
