// Letter-case conversion over user-perceived characters.
#include "tools/text/CaseConverter.hpp"

#include <array>
#include <functional>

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

constexpr std::array<std::string_view, 18> kMinorWords = {
    "a", "an", "and", "as", "at", "but", "by", "for", "in",
    "nor", "of", "on", "or", "the", "to", "up", "vs", "via"};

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

std::string joinMapped(const std::vector<std::string>& words, std::string_view sep,
                       const std::function<std::string(std::size_t, const std::string&)>& map) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out.append(sep);
        out += map(i, words[i]);
    }
    return out;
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

std::vector<std::string> CaseConverter::words(std::string_view text) {
    std::vector<std::string_view> chars = unicode::graphemes(text);
    std::vector<CharClass> classes;
    classes.reserve(chars.size());
    for (auto g : chars) classes.push_back(classify(g));

    std::vector<std::string> out;
    std::string current;
    CharClass prev;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const CharClass& c = classes[i];
        if (!c.letter && !c.number) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
            continue;
        }
        if (!current.empty()) {
            bool acronymEnds = prev.upper && c.upper && i + 1 < chars.size() && classes[i + 1].lower;
            if ((prev.lower && c.upper) || (prev.letter && c.number) || (prev.number && c.letter) ||
                acronymEnds) {
                out.push_back(std::move(current));
                current.clear();
            }
        }
        current.append(chars[i]);
        prev = c;
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string CaseConverter::titleCase(std::string_view text) {
    std::vector<std::string_view> pieces = text::splitAll(text, " ");
    std::vector<std::string> out;
    out.reserve(pieces.size());
    bool seenWord = false;
    for (auto piece : pieces) {
        std::string low = unicode::toLower(piece);
        bool minor = false;
        for (auto m : kMinorWords) minor |= low == m;
        out.push_back(!seenWord || !minor ? unicode::upperFirst(low) : low);
        if (!piece.empty()) seenWord = true;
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

std::string CaseConverter::run(const std::string& text, const std::string& mode, const Params&) const {
    if (mode == "lower") return unicode::toLower(text);
    if (mode == "upper") return unicode::toUpper(text);
    if (mode == "title") return titleCase(text);
    if (mode == "sentence") return sentenceCase(text);
    if (mode == "alternating") return alternating(text);
    if (mode == "inverse") return inverse(text);

    auto lower = [](std::size_t, const std::string& w) { return unicode::toLower(w); };
    auto upper = [](std::size_t, const std::string& w) { return unicode::toUpper(w); };
    auto capital = [](std::size_t, const std::string& w) { return unicode::capitalize(w); };
    auto camel = [](std::size_t i, const std::string& w) {
        return i == 0 ? unicode::toLower(w) : unicode::capitalize(w);
    };
    struct Joined {
        const char* mode;
        const char* sep;
        std::function<std::string(std::size_t, const std::string&)> map;
    };
    const Joined joined[] = {{"camel", "", camel},   {"pascal", "", capital}, {"snake", "_", lower},
                             {"constant", "_", upper}, {"kebab", "-", lower},  {"train", "-", capital},
                             {"dot", ".", lower},      {"path", "/", lower}};
    for (const auto& j : joined) {
        if (mode == j.mode) return joinMapped(words(text), j.sep, j.map);
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
