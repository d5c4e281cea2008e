// Letter-case conversion over user-perceived characters.
#include "tools/text/CaseConverter.hpp"
#include "tools/text/CaseConversion.hpp"

#include <array>

#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

ToolDeclaration caseDeclaration() {
    return {.id = "case",
            .title = "Case",
            .category = ToolCategory::text,
            .summary = "Convert text between 14 letter cases.",
            .keywords = {"convert", "camel", "snake", "kebab", "upper", "lower", "title"},
            .modes = {{"lower", "lowercase"},
                      {"upper", "UPPERCASE"},
                      {"title", "Title Case"},
                      {"sentence", "Sentence case"},
                      {"camel", "camelCase"},
                      {"pascal", "PascalCase"},
                      {"snake", "snake_case"},
                      {"constant", "CONSTANT_CASE"},
                      {"kebab", "kebab-case"},
                      {"train", "Train-Case"},
                      {"dot", "dot.case"},
                      {"path", "path/case"},
                      {"alternating", "aLtErNaTiNg"},
                      {"inverse", "iNVERSE"}}};
}

constexpr std::array<std::string_view, 18> kMinorWords = {"a",  "an",  "and", "as",  "at", "but",
                                                          "by", "for", "in",  "nor", "of", "on",
                                                          "or", "the", "to",  "up",  "vs", "via"};

struct CharClass {
    bool letter = false;
    bool number = false;
    bool upper = false;
    bool lower = false;
};

CharClass classify(std::string_view g) {
    CharClass k;
    if (g.size() == 1 && static_cast<unsigned char>(g[0]) < 0x80) {
        char c = g[0];
        k.upper = c >= 'A' && c <= 'Z';
        k.lower = c >= 'a' && c <= 'z';
        k.letter = k.upper || k.lower;
        k.number = c >= '0' && c <= '9';
        return k;
    }
    std::size_t pos = 0;
    char32_t first = unicode::decode(g, pos);
    k.letter = unicode::isAlphabetic(first);
    k.number = unicode::hasNumericType(first);
    if (pos == g.size()) {
        k.upper = unicode::isUppercase(first);
        k.lower = unicode::isLowercase(first);
    } else {
        std::string up = unicode::toUpper(g), low = unicode::toLower(g);
        k.upper = up == g && low != g;
        k.lower = low == g && up != g;
    }
    return k;
}

std::string alternating(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool upperNext = false;
    unicode::forEachGrapheme(text, [&](std::string_view g) {
        if (classify(g).letter) {
            out += upperNext ? unicode::toUpper(g) : unicode::toLower(g);
            upperNext = !upperNext;
        } else {
            out.append(g);
        }
    });
    return out;
}

std::string inverse(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    unicode::forEachGrapheme(text, [&](std::string_view g) {
        out += classify(g).upper ? unicode::toLower(g) : unicode::toUpper(g);
    });
    return out;
}

}  // namespace

CaseConverter::CaseConverter() : TextTool(caseDeclaration()) {}

