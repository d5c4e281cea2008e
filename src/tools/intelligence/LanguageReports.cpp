#include "tools/intelligence/LanguageReports.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant::languagereport {

namespace {

struct TagClass {
    const char* tag;
    const char* name;  // nullptr: punctuation
};

// Apertium's part-of-speech tags (those of the English, Romance and East Slavic analysers) and
// the class each stands for.
constexpr TagClass kTags[] = {{"n", "Noun"},
                              {"np", "Noun"},
                              {"vblex", "Verb"},
                              {"vbser", "Verb"},
                              {"vbhaver", "Verb"},
                              {"vbmod", "Verb"},
                              {"vaux", "Verb"},
                              {"vbdo", "Verb"},
                              {"v", "Verb"},
                              {"adj", "Adjective"},
                              {"adv", "Adverb"},
                              {"preadv", "Adverb"},
                              {"prn", "Pronoun"},
                              {"rel", "Pronoun"},
                              {"det", "Determiner"},
                              {"detnt", "Determiner"},
                              {"predet", "Determiner"},
                              {"pr", "Preposition"},
                              {"num", "Number"},
                              {"cnjcoo", "Conjunction"},
                              {"cnjsub", "Conjunction"},
                              {"cnjadv", "Conjunction"},
                              {"ij", "Interjection"},
                              {"gen", "Particle"},
                              {"prcl", "Particle"},
                              {"sent", nullptr},
                              {"cm", nullptr},
                              {"lpar", nullptr},
                              {"rpar", nullptr},
                              {"lquest", nullptr},
                              {"quot", nullptr},
                              {"guio", nullptr},
                              {"apos", nullptr},
                              {"punct", nullptr}};

// Lemmas an analyser writes for a word it files under a class alone, with no dictionary form of
// its own: Apertium's English and Spanish give every personal pronoun "prpers".
constexpr std::string_view kPlaceholderLemmas[] = {"prpers"};

bool placeholder(const apertium::Part& part) {
    return std::find(std::begin(kPlaceholderLemmas), std::end(kPlaceholderLemmas), part.lemma) !=
           std::end(kPlaceholderLemmas);
}

bool tagged(const apertium::Part& part, std::string_view tag) {
    return std::find(part.tags.begin(), part.tags.end(), tag) != part.tags.end();
}

// A pronoun joined to a verb ("dá-me-lo") that came with a placeholder: its form by person and
// number, as the other analysers write these pronouns' lemmas (me, te, nos, os, le, lo).
std::optional<std::string> joinedPronoun(const apertium::Part& part) {
    const bool plural = tagged(part, "pl");
    if (tagged(part, "p1")) return plural ? "nos" : "me";
    if (tagged(part, "p2")) return plural ? "os" : "te";
    if (tagged(part, "p3")) return tagged(part, "mf") ? "le" : "lo";
    return std::nullopt;
}

bool hasLetterOrDigit(std::string_view s) {
    bool found = false;
    unicode::forEachWord(s, [&](std::string_view) { found = true; });
    return found;
}

bool startsUpper(std::string_view s) {
    return !s.empty() && s.front() >= 'A' && s.front() <= 'Z';
}

// "I" read as the Roman numeral one where it is the pronoun: the taggers pick the numeral in
// "I think I can". The numeral stands after a name or a capitalised word inside a sentence
// ("Henry I", "World War I"); anywhere else "I" is the pronoun.
bool pronounI(const std::vector<apertium::Unit>& units, std::size_t i) {
    const apertium::Unit& u = units[i];
    if (u.surface != "I" || !u.known() || u.parts.front().tags.empty() ||
        u.parts.front().tags.front() != "num")
        return false;
    if (i == 0) return true;
    const apertium::Unit& before = units[i - 1];
    const bool properNoun = before.known() && !before.parts.front().tags.empty() &&
                            before.parts.front().tags.front() == "np";
    if (properNoun) return false;
    const bool sentenceStart =
        i == 1 || (units[i - 2].known() && !units[i - 2].parts.front().tags.empty() &&
                   units[i - 2].parts.front().tags.front() == "sent");
    return !(startsUpper(before.surface) && !sentenceStart);
}

std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

}  // namespace

