// The unicode layer in the program: each function whose work is ICU's calls through the ICU
// module's table (platform/icu/IcuAbi.h), loaded on first use.
#include <string>

#include "base/Strings.hpp"
#include "platform/icu/IcuModule.hpp"
#include "platform/unicode/AsciiSegments.hpp"
#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Transform.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant::unicode {

namespace {

const QuorvantIcuUnicode& icu() {
    // Bound on the first call and shared by all threads afterwards. If the initialisation throws,
    // it is tried again on the next call. The name before `::` is looked up among namespaces and
    // types only, so `icu::part` still means the namespace although this function is also called
    // `icu`.
    static const QuorvantIcuUnicode& part = icu::part(&QuorvantIcuTable::unicode);
    return part;
}

std::int32_t property(int which, char32_t c) {
    QuorvantBuffer message{nullptr, 0};
    // Signed, because one value that travels this way is the −1 of `digitValue`; the yes-or-no
    // properties only compare it with zero.
    std::int32_t value = 0;
    icu::check(icu().property(which, static_cast<std::uint32_t>(c), &value, &message), message);
    return value;
}

std::string transform(int which, std::string_view s) {
    icu::Call call;
    // The status is checked before the text is taken, so the output is read only after a call that
    // passed the check.
    call.check(icu().transform(which, layer::span(s), call.out(), call.message()));
    return call.text();
}

// Each piece of a text, cut by the module.
void segments(int which, std::string_view text, const SegmentFn& f) {
    // The callback crosses the table as a plain function pointer and can capture nothing, so
    // everything it needs travels through the `void*`. The state lives on this stack frame and
    // refers to the caller's `f`, so it serves only during the call below.
    struct State {
        std::string_view text;
        const SegmentFn& f;
        icu::Callbacks callbacks;
    } state{text, f, {}};
    auto each = [](void* p, std::size_t begin, std::size_t size) -> int {
        auto& s = *static_cast<State*>(p);
        return s.callbacks.run(
            [&] {
                // The module reports byte offsets, not pointers, and they are turned back into
                // views here. The pieces therefore point into the caller's text, even when `text`
                // is just one part cut out by `byLines`.
                s.f(s.text.substr(begin, size));
                return 1;
            },
            0);
    };
    icu::Call call;
    const int status = icu().segments(which, layer::span(text), each, &state, call.message());
    // Comes before the status check, so that an exception raised by the caller's `f` is the one
    // reported, rather than the status of the call it interrupted.
    state.callbacks.rethrow();
    call.check(status);
}

std::size_t count(int which, std::string_view text) {
    icu::Call call;
    // The count crosses the table in a fixed 64-bit width and is narrowed to the program's own
    // size type on return.
    std::uint64_t n = 0;
    call.check(icu().count(which, layer::span(text), &n, call.message()));
    return static_cast<std::size_t>(n);
}

bool position(int which, std::string_view text, std::size_t i) {
    // `i` is a byte offset into `text`, passed on unchanged; the int answer becomes a bool here.
    QuorvantBuffer message{nullptr, 0};
    int answer = 0;
    icu::check(icu().position(which, layer::span(text), i, &answer, &message), message);
    return answer != 0;
}

}  // namespace

bool isAlphabetic(char32_t c) {
    return property(QUORVANT_ICU_ALPHABETIC, c) != 0;
}
bool hasNumericType(char32_t c) {
    return property(QUORVANT_ICU_NUMERIC_TYPE, c) != 0;
}
bool isUppercase(char32_t c) {
    return property(QUORVANT_ICU_UPPERCASE, c) != 0;
}
bool isLowercase(char32_t c) {
    return property(QUORVANT_ICU_LOWERCASE, c) != 0;
}
bool isWhiteSpace(char32_t c) {
    // Trimming plain text never needs the module.
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
    return property(QUORVANT_ICU_WHITE_SPACE, c) != 0;
}
bool isControl(char32_t c) {
    return property(QUORVANT_ICU_CONTROL, c) != 0;
}
bool isFormat(char32_t c) {
    return property(QUORVANT_ICU_FORMAT, c) != 0;
}
bool isPrivateUse(char32_t c) {
    return property(QUORVANT_ICU_PRIVATE_USE, c) != 0;
}
bool isLetter(char32_t c) {
    return property(QUORVANT_ICU_LETTER, c) != 0;
}
bool isAlphanumeric(char32_t c) {
    return property(QUORVANT_ICU_ALPHANUMERIC, c) != 0;
}
bool isDecimalDigit(char32_t c) {
    return property(QUORVANT_ICU_DECIMAL_DIGIT, c) != 0;
}
int digitValue(char32_t c) {
    // Passes the number through unchanged, unlike the functions above: 0 is a valid digit value
    // here, not a no.
    return property(QUORVANT_ICU_DIGIT_VALUE, c);
}

