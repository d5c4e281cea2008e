// Text figures and their aligned report.
#include "tools/text/TextCounter.hpp"

#include <cmath>

#include "core/util/Whitespace.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

ToolDeclaration counterDeclaration() {
    return {.id = "count",
            .title = "Word counter",
            .category = ToolCategory::text,
            .summary = "Words, characters, lines and reading time.",
            .keywords = {"count", "characters", "words", "length", "reading time"},
            .modes = {{"stats", "Stats"}}};
}

bool isLetterOrNumber(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return unicode::isAlphabetic(c) || unicode::hasNumericType(c);
}

bool isWhiteSpace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return unicode::isWhiteSpace(c);
}

}  // namespace

TextCounter::TextCounter() : TextTool(counterDeclaration()) {}

TextCounter::Stats TextCounter::stats(std::string_view text) {
    Stats s;
    s.bytes = static_cast<std::int64_t>(text.size());
    s.words = static_cast<std::int64_t>(unicode::wordCount(text));

    bool inParagraph = false;
    std::int64_t lineCount = 0;
    for (std::string_view line : text::splitLines(text)) {
        ++lineCount;
        bool blank = whitespace::trim(line).empty();
        if (!blank && !inParagraph) ++s.paragraphs;
        inParagraph = !blank;

        // Characters of the line and its line feed; plain ASCII lines skip segmentation.
        const bool lastLine = line.data() + line.size() == text.data() + text.size();
        std::string_view withFeed(line.data(), line.size() + (lastLine ? 0 : 1));
        if (unicode::isAscii(withFeed)) {
            for (std::size_t i = 0; i < withFeed.size(); ++i) {
                ++s.characters;
                if (withFeed[i] == '\r' && i + 1 < withFeed.size() && withFeed[i + 1] == '\n')
                    ++i;
                else if (!isWhiteSpace(static_cast<unsigned char>(withFeed[i])))
                    ++s.charactersNoSpaces;
            }
        } else {
            unicode::forEachGrapheme(withFeed, [&](std::string_view g) {
                ++s.characters;
                if (!isWhiteSpace(unicode::firstScalar(g))) ++s.charactersNoSpaces;
            });
        }
    }
    s.lines = text.empty() ? 0 : lineCount;

    // A sentence counts when one of its characters starts with a letter or number scalar.
    unicode::forEachSentence(text, [&](std::string_view sentence) {
        bool counts = false;
        if (unicode::isAscii(sentence)) {
            for (char c : sentence) counts |= isLetterOrNumber(static_cast<unsigned char>(c));
        } else {
            unicode::forEachGrapheme(sentence, [&](std::string_view g) {
                counts |= isLetterOrNumber(unicode::firstScalar(g));
            });
        }
        if (counts) ++s.sentences;
    });

    s.readingSeconds =
        static_cast<std::int64_t>(std::llround(static_cast<double>(s.words) * 60.0 / 238.0));
    return s;
}

std::string TextCounter::run(const std::string& text, const std::string&, const Params&) const {
    Stats s = stats(text);
    auto row = [](std::string label, const std::string& value) {
        label.resize(13, ' ');
        return label + value;
    };
    std::string reading = s.readingSeconds > 59
                              ? std::to_string(s.readingSeconds / 60) + "\u00A0min"
                              : std::to_string(s.readingSeconds) + "\u00A0s";
    const std::pair<const char*, std::int64_t> figures[] = {{"Words", s.words},
                                                            {"Characters", s.characters},
                                                            {"No spaces", s.charactersNoSpaces},
                                                            {"Bytes", s.bytes},
                                                            {"Lines", s.lines},
                                                            {"Paragraphs", s.paragraphs},
                                                            {"Sentences", s.sentences}};
    std::string out;
    for (const auto& [label, value] : figures)
        out += row(label, unicode::formatGrouped(value)) + "\n";
    return out + row("Reading", reading);
}

}  // namespace quorvant
