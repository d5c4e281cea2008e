// The language tool: cld2 guesses the language, ICU names it and splits sentences, and the
// installed Apertium pairs' analyser and tagger give each word its class and lemma, and their
// proper-noun tags name people, places and organisations; a word list with rules scores English
// sentiment.
#include <algorithm>
#include <chrono>

#include "base/Utf8.hpp"
#include "platform/language/ApertiumStream.hpp"
#include "platform/language/Language.hpp"
#include "platform/shell/Shell.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/intelligence/Entities.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/LanguageReports.hpp"
#include "tools/intelligence/Sentiment.hpp"
#include "tools/text/DataDetectors.hpp"
#include "tools/text/StopWords.hpp"

namespace quorvant {

namespace {

// The tools get a text this long at most: analysis of more takes long and tells no more.
constexpr std::size_t kLongestText = std::size_t{1} << 20;
constexpr auto kTagTime = std::chrono::seconds(30);

// Nothing but white space and line breaks, Unicode's included.
bool blank(std::string_view text) {
    return unicode::trim(text).empty();
}

// Runs of this many bytes without a space are no dictionary word, and the analyser slows down
// with the square of a word's length: such runs are left unanalysed.
constexpr std::size_t kLongestWord = 64;
// The tagger slows down with the square of a sentence's length: it reads at most this many words
// at a time.
constexpr std::size_t kTaggedAtOnce = 100;

struct Segment {
    std::string text;
    bool analysed;
};

// The text cut into stretches the analyser reads and over-long runs it does not.
std::vector<Segment> segments(const std::string& text) {
    std::vector<Segment> out;
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t from = 0, i = 0;
    while (i < text.size()) {
        if (space(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !space(text[end])) ++end;
        if (end - i > kLongestWord) {
            if (i > from) out.push_back({text.substr(from, i - from), true});
            out.push_back({text.substr(i, end - i), false});
            from = end;
        }
        i = end;
    }
    if (from < text.size()) out.push_back({text.substr(from), true});
    return out;
}

// The pieces of a null-separated output, at least `count` of them.
std::vector<std::string> pieces(const std::string& output, std::size_t count) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t zero; (zero = output.find('\0', from)) != std::string::npos; from = zero + 1)
        out.push_back(output.substr(from, zero - from));
    if (from < output.size()) out.push_back(output.substr(from));
    out.resize(std::max(out.size(), count));
    return out;
}

// An analysed stream cut after every so many units.
std::vector<std::string> taggerChunks(const std::string& analysed) {
    std::vector<std::string> out;
    std::size_t from = 0, units = 0;
    for (std::size_t i = 0; i < analysed.size(); ++i) {
        if (analysed[i] == '\\') {
            ++i;
        } else if (analysed[i] == '$' && ++units == kTaggedAtOnce) {
            out.push_back(analysed.substr(from, i + 1 - from));
            from = i + 1;
            units = 0;
        }
    }
    if (from < analysed.size()) out.push_back(analysed.substr(from));
    return out;
}

// The tagger's units of each analysed segment. All stretches go through one analyser and one
// tagger, separated by null characters. None when the pair's programs are missing.
std::optional<std::vector<std::vector<apertium::Unit>>> taggedSegments(
    const std::vector<Segment>& parts, const language::Analyser& analyser) {
    std::string stream;
    std::size_t analysedCount = 0;
    for (const Segment& s : parts)
        if (s.analysed) {
            stream += apertium::escape(s.text);
            stream += '\0';
            ++analysedCount;
        }
    Shell::Options options;
    options.timeLimit = kTagTime;
    std::vector<std::vector<apertium::Unit>> tagged(analysedCount);
    try {
        if (analysedCount) {
            // Dictionary case keeps lemmas as the dictionary writes them: "The" gives "the".
            options.input = std::move(stream);
            std::vector<std::string> analysed;
            try {
                analysed = pieces(Shell::run("/usr/bin/lt-proc",
                                             {"-z", "-w", analyser.morphology.string()}, options),
                                  analysedCount);
            } catch (const ToolError& e) {
                if (!e.payload().empty()) throw;
                throw ToolError::failed(
                    "The word analyser for this language stopped before it finished.");
            }
            std::string chunks;
            std::vector<std::size_t> owner;
            for (std::size_t k = 0; k < analysedCount; ++k)
                for (const std::string& c : taggerChunks(analysed[k])) {
                    chunks += c + "\n";
                    chunks += '\0';
                    owner.push_back(k);
                }
            options.input = std::move(chunks);
            try {
                const std::vector<std::string> out =
                    pieces(Shell::run("/usr/bin/apertium-tagger",
                                      {"-z", "-g", "-p", analyser.tagger.string()}, options),
                           owner.size());
                for (std::size_t c = 0; c < owner.size(); ++c) {
                    std::vector<apertium::Unit> units = apertium::parseTagged(out[c]);
                    tagged[owner[c]].insert(tagged[owner[c]].end(), units.begin(), units.end());
                }
            } catch (const ToolError&) {
                // Some pairs' tagger data crash the tagger (Russian's does): the analyser's
                // first reading of each word stands in for the tagger's choice.
                for (std::size_t k = 0; k < analysedCount; ++k)
                    tagged[k] = apertium::parseTagged(analysed[k]);
            }
        }
    } catch (const ShellLaunchError&) {
        return std::nullopt;
    }
    return tagged;
}

// The words of the text with their classes and lemmas, from the analyser of its language (English
// when cld2 cannot tell); without an analyser, the words alone.
std::vector<languagereport::Word> analysedWords(const std::string& text) {
    const std::string code = language::dominant(text).value_or("en");
    const std::optional<language::Analyser> analyser = language::analyser(code);
    if (!analyser) return languagereport::plainWords(text);
    const std::vector<Segment> parts = segments(text);
    const auto tagged = taggedSegments(parts, *analyser);
    // The pair's data without its programs: the words alone, as for any other language.
    if (!tagged) return languagereport::plainWords(text);
    std::vector<languagereport::Word> words;
    std::size_t k = 0;
    for (const Segment& s : parts) {
        std::vector<languagereport::Word> more =
            s.analysed ? languagereport::words((*tagged)[k++]) : languagereport::plainWords(s.text);
        words.insert(words.end(), more.begin(), more.end());
    }
    return words;
}

// The names in an English or Spanish text, with its links and phone numbers.
std::string entityReport(const std::string& text) {
    const std::string code = language::dominant(text).value_or("en");
    const std::optional<language::Analyser> analyser =
        code == "en" || code == "es" ? language::analyser(code) : std::nullopt;
    const auto tagged = analyser ? taggedSegments(segments(text), *analyser) : std::nullopt;
    if (!tagged)
        throw ToolError::unavailable(
            "Names, places and organizations are found in English and Spanish only.");
    std::vector<apertium::Unit> units;
    for (const auto& t : *tagged) units.insert(units.end(), t.begin(), t.end());
    return entities::report(
        entities::find(units),
        Extractor::detect(text, DetectorType::link | DetectorType::phoneNumber));
}

}  // namespace

std::string LanguageTool::run(const std::string& raw, const std::string& mode,
                              const Params&) const {
    // The analysers refuse invalid UTF-8: such bytes are read as the platform decodes them.
    const std::string text = utf8::isValid(raw) ? raw : utf8::repair(raw);
    if (text.size() > kLongestText)
        throw ToolError::invalidInput("That text is too long. Language insights read up to 1 MB.");
    if (blank(text)) return "";
    if (mode == "detect")
        return languagereport::detect(language::hypotheses(text), language::displayName);
    if (mode == "sentiment") {
        if (language::dominant(text).value_or("en") != "en")
            throw ToolError::unavailable("Sentiment is available for English only.");
        return sentiment::report(text, sentiment::installedLexicon());
    }
    if (mode == "entities") return entityReport(text);
    if (mode == "pos") return languagereport::pos(analysedWords(text));
    if (mode == "lemma") return languagereport::lemma(analysedWords(text));
    if (mode == "keywords") return languagereport::keywords(analysedWords(text), stopWords());
    return languagereport::sentences(language::sentences(text));
}

}  // namespace quorvant
