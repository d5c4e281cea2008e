// Letter-case conversion over user-perceived characters: the word splitter, the title and
// sentence casers and every case style by its mode id.
#include "tools/text/CaseConversion.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/tool/TextRunStop.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/CaseConverter.hpp"

namespace quorvant {

namespace {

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

// Splits a line into words by the rules of `words`, one character at a time: a character's
// place is settled once the character after it is known, so no line is ever held as a list of
// characters. Calls emit(word) with views into the line: a word never spans a separator.
template <typename Emit>
class WordSplitter {
  public:
    explicit WordSplitter(Emit& emit) : emit_(emit) {}

    void push(std::string_view g, const CharClass& c) {
        if (pending_) settle(&c);
        pendingChar_ = g;
        pendingClass_ = c;
        pending_ = true;
    }

    // The end of the line.
    void end() {
        if (pending_) settle(nullptr);
        pending_ = false;
        finish();
    }

  private:
    void settle(const CharClass* next) {
        const CharClass& c = pendingClass_;
        if (!c.letter && !c.number) {
            finish();
        } else {
            if (inWord_) {
                const CharClass& prev = previous_;
                const bool acronymEnds = prev.upper && c.upper && next && next->lower;
                if ((prev.lower && c.upper) || (prev.letter && c.number) ||
                    (prev.number && c.letter) || acronymEnds)
                    finish();
            }
            if (!inWord_) begin_ = pendingChar_.data();
            inWord_ = true;
            wordEnd_ = pendingChar_.data() + pendingChar_.size();
        }
        previous_ = c;
    }

    void finish() {
        if (!inWord_) return;
        emit_(std::string_view(begin_, static_cast<std::size_t>(wordEnd_ - begin_)));
        inWord_ = false;
    }

    Emit& emit_;
    std::string_view pendingChar_;
    CharClass pendingClass_;
    bool pending_ = false;
    CharClass previous_;
    bool inWord_ = false;
    const char* begin_ = nullptr;
    const char* wordEnd_ = nullptr;
};

// The words of a text as views into it.
template <typename Emit>
void forEachWord(std::string_view text, Emit&& emit) {
    // A line feed separates words and is never lowercase, so lines split independently.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t lf = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, lf - start);
        start = lf + 1;
        if (unicode::isAscii(line)) {
            WordSplitter<Emit> splitter(emit);
            for (std::size_t i = 0; i < line.size(); ++i) {
                const std::string_view g = line.substr(i, 1);
                splitter.push(g, classify(g));
            }
            splitter.end();
            continue;
        }
        // What `emit` does with a word may segment text itself: it does so with a break
        // iterator of its own, so each word is handed over as soon as it is known.
        WordSplitter<Emit> splitter(emit);
        unicode::forEachGrapheme(line, [&](std::string_view g) { splitter.push(g, classify(g)); });
        splitter.end();
    }
}

}  // namespace

std::vector<std::string> CaseConverter::words(std::string_view text) {
    std::vector<std::string> out;
    forEachWord(text, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

std::string CaseConverter::titleCase(std::string_view text) {
    // Space by space into one result: a list of the words and of their cased copies would take
    // many times the text's size on a long text.
    std::string out;
    out.reserve(text.size());
    bool seenWord = false;
    textrun::Pace pace;
    for (std::size_t start = 0;;) {
        pace.check();
        const std::size_t space = text.find(' ', start);
        const std::string_view chunk =
            text.substr(start, space == std::string_view::npos ? space : space - start);
        const std::string low = unicode::toLower(chunk);
        bool minor = false;
        for (auto m : kMinorWords) minor |= low == m;
        if (!seenWord || !minor) {
            const std::size_t first = unicode::firstGraphemeLength(low);
            out += unicode::toUpper(std::string_view(low).substr(0, first));
            out.append(low, first);
        } else {
            out += low;
        }
        if (!chunk.empty()) seenWord = true;
        if (space == std::string_view::npos) break;
        out += ' ';
        start = space + 1;
    }
    return out;
}

std::string CaseConverter::sentenceCase(std::string_view text) {
    std::string low = unicode::toLower(text);
    std::string out;
    out.reserve(low.size());
    bool capitalizeNext = true;
    textrun::Pace pace(1 << 16);
    unicode::forEachGrapheme(low, [&](std::string_view g) {
        pace.check();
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
