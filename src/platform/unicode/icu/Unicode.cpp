// Character properties, case mapping, normalisation, names and grouped numbers through ICU, in
// the ICU module.
#include "platform/unicode/Unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/numberformatter.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include "platform/unicode/Segments.hpp"

namespace quorvant::unicode {

// Asks ICU about single code points, and builds new UTF-8 strings from text that it leaves
// unchanged. Pure ASCII takes a short way past ICU in case mapping and normalisation. toLower and
// toUpper go down through mapLines to mapCase; the normal forms share normalize, and caseFoldedKey
// builds on nfd. ICU failures are not reported: the fallback is the text as it stood before the
// failed step, an empty name or plain digits.
bool isAlphabetic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool hasNumericType(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool isUppercase(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}
bool isLowercase(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}
bool isWhiteSpace(char32_t c) {
    // ASCII is answered without ICU: tab to carriage return, and the space. The separators 0x1C to
    // 0x1F therefore don't count, while U+0085 and U+00A0 are left to ICU.
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool isControl(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR;
}
bool isFormat(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
}
bool isPrivateUse(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_PRIVATE_USE_CHAR;
}

// Goes by general category, so it is narrower than isAlphabetic: the Roman numeral Ⅷ is alphabetic
// but a letter number (Nl), hence no letter.
bool isLetter(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}
bool isAlphanumeric(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) !=
           0;
}
bool isDecimalDigit(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// Gives 0 to 9 for a decimal digit of any script (3 for the Arabic-Indic ٣) and -1 for other
// characters.
int digitValue(char32_t c) {
    return u_charDigitValue(static_cast<UChar32>(c));
}

namespace {

// The root locale: no Turkish dotless i or Lithuanian dots.
constexpr const char* kRoot = "";

enum class Mapping { lower, upper, title };

// The result can outgrow the input, hence the spare eighth in the reserve: upper-casing ŉ turns 2
// bytes into the 3 of ʼN. `options` matters to the title mapping only.
std::string mapCase(std::string_view s, Mapping m, uint32_t options = 0) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    icu::StringPiece chunk(s.data(), static_cast<int32_t>(s.size()));
    switch (m) {
        case Mapping::lower:
            icu::CaseMap::utf8ToLower(kRoot, 0, chunk, sink, nullptr, status);
            break;
        case Mapping::upper:
            icu::CaseMap::utf8ToUpper(kRoot, 0, chunk, sink, nullptr, status);
            break;
        case Mapping::title:
            icu::CaseMap::utf8ToTitle(kRoot, options, nullptr, chunk, sink, nullptr, status);
            break;
    }
    if (U_FAILURE(status)) return std::string(s);
    return out;
}

}  // namespace

namespace {

void asciiLower(std::string_view s, std::string& out) {
    std::size_t at = out.size();
    out.append(s);
    // The pointers are taken after the append, which may move the buffer, and start at the old end
    // so that lines already in out stay as they are. 'A' (65) becomes 'a' (97).
    for (char *p = out.data() + at, *end = out.data() + out.size(); p != end; ++p) {
        *p = static_cast<char>(*p + ((*p >= 'A' && *p <= 'Z') ? 32 : 0));
    }
}

void asciiUpper(std::string_view s, std::string& out) {
    std::size_t at = out.size();
    out.append(s);
    for (char *p = out.data() + at, *end = out.data() + out.size(); p != end; ++p) {
        *p = static_cast<char>(*p - ((*p >= 'a' && *p <= 'z') ? 32 : 0));
    }
}

// Maps line by line so that plain-ASCII lines skip ICU. No case mapping looks across a line
// feed: it is neither cased nor case-ignorable, so it ends every casing context.
std::string mapLines(std::string_view s, Mapping m) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t lf = s.find('\n', start);
        // The line keeps its line feed, so the output gets it back: "ab\nÉ" splits into bytes 0 to
        // 2, pure ASCII, and É, which goes to ICU.
        std::size_t end = lf == std::string_view::npos ? s.size() : lf + 1;
        std::string_view line = s.substr(start, end - start);
        if (isAscii(line)) {
            // Pass only lower or upper to mapLines: an ASCII line treats anything but lower as
            // upper.
            m == Mapping::lower ? asciiLower(line, out) : asciiUpper(line, out);
        } else {
            out += mapCase(line, m);
        }
        start = end;
    }
    return out;
}

}  // namespace

