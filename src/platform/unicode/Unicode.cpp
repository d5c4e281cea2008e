// Scalars, properties, case mapping, normalisation, names and grouped numbers through ICU.
#include "platform/unicode/Unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/numberformatter.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include "platform/unicode/Segments.hpp"

namespace quorvant::unicode {

bool isAscii(std::string_view s) {
    // Eight bytes at a time: the text of a tool run is often megabytes of plain ASCII.
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        // The copy lets the word be read from any address, aligned or not. The mask tests the top
        // bit of all eight bytes at once, so byte order does not matter. Eleven bytes take one
        // word here and three single bytes below; empty text passes both loops and counts as
        // ASCII.
        std::uint64_t word;
        __builtin_memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    }
    return true;
}

// Needs `pos < s.size()`, since the first byte is read unchecked. Every path moves `pos` by at
// least one, which is what ends the loops built on it. C3 A9 gives 0x03 shifted left by six, or
// 0x29, which is U+00E9, and moves `pos` by two.
char32_t decode(std::string_view s, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t need = 0;
    char32_t c = 0, min = 0;
    // C0 and C1 could only start overlong forms of ASCII, and F5 and above would pass U+10FFFF, so
    // neither range is accepted as a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // `pos + need` is the index of the last byte of the sequence. When the text is cut short, only
    // the lead byte is consumed and the bytes after it are read afresh.
    if (pos + need >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        unsigned char b = byte(pos + k);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 has a valid shape but yields 0, below its
    // minimum of 0x800, and ED A0 80 yields the surrogate U+D800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += need + 1;
    return c;
}

char32_t firstScalar(std::string_view s) {
    if (s.empty()) return 0;
    std::size_t pos = 0;
    return decode(s, pos);
}

char32_t scalarBefore(std::string_view s, std::size_t end) {
    if (end == 0) return 0;
    std::size_t start = end - 1;
    // A scalar is at most four bytes: step back over continuation bytes only that far.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    std::size_t pos = start;
    char32_t c = decode(s, pos);
    // The decoded scalar must end exactly at `end`. For the bytes 61 80 and `end` 2, the step back
    // reaches the letter a, which ends at 1, so the stray 80 is reported as U+FFFD instead of the
    // letter.
    return pos == end ? c : 0xFFFD;
}

void appendUtf8(std::string& out, char32_t c) {
    // A lone surrogate or a value past Unicode has no UTF-8 form.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC splits into 2, 0x02 and 0x2C, giving the bytes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t scalarCount(std::string_view s) {
    std::size_t n = 0;
    // Each byte that cannot be decoded counts as one scalar, so é followed by FF counts as two.
    for (std::size_t pos = 0; pos < s.size(); ++n) decode(s, pos);
    return n;
}

bool isAlphabetic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
// Wider than `isDecimalDigit`: ½ has a numeric type but is no decimal digit.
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
    // The ASCII members of White_Space are written out to spare the ICU lookup; U+001C to U+001F
    // are not among them.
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

// The mask has one bit for the character's general category, so a single AND tests all the letter
// categories. Narrower than `isAlphabetic`, which also accepts letter-like numbers such as Ⅷ.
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

int digitValue(char32_t c) {
    return u_charDigitValue(static_cast<UChar32>(c));
}

std::size_t decimalDigitLength(std::string_view s) {
    if (s.empty()) return 0;
    std::size_t pos = 0;
    // `pos` started at 0, so after decoding it is the digit's byte length: 2 for the Arabic-Indic
    // three, D9 A3.
    return isDecimalDigit(decode(s, pos)) ? pos : 0;
}

std::string_view trim(std::string_view s) {
    // The result is a view into `s` and must not outlive its bytes. In text that is all white
    // space `start` reaches the end, the second loop does not run and the view is empty.
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t next = start;
        if (!isWhiteSpace(decode(s, next))) break;
        start = next;
    }
    std::size_t end = s.size();
    while (end > start) {
        std::size_t begin = end - 1;
        while (begin > start && end - begin < 4 &&
               (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80)
            --begin;
        // The same backward step as in `scalarBefore`, but never past `start`. For a followed by
        // C2 A0 it finds the no-break space and cuts both bytes together. A malformed tail either
        // misses `end` or reads as U+FFFD, so trimming stops there.
        std::size_t probe = begin;
        char32_t c = decode(s, probe);
        if (probe != end || !isWhiteSpace(c)) break;
        end = begin;
    }
    return s.substr(start, end - start);
}

namespace {

// The root locale: no Turkish dotless i or Lithuanian dots.
constexpr const char* kRoot = "";

enum class Mapping { lower, upper, title };

// `options` matters for title case only. The reserve leaves an eighth for mappings that grow, and
// the string still grows beyond that if needed.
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
    // Whatever reached the sink before the failure is dropped, so the caller gets the whole input
    // unmapped rather than a partial result.
    if (U_FAILURE(status)) return std::string(s);
    return out;
}

}  // namespace

