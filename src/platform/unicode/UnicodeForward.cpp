// The unicode layer in the program: each function whose work is ICU's calls through the ICU
// module's table, loaded on first use.
#include <string>

#include "base/Strings.hpp"
#include "platform/unicode/UnicodeIcu.hpp"

namespace quorvant::unicode {

const IcuTable& icu() {
    static const IcuTable& table = checkedPart(icuApi().unicode);
    return table;
}

bool isAlphabetic(char32_t c) {
    return icu().isAlphabetic(c);
}
bool hasNumericType(char32_t c) {
    return icu().hasNumericType(c);
}
bool isUppercase(char32_t c) {
    return icu().isUppercase(c);
}
bool isLowercase(char32_t c) {
    return icu().isLowercase(c);
}
bool isWhiteSpace(char32_t c) {
    // Trimming plain text never needs the module.
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
    return icu().isWhiteSpace(c);
}
bool isControl(char32_t c) {
    return icu().isControl(c);
}
bool isFormat(char32_t c) {
    return icu().isFormat(c);
}
bool isPrivateUse(char32_t c) {
    return icu().isPrivateUse(c);
}
bool isLetter(char32_t c) {
    return icu().isLetter(c);
}
bool isAlphanumeric(char32_t c) {
    return icu().isAlphanumeric(c);
}
bool isDecimalDigit(char32_t c) {
    return icu().isDecimalDigit(c);
}
int digitValue(char32_t c) {
    return icu().digitValue(c);
}

// Plain ASCII text maps without the module, as the module itself maps it.
std::string toLower(std::string_view s) {
    if (isAscii(s)) return asciiLower(s);
    return icu().toLower(s);
}
std::string toUpper(std::string_view s) {
    if (!isAscii(s)) return icu().toUpper(s);
    std::string out(s);
    for (char& c : out) c = asciiUpper(c);
    return out;
}
std::string capitalize(std::string_view s) {
    return icu().capitalize(s);
}
std::string upperFirst(std::string_view s) {
    return icu().upperFirst(s);
}
std::string capitalizeWords(std::string_view s) {
    return icu().capitalizeWords(s);
}
std::string nfc(std::string_view s) {
    return icu().nfc(s);
}
std::string nfd(std::string_view s) {
    return icu().nfd(s);
}
std::string nfkc(std::string_view s) {
    return icu().nfkc(s);
}
std::string caseFoldedKey(std::string_view s) {
    return icu().caseFoldedKey(s);
}
std::string characterName(char32_t c) {
    return icu().characterName(c);
}
std::string formatGrouped(std::int64_t value, const char* locale) {
    try {
        return icu().formatGrouped(value, locale);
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
        const std::size_t n = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        f(text.substr(i, n));
        i += n;
    }
}

}  // namespace

void forEachGrapheme(std::string_view text, const SegmentFn& f) {
    if (isAscii(text)) return asciiGraphemes(text, f);
    icu().forEachGrapheme(text, f);
}
std::vector<std::string_view> graphemes(std::string_view text) {
    if (isAscii(text)) {
        std::vector<std::string_view> out;
        out.reserve(text.size());
        asciiGraphemes(text, [&](std::string_view g) { out.push_back(g); });
        return out;
    }
    return icu().graphemes(text);
}
std::size_t graphemeCount(std::string_view text) {
    return icu().graphemeCount(text);
}
std::size_t firstGraphemeLength(std::string_view text) {
    return icu().firstGraphemeLength(text);
}
std::string_view firstGraphemes(std::string_view text, std::size_t count) {
    return icu().firstGraphemes(text, count);
}
bool extendsCharacter(char32_t c) {
    return icu().extendsCharacter(c);
}
bool isPrepend(char32_t c) {
    return icu().isPrepend(c);
}
bool standsAlone(std::string_view text, std::size_t i) {
    return icu().standsAlone(text, i);
}
bool extendsAt(std::string_view text, std::size_t i) {
    return icu().extendsAt(text, i);
}
bool prependsAt(std::string_view text, std::size_t i) {
    return icu().prependsAt(text, i);
}
void forEachWord(std::string_view text, const SegmentFn& f) {
    icu().forEachWord(text, f);
}
std::size_t wordCount(std::string_view text) {
    return icu().wordCount(text);
}
void forEachSentence(std::string_view text, const SegmentFn& f) {
    icu().forEachSentence(text, f);
}

std::optional<std::string> toLatin(std::string_view text) {
    try {
        return icu().toLatin(text);
    } catch (const std::exception&) {
        return std::nullopt;  // the transform is unavailable
    }
}
std::string fold(std::string_view text) {
    return icu().fold(text);
}

StandardCollator::StandardCollator(const char* locale, Ties ties) {
    icu().collatorConstruct(this, locale, ties);
}
StandardCollator::~StandardCollator() = default;
int StandardCollator::compare(std::string_view a, std::string_view b) const {
    return (this->*icu().collatorCompare)(a, b);
}
void StandardCollator::sort(std::vector<std::string_view>& texts) const {
    (this->*icu().collatorSort)(texts);
}

}  // namespace quorvant::unicode