namespace {

// Calls emit(word) for each word of one line of characters, by the rules of `words`.
template <typename Emit>
void splitWords(const std::vector<std::string_view>& chars, const std::vector<CharClass>& classes,
                Emit&& emit) {
    std::size_t start = 0, length = 0;  // the current word: `length` characters from `start`
    auto finish = [&] {
        if (length == 0) return;
        const char* begin = chars[start].data();
        const char* end = chars[start + length - 1].data() + chars[start + length - 1].size();
        emit(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        length = 0;
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const CharClass& c = classes[i];
        if (!c.letter && !c.number) {
            finish();
            continue;
        }
        if (length > 0) {
            const CharClass& prev = classes[i - 1];
            bool acronymEnds =
                prev.upper && c.upper && i + 1 < chars.size() && classes[i + 1].lower;
            if ((prev.lower && c.upper) || (prev.letter && c.number) || (prev.number && c.letter) ||
                acronymEnds) {
                finish();
            }
        }
        if (length == 0) start = i;
        ++length;
    }
    finish();
}

// The words of a text as views into it: a word never spans a separator, so it is contiguous.
template <typename Emit>
void forEachWord(std::string_view text, Emit&& emit) {
    std::vector<std::string_view> chars;
    std::vector<CharClass> classes;
    // A line feed separates words and is never lowercase, so lines split independently.
    for (std::string_view line : text::splitLines(text)) {
        chars.clear();
        classes.clear();
        if (unicode::isAscii(line)) {
            for (std::size_t i = 0; i < line.size(); ++i) chars.push_back(line.substr(i, 1));
        } else {
            unicode::forEachGrapheme(line, [&](std::string_view g) { chars.push_back(g); });
        }
        for (auto g : chars) classes.push_back(classify(g));
        splitWords(chars, classes, emit);
    }
}

}  // namespace

std::vector<std::string> CaseConverter::words(std::string_view text) {
    std::vector<std::string> out;
    forEachWord(text, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

std::string CaseConverter::titleCase(std::string_view text) {
    std::vector<std::string_view> chunks = text::splitAll(text, " ");
    std::vector<std::string> out;
    out.reserve(chunks.size());
    bool seenWord = false;
    for (auto chunk : chunks) {
        std::string low = unicode::toLower(chunk);
        bool minor = false;
        for (auto m : kMinorWords) minor |= low == m;
        out.push_back(!seenWord || !minor ? unicode::upperFirst(low) : low);
        if (!chunk.empty()) seenWord = true;
    }
    return text::joinWith(out, " ");
}

std::string CaseConverter::sentenceCase(std::string_view text) {
    std::string low = unicode::toLower(text);
    std::string out;
    out.reserve(low.size());
    bool capitalizeNext = true;
    unicode::forEachGrapheme(low, [&](std::string_view g) {
        if (capitalizeNext && classify(g).letter) {
            out += unicode::toUpper(g);
            capitalizeNext = false;
        } else {
            out.append(g);
        }
        if (g == "." || g == "!" || g == "?" || g == "\n") capitalizeNext = true;
    });
    return out;
}

std::string CaseConverter::run(const std::string& text, const std::string& mode,
                               const Params&) const {
    return convertCase(text, mode);
}

std::string convertCase(std::string_view text, std::string_view mode) {
    if (mode == "lower") return unicode::toLower(text);
    if (mode == "upper") return unicode::toUpper(text);
    if (mode == "title") return CaseConverter::titleCase(text);
    if (mode == "sentence") return CaseConverter::sentenceCase(text);
    if (mode == "alternating") return alternating(text);
    if (mode == "inverse") return inverse(text);

    enum class Style { lower, upper, capital, camel };
    struct Joined {
        const char* mode;
        const char* sep;
        Style style;
    };
    constexpr Joined joined[] = {{"camel", "", Style::camel},  {"pascal", "", Style::capital},
                                 {"snake", "_", Style::lower}, {"constant", "_", Style::upper},
                                 {"kebab", "-", Style::lower}, {"train", "-", Style::capital},
                                 {"dot", ".", Style::lower},   {"path", "/", Style::lower}};
    for (const auto& j : joined) {
        if (mode != j.mode) continue;
        std::string out;
        out.reserve(text.size());
        bool first = true;
        forEachWord(text, [&](std::string_view w) {
            if (!first) out += j.sep;
            Style style =
                j.style == Style::camel ? (first ? Style::lower : Style::capital) : j.style;
            switch (style) {
                case Style::lower:
                    out += unicode::toLower(w);
                    break;
                case Style::upper:
                    out += unicode::toUpper(w);
                    break;
                default:
                    out += unicode::capitalize(w);
                    break;
            }
            first = false;
        });
        return out;
    }
    throw ToolError::unknownMode(std::string(mode));
}

}  // namespace quorvant
