// Words and sentences of plain ASCII text by the rules ICU's break iterators apply (UAX #29),
// without ICU: most texts are ASCII, and these walks are what a long text spends its time in.
// Both the program and the ICU module use them, so a text is cut the same way on either side.
// Each walk takes one line or several; a line feed always ends a word and a sentence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvant::unicode::ascii {

// ---- Words ----

enum WordClass : unsigned char { other, letter, digit, connector, midLetter, midNum, midNumLetter };

constexpr std::array<WordClass, 128> makeWordClasses() {
    std::array<WordClass, 128> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = letter;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = letter;
    for (int c = '0'; c <= '9'; ++c) t[c] = digit;
    t['@'] = letter;  // the break rules count "@" as a letter, which keeps e-mail addresses whole
    t['_'] = connector;
    t['.'] = midNumLetter;
    t['\''] = midNumLetter;
    t[','] = midNum;
    t[';'] = midNum;
    return t;
}
inline constexpr auto kWordClasses = makeWordClasses();

inline WordClass wordClass(char c) {
    return kWordClasses[static_cast<unsigned char>(c) & 0x7F];
}

// Word segments of ASCII text: letters (and "@"), digits and underscores join; a full stop or
// apostrophe joins letters, and a comma, semicolon, full stop or apostrophe joins digits, each
// only between two of its kind. A run of two or more underscores is a word of its own.
template <typename F>
void words(std::string_view s, F&& f) {
    std::size_t i = 0, n = s.size();
    auto cls = [&](std::size_t k) { return wordClass(s[k]); };
    while (i < n) {
        WordClass c = cls(i);
        if (c != letter && c != digit && c != connector) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n) {
            WordClass k = cls(j);
            if (k == letter || k == digit || k == connector) {
                ++j;
                continue;
            }
            if (j + 1 < n) {
                WordClass prev = cls(j - 1), next = cls(j + 1);
                bool letters =
                    prev == letter && next == letter && (k == midLetter || k == midNumLetter);
                bool digits = prev == digit && next == digit && (k == midNum || k == midNumLetter);
                if (letters || digits) {
                    j += 2;
                    continue;
                }
            }
            break;
        }
        // A lone underscore is no word; two or more are.
        if (c != connector || j - i > 1) f(s.substr(i, j - i));
        i = j;
    }
}

// How many words `words` finds, counted without cutting them out: every run of word characters
// starts one, a joining full stop, apostrophe, comma or semicolon between two runs takes one
// away, and so does an underscore standing alone. One look at each byte and its neighbours, with
// no branch on what the text holds.
inline std::size_t wordCount(std::string_view s) {
    // What each byte is, as bits: a word character (1); a letter (2) or a digit (4); a mid
    // character that joins letters (8) or digits (16); the underscore (32).
    static constexpr auto kTraits = [] {
        std::array<std::uint8_t, 128> t{};
        for (std::size_t c = 0; c < t.size(); ++c) {
            const WordClass k = kWordClasses[c];
            const bool joinsLetters = k == midLetter || k == midNumLetter;
            const bool joinsDigits = k == midNum || k == midNumLetter;
            t[c] = static_cast<std::uint8_t>(
                (k == letter || k == digit || k == connector) | (k == letter) << 1 |
                (k == digit) << 2 | joinsLetters << 3 | joinsDigits << 4 | (k == connector) << 5);
        }
        return t;
    }();
    const std::size_t n = s.size();
    if (n == 0) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t starts = 0, joined = 0, lone = 0;
    auto look = [&](unsigned prev, unsigned cur, unsigned next) {
        starts += cur & ~prev & 1;
        joined += ((cur >> 3) & (prev >> 1) & (next >> 1) & 3) != 0;
        lone += (cur >> 5) & ~prev & ~next & 1;
    };
    unsigned prev = 0;  // no word character before the text, nor after it
    unsigned cur = kTraits[bytes[0] & 0x7F];
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned next = kTraits[bytes[i] & 0x7F];
        look(prev, cur, next);
        prev = cur;
        cur = next;
    }
    look(prev, cur, 0);
    return starts - joined - lone;
}

