/*
 * Trims UTF-8 text, cuts it into lines or user-perceived characters, and lower-cases it. Trimming
 * and line splitting compare bytes with one table of breaks and, like the character cutter, return
 * views into the caller's text, which has to outlive them. Character cutting and non-ASCII
 * lower-casing go through ICU; when ICU reports a failure, the text comes back byte by byte or
 * unchanged instead of an error.
 */
#include "core/util/TextUnits.hpp"

#include <unicode/ubrk.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <memory>

#include "core/util/Whitespace.hpp"

namespace quorvant::textunits {

namespace {

// The line breaks as UTF-8, longest first so CR LF is taken whole.
constexpr std::string_view kBreaks[] = {"\r\n", "\n",     "\v",     "\f",
                                        "\r",   "\u0085", "\u2028", "\u2029"};

// `i` may be at most s.size(), since substr throws beyond it; at the very end nothing matches and
// the result is 0.
std::size_t breakAt(std::string_view s, std::size_t i) {
    for (auto b : kBreaks) {
        if (s.substr(i, b.size()) == b) return b.size();
    }
    return 0;
}

// The table's order matters here too: text ending in CR LF gives 2, not the 1 of a lone LF.
std::size_t trailingBreak(std::string_view s) {
    for (auto b : kBreaks) {
        if (s.size() >= b.size() && s.substr(s.size() - b.size()) == b) return b.size();
    }
    return 0;
}

}  // namespace

// Judges one code point alone, so a CR LF pair counts as two here; the list has to match kBreaks.
bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

std::string_view trimAll(std::string_view s) {
    // Spaces and breaks can alternate, so each round takes one and looks again: " \n\tx" loses the
    // space, the line feed and the tab in three rounds.
    for (;;) {
        if (std::size_t n = whitespace::leadingLength(s)) {
            s.remove_prefix(n);
        } else if (std::size_t b = breakAt(s, 0)) {
            s.remove_prefix(b);
        } else {
            break;
        }
    }
    // Text of nothing but blanks is already empty here, and both lookups give 0 for it.
    for (;;) {
        if (std::size_t n = whitespace::trailingLength(s)) {
            s.remove_suffix(n);
        } else if (std::size_t b = trailingBreak(s)) {
            s.remove_suffix(b);
        } else {
            break;
        }
    }
    return s;
}

std::vector<std::string_view> splitLines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::size_t b = breakAt(s, i)) {
            lines.push_back(s.substr(start, i - start));
            // Steps over the whole break, so "a\r\nb" gives "a" and "b" with no empty line between
            // CR and LF.
            i += b;
            start = i;
        } else {
            ++i;
        }
    }
    // What follows the last break, even when that is nothing: "a\n" gives "a" and "", and empty
    // text gives one empty piece.
    lines.push_back(s.substr(start));
    return lines;
}

std::vector<std::string_view> characters(std::string_view s) {
    std::vector<std::string_view> out;
    if (s.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    std::unique_ptr<UText, decltype(&utext_close)> textGuard(text, utext_close);
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    // Declared after the text's guard, so the iterator is closed before the text it reads.
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> itGuard(it, ubrk_close);
    // ICU calls do nothing when handed a failed status, so the one check below covers all three
    // calls.
    if (U_SUCCESS(status)) ubrk_setUText(it, text, &status);
    if (U_FAILURE(status)) {
        // Without the iterator every byte stands alone rather than losing the text.
        for (std::size_t i = 0; i < s.size(); ++i) out.push_back(s.substr(i, 1));
        return out;
    }
    // Boundaries are native UTF-8 offsets because the text was opened as UTF-8.
    int32_t start = ubrk_first(it);
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it)) {
        out.push_back(
            s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    return out;
}

std::string lowercased(std::string_view s) {
    bool ascii = true;
    for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ICU counts in 32-bit lengths; text too long for it keeps its non-ASCII letters as they are.
    if (ascii || s.size() > (1u << 28)) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
                         nullptr, &status);
    // Measuring without a buffer is expected to end in U_BUFFER_OVERFLOW_ERROR, with `length` set
    // to the UTF-16 units needed. The status is then cleared, or the next call would refuse to
    // run.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(s);
    status = U_ZERO_ERROR;
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    u_strFromUTF8WithSub(wide.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()),
                         0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::string(s);
    // Lower-casing can lengthen the text (İ becomes i and a combining dot).
    std::u16string lower(wide.size() * 3 + 1, u'\0');
    status = U_ZERO_ERROR;
    int32_t lowerLength = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()),
                                       wide.data(), length, "", &status);
    if (U_FAILURE(status)) return std::string(s);
    lower.resize(static_cast<std::size_t>(lowerLength));
    // A UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair takes four for its two
    // units, so this is room enough; the resize below drops the surplus.
    std::string out(static_cast<std::size_t>(lowerLength) * 3, '\0');
    int32_t outLength = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &outLength, lower.data(),
                       lowerLength, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::string(s);
    out.resize(static_cast<std::size_t>(outLength));
    return out;
}

}  // namespace quorvant::textunits