// Plain ASCII text maps without the module, as the module itself maps it.
std::string toLower(std::string_view s) {
    if (isAscii(s)) return asciiLower(s);
    return transform(QUORVANT_ICU_TO_LOWER, s);
}
std::string toUpper(std::string_view s) {
    if (!isAscii(s)) return transform(QUORVANT_ICU_TO_UPPER, s);
    // Works on a copy, one byte for one byte, since ASCII mapping never changes the length.
    std::string out(s);
    for (char& c : out) c = asciiUpper(c);
    return out;
}
std::string capitalize(std::string_view s) {
    return transform(QUORVANT_ICU_CAPITALIZE, s);
}
std::string upperFirst(std::string_view s) {
    return transform(QUORVANT_ICU_UPPER_FIRST, s);
}
std::string capitalizeWords(std::string_view s) {
    return transform(QUORVANT_ICU_CAPITALIZE_WORDS, s);
}
std::string nfc(std::string_view s) {
    return transform(QUORVANT_ICU_NFC, s);
}
std::string nfd(std::string_view s) {
    return transform(QUORVANT_ICU_NFD, s);
}
std::string nfkc(std::string_view s) {
    return transform(QUORVANT_ICU_NFKC, s);
}
std::string caseFoldedKey(std::string_view s) {
    return transform(QUORVANT_ICU_CASE_FOLDED_KEY, s);
}
std::string characterName(char32_t c) {
    icu::Call call;
    call.check(icu().character_name(static_cast<std::uint32_t>(c), call.out(), call.message()));
    return call.text();
}
std::string formatGrouped(std::int64_t value, const char* locale) {
    try {
        icu::Call call;
        call.check(icu().format_grouped(value, locale, call.out(), call.message()));
        return call.text();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // The plain digits, as when formatting fails.
        return std::to_string(value);
    }
}

namespace {

// ASCII text needs no break tables: each character is a cluster of its own, except a carriage
// return followed by a line feed.
template <typename F>
void asciiGraphemes(std::string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        // The bound is tested before the next byte is read, so a carriage return at the very end
        // stands alone. "a\r\nb" gives a, the pair and b; "\r\r\n" gives a single carriage return
        // and then the pair.
        const std::size_t n = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        f(text.substr(i, n));
        i += n;
    }
}

}  // namespace

void forEachGrapheme(std::string_view text, const SegmentFn& f) {
    if (isAscii(text)) return asciiGraphemes(text, f);
    segments(QUORVANT_ICU_GRAPHEMES, text, f);
}
std::vector<std::string_view> graphemes(std::string_view text) {
    if (isAscii(text)) {
        std::vector<std::string_view> out;
        // One cluster per byte is the most ASCII text can hold, so the vector never grows while it
        // is filled.
        out.reserve(text.size());
        asciiGraphemes(text, [&](std::string_view g) { out.push_back(g); });
        return out;
    }
    std::vector<std::string_view> out;
    segments(QUORVANT_ICU_GRAPHEMES, text, [&](std::string_view g) { out.push_back(g); });
    return out;
}
std::size_t graphemeCount(std::string_view text) {
    return count(QUORVANT_ICU_GRAPHEMES, text);
}
std::size_t firstGraphemeLength(std::string_view text) {
    return firstGraphemes(text, 1).size();
}
std::string_view firstGraphemes(std::string_view text, std::size_t count) {
    icu::Call call;
    std::uint64_t length = 0;
    call.check(icu().first_graphemes(layer::span(text), count, &length, call.message()));
    // The module answers with a length in bytes, so the result is a prefix view of `text`. The
    // parameter `count` hides the helper of that name inside this function.
    return text.substr(0, static_cast<std::size_t>(length));
}
bool extendsCharacter(char32_t c) {
    return property(QUORVANT_ICU_EXTENDS_CHARACTER, c) != 0;
}
bool isPrepend(char32_t c) {
    return property(QUORVANT_ICU_PREPEND, c) != 0;
}
bool standsAlone(std::string_view text, std::size_t i) {
    return position(QUORVANT_ICU_STANDS_ALONE, text, i);
}
bool extendsAt(std::string_view text, std::size_t i) {
    return position(QUORVANT_ICU_EXTENDS_AT, text, i);
}
bool prependsAt(std::string_view text, std::size_t i) {
    return position(QUORVANT_ICU_PREPENDS_AT, text, i);
}

