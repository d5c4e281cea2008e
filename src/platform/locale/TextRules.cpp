// ICU behind the character rules of TextRules.hpp.
#include "platform/locale/TextRules.hpp"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/locale/DateFormat.hpp"

namespace quorvant::textrules {

// Decodes and encodes UTF-8 by hand and takes character classes, case mapping, normalization,
// character boundaries and collation from ICU. Reading one scalar underlies the backward reader,
// the neighbour test for a lone ASCII character and the trimming of both ends. It needs an index
// inside the text and moves it by at least one byte, so loops over malformed text still end.
// Whole-text functions go through UTF-16 for ICU and back; when ICU reports a failure, the
// normalizing step and the prefix leave the text as it was. The name order holds one collator and
// compares bytes without it.
char32_t decodeAt(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms of ASCII, and F5 upward would pass U+10FFFF, so
    // they fall to the last branch together with stray continuation bytes. `minimum` is the
    // smallest value that needs this length.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, c = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, c = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, c = b0 & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text gives up its lead byte alone: E2 82 at the end
    // reads as two U+FFFD.
    if (i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 yields 0, below 0x800), surrogates (ED A0 80 yields 0xD800)
    // and values past U+10FFFF (F4 90 80 80).
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return c;
}

char32_t scalarBefore(std::string_view s, std::size_t end) {
    if (end == 0) return 0;
    std::size_t start = end - 1;
    // A scalar is at most four bytes: step back over continuation bytes only that far.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    std::size_t i = start;
    char32_t c = decodeAt(s, i);
    // The decoded scalar must finish exactly at `end`. In C3 A9 80 the walk back from 3 reaches
    // C3, but decoding stops at 2, so the stray last byte reads as U+FFFD.
    return i == end ? c : 0xFFFD;
}

// Expects a scalar value: a surrogate would be written as three bytes that decodeAt does not
// accept back. U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool extendsCharacter(char32_t c) {
    if (c < 0x80) return false;
    auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

bool isPrepend(char32_t c) {
    if (c < 0x80) return false;
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) ==
           U_GCB_PREPEND;
}

bool standsAlone(std::string_view s, std::size_t i) {
    // ASCII neighbours never join: the common case needs no decoding.
    if (i > 0 && static_cast<unsigned char>(s[i - 1]) >= 0x80 && isPrepend(scalarBefore(s, i)))
        return false;
    // The character at `i` is one byte, so the next scalar starts right after it. A comma followed
    // by U+0301 (CC 81) does not stand alone, because the accent joins it.
    std::size_t next = i + 1;
    if (next < s.size() && static_cast<unsigned char>(s[next]) >= 0x80) {
        if (extendsCharacter(decodeAt(s, next))) return false;
    }
    return true;
}

bool isAlphanumeric(char32_t c) {
    // The mask has a single bit set for the scalar's category, so one AND tests the three groups
    // together.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) !=
           0;
}

bool isDecimalDigit(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isWhitespaceOrNewline(char32_t c) {
    // Tab to carriage return and NEL are control characters in Unicode, not separators, so the
    // category test below would miss them.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85) return true;
    if (c < 0x80) return false;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_Z_MASK) != 0;
}

// Returns a view into the caller's bytes, which must outlive it. Malformed bytes read as U+FFFD,
// which is not white space, so they stay. Text made of white space alone gives an empty view.
std::string_view trim(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t next = start;
        if (!isWhitespaceOrNewline(decodeAt(s, next))) break;
        start = next;
    }
    std::size_t end = s.size();
    while (end > start) {
        // Steps back over one scalar as scalarBefore does, but not past `start`, so the two ends
        // cannot cross.
        std::size_t begin = end - 1;
        while (begin > start && end - begin < 4 &&
               (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80)
            --begin;
        std::size_t probe = begin;
        char32_t c = decodeAt(s, probe);
        if (probe != end || !isWhitespaceOrNewline(c)) break;
        end = begin;
    }
    return s.substr(start, end - start);
}

namespace {

// Malformed bytes become U+FFFD here, so they do not survive a round trip through toUtf8.
icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

std::string lowercased(std::string_view s) {
    bool ascii = true;
    for (char ch : s) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) {
        std::string out(s);
        for (char& ch : out) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = fromUtf8(s);
    // The root locale keeps the result independent of the user: "I" becomes "i" even for a Turkish
    // user, as on the ASCII path above.
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

// Decomposes to NFD, so U+00E9 and "e" followed by U+0301 both give 65 CC 81. ICU owns the
// normalizer instance; it must not be deleted.
std::string canonicalKey(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return std::string(s);
    icu::UnicodeString u = fromUtf8(s);
    icu::UnicodeString n = nfd->normalize(u, status);
    return U_FAILURE(status) ? std::string(s) : toUtf8(n);
}

std::string composed(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(s);
    icu::UnicodeString n = nfc->normalize(fromUtf8(s), status);
    return U_FAILURE(status) ? std::string(s) : toUtf8(n);
}

// Normalizes before folding so equivalent spellings fold alike, and again afterwards because
// folding can leave text that is no longer normalized. Default folding also expands letters:
// "straße" and "STRASSE" share a key.
std::string caseFoldedKey(std::string_view s) {
    icu::UnicodeString u = fromUtf8(canonicalKey(s));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return canonicalKey(toUtf8(u));
}

std::string prefixCharacters(std::string_view s, std::size_t count) {
    icu::UnicodeString u = fromUtf8(s);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::string(s);
    // The iterator refers to `u` without copying it, so `u` must stay alive and unchanged during
    // the walk.
    it->setText(u);
    // Boundaries are UTF-16 offsets, as tempSubString expects. For "e", U+0301, "x" and a count of
    // 1, `end` is 2. A count of zero leaves it at 0, and one beyond the text stops at its end.
    int32_t end = it->first();
    for (std::size_t k = 0; k < count; ++k) {
        int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    return toUtf8(u.tempSubString(0, end));
}

struct StandardOrder::Impl {
    std::unique_ptr<icu::Collator> collator;
};

StandardOrder::StandardOrder() : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale's collation is plain ASCII order (every capital before every small
    // letter); people who run under C get the root order, where case counts last.
    const std::string id = DateFormat::userLocaleId();
    const icu::Locale locale =
        id == "en_US_POSIX" ? icu::Locale::getRoot() : icu::Locale(id.c_str());
    impl_->collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !impl_->collator) {
        // An empty collator is the signal for compare to use byte order.
        impl_->collator.reset();
        return;
    }
    // Digit runs count as numbers, so "file9" sorts before "file10".
    impl_->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Identical strength keeps distinct texts apart once every other level ties.
    impl_->collator->setAttribute(UCOL_STRENGTH, UCOL_IDENTICAL, status);
}

StandardOrder::~StandardOrder() = default;

// Callers should test just the sign, since the byte-order fallback may return other values than
// -1, 0 and 1.
int StandardOrder::compare(std::string_view a, std::string_view b) const {
    if (impl_->collator) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = impl_->collator->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return r;
    }
    return a.compare(b);
}

}  // namespace quorvant::textrules
