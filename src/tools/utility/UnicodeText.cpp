/*
 * Lower-cases, capitalises and trims UTF-8 text and recognises digits by Unicode rules, with ICU
 * doing the character work. Case changes go from UTF-8 to UTF-16, through caseMap and back, while
 * trimming and digit tests walk the UTF-8 bytes directly. The trimmed result is a view into the
 * caller's text and is valid only as long as that text.
 */
#include "tools/utility/UnicodeText.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace quorvant::unicodetext {

namespace {

std::u16string toUtf16(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call has no buffer and only reports the length, which leaves an overflow error in
    // status. ICU functions do nothing when status already holds an error, so it is reset before
    // the second call; toUtf8 and caseMap work the same way.
    u_strFromUTF8WithSub(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
                         nullptr, &status);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()),
                         0xFFFD, nullptr, &status);
    return U_FAILURE(status) ? std::u16string() : out;
}

std::string toUtf8(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()), &status);
    return U_FAILURE(status) ? std::string() : out;
}

// The length is measured because case changes can alter it: "ß" in upper case is "SS". On failure
// the text comes back unchanged, whereas the two converters return an empty string.
template <typename Convert>
std::u16string caseMap(const std::u16string& in, Convert convert) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = convert(nullptr, 0, in.data(), static_cast<int32_t>(in.size()), &status);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    convert(out.data(), length, in.data(), static_cast<int32_t>(in.size()), &status);
    return U_FAILURE(status) ? in : out;
}

std::u16string lower16(const std::u16string& in) {
    return caseMap(in, [](UChar* d, int32_t dl, const UChar* s, int32_t sl, UErrorCode* st) {
        return u_strToLower(d, dl, s, sl, "", st);
    });
}

std::u16string upper16(const std::u16string& in) {
    return caseMap(in, [](UChar* d, int32_t dl, const UChar* s, int32_t sl, UErrorCode* st) {
        return u_strToUpper(d, dl, s, sl, "", st);
    });
}

}  // namespace

std::string lower(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    // Plain ASCII is handled in place and skips both conversions.
    if (ascii) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    return toUtf8(lower16(toUtf16(s)));
}

std::string_view trimWhiteAndBreaks(std::string_view s) {
    auto length = static_cast<int32_t>(s.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s.data(), next, length, c);
        // Ill-formed bytes give a negative c and end the trimming, so they stay in the result.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    // Going backwards stops at begin, so text of nothing but white space ends as an empty view.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s.data(), begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::size_t digitLength(std::string_view s) {
    if (s.empty()) return 0;
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
    return c >= 0 && u_isdigit(c) ? static_cast<std::size_t>(i) : 0;
}

std::string capitalizeWords(std::string_view s) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t space = s.find(' ', start);
        std::string_view word = s.substr(
            start, space == std::string_view::npos ? std::string_view::npos : space - start);
        // Only the space separates words: "jean-paul" becomes "Jean-paul". Two spaces in a row
        // give an empty word, which adds nothing, so the spacing is kept.
        if (!word.empty()) {
            int32_t i = 0;
            UChar32 c;
            U8_NEXT(word.data(), i, static_cast<int32_t>(word.size()), c);
            std::string head =
                toUtf8(upper16(toUtf16(word.substr(0, static_cast<std::size_t>(i)))));
            out += head + lower(word.substr(static_cast<std::size_t>(i)));
        }
        if (space == std::string_view::npos) break;
        out += ' ';
        start = space + 1;
    }
    return out;
}

}  // namespace quorvant::unicodetext
