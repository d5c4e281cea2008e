// Folding for the fuzzy matcher. Plain ASCII, the usual title and query, skips the unicode
// layer; other text is lower-cased and decomposed once, then cut into characters.
#include "core/search/FoldedText.hpp"

#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

constexpr std::uint64_t kHashed = 1ull << 63;

bool asciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool asciiSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void push(FoldedText& f, std::uint64_t key, bool alnum, bool space) {
    f.keys.push_back(key);
    f.alnum.push_back(alnum);
    f.space.push_back(space);
}

// The key of a character of more than one scalar: FNV-1a over its decomposed bytes, marked so it
// never equals a single scalar's key.
std::uint64_t hashedKey(std::string_view character) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char b : character) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h | kHashed;
}

FoldedText foldAscii(std::string_view s) {
    FoldedText f;
    f.keys.reserve(s.size());
    f.alnum.reserve(s.size());
    f.space.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {  // CR LF is one character
            push(f, hashedKey("\r\n"), false, true);
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        push(f, c, asciiAlnum(c), asciiSpace(c));
    }
    return f;
}

}  // namespace

FoldedText FoldedText::fold(std::string_view utf8) {
    if (unicode::isAscii(utf8)) return foldAscii(utf8);
    // Decomposing the whole text keeps character boundaries where they were, and makes each
    // character's bytes equal for canonically equivalent characters.
    const std::string folded = unicode::nfd(unicode::toLower(utf8));
    FoldedText f;
    f.keys.reserve(folded.size());
    f.alnum.reserve(folded.size());
    f.space.reserve(folded.size());
    unicode::forEachGrapheme(folded, [&](std::string_view character) {
        std::size_t end = 0;
        const char32_t first = unicode::decode(character, end);
        const bool alnum = first < 0x80
                               ? asciiAlnum(static_cast<unsigned char>(first))
                               : unicode::isAlphabetic(first) || unicode::hasNumericType(first);
        const bool space = first < 0x80 ? asciiSpace(static_cast<unsigned char>(first))
                                        : unicode::isWhiteSpace(first);
        push(f, end == character.size() ? first : hashedKey(character), alnum, space);
    });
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
