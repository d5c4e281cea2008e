// Word counts, repeated phrases and doubled words; the report lines are read back by the
// result view, so their layout is fixed.
#include "tools/text/WordFrequency.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "core/tool/TextRunStop.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Lines.hpp"
#include "tools/text/StopWords.hpp"

namespace quorvant {

const std::unordered_set<std::string_view>& stopWords() {
    static const std::unordered_set<std::string_view> words = {
        "the",  "a",    "an",  "and", "or",  "of",   "to",   "in",  "is",  "it", "that", "for",
        "on",   "with", "as",  "was", "are", "be",   "this", "at",  "by",  "i",  "you",  "we",
        "they", "he",   "she", "but", "not", "from", "have", "has", "had", "so", "if"};
    return words;
}

namespace {

ToolDeclaration frequencyDeclaration() {
    return {
        .id = WordFrequency::kId,
        .title = "Word frequency",
        .symbol = "chart.bar",
        .layouts = {{.kind = ResultLayout::Kind::countBars, .modes = {"words"}},
                    {.kind = ResultLayout::Kind::plain, .modes = {"phrases"}}},
        .category = ToolCategory::text,
        .summary = "Most used words, repeated phrases and duplicate words.",
        .keywords = {"duplicate words", "repeated", "keyword density", "phrases"},
        .modes = {{"words", "Top words"},
                  {"phrases", "Repeated phrases"},
                  {"doubled", "Doubled words"}},
        .parameters = {ToolParameter::toggle("stop", "Skip common words", true)},
        .sample = "the plan is the plan and the plan is good. we ship the plan on friday friday"};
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
    unicode::forEachWord(text, [&, pace = textrun::Pace()](std::string_view word) mutable {
        pace.check();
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

// Each distinct token once, and the text as the list of their numbers: a list of strings would
// take several times the text for short words.
struct TokenList {
    std::vector<std::string> names;
    std::vector<std::uint32_t> ids;
};

TokenList tokenList(std::string_view text) {
    TokenList list;
    std::unordered_map<std::string, std::uint32_t> known;
    unicode::forEachWord(text, [&, pace = textrun::Pace()](std::string_view word) mutable {
        pace.check();
        auto [at, added] =
            known.try_emplace(token(word), static_cast<std::uint32_t>(list.names.size()));
        if (added) list.names.push_back(at->first);
        list.ids.push_back(at->second);
    });
    return list;
}

// A phrase of two to four tokens by their numbers.
struct Gram {
    std::array<std::uint32_t, 4> ids{};
    bool operator==(const Gram&) const = default;
};

struct GramHash {
    std::size_t operator()(const Gram& g) const {
        std::uint64_t h = 0;
        for (std::uint32_t id : g.ids) h = (h ^ id) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

std::string repeatedPhrases(const TokenList& tokens) {
    struct Entry {
        std::string phrase;
        std::int64_t count;
        std::size_t length;
    };
    std::vector<Entry> repeated;
    // One length at a time: only the phrases of one length are ever counted at once.
    const std::vector<std::uint32_t>& ids = tokens.ids;
    for (std::size_t n = 2; n <= 4; ++n) {
        std::unordered_map<Gram, std::int64_t, GramHash> counts;
        for (std::size_t i = 0; i + n <= ids.size(); ++i) {
            Gram gram;
            std::copy(ids.begin() + static_cast<std::ptrdiff_t>(i),
                      ids.begin() + static_cast<std::ptrdiff_t>(i + n), gram.ids.begin());
            ++counts[gram];
        }
        for (const auto& [gram, count] : counts) {
            if (count < 2) continue;
            std::string phrase = tokens.names[gram.ids[0]];
            for (std::size_t k = 1; k < n; ++k) (phrase += ' ') += tokens.names[gram.ids[k]];
            const std::size_t length = unicode::graphemeCount(phrase);
            repeated.push_back({std::move(phrase), count, length});
        }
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

std::string doubledWords(const TokenList& tokens) {
    std::vector<std::string> lines;
    for (std::size_t i = 1; i < tokens.ids.size(); ++i) {
        if (tokens.ids[i] != tokens.ids[i - 1]) continue;
        const std::string& word = tokens.names[tokens.ids[i]];
        lines.push_back("\u201C" + word + " " + word + "\u201D");
    }
    if (lines.empty()) return "No doubled words.";
    return text::joinWith(lines, "\n");
}

}  // namespace

WordFrequency::WordFrequency() : TextTool(frequencyDeclaration()) {}

std::vector<std::string> WordFrequency::tokens(std::string_view text) {
    std::vector<std::string> out;
    unicode::forEachWord(text, [&, pace = textrun::Pace()](std::string_view word) mutable {
        pace.check();
        out.push_back(token(word));
    });
    return out;
}

std::string WordFrequency::run(const std::string& text, const std::string& mode,
                               const Params& params) const {
    if (mode == "words") return topWords(text, params.flag("stop"));
    if (mode == "phrases") return repeatedPhrases(tokenList(text));
    if (mode == "doubled") return doubledWords(tokenList(text));
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