namespace {

// A line feed ends every word and sentence, so a text can be cut at its line feeds: plain ASCII
// lines are cut here, and each run of other lines goes to the module in one call. `ascii` and
// `module` are called in the text's order.
template <typename Ascii, typename Module>
void byLines(std::string_view text, Ascii&& ascii, Module&& module) {
    // Empty text takes this path as well, so `ascii` is then called once with an empty view.
    if (isAscii(text)) return ascii(text);
    std::size_t asciiFrom = 0, otherFrom = 0;
    bool inOther = false;
    // Neighbouring lines of one kind are gathered and handed over only when the kind changes. In
    // "a\nb\né\nç\nd" the line at byte 4 flushes "a\nb\n" to `ascii`, the line at byte 10 flushes
    // "é\nç\n" to `module`, and the code after the loop delivers "d".
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = text.find('\n', start);
        // Cutting after the line feed keeps a CR LF pair within one line.
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        const bool plain = isAscii(text.substr(start, end - start));
        if (plain && inOther) {
            module(text.substr(otherFrom, start - otherFrom));
            asciiFrom = start;
            inOther = false;
        } else if (!plain && !inOther) {
            // When the very first line is not ASCII there is nothing before it, and the test
            // avoids a call with an empty run.
            if (start > asciiFrom) ascii(text.substr(asciiFrom, start - asciiFrom));
            otherFrom = start;
            inOther = true;
        }
        start = end;
    }
    // The last run is still pending when the loop ends, because the loop hands over a run only
    // when another kind follows.
    if (inOther)
        module(text.substr(otherFrom));
    else if (text.size() > asciiFrom)
        ascii(text.substr(asciiFrom));
}

}  // namespace

// Both branches report to the same `f`, one run after the other, so words arrive in text order
// whichever side cut them.
void forEachWord(std::string_view text, const SegmentFn& f) {
    byLines(
        text, [&](std::string_view plain) { ascii::words(plain, f); },
        [&](std::string_view other) { segments(QUORVANT_ICU_WORDS, other, f); });
}
std::size_t wordCount(std::string_view text) {
    // The counts of the runs can simply be added, because no word reaches across the line feeds
    // where the text is cut.
    std::size_t n = 0;
    byLines(
        text, [&](std::string_view plain) { n += ascii::wordCount(plain); },
        [&](std::string_view other) { n += count(QUORVANT_ICU_WORDS, other); });
    return n;
}
void forEachSentence(std::string_view text, const SegmentFn& f) {
    byLines(
        text, [&](std::string_view plain) { ascii::sentences(plain, f); },
        [&](std::string_view other) { segments(QUORVANT_ICU_SENTENCES, other, f); });
}

std::optional<std::string> toLatin(std::string_view text) {
    try {
        return transform(QUORVANT_ICU_LATIN, text);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;  // the transform is unavailable
    }
}
std::string fold(std::string_view text) {
    // Has no fallback of its own: unlike in `toLatin`, an exception from the call reaches the
    // caller.
    return transform(QUORVANT_ICU_FOLD, text);
}

StandardCollator::StandardCollator(const char* locale, Ties ties) {
    icu::Call call;
    void* made = nullptr;
    const int status =
        icu().collator_open(locale, ties == Ties::equal ? 1 : 0, &made, call.message());
    // Checked before ownership is taken. If this throws, `impl_` still holds its initial null
    // pointer, for which no deleter is called.
    call.check(status);
    // The module's collator, never read here: only handed back to the module.
    impl_ = std::unique_ptr<Impl, void (*)(Impl*)>(static_cast<Impl*>(made),
                                                   [](Impl* impl) { icu().collator_close(impl); });
}
// Destroying `impl_` closes the collator through the module. Copying is deleted, so no second
// object can close it again.
StandardCollator::~StandardCollator() = default;
int StandardCollator::compare(std::string_view a, std::string_view b) const {
    QuorvantBuffer message{nullptr, 0};
    int order = 0;
    icu::check(
        icu().collator_compare(impl_.get(), layer::span(a), layer::span(b), &order, &message),
        message);
    return order;
}
void StandardCollator::sort(std::vector<std::string_view>& texts) const {
    // The module reorders these spans in place; the characters themselves are not moved.
    std::vector<QuorvantIcuText> spans;
    spans.reserve(texts.size());
    for (std::string_view text : texts) spans.push_back(layer::span(text));
    icu::Call call;
    call.check(icu().collator_sort(impl_.get(), spans.data(), spans.size(), call.message()));
    // Reached only after the check, so a call that fails it leaves `texts` in its old order. Each
    // view is rebuilt from its sorted span.
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = {spans[i].data, spans[i].size};
}

}  // namespace quorvant::unicode