std::optional<std::string> className(const apertium::Unit& unit) {
    if (!unit.known() || unit.parts.front().tags.empty()) return "OtherWord";
    const std::string& first = unit.parts.front().tags.front();
    for (const TagClass& t : kTags)
        if (first == t.tag) return t.name ? std::optional<std::string>(t.name) : std::nullopt;
    return "OtherWord";
}

std::vector<Word> words(const std::vector<apertium::Unit>& units) {
    std::vector<Word> out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const apertium::Unit& u = units[i];
        if (!hasLetterOrDigit(u.surface)) continue;
        if (pronounI(units, i)) {
            out.push_back({u.surface, "Pronoun", std::nullopt});
            continue;
        }
        if (!u.known()) {
            out.push_back({u.surface, std::nullopt, std::nullopt});
            continue;
        }
        std::optional<std::string> name = className(u);
        if (!name) continue;
        std::vector<std::string> lemmas;
        for (const apertium::Part& p : u.parts) {
            if (!placeholder(p)) {
                if (!p.lemma.empty()) lemmas.push_back(p.lemma);
            } else if (u.parts.size() > 1) {
                if (std::optional<std::string> form = joinedPronoun(p))
                    lemmas.push_back(std::move(*form));
            }
        }
        // A word with a placeholder for its only lemma has none: it keeps its own form.
        std::optional<std::string> lemma;
        if (!lemmas.empty()) lemma = join(lemmas, " ");
        out.push_back({u.surface, std::move(name), std::move(lemma)});
    }
    return out;
}

std::vector<Word> plainWords(std::string_view text) {
    std::vector<Word> out;
    unicode::forEachWord(text, [&](std::string_view w) {
        out.push_back({std::string(w), {}, {}});
    });
    return out;
}

std::string detect(std::vector<language::Hypothesis> guesses,
                   const std::function<std::string(const std::string&)>& name) {
    std::stable_sort(guesses.begin(), guesses.end(),
                     [](const auto& a, const auto& b) { return a.probability > b.probability; });
    std::vector<std::string> lines;
    for (const language::Hypothesis& h : guesses)
        lines.push_back(format("%5.1f%%  ", h.probability * 100) + name(h.code) + " (" + h.code +
                        ")");
    return join(lines, "\n");
}

std::string pos(const std::vector<Word>& words) {
    std::vector<std::string> lines;
    for (const Word& w : words) lines.push_back(w.text + "\t" + w.lexicalClass.value_or("?"));
    return join(lines, "\n");
}

std::string lemma(const std::vector<Word>& words) {
    std::vector<std::string> out;
    for (const Word& w : words) out.push_back(w.lemma.value_or(w.text));
    return join(out, " ");
}

std::string keywords(const std::vector<Word>& words,
                     const std::unordered_set<std::string_view>& stopWords) {
    std::map<std::string, int> tally;
    for (const Word& w : words) {
        if (!w.lexicalClass) continue;
        const std::string& c = *w.lexicalClass;
        const int weight = c == "Noun" ? 2 : (c == "Adjective" || c == "Verb") ? 1 : 0;
        if (!weight) continue;
        const std::string key = unicode::toLower(w.lemma.value_or(w.text));
        if (utf8::codePointCount(key) < 3 || stopWords.count(key)) continue;
        tally[key] += weight;
    }
    // The map is in text order of the lemma already; a stable sort by tally keeps it for ties.
    std::vector<std::pair<std::string, int>> ranked(tally.begin(), tally.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < ranked.size() && i < 20; ++i) out.push_back(ranked[i].first);
    return join(out, ", ");
}

std::string sentences(const std::vector<std::string>& sentences) {
    return join(sentences, "\n");
}

}  // namespace quorvant::languagereport