std::string toLower(std::string_view s) {
    if (isAscii(s)) {
        std::string out;
        out.reserve(s.size());
        asciiLower(s, out);
        return out;
    }
    return mapLines(s, Mapping::lower);
}

std::string toUpper(std::string_view s) {
    if (isAscii(s)) {
        std::string out;
        out.reserve(s.size());
        asciiUpper(s, out);
        return out;
    }
    return mapLines(s, Mapping::upper);
}

std::string capitalize(std::string_view s) {
    if (s.empty()) return {};
    std::size_t first = firstGraphemeLength(s);
    // Title case is not always upper case: ß becomes Ss, not SS. The options take the cluster as
    // one unit, start at its first character even if that is no letter, and leave the characters
    // after it as they are.
    std::string head = isAscii(s.substr(0, first))
                           ? toUpper(s.substr(0, first))
                           : mapCase(s.substr(0, first), Mapping::title,
                                     U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT |
                                         U_TITLECASE_NO_LOWERCASE);
    return head + toLower(s.substr(first));
}

// Unlike capitalize, it keeps everything after the first grapheme and uses the full upper case:
// "ßA" becomes "SSA".
std::string upperFirst(std::string_view s) {
    if (s.empty()) return {};
    std::size_t first = firstGraphemeLength(s);
    return toUpper(s.substr(0, first)) + std::string(s.substr(first));
}

std::string capitalizeWords(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (;;) {
        std::size_t space = s.find(' ', start);
        std::string_view word = s.substr(
            start, space == std::string_view::npos ? std::string_view::npos : space - start);
        // An empty word lies between two adjacent spaces; skipping it while still writing each
        // space keeps the spacing, so "a  b" becomes "A  B". Only the first code point is
        // upper-cased, not the whole first grapheme.
        if (!word.empty()) {
            std::size_t first = 0;
            decode(word, first);
            out += toUpper(word.substr(0, first));
            out += toLower(word.substr(first));
        }
        if (space == std::string_view::npos) break;
        out += ' ';
        start = space + 1;
    }
    return out;
}

namespace {

// `status` comes from the caller's instance lookup, and `n` may be used only if that succeeded.
std::string normalize(std::string_view s, const icu::Normalizer2* n, UErrorCode status) {
    if (U_FAILURE(status)) return std::string(s);
    icu::StringPiece chunk(s.data(), static_cast<int32_t>(s.size()));
    if (n->isNormalizedUTF8(chunk, status) && U_SUCCESS(status)) return std::string(s);
    // ICU calls return at once on a failed status, so an error from the check is cleared before
    // converting.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    n->normalizeUTF8(0, chunk, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(s);
    return out;
}

}  // namespace

std::string nfc(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return normalize(s, n, status);
}

std::string nfd(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    return normalize(s, n, status);
}

std::string nfkc(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
    return normalize(s, n, status);
}

// Text that differs only in case or composition gets the same key: É and E plus U+0301 both end as
// e plus U+0301. Folding can yield composed characters again, hence the second nfd.
std::string caseFoldedKey(std::string_view s) {
    std::string decomposed = nfd(s);
    std::string folded;
    folded.reserve(decomposed.size());
    icu::StringByteSink<std::string> sink(&folded);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8Fold(
        U_FOLD_CASE_DEFAULT,
        icu::StringPiece(decomposed.data(), static_cast<int32_t>(decomposed.size())), sink, nullptr,
        status);
    if (U_FAILURE(status)) return decomposed;
    return nfd(folded);
}

std::string characterName(char32_t c) {
    char buffer[256];
    for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
        // Each round needs a new status, or a failure on the first choice would make the second
        // call return at once.
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = u_charName(static_cast<UChar32>(c), choice, buffer, sizeof buffer, &status);
        if (U_SUCCESS(status) && n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    }
    return {};
}

// A null locale means ICU's default one. In English, 1234567 becomes 1,234,567.
std::string formatGrouped(std::int64_t value, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(where).formatInt(value, status).toString(status);
    if (U_FAILURE(status)) return std::to_string(value);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace quorvant::unicode