// ---- Sentences ----

enum SentenceClass : unsigned char {
    sbOther,
    sbCr,
    sbLf,
    sbSp,
    sbLower,
    sbUpper,
    sbOLetter,
    sbNumeric,
    sbATerm,
    sbSTerm,
    sbClose,
    sbSContinue
};

// The sentence classes of the ASCII characters in the Unicode data (Sentence_Break); the unicode
// tests hold them against ICU's.
constexpr std::array<SentenceClass, 128> makeSentenceClasses() {
    std::array<SentenceClass, 128> t{};
    t['\t'] = sbSp;
    t['\v'] = sbSp;
    t['\f'] = sbSp;
    t[' '] = sbSp;
    t['\n'] = sbLf;
    t['\r'] = sbCr;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = sbLower;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = sbUpper;
    for (int c = '0'; c <= '9'; ++c) t[c] = sbNumeric;
    t['.'] = sbATerm;
    t['!'] = sbSTerm;
    t['?'] = sbSTerm;
    for (char c : {'"', '\'', '(', ')', '[', ']', '{', '}'})
        t[static_cast<unsigned char>(c)] = sbClose;
    for (char c : {',', '-', ':'}) t[static_cast<unsigned char>(c)] = sbSContinue;
    return t;
}
inline constexpr auto kSentenceClasses = makeSentenceClasses();

// Sentence segments of ASCII text (UAX #29): a break follows every CR, LF or CR LF, and follows a
// terminator with its closing punctuation and spaces unless what comes next continues the
// sentence: a digit straight after a full stop, a capital straight after a full stop inside a
// word, a lower-case letter reached after a full stop through anything but letters and
// terminators, or a comma-like continuation or another terminator. Together the segments cover
// the text.
template <typename F>
void sentences(std::string_view s, F&& f) {
    const std::size_t n = s.size();
    auto cls = [&](std::size_t k) {
        return kSentenceClasses[static_cast<unsigned char>(s[k]) & 0x7F];
    };
    auto isParaSep = [](SentenceClass c) { return c == sbCr || c == sbLf; };
    auto isTerm = [](SentenceClass c) { return c == sbATerm || c == sbSTerm; };
    std::size_t start = 0, i = 0;
    auto cut = [&](std::size_t at) {
        f(s.substr(start, at - start));
        start = at;
    };
    while (i < n) {
        const SentenceClass c = cls(i);
        if (isParaSep(c)) {
            if (c == sbCr && i + 1 < n && cls(i + 1) == sbLf) ++i;
            if (++i < n) cut(i);
            continue;
        }
        if (!isTerm(c)) {
            ++i;
            continue;
        }
        std::size_t k = i + 1;
        while (k < n && cls(k) == sbClose) ++k;
        while (k < n && cls(k) == sbSp) ++k;
        if (k == n) break;
        const SentenceClass next = cls(k);
        bool joined = isParaSep(next);  // the break comes after the separator
        if (!joined && c == sbATerm && k == i + 1) {
            joined = next == sbNumeric ||
                     (next == sbUpper && i > 0 && (cls(i - 1) == sbUpper || cls(i - 1) == sbLower));
        }
        if (!joined && c == sbATerm) {
            std::size_t m = k;
            while (m < n) {
                const SentenceClass d = cls(m);
                if (d == sbOLetter || d == sbUpper || d == sbLower || isParaSep(d) || isTerm(d))
                    break;
                ++m;
            }
            joined = m < n && cls(m) == sbLower;
        }
        if (!joined) joined = next == sbSContinue || isTerm(next);
        if (!joined) cut(k);
        i = k;
    }
    if (start < n) cut(n);
}

}  // namespace quorvant::unicode::ascii
