// The language tool: cld2 guesses the language, ICU names it and splits sentences, and the
// installed Apertium pairs' analyser and tagger give each word its class and lemma. Sentiment
// and names need models no Debian package ships.
#include <chrono>

#include "base/Utf8.hpp"
#include "platform/language/ApertiumStream.hpp"
#include "platform/language/Language.hpp"
#include "platform/shell/Shell.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/LanguageReports.hpp"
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

// The words of the text with their classes and lemmas, from the analyser of its language (English
// when cld2 cannot tell); without an analyser, the words alone.
std::vector<languagereport::Word> analysedWords(const std::string& text) {
    const std::string code = language::dominant(text).value_or("en");
    const std::optional<language::Analyser> analyser = language::analyser(code);
    if (!analyser) return languagereport::plainWords(text);
    Shell::Options options;
    options.timeLimit = kTagTime;
    try {
        // Dictionary case keeps lemmas as the dictionary writes them: "The" gives "the".
        options.input = apertium::escape(text);
        std::string analysed =
            Shell::run("/usr/bin/lt-proc", {"-w", analyser->morphology.string()}, options);
        options.input = std::move(analysed);
        const std::string tagged = Shell::run("/usr/bin/apertium-tagger",
                                              {"-g", "-p", analyser->tagger.string()}, options);
        return languagereport::words(apertium::parseTagged(tagged));
    } catch (const ShellLaunchError&) {
        // The pair's data without its programs: the words alone, as for any other language.
        return languagereport::plainWords(text);
    }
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
    if (mode == "sentiment")
        throw ToolError::unavailable(
            "Sentiment needs a sentiment model, which isn\u2019t installed.");
    if (mode == "entities")
        throw ToolError::unavailable(
            "Finding names, places and organizations needs a named-entity model, which isn\u2019t "
            "installed.");
    if (mode == "pos") return languagereport::pos(analysedWords(text));
    if (mode == "lemma") return languagereport::lemma(analysedWords(text));
    if (mode == "keywords") return languagereport::keywords(analysedWords(text), stopWords());
    return languagereport::sentences(language::sentences(text));
}

}  // namespace quorvant
