// Word counts, repeated phrases and doubled words; the report lines are read back by the
// result view, so their layout is fixed.
#include "tools/text/WordFrequency.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

ToolDeclaration frequencyDeclaration() {
    return {.id = "frequency",
            .title = "Word frequency",
            .category = ToolCategory::text,
            .summary = "Most used words, repeated phrases and duplicate words.",
            .keywords = {"duplicate words", "repeated", "keyword density", "phrases"},
            .modes = {{"words", "Top words"},
                      {"phrases", "Repeated phrases"},
                      {"doubled", "Doubled words"}},
            .parameters = {ToolParameter::toggle("stop", "Skip common words", true)}};
}

const std::unordered_set<std::string_view>& stopWords() {
    static const std::unordered_set<std::string_view> words = {
        "the",  "a",    "an",  "and", "or",  "of",   "to",   "in",  "is",  "it", "that", "for",
        "on",   "with", "as",  "was", "are", "be",   "this", "at",  "by",  "i",  "you",  "we",
        "they", "he",   "she", "but", "not", "from", "have", "has", "had", "so", "if"};
    return words;
}

constexpr std::size_t kTopLines = 50;

// A token as its table key: lower-cased and composed, so equivalent spellings count together.
std::string token(std::string_view word) {
    return unicode::nfc(unicode::toLower(word));
}

// Right-justifies `text` in `width` characters.
std::string padLeft(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// The word left-justified in 20 characters, one space, the count in 5, two spaces, the share
// with one decimal in 5, and "%". Written without the C locale so the decimal point is always
// a full stop: the result view reads these lines back.
std::string wordLine(const std::string& word, std::int64_t count, std::int64_t total) {
    std::string out = word;
    std::size_t length = unicode::graphemeCount(word);
    if (length < 20) out.append(20 - length, ' ');
    char share[64];
    double percent = static_cast<double>(count) / static_cast<double>(total) * 100.0;
    auto end = std::to_chars(share, share + sizeof share, percent, std::chars_format::fixed, 1).ptr;
    return out + " " + padLeft(std::to_string(count), 5) + "  " +
           padLeft(std::string(share, end), 5) + "%";
}

std::string topWords(std::string_view text, bool skipStopWords) {
    std::unordered_map<std::string, std::int64_t> counts;
    std::int64_t total = 0;
    unicode::forEachWord(text, [&](std::string_view word) {
        ++total;
        std::string t = token(word);
        if (skipStopWords && stopWords().count(t)) return;
        ++counts[std::move(t)];
    });
    if (total == 0) total = 1;

    std::vector<std::pair<std::string, std::int64_t>> ranked(counts.begin(), counts.end());
    auto better = [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    std::size_t keep = std::min(kTopLines, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep),
                      ranked.end(), better);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < keep; ++i)
        lines.push_back(wordLine(ranked[i].first, ranked[i].second, total));
    return text::joinWith(lines, "\n");
}

std::string repeatedPhrases(const std::vector<std::string>& tokens) {
    std::unordered_map<std::string, std::int64_t> counts;
    for (std::size_t n = 2; n <= 4; ++n) {
        for (std::size_t i = 0; i + n <= tokens.size(); ++i) {
            std::string phrase = tokens[i];
            for (std::size_t k = 1; k < n; ++k) phrase += " " + tokens[i + k];
            ++counts[std::move(phrase)];
        }
    }
    struct Entry {
        std::string phrase;
        std::int64_t count;
        std::size_t length;
    };
    std::vector<Entry> repeated;
    for (auto& [phrase, count] : counts) {
        if (count > 1) repeated.push_back({phrase, count, unicode::graphemeCount(phrase)});
    }
    if (repeated.empty()) return "No repeated phrases.";
    // Count, then length; the text itself only keeps the order the same from run to run.
    std::sort(repeated.begin(), repeated.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count) return a.count > b.count;
        if (a.length != b.length) return a.length > b.length;
        return a.phrase < b.phrase;
    });
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::min(kTopLines, repeated.size()); ++i) {
        lines.push_back(std::to_string(repeated[i].count) + "\u00D7  " + repeated[i].phrase);
    }
    return text::joinWith(lines, "\n");
}

std::string doubledWords(const std::vector<std::string>& tokens) {
    std::vector<std::string> lines;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i] == tokens[i - 1])
            lines.push_back("\u201C" + tokens[i] + " " + tokens[i] + "\u201D");
    }
    if (lines.empty()) return "No doubled words.";
    return text::joinWith(lines, "\n");
}

}  // namespace

WordFrequency::WordFrequency() : TextTool(frequencyDeclaration()) {}

std::vector<std::string> WordFrequency::tokens(std::string_view text) {
    std::vector<std::string> out;
    unicode::forEachWord(text, [&](std::string_view word) { out.push_back(token(word)); });
    return out;
}

std::string WordFrequency::run(const std::string& text, const std::string& mode,
                               const Params& params) const {
    if (mode == "words") return topWords(text, params.flag("stop"));
    if (mode == "phrases") return repeatedPhrases(tokens(text));
    if (mode == "doubled") return doubledWords(tokens(text));
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