namespace {

void asciiLower(std::string_view s, std::string& out) {
    // Only the part appended here is mapped; what `out` already held stays as it was, which lets
    // `mapLines` build its result line by line.
    std::size_t at = out.size();
    out.append(s);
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
        // The line keeps its line feed, so the mapped lines join up without adding anything. A
        // last line without one runs to the end of the text.
        std::size_t end = lf == std::string_view::npos ? s.size() : lf + 1;
        std::string_view line = s.substr(start, end - start);
        if (isAscii(line)) {
            // Expects lower or upper only: any mapping other than lower is upper-cased on an ASCII
            // line.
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
    // Title case differs from upper case for some characters: ǆ becomes ǅ rather than Ǆ, and ﬁ
    // becomes Fi rather than FI. In ASCII the two agree, so the cheaper path serves. The options
    // treat the head as one unit, map its very first character and leave the rest of it alone.
    std::string head = isAscii(s.substr(0, first))
                           ? toUpper(s.substr(0, first))
                           : mapCase(s.substr(0, first), Mapping::title,
                                     U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT |
                                         U_TITLECASE_NO_LOWERCASE);
    return head + toLower(s.substr(first));
}

std::string upperFirst(std::string_view s) {
    if (s.empty()) return {};
    std::size_t first = firstGraphemeLength(s);
    // The mapping can lengthen the head: ßa becomes SSa.
    return toUpper(s.substr(0, first)) + std::string(s.substr(first));
}

std::string capitalizeWords(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (;;) {
        // Only U+0020 separates words, so a tab stays inside one. Two spaces in a row give an
        // empty word, which is skipped while both spaces are copied: "foo  BAR" becomes "Foo
        // Bar".
        std::size_t space = s.find(' ', start);
        std::string_view word = s.substr(
            start, space == std::string_view::npos ? std::string_view::npos : space - start);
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

// Takes the status of the instance lookup by value and tests it before touching `n`, so the
// callers need no check of their own. Each failure returns the input unchanged.
std::string normalize(std::string_view s, const icu::Normalizer2* n, UErrorCode status) {
    if (U_FAILURE(status)) return std::string(s);
    icu::StringPiece chunk(s.data(), static_cast<int32_t>(s.size()));
    if (n->isNormalizedUTF8(chunk, status) && U_SUCCESS(status)) return std::string(s);
    // A failed check is not final: the status is cleared, because ICU would skip the normalisation
    // if it still held an error.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    n->normalizeUTF8(0, chunk, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(s);
    return out;
}

}  // namespace

std::string nfc(std::string_view s) {
    // ASCII is already in every normalisation form, so it skips ICU here and in the two functions
    // below.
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

std::string caseFoldedKey(std::string_view s) {
    // Decomposing first matters because folding can turn a mark into a letter: U+0345 folds to ι,
    // so marks must be in canonical order beforehand. Folding may in turn leave text that is not
    // decomposed, hence the second pass. Straße and STRASSE both give strasse.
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
    // The second choice is tried only when the first fails or gives an empty name. The length
    // returned by ICU leaves out the terminator.
    for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = u_charName(static_cast<UChar32>(c), choice, buffer, sizeof buffer, &status);
        if (U_SUCCESS(status) && n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    }
    return {};
}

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
