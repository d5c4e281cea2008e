// The language layer's light half: analyser paths, and cld2's guesses through the language
// module. Names and sentences are ICU's work (LanguageText.cpp, in the ICU module).
#include "platform/language/Language.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "platform/language/LanguageAbi.h"
#include "platform/language/ShortText.hpp"

namespace quorvant::language {

namespace {

// The language codes of the installed pairs, by the two-letter code people and cld2 use.
struct Named {
    const char* shortCode;
    const char* longCode;
};
constexpr Named kCodes[] = {
    {"af", "afr"}, {"an", "arg"}, {"ar", "ara"}, {"be", "bel"}, {"bg", "bul"}, {"br", "bre"},
    {"ca", "cat"}, {"da", "dan"}, {"de", "deu"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"},
    {"eu", "eus"}, {"fr", "fra"}, {"gl", "glg"}, {"hi", "hin"}, {"id", "ind"}, {"is", "isl"},
    {"it", "ita"}, {"ja", "jpn"}, {"ko", "kor"}, {"mk", "mkd"}, {"ms", "msa"}, {"ms", "zlm"},
    {"nb", "nob"}, {"nl", "nld"}, {"nn", "nno"}, {"no", "nor"}, {"oc", "oci"}, {"pl", "pol"},
    {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sc", "srd"}, {"sl", "slv"}, {"sv", "swe"},
    {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"ur", "urd"}, {"vi", "vie"}, {"zh", "zho"}};

// Where each analysed language's transducer and tagger live: a pair's folder and the prefix of
// the direction that reads that language, the first installed one wins.
struct Source {
    const char* code;
    const char* folder;
    const char* prefix;
};
constexpr Source kAnalysers[] = {
    {"en", "apertium-eng-spa", "eng-spa"}, {"es", "apertium-eng-spa", "spa-eng"},
    {"es", "apertium-fr-es", "es-fr"},     {"es", "apertium-es-pt", "es-pt"},
    {"es", "apertium-spa-ita", "spa-ita"}, {"fr", "apertium-fr-es", "fr-es"},
    {"pt", "apertium-es-pt", "pt-es"},     {"it", "apertium-spa-ita", "ita-spa"},
    {"ru", "apertium-rus-ukr", "rus-ukr"}, {"uk", "apertium-rus-ukr", "ukr-rus"}};

}  // namespace

std::vector<Hypothesis> hypotheses(std::string_view text) {
    static const auto& t =
        layer::table<QuorvantLanguageTable>(kLanguageModule, QUORVANT_LANGUAGE_ABI);
    const std::string valid = utf8::isValid(text) ? std::string(text) : utf8::repair(text);
    QuorvantLanguageGuesses guesses{};
    layer::Buffer message(t.header);
    layer::check(t.detect(layer::span(valid), &guesses, message.out()), message);
    std::vector<Hypothesis> out;
    for (int i = 0; i < std::clamp(guesses.count, 0, 3); ++i) {
        guesses.codes[i][15] = '\0';
        std::string code = guesses.codes[i];
        if (code.empty() || guesses.percents[i] <= 0) continue;
        if (code == "zh") code = "zh-Hans";
        out.push_back({std::move(code), std::clamp(guesses.percents[i], 0, 100) / 100.0});
    }
    guesses.likelyCode[15] = '\0';
    const std::string likely = guesses.likelyCode;
    // cld2 asks for more text than a short sentence has: its best guess stands when the words
    // plainly belong to that language, and a few names or letters still tell nothing.
    if (out.empty() && !likely.empty() && guesses.likelyPercent > 0 && plainlyIn(valid, likely))
        out.push_back({likely, std::clamp(guesses.likelyPercent, 0, 100) / 100.0});
    std::stable_sort(out.begin(), out.end(), [](const Hypothesis& a, const Hypothesis& b) {
        return a.probability > b.probability;
    });
    return out;
}

std::optional<std::string> dominant(std::string_view text) {
    std::vector<Hypothesis> all = hypotheses(text);
    if (all.empty()) return std::nullopt;
    return all.front().code;
}

std::optional<Analyser> analyser(const std::string& code, const Path& root) {
    const std::string wanted = shortCode(code);
    for (const Source& s : kAnalysers) {
        if (wanted != s.code) continue;
        const Path folder = root / s.folder;
        Analyser a{folder / (std::string(s.prefix) + ".automorf.bin"),
                   folder / (std::string(s.prefix) + ".prob")};
        std::error_code ec;
        if (std::filesystem::is_regular_file(a.morphology, ec) &&
            std::filesystem::is_regular_file(a.tagger, ec))
            return a;
    }
    return std::nullopt;
}

std::string shortCode(std::string_view code) {
    std::string lower = asciiLower(code);
    // A region or script after the language does not change the language.
    if (std::size_t cut = lower.find_first_of("-_"); cut != std::string::npos) lower.resize(cut);
    for (const Named& n : kCodes)
        if (lower == n.longCode) return n.shortCode;
    return lower;
}

}  // namespace quorvant::language
