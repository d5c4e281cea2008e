// The language tool: cld2 guesses the language, ICU names it and splits sentences, and the
// installed Apertium pairs' analyser and tagger give each word its class and lemma, and their
// proper-noun tags name people, places and organisations; a word list with rules scores English
// sentiment.
#include <algorithm>
#include <chrono>

#include "base/Utf8.hpp"
#include "platform/language/ApertiumStream.hpp"
#include "platform/language/Language.hpp"
#include "platform/language/Names.hpp"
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

// Apertium's programs run as the shell layer starts programs, within the time limit.
std::optional<std::string> runApertium(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       std::string input) {
    Shell::Options options;
    options.timeLimit = kTagTime;
    options.input = std::move(input);
    try {
        return Shell::run(program, arguments, options);
    } catch (const ShellLaunchError&) {
        return std::nullopt;
    }
}

// The words of the text with their classes and lemmas, from the analyser of its language (English
// when cld2 cannot tell); without an analyser, the words alone.
std::vector<languagereport::Word> analysedWords(const std::string& text) {
    const std::string code = language::dominant(text).value_or("en");
    const std::optional<language::Analyser> analyser = language::analyser(code);
    if (!analyser) return languagereport::plainWords(text);
    const std::vector<names::Segment> parts = names::segments(text);
    const auto tagged = names::taggedSegments(parts, *analyser, runApertium);
    // The pair's data without its programs: the words alone, as for any other language.
    if (!tagged) return languagereport::plainWords(text);
    std::vector<languagereport::Word> words;
    std::size_t k = 0;
    for (const names::Segment& s : parts) {
        std::vector<languagereport::Word> more =
            s.analysed ? languagereport::words((*tagged)[k++]) : languagereport::plainWords(s.text);
        words.insert(words.end(), more.begin(), more.end());
    }
    return words;
}

// The names in a text in a language they are found in, with its links and phone numbers.
std::string entityReport(const std::string& text) {
    const std::string code = language::dominant(text).value_or("en");
    const std::optional<language::Analyser> analyser =
        names::readsNamesOf(code) ? language::analyser(code) : std::nullopt;
    const auto tagged = analyser
                            ? names::taggedSegments(names::segments(text), *analyser, runApertium)
                            : std::nullopt;
    if (!tagged)
        throw ToolError::unavailable(
            "Names, places and organizations are found in English, Spanish, Russian and "
            "Ukrainian only.");
    std::vector<apertium::Unit> units;
    for (const auto& t : *tagged) units.insert(units.end(), t.begin(), t.end());
    return entities::report(
        entities::find(units, code),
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
