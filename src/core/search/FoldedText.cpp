#include "core/search/FoldedText.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <memory>
#include <string>

namespace quorvant {

namespace {

constexpr std::uint64_t kHashed = 1ull << 63;

bool asciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void push(FoldedText& f, std::uint64_t key, bool alnum, bool space) {
    f.keys.push_back(key);
    f.alnum.push_back(alnum);
    f.space.push_back(space);
}

FoldedText foldAscii(std::string_view s) {
    FoldedText f;
    f.keys.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {  // CR LF is one character
            push(f, kHashed | (('\r' << 8) | '\n'), false, true);
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        push(f, c, asciiAlnum(c), asciiSpace(c));
    }
    return f;
}

struct BreakCloser {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// One character iterator per thread: opening one costs far more than matching a title.
UBreakIterator* characterBreaks() {
    thread_local std::unique_ptr<UBreakIterator, BreakCloser> it = [] {
        UErrorCode err = U_ZERO_ERROR;
        return std::unique_ptr<UBreakIterator, BreakCloser>(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err));
    }();
    return it.get();
}

std::uint64_t keyOf(const UChar* chars, int32_t length) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
    UChar buffer[64];
    std::u16string big;
    const UChar* norm = buffer;
    int32_t n = unorm2_normalize(nfd, chars, length, buffer, 64, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        err = U_ZERO_ERROR;
        big.resize(static_cast<std::size_t>(n));
        n = unorm2_normalize(nfd, chars, length, big.data(), n, &err);
        norm = big.data();
    }
    if (U_FAILURE(err)) {
        norm = chars;
        n = length;
    }
    int32_t i = 0;
    UChar32 first;
    U16_NEXT(norm, i, n, first);
    if (i == n) return static_cast<std::uint64_t>(first);
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the normalised UTF-16
    for (int32_t k = 0; k < n; ++k) {
        h ^= norm[k];
        h *= 1099511628211ull;
    }
    return h | kHashed;
}

}  // namespace

FoldedText FoldedText::fold(std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return foldAscii(utf8);

    UErrorCode err = U_ZERO_ERROR;
    int32_t len16 = 0;
    u_strFromUTF8WithSub(nullptr, 0, &len16, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
    std::u16string src(static_cast<std::size_t>(len16), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(src.data(), len16, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr,
                         &err);
    err = U_ZERO_ERROR;
    int32_t lowerLen = u_strToLower(nullptr, 0, src.data(), len16, "", &err);
    std::u16string lower(static_cast<std::size_t>(lowerLen), u'\0');
    err = U_ZERO_ERROR;
    u_strToLower(lower.data(), lowerLen, src.data(), len16, "", &err);

    FoldedText f;
    UBreakIterator* breaks = characterBreaks();
    err = U_ZERO_ERROR;
    ubrk_setText(breaks, lower.data(), lowerLen, &err);
    int32_t start = ubrk_first(breaks);
    for (int32_t end = ubrk_next(breaks); end != UBRK_DONE; start = end, end = ubrk_next(breaks)) {
        int32_t i = start;
        UChar32 first;
        U16_NEXT(lower.data(), i, end, first);
        bool alnum = u_hasBinaryProperty(first, UCHAR_ALPHABETIC) ||
                     u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
        push(f, keyOf(lower.data() + start, end - start), alnum, u_hasBinaryProperty(first, UCHAR_WHITE_SPACE));
    }
    ubrk_setText(breaks, nullptr, 0, &err);
    return f;
}

FoldedText FoldedText::compact() const {
    FoldedText f;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '-' || keys[i] == '_' || keys[i] == '.') continue;
        push(f, keys[i], alnum[i], space[i]);
    }
    return f;
}

std::vector<FoldedText> FoldedText::tokens() const {
    std::vector<FoldedText> out;
    FoldedText current;
    for (std::size_t i = 0; i <= keys.size(); ++i) {
        if (i == keys.size() || space[i]) {
            if (!current.keys.empty()) out.push_back(std::move(current));
            current = FoldedText();
            continue;
        }
        push(current, keys[i], alnum[i], space[i]);
    }
    return out;
}

}  // namespace quorvant
