// Text figures and their aligned report.
#include "tools/text/TextCounter.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/util/Whitespace.hpp"
#include "platform/unicode/AsciiSegments.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

ToolDeclaration counterDeclaration() {
    return {.id = TextCounter::kId,
            .title = "Word counter",
            .symbol = "number",
            .category = ToolCategory::text,
            .summary = "Words, characters, lines and reading time.",
            .keywords = {"count", "characters", "words", "length", "reading time"},
            .modes = {{"stats", "Stats"}},
            .sample =
                "Quorvant puts a toolbox in your menu bar. Every tool runs on this computer, so "
                "nothing you paste ever "
                "leaves it.\n\nPress Ctrl+Shift+Space to search."};
}

bool isLetterOrNumber(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return unicode::isAlphabetic(c) || unicode::hasNumericType(c);
}

bool isWhiteSpace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return unicode::isWhiteSpace(c);
}

// Whether the line holds nothing but the spaces a trim drops. Most lines start with ink: one
// byte decides.
bool isBlank(std::string_view line) {
    if (!line.empty()) {
        const auto first = static_cast<unsigned char>(line.front());
        if (first < 0x80 && first != ' ' && first != '\t') return false;
    }
    return whitespace::trim(line).empty();
}

// The figures gathered a line at a time: every one of them is decided within a line, so a
// text of any length is counted holding one line of it.
class Tally {
  public:
    // One line with its line feed, if it has one; the text's last line has none.
    void line(std::string_view withFeed) {
        stats_.bytes += static_cast<std::int64_t>(withFeed.size());
        ++lineCount_;
        std::string_view line = withFeed;
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        const bool blank = isBlank(line);
        if (!blank && !inParagraph_) ++stats_.paragraphs;
        inParagraph_ = !blank;
        if (withFeed.empty()) return;

        if (unicode::isAscii(withFeed)) {
            // Plain ASCII lines are cut without ICU, and only CR LF joins two bytes into a
            // character.
            stats_.words += static_cast<std::int64_t>(unicode::ascii::wordCount(withFeed));
            // Written so that the compiler takes many bytes a step.
            const auto* b = reinterpret_cast<const unsigned char*>(withFeed.data());
            const std::size_t n = withFeed.size();
            std::int64_t ink = 0, pairs = 0;
            for (std::size_t i = 0; i < n; ++i) ink += (b[i] != ' ') & (b[i] - 9u > 4u);
            for (std::size_t i = 0; i + 1 < n; ++i) pairs += (b[i] == '\r') & (b[i + 1] == '\n');
            stats_.characters += static_cast<std::int64_t>(withFeed.size()) - pairs;
            stats_.charactersNoSpaces += ink;
            // A sentence counts when it holds a letter or a digit.
            unicode::ascii::sentences(withFeed, [&](std::string_view sentence) {
                for (char c : sentence) {
                    if (isLetterOrNumber(static_cast<unsigned char>(c))) {
                        ++stats_.sentences;
                        return;
                    }
                }
            });
            return;
        }
        stats_.words += static_cast<std::int64_t>(unicode::wordCount(withFeed));
        unicode::forEachGrapheme(withFeed, [&](std::string_view g) {
            ++stats_.characters;
            if (!isWhiteSpace(unicode::firstScalar(g))) ++stats_.charactersNoSpaces;
        });
        // A sentence counts when one of its characters starts with a letter or number scalar.
        unicode::forEachSentence(withFeed, [&](std::string_view sentence) {
            // Its first scalar starts its first character: an ASCII letter or digit there
            // decides without walking the rest.
            const auto first = static_cast<unsigned char>(sentence.empty() ? 0 : sentence[0]);
            bool counts = first < 0x80 && isLetterOrNumber(first);
            if (!counts && unicode::isAscii(sentence)) {
                for (char c : sentence) counts |= isLetterOrNumber(static_cast<unsigned char>(c));
            } else if (!counts) {
                unicode::forEachGrapheme(sentence, [&](std::string_view g) {
                    counts |= isLetterOrNumber(unicode::firstScalar(g));
                });
            }
            if (counts) ++stats_.sentences;
        });
    }

    // Takes every complete line of `text` and returns the part after the last line feed.
    std::string_view lines(std::string_view text) {
        std::size_t start = 0;
        for (std::size_t lf; (lf = text.find('\n', start)) != std::string_view::npos;
             start = lf + 1)
            line(text.substr(start, lf + 1 - start));
        return text.substr(start);
    }

    TextCounter::Stats finish(std::string_view rest) {
        line(rest);
        stats_.lines = stats_.bytes == 0 ? 0 : lineCount_;
        stats_.readingSeconds = static_cast<std::int64_t>(
            std::llround(static_cast<double>(stats_.words) * 60.0 / 238.0));
        return stats_;
    }

  private:
    TextCounter::Stats stats_;
    std::int64_t lineCount_ = 0;
    bool inParagraph_ = false;
};

std::string report(const TextCounter::Stats& s) {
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

}  // namespace

TextCounter::TextCounter() : TextTool(counterDeclaration()) {}

TextCounter::Stats TextCounter::stats(std::string_view text) {
    Tally tally;
    return tally.finish(tally.lines(text));
}

std::string TextCounter::run(const std::string& text, const std::string&, const Params&) const {
    return report(stats(text));
}

bool TextCounter::readsStream(const std::string&) const {
    return true;
}

std::string TextCounter::runStream(TextStream& text, const std::string&, const Params&) const {
    Tally tally;
    std::vector<char> block(std::size_t{1} << 20);
    std::size_t carried = 0;  // the start of a line the last block cut short
    while (const std::size_t n = text.read(block.data() + carried, block.size() - carried)) {
        const std::string_view rest = tally.lines({block.data(), carried + n});
        carried = rest.size();
        std::memmove(block.data(), rest.data(), carried);
        // A line longer than the block: make room for the rest of it.
        if (carried == block.size()) block.resize(2 * block.size());
    }
    return report(tally.finish({block.data(), carried}));
}

}  // namespace quorvant
