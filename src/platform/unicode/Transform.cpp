// Transliteration to Latin and folding through ICU.
#include "platform/unicode/Transform.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/unicode/Unicode.hpp"

namespace quorvant::unicode {

namespace {

// Building the transliterator reads large rule tables: once per thread, and only on first use.
icu::Transliterator* latinTransliterator() {
    // Each thread owns its own transliterator, so one object is never used by two threads at once.
    // The returned pointer is borrowed and lives until the thread ends.
    thread_local std::unique_ptr<icu::Transliterator> cached;
    thread_local bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failed creation is not repeated: later calls on this thread
        // return null at once and `toLatin` gives nothing for non-ASCII text.
        tried = true;
        UErrorCode status = U_ZERO_ERROR;
        cached.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) cached.reset();
    }
    return cached.get();
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::optional<std::string> toLatin(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    icu::Transliterator* t = latinTransliterator();
    if (!t) return std::nullopt;
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    t->transliterate(s);
    return toUtf8(s);
}

std::string fold(std::string_view text) {
    if (isAscii(text)) return toLower(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // The three lookups share one status, and ICU calls do nothing once it holds an error, so one
    // check covers them all.
    if (U_FAILURE(status)) return toLower(text);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Decomposing first splits é into e and U+0301, so dropping the non-spacing marks leaves the
    // bare letter.
    s = nfd->normalize(s, status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        // Only width forms get the compatibility mapping: full-width Ａ becomes A, while the
        // ligature ﬁ and the superscript ² stay as they are.
        int32_t type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            icu::UnicodeString one(c);
            kept += nfkd->normalize(one, status);
        } else {
            kept.append(c);
        }
    }
    // Width forms can decompose into marks of their own (half-width voiced marks).
    icu::UnicodeString bare;
    // The half-width voiced mark U+FF9E is a modifier letter, so the first pass keeps it; NFKD
    // turns it into U+3099, which is dropped here.
    for (int32_t i = 0; i < kept.length();) {
        UChar32 c = kept.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    }
    bare.toLower(icu::Locale::getRoot());
    // Recomposing joins what the decomposition split and the mark filter kept, such as the jamo of
    // a Hangul syllable.
    icu::UnicodeString composed = nfc->normalize(bare, status);
    if (U_FAILURE(status)) return toLower(text);
    return toUtf8(composed);
}

}  // namespace quorvant::unicode
